/*
 * Reads two system clocks through one helper that folds seconds and nanoseconds into a 64-bit
 * count.
 */
#include "BootClock.h"

#include <ctime>

namespace {

std::int64_t Read(clockid_t Clock) {
    timespec Now{};
    clock_gettime(Clock, &Now);
    return std::int64_t(Now.tv_sec) * 1'000'000'000 + Now.tv_nsec;
}

} // namespace

std::int64_t BootTimeNs() {
    return Read(CLOCK_BOOTTIME);
}

std::int64_t AwakeTimeNs() {
    return Read(CLOCK_MONOTONIC);
}
