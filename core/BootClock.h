#pragma once

#include <cstdint>
#include <functional>

// Nanoseconds on the boot-time clock, which goes on while the computer is
// suspended: a timer that runs out while the lid is closed has run out when
// it opens.
std::int64_t BootTimeNs();

// Nanoseconds the computer has been awake: the boot-time clock less any
// suspend. The two drifting apart tell a timer the computer slept.
std::int64_t AwakeTimeNs();

// Where a timer reads the time; a test sets its own to pass a suspend by.
using TClock = std::function<std::int64_t()>;
