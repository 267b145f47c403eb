#include "SoundTurn.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TSoundTurn::TSoundTurn(QObject* Parent) : QObject(Parent) {}

TSoundTurn::~TSoundTurn() {
    // Closing the file lets the lock go.
    if (FFd >= 0)
        ::close(FFd);
}

QString TSoundTurn::LockPath(const QString& Directory, const QString& Display) {
    // The screen number goes: a saver on each screen of one display is one
    // saver, and one sound.
    QString Name = Display;
    const qsizetype Colon = Name.lastIndexOf(QLatin1Char(':'));
    const qsizetype Dot = Name.indexOf(QLatin1Char('.'), Colon + 1);
    if (Colon >= 0 && Dot > Colon)
        Name.truncate(Dot);
    // A host name or a socket path must not make directories.
    Name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(Directory).filePath(QStringLiteral("emberlyn-saver-sound%1.lock").arg(Name));
}

void TSoundTurn::Start(int Period) {
    QString Directory = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    // Only the user can make files there; in the shared temporary directory
    // the user's id keeps the name apart, and the flags below refuse a link
    // laid in its place.
    QString Suffix;
    if (Directory.isEmpty() || !QDir(Directory).exists()) {
        Directory = QDir::tempPath();
        Suffix = QStringLiteral("-%1").arg(::getuid());
    }
    const QString Path = LockPath(Directory, QString::fromLocal8Bit(qgetenv("DISPLAY")) + Suffix);
    FFd = ::open(QFile::encodeName(Path).constData(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (FFd < 0) {
        // Nowhere to agree on a turn: play, as a copy on its own would.
        FHeld = true;
        if (OnTaken)
            OnTaken();
        return;
    }
    FRetry = new QTimer(this);
    FRetry->setInterval(Period);
    connect(FRetry, &QTimer::timeout, this, [this] { Try(); });
    Try();
    if (!FHeld)
        FRetry->start();
}

void TSoundTurn::Try() {
    if (FHeld)
        return;
    if (::flock(FFd, LOCK_EX | LOCK_NB) != 0)
        return;
    FHeld = true;
    FRetry->stop();
    if (OnTaken)
        OnTaken();
}
