#include "TerminationSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};

// All a signal handler may safely do: wake the event loop.
void OnSignal(int) {
    const char Byte = 1;
    [[maybe_unused]] const ssize_t Written = write(SignalPipe[0], &Byte, 1);
}

} // namespace

void CloseOnTerminationSignals(QWidget* Window) {
    if (SignalPipe[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0)
        return;
    auto* Notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, Window);
    QObject::connect(Notifier, &QSocketNotifier::activated, Window, [Window] {
        char Byte;
        [[maybe_unused]] const ssize_t Read = read(SignalPipe[1], &Byte, 1);
        // A modal box would hold the program open behind the closed window.
        if (QWidget* Modal = QApplication::activeModalWidget())
            Modal->close();
        Window->close();
    });
    struct sigaction Action = {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGINT, &Action, nullptr);
}
