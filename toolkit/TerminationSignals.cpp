/*
 * Turns termination signals into ordinary work on the event loop. The handler only writes a byte
 * into one end of a socket pair; a notifier on the other end reads it and runs the chosen action,
 * where Qt calls are allowed. Bytes written before a notifier exists wait in the socket.
 */
#include "TerminationSignals.h"

#include "TerminationSignalSet.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};

// All a signal handler may safely do: wake the event loop.
void OnSignal(int) {
    const char Byte = 1;
    [[maybe_unused]] const ssize_t Written = write(SignalPipe[0], &Byte, 1);
}

void OnTerminationSignals(QObject* Context, std::function<void()> Action) {
    CatchTerminationSignals();
    if (SignalPipe[1] < 0)
        return;
    auto* Notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, Context);
    QObject::connect(Notifier, &QSocketNotifier::activated, Context, [Action = std::move(Action)] {
        char Byte;
        // One byte is taken per activation; if more are waiting, the notifier fires again.
        [[maybe_unused]] const ssize_t Read = read(SignalPipe[1], &Byte, 1);
        Action();
    });
}

} // namespace

void CatchTerminationSignals() {
    // An open pair means the handlers are already in place, so repeated calls change nothing.
    if (SignalPipe[0] >= 0)
        return;
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0) {
        SignalPipe[0] = SignalPipe[1] = -1;
        return;
    }
    struct sigaction Action = {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    // System calls the signal interrupts are resumed where possible instead of failing with EINTR.
    Action.sa_flags = SA_RESTART;
    const sigset_t Ending = TerminationSignalSet();
    for (const int Signal : {SIGTERM, SIGINT, SIGHUP})
        if (sigismember(&Ending, Signal))
            sigaction(Signal, &Action, nullptr);
}

void CloseOnTerminationSignals(QWidget* Window) {
    OnTerminationSignals(Window, [Window] {
        // A modal box would hold the program open behind the closed window.
        if (QWidget* Modal = QApplication::activeModalWidget())
            Modal->close();
        Window->close();
    });
}

void QuitOnTerminationSignals(QObject* Context) {
    OnTerminationSignals(Context, [] { QCoreApplication::exit(0); });
}
