#include "tapplication.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <array>

#if defined(__GLIBC__)
#include <cerrno> // program_invocation_name
#endif

TApplication Application;

namespace {

// The program's own name as it was started, which the toolkit shows where the program is named
// outside its window. Windows and macOS find it without the command line.
char *ProgramName()
{
#if defined(__GLIBC__)
    return program_invocation_name;
#else
    static char unnamed[] = "";
    return unnamed;
#endif
}

} // namespace

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    static int argc = 1;
    static std::array<char *, 2> argv = {ProgramName(), nullptr};
    application_ = std::make_unique<QApplication>(argc, argv.data());

    const QString icon = QStringLiteral(":/application/icon.xpm");
    if (QFile::exists(icon))
        QApplication::setWindowIcon(QIcon(icon));
}

void TApplication::Run()
{
    if (!application_ || forms_.empty())
        return;
    forms_.front()->show(); // closing it, the only window, ends the event loop
    QApplication::exec();
    forms_.clear();
    application_.reset();
}
