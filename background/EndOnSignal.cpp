/*
 * Polls the signals on a thread of its own and exits the process from there, unless the destructor
 * first wakes that thread through an eventfd.
 */
#include "EndOnSignal.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TEndOnSignal::TEndOnSignal(int Signals) : FStop(eventfd(0, EFD_CLOEXEC)) {
    if (FStop < 0)
        return;
    FWatch = std::thread([Signals, Stop = FStop] {
        pollfd Fds[2] = {{Signals, POLLIN, 0}, {Stop, POLLIN, 0}};
        while (poll(Fds, 2, -1) < 0 && errno == EINTR) {
        }
        // Nothing is left to save or to close in order.
        if ((Fds[0].revents & POLLIN) && !(Fds[1].revents & POLLIN))
            _exit(0);
    });
}

TEndOnSignal::~TEndOnSignal() {
    if (FWatch.joinable()) {
        const std::uint64_t One = 1;
        [[maybe_unused]] const ssize_t Written = write(FStop, &One, sizeof One);
        // Joined before FStop is closed, since the thread may still be polling that descriptor.
        FWatch.join();
    }
    if (FStop >= 0)
        close(FStop);
}
