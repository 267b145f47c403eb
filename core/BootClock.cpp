#include "BootClock.h"

#include <ctime>

std::int64_t BootTimeNs() {
    timespec Now{};
    clock_gettime(CLOCK_BOOTTIME, &Now);
    return std::int64_t(Now.tv_sec) * 1'000'000'000 + Now.tv_nsec;
}
