#include "IdleHook.h"

#include <QCoreApplication>
#include <algorithm>

TIdleHook& TIdleHook::Instance() {
    // Owned by the application object, so its timer dies with the loop.
    static QPointer<TIdleHook> Hook;
    if (Hook.isNull())
        Hook = new TIdleHook(QCoreApplication::instance());
    return *Hook;
}

TIdleHook::TIdleHook(QObject* Parent) : QObject(Parent) {
    // A zero-interval timer fires once per turn of the loop, after the
    // pending events: Qt's form of an idle pass.
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, [this] { Pass(); });
}

void TIdleHook::AddHandler(QObject* Owner, THandler Handler, bool AsFirst) {
    TEntry Entry{Owner, std::move(Handler)};
    if (AsFirst)
        FHandlers.insert(FHandlers.begin(), std::move(Entry));
    else
        FHandlers.push_back(std::move(Entry));
    Wake();
}

void TIdleHook::AddPassWork(QObject* Owner, std::function<void()> Work) {
    FPassWork.push_back({Owner, std::move(Work)});
    Wake();
}

void TIdleHook::Pass() {
    // Owners that are gone drop out here, never in the middle of a call.
    std::erase_if(FPassWork, [](const TWork& W) { return W.Owner.isNull(); });
    std::erase_if(FHandlers, [](const TEntry& E) { return E.Owner.isNull(); });
    for (std::size_t I = 0; I < FPassWork.size(); ++I)
        if (!FPassWork[I].Owner.isNull())
            FPassWork[I].Work();
    bool Done = true;
    for (std::size_t I = 0; I < FHandlers.size(); ++I)
        if (!FHandlers[I].Owner.isNull())
            FHandlers[I].Handler(FHandlers[I].Owner.data(), Done);
    if (Done) {
        // Nothing asked to keep turning: sleep until the next event.
        FTimer.stop();
        FSleeping = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
}

void TIdleHook::Wake() {
    if (FSleeping) {
        FSleeping = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
    if (!FTimer.isActive())
        FTimer.start();
}

bool TIdleHook::eventFilter(QObject* Watched, QEvent* Event) {
    if (FSleeping && Event->type() != QEvent::Timer)
        Wake();
    return QObject::eventFilter(Watched, Event);
}
