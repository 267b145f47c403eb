// The fire as a media player: a client on a private session bus reads the
// properties, calls the methods and listens for the changes, as a sound menu
// or playerctl does.
#include "GuiFixture.h"
#include "MediaPlayer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <unistd.h>

namespace {

// Drives the player interface over a real bus while the window runs in the same process.
// initTestCase starts a private dbus-daemon, points the session bus address at it and opens a
// second connection, "client", whose calls and signals cross that bus. Most tests build a
// TShownForm, let Open wait for the bus name and the focus, then compare the replies with the
// menu, the slider, the source's gain and the saved settings. FLog gathers the change signals;
// Settle must come before counting them, so that late ones are in.
const QString Name = QStringLiteral("org.mpris.MediaPlayer2.emberlyn");
const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString Root = QStringLiteral("org.mpris.MediaPlayer2");
const QString Player = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

// Every PropertiesChanged the player sent, one entry per property.
class TChangeLog : public QObject {
    Q_OBJECT

public:
    // In order of arrival, the property's name prefixed with its interface, as in
    // "org.mpris.MediaPlayer2.Player.Volume".
    QList<QPair<QString, QVariant>> Changes;
    int Count(const QString& Property) const {
        return int(std::count_if(Changes.begin(), Changes.end(),
                                 [&](const auto& Change) { return Change.first == Property; }));
    }
    // Searches from the newest entry back. An invalid QVariant means nothing has arrived yet,
    // which lets QTRY_COMPARE go on polling.
    QVariant Last(const QString& Property) const {
        for (auto It = Changes.rbegin(); It != Changes.rend(); ++It)
            if (It->first == Property)
                return It->second;
        return {};
    }

public slots:
    // One signal may carry several properties, and each gets its own entry. The unnamed list,
    // properties invalidated without a value, is not logged.
    void Changed(const QString& Interface, const QVariantMap& Values, const QStringList&) {
        for (auto It = Values.begin(); It != Values.end(); ++It)
            Changes.append({Interface + "." + It.key(), It.value()});
    }
};

class TestMpris : public QObject {
    Q_OBJECT

    QProcess FBus;
    // Holds the daemon's socket, so the address can't collide with a real session bus.
    QTemporaryDir FBusDir;
    // Replaced before each test, so settings saved by one are not read by the next.
    std::unique_ptr<QTemporaryDir> FHome;
    TChangeLog FLog;
    QString FAddress;

