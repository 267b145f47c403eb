/*
 * Publishes the player on the session bus and keeps the bus informed of its state. Two adaptors,
 * children of TMediaPlayer, answer property reads from its fields and turn calls into its On...
 * handlers. They store nothing themselves: the owner acts on a request and reports the result
 * through SetStatus or SetVolume, which send the change signal. A filled FName marks the player as
 * registered, and both the signals and the destructor's clean-up depend on it.
 */
#include "MediaPlayer.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {

const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The bus's reply goes out before the owner acts: Quit would otherwise
// leave the caller without an answer.
void Later(QObject* Context, const std::function<void()>& Handler) {
    // An empty std::function would throw when called, so it is dropped here. The queued call is
    // tied to Context and is discarded if that object is destroyed first.
    if (Handler)
        QMetaObject::invokeMethod(Context, Handler, Qt::QueuedConnection);
}

class TRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    explicit TRootAdaptor(TMediaPlayer* Player) : QDBusAbstractAdaptor(Player), FPlayer(Player) {}

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return FPlayer->Identity().Identity; }
    QString DesktopEntry() const { return FPlayer->Identity().DesktopEntry; }
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    void Raise() { Later(FPlayer, FPlayer->OnRaise); }
    void Quit() { Later(FPlayer, FPlayer->OnQuit); }

private:
    TMediaPlayer* FPlayer;
};

// Minimum and maximum rate both read Rate(), so clients see a range of exactly 1.0 and no speed to
// choose. The capability flags share the two constant getters in the same way.
class TPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ No)
    Q_PROPERTY(bool CanGoPrevious READ No)
    Q_PROPERTY(bool CanPlay READ Yes)
    Q_PROPERTY(bool CanPause READ Yes)
    Q_PROPERTY(bool CanSeek READ No)
    Q_PROPERTY(bool CanControl READ Yes)

public:
    explicit TPlayerAdaptor(TMediaPlayer* Player) : QDBusAbstractAdaptor(Player), FPlayer(Player) {}

    QString PlaybackStatus() const { return TMediaPlayer::StatusText(FPlayer->Status()); }
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const { return FPlayer->Metadata(); }
    double Volume() const { return FPlayer->Volume(); }
    void SetVolume(double Value) {
        // What the interface asks: below 0 is silence; and a fire has no
        // gain above its own.
        if (std::isnan(Value) || !FPlayer->OnVolume)
            return;
        // 1.5 becomes 1.0 and -0.2 becomes 0.0. NaN has to be turned away beforehand, since its
        // comparisons are all false and clamp would hand it through. Volume() keeps its old value
        // until the owner calls SetVolume on the player.
        FPlayer->OnVolume(std::clamp(Value, 0.0, 1.0));
    }
    // A fire has no place in time.
    qlonglong Position() const { return 0; }
    bool No() const { return false; }
    bool Yes() const { return true; }

public slots:
    void Play() { Ask(true); }
    void Pause() { Ask(false); }
    void Stop() { Ask(false); }
    // Paused and Stopped both ask for sound; only Playing asks for silence. The choice rests on
    // the last status given to SetStatus, so the owner must report each change for the toggle to
    // alternate.
    void PlayPause() { Ask(FPlayer->Status() != TMediaPlayer::TStatus::Playing); }
    // One endless track: nothing to skip to, seek in or open.
    void Next() {}
    void Previous() {}
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

signals:
    void Seeked(qlonglong Position);

private:
    // Runs the owner's handler directly, within the bus call, unlike Raise and Quit. Pause and
    // Stop both arrive as false, so the handler cannot tell them apart.
    void Ask(bool Playing) {
        if (FPlayer->OnPlay)
            FPlayer->OnPlay(Playing);
    }

    TMediaPlayer* FPlayer;
};

} // namespace

TMediaPlayer::TMediaPlayer(TIdentity Identity, QObject* Parent)
    : QObject(Parent), FIdentity(std::move(Identity)) {
    // Being children of this object is what lets ExportAdaptors find them in Register, and it also
    // has them deleted with the player, so no pointer is kept.
    new TRootAdaptor(this);
    new TPlayerAdaptor(this);
}

TMediaPlayer::~TMediaPlayer() {
    if (!Registered())
        return;
    QDBusConnection Bus = QDBusConnection::sessionBus();
    Bus.unregisterObject(ObjectPath);
    Bus.unregisterService(FName);
}

bool TMediaPlayer::Register(const QString& Name) {
    if (Registered())
        return true;
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected())
        return false;
    // Exported before a name is requested, so a client that reacts to the name appearing already
    // finds the object there.
    if (!Bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        return false;
    // Another copy keeps its name; this one is told apart as the interface
    // asks, by its process.
    for (const QString& Candidate :
         {Name, Name + QStringLiteral(".instance%1").arg(static_cast<long long>(getpid()))}) {
        // Without queueing, a name in use is refused at once and the loop moves on to the second
        // candidate: for Name "a.b" in process 4242 that is "a.b.instance4242".
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> Reply =
            Bus.interface()->registerService(Candidate, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (Reply.isValid() && Reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            FName = Candidate;
            return true;
        }
    }
    // Neither name was obtained, so the export is undone. FName is still empty, and Register can
    // be called again from a clean start.
    Bus.unregisterObject(ObjectPath);
    return false;
}

QString TMediaPlayer::StatusText(TStatus Value) {
    switch (Value) {
    case TStatus::Playing:
        return QStringLiteral("Playing");
    case TStatus::Paused:
        return QStringLiteral("Paused");
    case TStatus::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap TMediaPlayer::Metadata() const {
    QVariantMap Map;
    // MPRIS defines the track id as an object path, so it is wrapped in that D-Bus type; a plain
    // QString would go out as a string.
    Map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(FIdentity.TrackId)));
    Map.insert(QStringLiteral("xesam:title"), FIdentity.Title);
    if (!FIdentity.ArtUrl.isEmpty())
        Map.insert(QStringLiteral("mpris:artUrl"), FIdentity.ArtUrl);
    return Map;
}

void TMediaPlayer::SetStatus(TStatus Value) {
    // A repeated value sends no signal. Before registration a new value is still stored, so the
    // adaptors report it once the player is on the bus.
    if (Value == FStatus)
        return;
    FStatus = Value;
    Changed(PlayerInterface, QStringLiteral("PlaybackStatus"), StatusText(Value));
}

void TMediaPlayer::SetVolume(double Value) {
    if (Value == FVolume)
        return;
    FVolume = Value;
    Changed(PlayerInterface, QStringLiteral("Volume"), Value);
}

void TMediaPlayer::Changed(const QString& Interface, const QString& Property,
                           const QVariant& Value) {
    if (!Registered())
        return;
    QDBusMessage Signal =
        QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // Qt's adaptors do not send PropertiesChanged on their own, so it is built by hand: the
    // interface, the changed values, and the names of properties changed without a value. That
    // last list is empty because the new value travels in the map, such as Volume with 0.5.
    Signal << Interface << QVariantMap{{Property, Value}} << QStringList();
    QDBusConnection::sessionBus().send(Signal);
}

#include "MediaPlayer.moc"
