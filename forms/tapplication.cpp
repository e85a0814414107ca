#include "tapplication.h"

#include "platform/destroyedfromoutside.h"
#include "platform/toolkit.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdlib>

TApplication Application;

void TApplication::Initialize(int argc, char **argv, const char *id, const char *const *icon)
{
    static std::array<char, 1> unnamed = {};
    argv_ = {argc > 0 && argv[0] ? argv[0] : unnamed.data(), nullptr};
    argc_ = 1;
    application_ = platform::startToolkit(argc_, argv_.data());
    QApplication::setWindowIcon(QIcon(QPixmap(icon)));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(id));
}

int TApplication::Run()
{
    int status = EXIT_SUCCESS;
    if (application_ && !forms_.empty()) {
        TForm *main = forms_.front();
        main->show(); // closing it, the only window, ends the event loop
        // Active from the start, so that the keys reach the list at once even where no window
        // manager activates new windows.
        main->activateWindow();
        const platform::DestroyedFromOutside watch(main->windowHandle());
        status = QApplication::exec();
    }
    while (!forms_.empty()) {
        delete forms_.back();
        forms_.pop_back();
    }
    delete application_;
    application_ = nullptr;
    return status;
}
