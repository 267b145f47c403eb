#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QTimer;

// Among the copies of the screensaver a saver runs on each monitor, the one
// whose turn it is to play the fire sound: the holder of an exclusive lock
// on a file shared by the user's copies on one display. The kernel lets go
// of the lock when the holder ends in any way, a crash included; the others
// keep trying and the first to find it free plays on.
class TSoundTurn : public QObject {
public:
    explicit TSoundTurn(QObject* Parent = nullptr);
    ~TSoundTurn() override;

    // Tries at once; until it is this copy's turn, tries again every Period ms.
    void Start(int Period = 250);
    bool Held() const { return FHeld; }
    // Called once, when the turn comes.
    std::function<void()> OnTaken;

    // The lock file for the display named (as $DISPLAY), in Directory.
    static QString LockPath(const QString& Directory, const QString& Display);

private:
    void Try();

    int FFd = -1;
    bool FHeld = false;
    QTimer* FRetry = nullptr;
};
