#include "decorationshadow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibrary>

namespace platform::wayland {

#ifdef HOROSCOPE_DECORATION_SHADOW_MODULE
namespace {

// The module's function, loaded at the first call: from its place relative to the program, as
// the build and the install lay them out (HOROSCOPE_DECORATION_SHADOW_MODULE, from the program's
// folder). Null where the module is missing or cannot be loaded: the frame is then taken as the
// toolkit reports it, its shadow with it, which the one line on standard error says.
decltype(&horoscope_decoration_shadow) loadedFunction()
{
    QLibrary module(QCoreApplication::applicationDirPath() +
                    QStringLiteral("/" HOROSCOPE_DECORATION_SHADOW_MODULE));
    const auto function = reinterpret_cast<decltype(&horoscope_decoration_shadow)>(
        module.resolve("horoscope_decoration_shadow"));
    if (!function)
        qWarning("horoscope: the frame is taken with the shadow around it: %s",
                 qPrintable(module.errorString()));
    return function; // QLibrary leaves the module loaded for the run
}

} // namespace
#endif

QMargins decorationShadow(const QWindow *window)
{
    QMargins shadow;
#ifdef HOROSCOPE_DECORATION_SHADOW_MODULE
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        static const auto function = loadedFunction();
        if (function)
            function(window, &shadow);
    }
#else
    Q_UNUSED(window);
#endif
    return shadow;
}

} // namespace platform::wayland
