#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

// The program as a media player on the session bus (MPRIS), so that the
// desktop's sound menu, media keys and playerctl reach its sound. It holds
// what the bus sees and tells the bus of every change; what the bus asks
// for goes to the owner through the On... handlers. Without a session bus
// nothing is registered and nothing else changes.
class TMediaPlayer : public QObject {
    Q_OBJECT

public:
    enum class TStatus { Playing, Paused, Stopped };

    struct TIdentity {
        QString Identity;
        QString DesktopEntry;
        QString Title;
        QString TrackId;
        QString ArtUrl;
    };

    explicit TMediaPlayer(TIdentity Identity, QObject* Parent = nullptr);
    ~TMediaPlayer() override;

    // Takes Name on the session bus, or Name.instance<pid> where another
    // copy holds it. False without a session bus.
    bool Register(const QString& Name);
    bool Registered() const { return !FName.isEmpty(); }
    // The name taken, empty before.
    QString Name() const { return FName; }

    void SetStatus(TStatus Value);
    void SetVolume(double Value);
    TStatus Status() const { return FStatus; }
    double Volume() const { return FVolume; }
    const TIdentity& Identity() const { return FIdentity; }
    QVariantMap Metadata() const;
    static QString StatusText(TStatus Value);

    // Play, Pause, PlayPause and Stop: whether the sound is to be heard.
    std::function<void(bool Playing)> OnPlay;
    // A volume the bus asked for, 0 to 1.
    std::function<void(double Volume)> OnVolume;
    std::function<void()> OnRaise;
    std::function<void()> OnQuit;

private:
    void Changed(const QString& Interface, const QString& Property, const QVariant& Value);

    TIdentity FIdentity;
    TStatus FStatus = TStatus::Stopped;
    double FVolume = 1.0;
    QString FName;
};