    // Looks up by name the connection that initTestCase opened; it is not a new one.
    QDBusConnection Client() const { return QDBusConnection(QStringLiteral("client")); }
    // Answered by this very process: never block on it.
    QDBusMessage Call(const QDBusMessage& Message) {
        // The call gives up after 10 seconds and the wait after 15, so a missing answer normally
        // comes back as the bus library's own error before the local one is needed.
        QDBusPendingCall Pending = Client().asyncCall(Message, 10000);
        if (!QTest::qWaitFor([&] { return Pending.isFinished(); }, 15000))
            return QDBusMessage::createError(QDBusError::Timeout, "no answer");
        // The signals that came before the answer are delivered by now.
        QCoreApplication::processEvents();
        return Pending.reply();
    }
    // Service is the program's usual name unless a test addresses a copy registered under another.
    QDBusMessage Method(const QString& Interface, const QString& Member,
                        const QVariantList& Arguments = {}, const QString& Service = Name) {
        QDBusMessage Message = QDBusMessage::createMethodCall(Service, Path, Interface, Member);
        Message.setArguments(Arguments);
        return Call(Message);
    }
    // Unwraps the variant that the standard Get call answers with. A failure becomes a text such
    // as "<error ...>", so the caller's comparison fails and shows the error's name.
    QVariant Get(const QString& Interface, const QString& Property, const QString& Service = Name) {
        const QDBusMessage Reply = Method(Properties, "Get", {Interface, Property}, Service);
        if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().isEmpty())
            return QStringLiteral("<error %1>").arg(Reply.errorName());
        return Reply.arguments().at(0).value<QDBusVariant>().variant();
    }
    // The value is wrapped in QDBusVariant because the standard Set call takes a variant as its
    // third argument; a bare double would give the message another signature.
    QDBusMessage Set(const QString& Property, const QVariant& Value) {
        return Method(Properties, "Set",
                      {Player, Property, QVariant::fromValue(QDBusVariant(Value))});
    }
    // Asks the bus daemon itself. An error reply without a list gives an empty one, so callers
    // waiting for a name keep waiting.
    QStringList BusNames() {
        const QDBusMessage Reply = Call(QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames"));
        return Reply.arguments().value(0).toStringList();
    }
    // The window as the program opens it, registered and with the focus.
    void Open(TShownForm& Form) {
        QVERIFY(QTest::qWaitFor([&] { return BusNames().contains(Name); }, 10000));
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
        // Opening and gaining the focus may send changes of their own; clearing last leaves the
        // test with what it causes itself.
        FLog.Changes.clear();
    }
    // Whatever the player sent before the answer to a later call has arrived.
    void Settle() { QVERIFY(Get(Root, "Identity").isValid()); }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void identityAndFixedProperties_data();
    void identityAndFixedProperties();
    void metadata_data();
    void metadata();
    void playbackFollowsMute_data();
    void playbackFollowsMute();
    void menuAndPanelChangesAreSent();
    void volumeFromTheBus_data();
    void volumeFromTheBus();
    void inactiveWindowIsPausedUntilPlayRaisesIt();
    void otherMethodsDoNothing_data();
    void otherMethodsDoNothing();
    void raiseBringsTheWindowBack();
    void quitSavesAsCtrlQDoes();
    void registeredOnlyOutsideScreensaverMode_data();
    void registeredOnlyOutsideScreensaverMode();
    void secondCopyTakesItsOwnName();
};

// The order matters: the daemon must print its address before the environment can carry it, and
// the client must be connected before it can subscribe.
void TestMpris::initTestCase() {
    // With --nofork the daemon stays the child that FBus can kill, and --print-address=1 writes
    // the address to standard output, where it is read below.
    FBus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1",
                               "--address=unix:path=" + FBusDir.filePath("bus")});
    QVERIFY(FBus.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return FBus.canReadLine(); }, 10000));
    FAddress = QString::fromLocal8Bit(FBus.readLine()).trimmed();
    QVERIFY(!FAddress.isEmpty());
    // Before anything in the program reaches for the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", FAddress.toLocal8Bit());
    // A connection of its own, apart from the shared session connection, so the test meets the
    // player as another client would.
    QVERIFY(QDBusConnection::connectToBus(FAddress, "client").isConnected());
    // Subscribes to signals from Name, before a window has registered it. Signals from a copy
    // under another name are not logged.
    QVERIFY(Client().connect(Name, Path, Properties, "PropertiesChanged", &FLog,
                             SLOT(Changed(QString, QVariantMap, QStringList))));
}

// Qt Test runs this before every data row too. The new home must be set before the form is built,
// as the settings file lies there.
void TestMpris::init() {
    FHome = std::make_unique<QTemporaryDir>();
    qputenv("HOME", FHome->path().toLocal8Bit());
    FLog.Changes.clear();
}

// Waiting after the kill lets the process end before FBus is destroyed, which QProcess would
// otherwise warn about.
void TestMpris::cleanupTestCase() {
    QDBusConnection::disconnectFromBus("client");
    FBus.kill();
    FBus.waitForFinished();
}

void TestMpris::identityAndFixedProperties_data() {
    QTest::addColumn<QString>("Interface");
    QTest::addColumn<QString>("Property");
    QTest::addColumn<QVariant>("Value");
    QTest::newRow("Identity") << Root << "Identity" << QVariant("Emberlyn");
    // The desktop entry's file name without .desktop.
    QTest::newRow("DesktopEntry") << Root << "DesktopEntry" << QVariant("org.example.Emberlyn");
    QTest::newRow("CanQuit") << Root << "CanQuit" << QVariant(true);
    QTest::newRow("CanRaise") << Root << "CanRaise" << QVariant(true);
    QTest::newRow("HasTrackList") << Root << "HasTrackList" << QVariant(false);
    QTest::newRow("SupportedUriSchemes")
        << Root << "SupportedUriSchemes" << QVariant(QStringList());
    QTest::newRow("CanGoNext") << Player << "CanGoNext" << QVariant(false);
    QTest::newRow("CanGoPrevious") << Player << "CanGoPrevious" << QVariant(false);
    QTest::newRow("CanSeek") << Player << "CanSeek" << QVariant(false);
    QTest::newRow("CanPlay") << Player << "CanPlay" << QVariant(true);
    QTest::newRow("CanPause") << Player << "CanPause" << QVariant(true);
    QTest::newRow("CanControl") << Player << "CanControl" << QVariant(true);
    QTest::newRow("Rate") << Player << "Rate" << QVariant(1.0);
    // This row and the next hold for an active window with a fresh home: not muted, slider at 100.
    QTest::newRow("PlaybackStatus") << Player << "PlaybackStatus" << QVariant("Playing");
    QTest::newRow("Volume") << Player << "Volume" << QVariant(1.0);
}

