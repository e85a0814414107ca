// A process's resident memory, read from /proc without allocating, so that measuring does not
// change what it measures. Linux only: elsewhere it is unknown, -1.
#pragma once

#include <array>
#include <cstdio>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#endif

// The resident memory of the process `pid` in kB, or of this process when `pid` is 0; -1 when
// it cannot be read (the process has ended, or the system has no /proc).
inline long ResidentKilobytes(long pid = 0)
{
#if !defined(__linux__)
    static_cast<void>(pid);
    return -1;
#else
    std::array<char, 64> path = {};
    if (pid == 0)
        std::snprintf(path.data(), path.size(), "/proc/self/statm");
    else
        std::snprintf(path.data(), path.size(), "/proc/%ld/statm", pid);
    std::array<char, 128> text = {};
    const int file = ::open(path.data(), O_RDONLY);
    if (file < 0)
        return -1;
    const ssize_t length = ::read(file, text.data(), text.size() - 1);
    ::close(file);
    long size = 0;
    long resident = 0;
    if (length <= 0 || std::sscanf(text.data(), "%ld %ld", &size, &resident) != 2)
        return -1;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
#endif
}
