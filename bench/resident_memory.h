// The process's resident memory, read from /proc without allocating, so that measuring does not
// change what it measures. Linux only: elsewhere it is unknown, -1.
#pragma once

#include <array>
#include <cstdio>

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

inline long ResidentKilobytes()
{
#if !defined(__linux__)
    return -1;
#else
    std::array<char, 128> text = {};
    const int file = ::open("/proc/self/statm", O_RDONLY);
    if (file < 0)
        return -1;
    const ssize_t length = ::read(file, text.data(), text.size() - 1);
    ::close(file);
    if (length <= 0)
        return -1;
    long size = 0;
    long resident = 0;
    if (std::sscanf(text.data(), "%ld %ld", &size, &resident) != 2)
        return -1;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
#endif
}
