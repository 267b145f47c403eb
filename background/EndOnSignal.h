#pragma once

#include <thread>

// While one lives, SIGTERM or SIGINT ends the program at once with exit 0,
// whatever it waits on: a compositor or a sound server that does not
// answer. For the moments the loop cannot watch the signals itself, when
// nothing is being written and nothing need be taken down in order.
class TEndOnSignal {
public:
    // Signals: a signalfd of the termination signals, blocked in every
    // thread. A signal that comes as the watch ends is left to be read
    // from it.
    explicit TEndOnSignal(int Signals);
    ~TEndOnSignal();
    TEndOnSignal(const TEndOnSignal&) = delete;
    TEndOnSignal& operator=(const TEndOnSignal&) = delete;

private:
    int FStop = -1;
    std::thread FWatch;
};
