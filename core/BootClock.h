#pragma once

#include <cstdint>
#include <functional>

// Nanoseconds on the boot-time clock, which goes on while the computer is
// suspended: a lid closed with ten minutes left leaves ten minutes of fire.
std::int64_t BootTimeNs();

// Where a timer reads the time; a test sets its own to pass a suspend by.
using TClock = std::function<std::int64_t()>;