void TestMpris::identityAndFixedProperties() {
    QFETCH(QString, Interface);
    QFETCH(QString, Property);
    QFETCH(QVariant, Value);
    TShownForm Form;
    Open(Form);
    // The reply must match the expected value; an error arrives as text and fails here with its
    // name.
    QCOMPARE(Get(Interface, Property), Value);
}

void TestMpris::metadata_data() {
    QTest::addColumn<bool>("Installed");
    QTest::newRow("icon installed") << true;
    QTest::newRow("no icon") << false;
}

void TestMpris::metadata() {
    QFETCH(bool, Installed);
    // The data directories a desktop looks for icons in.
    QTemporaryDir Data;
    // The path follows the icon theme layout: theme, size, category, then the desktop entry's
    // name.
    const QString Icon = Data.filePath("icons/hicolor/256x256/apps/org.example.Emberlyn.png");
    if (Installed) {
        QVERIFY(QDir().mkpath(QFileInfo(Icon).path()));
        QImage Picture(256, 256, QImage::Format_RGB32);
        Picture.fill(Qt::red);
        QVERIFY(Picture.save(Icon));
    }
    // Set before the form is built and unset once it is open, so the program sees this directory
    // while it starts. Without the icon file the directory is empty, which makes the second row.
    qputenv("XDG_DATA_DIRS", Data.path().toLocal8Bit());
    TShownForm Form;
    Open(Form);
    qunsetenv("XDG_DATA_DIRS");
    const QVariant Raw = Get(Player, "Metadata");
    // A map inside a variant arrives as a QDBusArgument still to be unpacked. Get's error text
    // can't convert to one, so it becomes the failure message.
    QVERIFY2(Raw.canConvert<QDBusArgument>(), qPrintable(Raw.toString()));
    const auto Map = qdbus_cast<QVariantMap>(Raw.value<QDBusArgument>());
    QVERIFY(!Map.value("xesam:title").toString().isEmpty());
    // An object path, as the interface requires, outside its own namespace.
    const QVariant TrackId = Map.value("mpris:trackid");
    // Checks the type as well as the value: a plain string holding a path would read the same but
    // is not an object path on the bus.
    QCOMPARE(TrackId.metaType(), QMetaType::fromType<QDBusObjectPath>());
    QVERIFY(!TrackId.value<QDBusObjectPath>().path().startsWith("/org/mpris"));
    // The installed application icon, or none rather than a picture that is not there.
    if (Installed)
        QCOMPARE(Map.value("mpris:artUrl"), QVariant(QUrl::fromLocalFile(Icon).toString()));
    else
        QVERIFY(!Map.contains("mpris:artUrl"));
}

// Muted is the state before the call and Now the one after it. Pause and Stop leave the sound
// muted, Play unmutes it, and PlayPause turns the state around.
void TestMpris::playbackFollowsMute_data() {
    QTest::addColumn<bool>("Muted");
    QTest::addColumn<QString>("Member");
    QTest::addColumn<bool>("Now");
    QTest::newRow("Pause, playing") << false << "Pause" << true;
    QTest::newRow("Pause, paused") << true << "Pause" << true;
    QTest::newRow("Play, paused") << true << "Play" << false;
    QTest::newRow("Play, playing") << false << "Play" << false;
    QTest::newRow("PlayPause, playing") << false << "PlayPause" << true;
    QTest::newRow("PlayPause, paused") << true << "PlayPause" << false;
    QTest::newRow("Stop, playing") << false << "Stop" << true;
}

