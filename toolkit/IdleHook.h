#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QSocketNotifier;

// The application's idle hook: on every pass of the event loop it calls its
// handlers with a Done flag that starts true. While a handler clears Done the
// loop keeps turning; otherwise it sleeps until the next event arrives.
//
// Work registered for the start of each pass (a repaint asked for on the
// previous pass) may say how long it can wait: the next pass then comes no
// sooner, and when all of it is blocked (a view that is not on the screen)
// the loop sleeps until an event, even while Done is cleared.
class TIdleHook : public QObject {
public:
    using TWait = std::optional<std::chrono::nanoseconds>;
    // A pass work's answer: nothing to do, a wait (zero: ready), or blocked.
    static constexpr TWait NoOpinion = std::nullopt;
    static constexpr std::chrono::nanoseconds Blocked{-1};

    using THandler = std::function<void(QObject* Sender, bool& Done)>;
    using TPassWork = std::function<TWait()>;

    static TIdleHook& Instance();

    // A handler lives as long as its owner; AsFirst puts it at the front.
    void AddHandler(QObject* Owner, THandler Handler, bool AsFirst);
    void AddPassWork(QObject* Owner, TPassWork Work);
    // Passes run so far; lets the tests see the loop sleep.
    long Passes() const { return FPasses; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TEntry {
        QPointer<QObject> Owner;
        THandler Handler;
    };
    struct TWork {
        QPointer<QObject> Owner;
        TPassWork Work;
    };

    explicit TIdleHook(QObject* Parent);
    ~TIdleHook() override;
    void Pass();
    void Wake();
    void Sleep();
    // Arms the pass timer; a timer file needs no allocation to re-arm, which
    // a Qt timer would on every frame.
    void Arm(std::chrono::nanoseconds After);

    int FTimerFd = -1;
    QSocketNotifier* FNotifier = nullptr;
    std::vector<TEntry> FHandlers;
    std::vector<TWork> FPassWork;
    bool FSleeping = false;
    long FPasses = 0;
};
