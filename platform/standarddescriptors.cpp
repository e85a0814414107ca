#include "standarddescriptors.h"

#if !defined(_WIN32)

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void openStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // A new descriptor takes the lowest free number: this one, as those below it are open.
        if (::open("/dev/null", O_RDWR) < 0)
            return;
    }
}

} // namespace platform

#else

namespace platform {

// On Windows the toolkit's connections and files are handles, not numbered descriptors that
// could take a standard stream's number.
void openStandardDescriptors() {}

} // namespace platform

#endif