void TestMpris::playbackFollowsMute() {
    QFETCH(bool, Muted);
    QFETCH(QString, Member);
    QFETCH(bool, Now);
    TShownForm Form;
    Open(Form);
    Form->MenuMute->setChecked(Muted);
    // setChecked does not emit triggered as a click in the menu would, so the volume is applied by
    // hand.
    Form->ApplyVolume();
    QCOMPARE(Get(Player, "PlaybackStatus"), QVariant(Muted ? "Paused" : "Playing"));
    // The Get above has already brought in the change caused by the setup, so the log now starts
    // empty for the call under test.
    FLog.Changes.clear();

    const QDBusMessage Reply = Method(Player, Member);
    QCOMPARE(Reply.type(), QDBusMessage::ReplyMessage);
    const QString Status = Now ? "Paused" : "Playing";
    QCOMPARE(Form->MenuMute->isChecked(), Now);
    QCOMPARE(Get(Player, "PlaybackStatus"), QVariant(Status));
    QCOMPARE(SourceGain(*Form), Now ? 0.0f : 1.0f);
    // A call that leaves the state as it was sends nothing, so waiting for a signal makes sense
    // only on a real change.
    if (Now != Muted)
        QTRY_COMPARE(FLog.Last(Player + ".PlaybackStatus"), QVariant(Status));
    Settle();
    // Exactly one signal for a change and none for a repeat: "Pause, paused" must leave the count
    // at 0.
    QCOMPARE(FLog.Count(Player + ".PlaybackStatus"), Now != Muted ? 1 : 0);
}

void TestMpris::menuAndPanelChangesAreSent() {
    TShownForm Form;
    Open(Form);
    Form->MenuMute->trigger();
    QTRY_COMPARE(FLog.Last(Player + ".PlaybackStatus"), QVariant("Paused"));
    QCOMPARE(Get(Player, "PlaybackStatus"), QVariant("Paused"));
    Form->MenuMute->trigger();
    QTRY_COMPARE(FLog.Last(Player + ".PlaybackStatus"), QVariant("Playing"));
    Form->MenuVolume->trigger();
    QTest::keyClick(Form->TrackBarSoundVolume, Qt::Key_PageDown);
    // Read back instead of assumed, so the test doesn't depend on the slider's page step; the next
    // check makes sure that the key moved it from 100.
    const int Position = Form->TrackBarSoundVolume->value();
    QVERIFY(Position < 100);
    QTRY_COMPARE(FLog.Last(Player + ".Volume"), QVariant(Position / 100.0));
    QCOMPARE(Get(Player, "Volume"), QVariant(Position / 100.0));
    Settle();
    QCOMPARE(FLog.Count(Player + ".PlaybackStatus"), 2);
    // One change, from the slider. Muting and unmuting by the menu must not send Volume, or the
    // count would be higher.
    QCOMPARE(FLog.Count(Player + ".Volume"), 1);
}

void TestMpris::volumeFromTheBus_data() {
    QTest::addColumn<double>("Asked");
    QTest::addColumn<int>("Position");
    QTest::addColumn<bool>("Muted");
    QTest::newRow("a quarter") << 0.25 << 25 << false;
    // 0.507 is 50.7 on the slider's scale and lands on 51, so positions are rounded, not cut.
    QTest::newRow("between steps") << 0.507 << 51 << false;
    QTest::newRow("full") << 1.0 << 100 << false;
    // Values outside the range are clamped, not refused: 1.7 ends at 100, and -3.0 in the last row
    // acts as 0.
    QTest::newRow("above full") << 1.7 << 100 << false;
    QTest::newRow("the slider's least") << 0.01 << 1 << false;
    // Nothing at all is Mute: paused, read back as nothing, the slider left for Play.
    QTest::newRow("silence") << 0.0 << 60 << true;
    QTest::newRow("below silence") << -3.0 << 60 << true;
}

