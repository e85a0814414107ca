// Starts a program and ends it at its first painted frame, the same way whatever toolkit draws
// it: an X client that watches for new windows on the screen and asks the X server's DAMAGE
// extension to report the first drawing into any of them. It then reads the program's resident
// memory and ends it with SIGTERM (under valgrind, the tool still writes its counts).
//
// Usage: firstframe PROGRAM [ARGUMENT...]
// Prints to standard error: first-frame ms=<from the start to the first drawing> rss_kb=<...>
#include "resident_memory.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Windows go away, and an InputOnly window has no contents to watch: such errors are expected.
int IgnoreError(Display * /*display*/, XErrorEvent * /*error*/)
{
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    int damageEvent = 0;
    int damageError = 0;
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "firstframe: no X display with the DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(IgnoreError);
    // Watch for windows from before the program starts, so that each is watched from its
    // creation: made on a window that is already shown, a damage object reports the whole window
    // damaged at once, drawn or not.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        std::perror("firstframe: cannot start the program");
        std::_Exit(127);
    }

    while (true) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) {
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (event.type == damageEvent + XDamageNotify) {
            const std::chrono::duration<double, std::milli> elapsed =
                std::chrono::steady_clock::now() - start;
            const long resident = ResidentKilobytes(pid);
            kill(pid, SIGTERM);
            std::fprintf(stderr, "first-frame ms=%.3f rss_kb=%ld\n", elapsed.count(), resident);
            break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    XCloseDisplay(display);
    return 0;
}
