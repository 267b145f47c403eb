#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

// The application's idle hook: on every pass of the event loop it calls its
// handlers with a Done flag that starts true; while any handler clears Done
// the loop keeps turning, otherwise it sleeps until the next event arrives.
class TIdleHook : public QObject {
public:
    using THandler = std::function<void(QObject* Sender, bool& Done)>;

    static TIdleHook& Instance();

    // A handler lives as long as its owner; AsFirst puts it at the front.
    void AddHandler(QObject* Owner, THandler Handler, bool AsFirst);
    // Work that must run at the start of every pass, before the handlers
    // (repaints asked for on the previous pass).
    void AddPassWork(QObject* Owner, std::function<void()> Work);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TEntry {
        QPointer<QObject> Owner;
        THandler Handler;
    };
    struct TWork {
        QPointer<QObject> Owner;
        std::function<void()> Work;
    };

    explicit TIdleHook(QObject* Parent);
    void Pass();
    void Wake();

    QTimer FTimer;
    std::vector<TEntry> FHandlers;
    std::vector<TWork> FPassWork;
    bool FSleeping = false;
};