void TestMpris::volumeFromTheBus() {
    QFETCH(double, Asked);
    QFETCH(int, Position);
    QFETCH(bool, Muted);
    TShownForm Form;
    Open(Form);
    // Starting at 60 makes every row a real change, "full" included, and gives the silent rows a
    // position to keep. Its own signal is settled and cleared before the call under test.
    Form->TrackBarSoundVolume->setValue(60);
    Settle();
    FLog.Changes.clear();
    QCOMPARE(Set("Volume", Asked).type(), QDBusMessage::ReplyMessage);
    // What the bus reports and the source plays: 0.51 for the position 51, but 0 for the silent
    // rows, although their slider stays at 60.
    const double Heard = Muted ? 0.0 : Position / 100.0;
    QCOMPARE(Form->TrackBarSoundVolume->value(), Position);
    QCOMPARE(Form->MenuMute->isChecked(), Muted);
    QCOMPARE(Get(Player, "Volume"), QVariant(Heard));
    QCOMPARE(SourceGain(*Form), float(Heard));
    QCOMPARE(Get(Player, "PlaybackStatus"), QVariant(Muted ? "Paused" : "Playing"));
    QTRY_COMPARE(FLog.Last(Player + ".Volume"), QVariant(Heard));
    Settle();
    QCOMPARE(FLog.Count(Player + ".Volume"), 1);
    if (Muted) {
        // Play brings back the slider's volume.
        QCOMPARE(Method(Player, "Play").type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(Get(Player, "Volume"), QVariant(Position / 100.0));
        QTRY_COMPARE(SourceGain(*Form), float(Position / 100.0));
        // Mutes again after Play, because the saved file is expected to hold MenuMute_Checked=1
        // for these rows.
        QCOMPARE(Method(Player, "Pause").type(), QDBusMessage::ReplyMessage);
    }
    // Saved as the panel saves it.
    Form->close();
    // Closing the window writes the settings to a file in the home, named after the application
    // with a leading dot.
    QFile File(FHome->filePath("." + QCoreApplication::applicationName()));
    QVERIFY(File.open(QIODevice::ReadOnly));
    const QByteArray Text = File.readAll();
    QVERIFY2(Text.contains("TrackBarSoundVolume_Position=" + QByteArray::number(Position)),
             Text.constData());
    QVERIFY2(Text.contains(QByteArray("MenuMute_Checked=") + (Muted ? "1" : "0")),
             Text.constData());
}

// Two separate reasons for silence meet here: the window without focus and Mute. PlaybackStatus is
// "Paused" for either, so the test looks at the menu and the gain as well.
void TestMpris::inactiveWindowIsPausedUntilPlayRaisesIt() {
    TShownForm Form;
    Open(Form);
    QCOMPARE(Get(Player, "PlaybackStatus"), QVariant("Playing"));
    FLog.Changes.clear();
    // A second window of the same process takes the focus away from the form.
    QWidget Other;
    Other.resize(200, 200);
    Other.show();
    Other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Other));
    QTRY_VERIFY(!Form->isActiveWindow());
    // Silent behind another window, so not playing, though not muted.
    QCOMPARE(SourceGain(*Form), 0.0f);
    QVERIFY(!Form->MenuMute->isChecked());
    QTRY_COMPARE(FLog.Last(Player + ".PlaybackStatus"), QVariant("Paused"));
    QCOMPARE(Get(Player, "PlaybackStatus"), QVariant("Paused"));
    // Volume and Pause change the state, and nothing is heard.
    QCOMPARE(Set("Volume", 0.5).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Method(Player, "Pause").type(), QDBusMessage::ReplyMessage);
    QVERIFY(Form->MenuMute->isChecked());
    // The slider follows the bus at once, 0.5 to position 50, while the gain stays 0 because the
    // window is still behind.
    QCOMPARE(Form->TrackBarSoundVolume->value(), 50);
    QCOMPARE(SourceGain(*Form), 0.0f);
    QVERIFY(!Form->isActiveWindow());
    // Play brings the window forward, where it is heard at what the bus set.
    QCOMPARE(Method(Player, "Play").type(), QDBusMessage::ReplyMessage);
    QVERIFY(!Form->MenuMute->isChecked());
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    // Polled, since the gain returns with the window's activation, which the window system reports
    // later than the method's reply.
    QTRY_COMPARE(SourceGain(*Form), 0.5f);
    QTRY_COMPARE(FLog.Last(Player + ".PlaybackStatus"), QVariant("Playing"));
    QCOMPARE(Get(Player, "PlaybackStatus"), QVariant("Playing"));
}

void TestMpris::otherMethodsDoNothing_data() {
    QTest::addColumn<QString>("Member");
    QTest::addColumn<QVariantList>("Arguments");
    QTest::newRow("Next") << "Next" << QVariantList();
    QTest::newRow("Previous") << "Previous" << QVariantList();
    // The argument types belong to the call: positions and offsets are 64-bit integers in
    // microseconds, so this one asks for five seconds ahead. An argument of another type would not
    // match the method's signature.
    QTest::newRow("Seek") << "Seek" << QVariantList{qlonglong(5000000)};
    QTest::newRow("SetPosition") << "SetPosition"
                                 << QVariantList{QVariant::fromValue(
                                                     QDBusObjectPath("/org/example/Emberlyn/Fire")),
                                                 qlonglong(0)};
    QTest::newRow("OpenUri") << "OpenUri" << QVariantList{QString("file:///tmp/other.ogg")};
}

