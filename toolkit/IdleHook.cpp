/*
 * Runs registered work from the Qt event loop through a one-shot timer descriptor watched by a
 * socket notifier. When the timer expires, Pass calls the pass work, then the handlers, and ends
 * by arming the timer again or going to sleep. Asleep, the object filters the application's
 * events, and the first one it sees arms the timer. Adding an entry arms it too, so the entry need
 * not wait for an event.
 */
#include "IdleHook.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <sys/timerfd.h>
#include <unistd.h>

using namespace std::chrono_literals;

TIdleHook& TIdleHook::Instance() {
    // Owned by the application object, so it dies with the loop.
    static QPointer<TIdleHook> Hook;
    if (Hook.isNull())
        Hook = new TIdleHook(QCoreApplication::instance());
    return *Hook;
}

TIdleHook::TIdleHook(QObject* Parent) : QObject(Parent) {
    FTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    FNotifier = new QSocketNotifier(FTimerFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        std::uint64_t Expirations;
        // Reading clears the expiration count; left unread, the descriptor would stay readable and
        // the notifier would keep firing.
        [[maybe_unused]] const ssize_t Read = read(FTimerFd, &Expirations, sizeof Expirations);
        Pass();
    });
}

TIdleHook::~TIdleHook() {
    // The notifier goes before the descriptor it watches is closed, not later with the other
    // children.
    delete FNotifier;
    close(FTimerFd);
}

void TIdleHook::AddHandler(QObject* Owner, THandler Handler, bool AsFirst) {
    TEntry Entry{Owner, std::move(Handler)};
    if (AsFirst)
        FHandlers.insert(FHandlers.begin(), std::move(Entry));
    else
        FHandlers.push_back(std::move(Entry));
    Wake();
}

void TIdleHook::AddPassWork(QObject* Owner, TPassWork Work) {
    FPassWork.push_back({Owner, std::move(Work)});
    Wake();
}

void TIdleHook::Arm(std::chrono::nanoseconds After) {
    // A zero time would disarm the timer: the soonest is one nanosecond.
    After = std::max(After, 1ns);
    itimerspec Timeout{};
    Timeout.it_value.tv_sec = static_cast<time_t>(After.count() / 1000000000);
    // The nanosecond part must stay below a second: 1500000000 ns becomes 1 s and 500000000 ns.
    Timeout.it_value.tv_nsec = static_cast<long>(After.count() % 1000000000);
    timerfd_settime(FTimerFd, 0, &Timeout, nullptr);
}

void TIdleHook::Pass() {
    ++FPasses;
    // Owners that are gone drop out here, never in the middle of a call.
    std::erase_if(FPassWork, [](const TWork& W) { return W.Owner.isNull(); });
    std::erase_if(FHandlers, [](const TEntry& E) { return E.Owner.isNull(); });

    TWait Wait = NoOpinion;
    bool AnyBlocked = false;
    for (std::size_t I = 0; I < FPassWork.size(); ++I) {
        if (FPassWork[I].Owner.isNull())
            continue;
        const TWait W = FPassWork[I].Work();
        // Blocked is -1 ns, so it is sorted out before the comparison, where it would pass for the
        // shortest wait.
        if (W == Blocked)
            AnyBlocked = true;
        else if (W && (!Wait || *W < *Wait))
            Wait = W;
    }
    bool Done = true;
    for (std::size_t I = 0; I < FHandlers.size(); ++I)
        if (!FHandlers[I].Owner.isNull())
            FHandlers[I].Handler(FHandlers[I].Owner.data(), Done);

    // With Done cleared, one work blocked and another asking for 4 ms, the timer is set to 4 ms.
    if (Done || (AnyBlocked && !Wait))
        Sleep();
    else
        Arm(Wait.value_or(0ns));
}

void TIdleHook::Sleep() {
    if (FSleeping)
        return;
    FSleeping = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void TIdleHook::Wake() {
    if (FSleeping) {
        FSleeping = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
    Arm(0ns);
}

bool TIdleHook::eventFilter(QObject* Watched, QEvent* Event) {
    // Any event may have changed what the handlers have to do.
    if (FSleeping)
        Wake();
    return QObject::eventFilter(Watched, Event);
}
