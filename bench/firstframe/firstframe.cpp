// A probe loaded into a Qt program as a generic plugin (QT_QPA_GENERIC_PLUGINS=firstframe): when
// the program has drawn its first frame, it prints its resident memory and ends the process at
// once, so that what is measured is the start-up alone, the same way for every program.
#include "../resident_memory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class FirstFrame : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first paint event starts the first frame; once the event loop is back, the frame is
        // drawn and on its way to the screen.
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::fprintf(stderr, "first-frame rss_kb=%ld\n", ResidentKilobytes());
                std::fflush(stderr);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

class FirstFramePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "firstframe.json")

public:
    QObject *create(const QString &, const QString &) override
    {
        auto *probe = new FirstFrame;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

#include "firstframe.moc"