// These methods must answer without an error and change nothing: no signal, still playing at
// position 0, the slider at 100 and the window shown.
void TestMpris::otherMethodsDoNothing() {
    QFETCH(QString, Member);
    QFETCH(QVariantList, Arguments);
    TShownForm Form;
    Open(Form);
    const QDBusMessage Reply = Method(Player, Member, Arguments);
    QVERIFY2(Reply.type() == QDBusMessage::ReplyMessage, qPrintable(Reply.errorMessage()));
    Settle();
    QVERIFY(FLog.Changes.isEmpty());
    QCOMPARE(Get(Player, "PlaybackStatus"), QVariant("Playing"));
    QCOMPARE(Get(Player, "Position"), QVariant(qlonglong(0)));
    QCOMPARE(Form->TrackBarSoundVolume->value(), 100);
    QVERIFY(Form->isVisible());
}

void TestMpris::raiseBringsTheWindowBack() {
    TShownForm Form;
    Open(Form);
    Form->showMinimized();
    QTRY_VERIFY(Form->isMinimized());
    // Waits until the focus is really gone; otherwise the last check could pass on the state from
    // before Raise.
    QTRY_VERIFY(!Form->isActiveWindow());
    QCOMPARE(Method(Root, "Raise").type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!Form->isMinimized());
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
}

// Setting the volume while paused must not unmute: the file is expected to hold both Mute checked
// and position 30.
void TestMpris::quitSavesAsCtrlQDoes() {
    TShownForm Form;
    Open(Form);
    QCOMPARE(Method(Player, "Pause").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Set("Volume", 0.3).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Method(Root, "Quit").type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!Form->isVisible());
    QFile File(FHome->filePath("." + QCoreApplication::applicationName()));
    QVERIFY(File.open(QIODevice::ReadOnly));
    const QByteArray Text = File.readAll();
    QVERIFY2(Text.contains("MenuMute_Checked=1\n"), Text.constData());
    // The newline ends the match, so 30 can't pass for a longer number such as 300.
    QVERIFY2(Text.contains("TrackBarSoundVolume_Position=30\n"), Text.constData());
    // Restored paused at the saved volume.
    Form.Form.reset();
    // The form is gone, so the global pointer is cleared before the next one is built. The home
    // stays the same, and Again reads the settings just saved.
    FormSettings = nullptr;
    TShownForm Again;
    Open(Again);
    QCOMPARE(Get(Player, "PlaybackStatus"), QVariant("Paused"));
    QCOMPARE(Get(Player, "Volume"), QVariant(0.3));
}

void TestMpris::registeredOnlyOutsideScreensaverMode_data() {
    QTest::addColumn<bool>("ScreenSaver");
    QTest::newRow("window") << false;
    QTest::newRow("screensaver mode") << true;
}

// Builds the form by hand to pass Options.Root, which selects screensaver mode, so it also does
// the setup and the clearing up itself.
void TestMpris::registeredOnlyOutsideScreensaverMode() {
    QFETCH(bool, ScreenSaver);
    TCommandLine Options;
    Options.Root = ScreenSaver;
    TFormSettings Form(Options);
    FormSettings = &Form;
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    QVERIFY(QTest::qWaitFor([&] { return Form.SoundPart->Started(); }, 10000));
    // Registered, if at all, as the window was shown.
    const QStringList Players = BusNames().filter("org.mpris.MediaPlayer2.");
    // Filtering by the prefix would also catch a name with an instance suffix, so the screensaver
    // row proves that no player name is on the bus.
    QCOMPARE(Players, ScreenSaver ? QStringList() : QStringList{Name});
    Form.hide();
    TShownForm::KeepDriversLoaded();
    // Form lives on the stack, and the global pointer must not outlast it.
    FormSettings = nullptr;
}

void TestMpris::secondCopyTakesItsOwnName() {
    // The client takes the usual name first, as a running copy would, so the program finds it
    // owned.
    QVERIFY(Client().registerService(Name));
    // The suffix is the program's process id, which here is the test's own, as both run in one
    // process.
    const QString Own = Name + ".instance" + QString::number(getpid());
    {
        TShownForm Form;
        // Open would not do here: it waits for Name, which the client already owns, and would
        // return before the form had registered.
        QVERIFY(QTest::qWaitFor([&] { return BusNames().contains(Own); }, 10000));
        QCOMPARE(Get(Root, "Identity", Own), QVariant("Emberlyn"));
        QCOMPARE(Method(Player, "Pause", {}, Own).type(), QDBusMessage::ReplyMessage);
        QVERIFY(Form->MenuMute->isChecked());
    }
    // The block above has destroyed the form, and its name must leave the bus with it.
    QTRY_VERIFY(!BusNames().contains(Own));
    QVERIFY(Client().unregisterService(Name));
}

// Creates the application object, which the windows and the bus replies need for their events.
QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
