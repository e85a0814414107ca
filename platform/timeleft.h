// The milliseconds left until a deadline, as the waits on the system (poll, libdbus) take them.
#pragma once

#include <algorithm>
#include <chrono>

namespace platform {

// The milliseconds left until `deadline`, rounded up so that a wait never ends before it, and
// none below 0. Only spans reach the system's waits: a clock that a tool moves ahead (faketime,
// as reproducibility checkers use) still gives the right span, where a point in time handed to
// the system would lie days away.
inline int millisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

} // namespace platform
