// No frames while nobody can see the fire: covered by another window, the X server's screen
// saver on, the session's screen saver active. At most 30 a second on battery or in the
// power-saver profile. The sound plays on throughout, and the sleep timer ends on time, unseen
// or not. Services stand in on private buses.
//
// What each feature does in each unseen state is one table: the sleep timer's rows in
// sleepTimerEndsWhileUnseen, the others in featuresWhileUnseen. A hidden sway workspace has
// its rows in the Wayland tests (wayland_frames, wayland_inhibit).
#include "DeviceClock.h"
#include "DisplayHold.h"
#include "FrameSaving.h"
#include "FullScreen.h"
#include "GuiFixture.h"
#include "LogindStandIn.h"
#include "PresentedFrames.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QWidget>
#include <X11/Xlib.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

// A dbus-daemon of the test's own, listening at Path.
struct TPrivateBus {
    pid_t Pid = -1;
    QString Address;
    void Start(const QString& Path) {
        Address = QStringLiteral("unix:path=") + Path;
        const QByteArray Listen = "--address=" + Address.toLocal8Bit();
        const char* Argv[] = {"dbus-daemon", "--session",        "--nofork",
                              "--nopidfile", Listen.constData(), nullptr};
        // Its complaints about limits it may not raise are no news.
        posix_spawn_file_actions_t Quiet;
        posix_spawn_file_actions_init(&Quiet);
        posix_spawn_file_actions_addopen(&Quiet, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnp(&Pid, "dbus-daemon", &Quiet, nullptr, const_cast<char**>(Argv), environ);
        posix_spawn_file_actions_destroy(&Quiet);
        struct stat Info;
        for (int I = 0; I < 200 && stat(Path.toLocal8Bit().constData(), &Info) != 0; ++I)
            usleep(50000);
    }
    ~TPrivateBus() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
    }
};

TPrivateBus* SessionBus;
TPrivateBus* SystemBus;

// A service's property, held by the test and announced as the real services do.
class TStandIn : public QDBusVirtualObject {
public:
    TStandIn(const QString& Address, const QString& Name, QString Service, QString Path,
             QString Interface, QString Property, QVariant Value)
        : FBus(QDBusConnection::connectToBus(Address, Name)), FService(std::move(Service)),
          FPath(std::move(Path)), FInterface(std::move(Interface)), FProperty(std::move(Property)),
          FValue(std::move(Value)) {
        FBus.registerVirtualObject(FPath, this);
        FBus.registerService(FService);
    }
    ~TStandIn() override {
        FBus.unregisterService(FService);
        FBus.unregisterObject(FPath);
        QDBusConnection::disconnectFromBus(FBus.name());
    }
    void Set(const QVariant& Value) {
        FValue = Value;
        QDBusMessage Changed =
            QDBusMessage::createSignal(FPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        Changed << FInterface << QVariantMap{{FProperty, Value}} << QStringList();
        FBus.send(Changed);
    }
    QString introspect(const QString&) const override { return {}; }
    // org.freedesktop.DBus.Properties.Get, as the service answers it.
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override {
        const QVariantList Args = Message.arguments();
        if (Message.member() == QLatin1String("Get") && Args.size() == 2 &&
            Args[0].toString() == FInterface && Args[1].toString() == FProperty) {
            Connection.send(Message.createReply(QVariant::fromValue(QDBusVariant(FValue))));
            return true;
        }
        return false;
    }

private:
    QDBusConnection FBus;
    QString FService, FPath, FInterface, FProperty;
    QVariant FValue;
};

// What `xset s activate` and `xset s reset` do, on a connection of the test's own.
void ForceServerSaver(int Mode) {
    Display* X = XOpenDisplay(nullptr);
    QVERIFY(X);
    XForceScreenSaver(X, Mode);
    XCloseDisplay(X);
}

// The fire put out of sight as a user's desktop does it, until End: covered by another window
// ("cover"), the X server's screen saver ("xset"), the session's screen saver ("session"), or
// the window minimized ("minimize").
class THiding {
public:
    THiding(QString How, QWidget& Window) : FHow(std::move(How)), FWindow(Window) { Set(true); }
    ~THiding() { End(); }
    void End() {
        if (FOn)
            Set(false);
    }

private:
    void Set(bool On) {
        FOn = On;
        if (FHow == "cover") {
            // Above every window and the window manager's frames, a margin wider all round.
            FCover.setWindowFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
            FCover.setGeometry(FWindow.frameGeometry().adjusted(-20, -20, 20, 20));
            FCover.setVisible(On);
        } else if (FHow == "xset") {
            ForceServerSaver(On ? ScreenSaverActive : ScreenSaverReset);
        } else if (FHow == "session") {
            QDBusConnection Session = QDBusConnection::connectToBus(SessionBus->Address, "saver");
            QDBusMessage Changed = QDBusMessage::createSignal(
                QStringLiteral("/org/freedesktop/ScreenSaver"),
                QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"));
            Changed << On;
            QVERIFY(Session.send(Changed));
        } else if (On) {
            FWindow.showMinimized();
        } else if (FWindow.isVisible()) {
            // Back as it was before: full screen stays full screen.
            FWindow.setWindowState(FWindow.windowState() & ~Qt::WindowMinimized);
            FWindow.activateWindow();
        }
    }

    QString FHow;
    QWidget& FWindow;
    QWidget FCover;
    bool FOn = false;
};

// The fire's media status as the desktop's sound menu reads it. The player answers from this
// thread, so the call is waited for, not blocked on.
QString MediaStatus() {
    QDBusConnection Bus = QDBusConnection::connectToBus(SessionBus->Address, "status");
    QDBusPendingCall Call = Bus.asyncCall(
        QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.emberlyn"),
                                       QStringLiteral("/org/mpris/MediaPlayer2"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"))
        << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus"));
    if (!QTest::qWaitFor([&] { return Call.isFinished(); }, 10000))
        return QStringLiteral("<no answer>");
    const QDBusMessage Reply = Call.reply();
    if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().isEmpty())
        return Reply.errorName();
    return Reply.arguments().at(0).value<QDBusVariant>().variant().toString();
}

// What the display hold goes by, for a failure to show.
QString SeenState(TFormSettings& Form) {
    const QWindow* Window = Form.windowHandle();
    return QStringLiteral("visible %1, minimized %2, full screen %3, exposed %4, view exposed %5, "
                          "screen blank %6")
        .arg(Form.isVisible())
        .arg(Form.isMinimized())
        .arg(Form.isFullScreen())
        .arg(Window && Window->isExposed())
        .arg(Form.OpenGLControl->isExposed())
        .arg(Form.FrameSaving->ScreenBlank());
}

} // namespace

class TestUnseen : public QObject {
    Q_OBJECT

private slots:
    void nothingDrawnWhileUnseen_data();
    void nothingDrawnWhileUnseen();
    void framesCappedWhilePowerIsShort_data();
    void framesCappedWhilePowerIsShort();
    void sleepTimerEndsWhileUnseen_data();
    void sleepTimerEndsWhileUnseen();
    void featuresWhileUnseen_data();
    void featuresWhileUnseen();
};

void TestUnseen::nothingDrawnWhileUnseen_data() {
    using TRenderer = TCommandLine::TRenderer;
    QTest::addColumn<QString>("How");
    QTest::addColumn<TRenderer>("Renderer");
    QTest::newRow("covered, OpenGL") << "cover" << TRenderer::GL;
    QTest::newRow("covered, CPU") << "cover" << TRenderer::Software;
    QTest::newRow("X server's screen saver") << "xset" << TRenderer::Software;
    QTest::newRow("session's screen saver") << "session" << TRenderer::GL;
}

void TestUnseen::nothingDrawnWhileUnseen() {
    QFETCH(QString, How);
    QFETCH(TCommandLine::TRenderer, Renderer);
    TCommandLine Options;
    Options.Renderer = Renderer;
    TShownForm Form(true, Options);
    const unsigned long View = Form->OpenGLControl->winId();
    QVERIFY(QTest::qWaitFor([&] { return PresentedFrames(View) >= 3; }, 10000));

    THiding Hiding(How, *Form);
    QTRY_VERIFY_WITH_TIMEOUT(Form->OpenGLControl->Unseen(), 10000);
    const long Hidden = PresentedFrames(View);
    // However long it stays unseen, and whatever else turns the loop.
    QTest::qWait(1000);
    QCOMPARE(PresentedFrames(View), Hidden);
    ALint State = 0;
    alGetSourcei(Form->SoundPart->Player().Sound().SoundSource, AL_SOURCE_STATE, &State);
    QCOMPARE(State, AL_PLAYING);

    Hiding.End();
    QVERIFY(QTest::qWaitFor([&] { return PresentedFrames(View) >= Hidden + 3; }, 10000));
    QVERIFY(!Form->OpenGLControl->Unseen());
}

void TestUnseen::framesCappedWhilePowerIsShort_data() {
    QTest::addColumn<QString>("Service");
    QTest::addColumn<QString>("Path");
    QTest::addColumn<QString>("Property");
    QTest::addColumn<QVariant>("Mains");
    QTest::addColumn<QVariant>("Short");
    QTest::addColumn<bool>("AtStart");
    QTest::addColumn<int>("MaxFps");
    QTest::addColumn<int>("Cap");
    const QVariant Mains = false, Battery = true;
    const QVariant Balanced = QStringLiteral("balanced"), Saver = QStringLiteral("power-saver");
    QTest::newRow("battery") << "org.freedesktop.UPower"
                             << "/org/freedesktop/UPower"
                             << "OnBattery" << Mains << Battery << false << 0 << 30;
    QTest::newRow("battery from the start") << "org.freedesktop.UPower"
                                            << "/org/freedesktop/UPower"
                                            << "OnBattery" << Mains << Battery << true << 0 << 30;
    QTest::newRow("battery, --max-fps 10") << "org.freedesktop.UPower"
                                           << "/org/freedesktop/UPower"
                                           << "OnBattery" << Mains << Battery << false << 10 << 10;
    QTest::newRow("power-saver profile")
        << "net.hadess.PowerProfiles"
        << "/net/hadess/PowerProfiles"
        << "ActiveProfile" << Balanced << Saver << false << 0 << 30;
    QTest::newRow("power-saver profile, UPower's name")
        << "org.freedesktop.UPower.PowerProfiles"
        << "/org/freedesktop/UPower/PowerProfiles"
        << "ActiveProfile" << Balanced << Saver << false << 0 << 30;
}

void TestUnseen::framesCappedWhilePowerIsShort() {
    QFETCH(QString, Service);
    QFETCH(QString, Path);
    QFETCH(QString, Property);
    QFETCH(QVariant, Mains);
    QFETCH(QVariant, Short);
    QFETCH(bool, AtStart);
    QFETCH(int, MaxFps);
    QFETCH(int, Cap);
    TStandIn Power(SystemBus->Address, QTest::currentDataTag(), Service, Path, Service, Property,
                   AtStart ? Short : Mains);
    TCommandLine Options;
    Options.Renderer = TCommandLine::TRenderer::GL;
    if (MaxFps)
        Options.MaxFps = MaxFps;
    TShownForm Form(true, Options);
    const unsigned long View = Form->OpenGLControl->winId();
    if (!AtStart)
        Power.Set(Short);
    QTRY_VERIFY_WITH_TIMEOUT(Form->OpenGLControl->SavingFps == 30, 10000);
    const QString Fault = CheckCappedFrames(View, Cap, 2);
    QVERIFY2(Fault.isEmpty(), qPrintable(Fault));
    ALint State = 0;
    alGetSourcei(Form->SoundPart->Player().Sound().SoundSource, AL_SOURCE_STATE, &State);
    QCOMPARE(State, AL_PLAYING);
    Power.Set(Mains);
    QTRY_VERIFY_WITH_TIMEOUT(Form->OpenGLControl->SavingFps == 0, 10000);
}

void TestUnseen::sleepTimerEndsWhileUnseen_data() {
    QTest::addColumn<QString>("How");
    QTest::addColumn<bool>("Suspend");
    for (const char* How : {"cover", "xset", "session", "minimize"})
        for (bool Suspend : {false, true})
            QTest::addRow("%s, %s", How, Suspend ? "suspend" : "quit") << How << Suspend;
}

// Unseen, the flame is not drawn and never burns out on the screen: the timer's end keeps to
// the clock all the same, and the action it was given runs.
void TestUnseen::sleepTimerEndsWhileUnseen() {
    QFETCH(QString, How);
    QFETCH(bool, Suspend);
    QTemporaryDir Home;
    qputenv("HOME", Home.path().toLocal8Bit());
    TLogindStandIn Logind(SystemBus->Address);
    TMovedClocks Clocks;
    TShownForm Form;
    Clocks.Install(*Form);
    (Suspend ? Form->MenuSleepSuspend : Form->MenuSleepQuit)->trigger();
    Form->MenuSleep15->trigger();
    THiding Hiding(How, *Form);
    QTRY_VERIFY_WITH_TIMEOUT(Form->OpenGLControl->Unseen() || !Form->OpenGLControl->isExposed(),
                             10000);

    // Its timers look at the clock at least once a second.
    Clocks.Pass(15 * 60);
    QTRY_VERIFY_WITH_TIMEOUT(Form->Flame->BurningDown(), 2000);
    Clocks.Pass(30);
    QTRY_VERIFY_WITH_TIMEOUT(Form->SleepTimer->BurntOut(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!Form->isVisible(), 20000);
    QCOMPARE(Logind.Calls(), Suspend ? "suspend False\n" : "");
    QFile Settings(Home.filePath(".tst_unseen"));
    QVERIFY2(Settings.exists(), "not closed as Quit closes");
}

void TestUnseen::featuresWhileUnseen_data() {
    QTest::addColumn<QString>("How");
    QTest::addColumn<QString>("Feature");
    // What the feature does while unseen: kept up, or let go.
    QTest::addColumn<bool>("Kept");
    for (const char* How : {"cover", "xset", "session", "minimize"}) {
        // Only the active window is heard: a minimized one is not.
        const bool Heard = std::strcmp(How, "minimize") != 0;
        // Nobody sees the fire, so the display may sleep: not even behind a locked screen.
        QTest::addRow("%s: display hold let go", How) << How << "hold" << false;
        // The sound plays on, and its mixer with it; silent, the mixer stops.
        QTest::addRow("%s: sound %s", How, Heard ? "heard" : "silent, mixer stopped")
            << How << "sound" << Heard;
        QTest::addRow("%s: media status %s", How, Heard ? "Playing" : "Paused")
            << How << "media" << Heard;
        // Short power learnt while unseen caps the frames once the fire is seen again.
        QTest::addRow("%s: power cap taken up", How) << How << "cap" << true;
    }
}

void TestUnseen::featuresWhileUnseen() {
    QFETCH(QString, How);
    QFETCH(QString, Feature);
    QFETCH(bool, Kept);
    TStandIn Power(SystemBus->Address, QTest::currentDataTag(),
                   QStringLiteral("org.freedesktop.UPower"),
                   QStringLiteral("/org/freedesktop/UPower"),
                   QStringLiteral("org.freedesktop.UPower"), QStringLiteral("OnBattery"), false);
    TCommandLine Options;
    Options.Renderer = TCommandLine::TRenderer::GL;
    TShownForm Form(true, Options);
    const unsigned long View = Form->OpenGLControl->winId();
    if (Feature == "hold") {
        Form->SetFullScreen(true);
        QTRY_VERIFY_WITH_TIMEOUT(Form->DisplayHold->Held(), 10000);
    }
    QVERIFY(MixerRunning(true));
    QTRY_COMPARE(MediaStatus(), QStringLiteral("Playing"));

    THiding Hiding(How, *Form);
    QTRY_VERIFY_WITH_TIMEOUT(Form->OpenGLControl->Unseen() || !Form->OpenGLControl->isExposed(),
                             10000);
    if (Feature == "hold") {
        QTRY_COMPARE_WITH_TIMEOUT(Form->DisplayHold->Held(), Kept, 10000);
    } else if (Feature == "sound") {
        QVERIFY(MixerRunning(Kept));
        // Heard, the fire burns on undrawn and its flare-ups crackle; silent, it stands still.
        int Flares = 0;
        Form->LivingFire->OnEvent = [&](const TFireEvent&) { ++Flares; };
        const std::vector<std::int32_t> Before(Form->Flame->Heat(),
                                               Form->Flame->Heat() + 256 * 256);
        if (Kept) {
            QTRY_VERIFY_WITH_TIMEOUT(Flares >= 3, 10000);
        } else {
            QVERIFY(MixerRunning(false));
            QCOMPARE(Flares, 0);
            QVERIFY(std::equal(Before.begin(), Before.end(), Form->Flame->Heat()));
        }
        Form->LivingFire->OnEvent = nullptr;
    } else if (Feature == "media") {
        QTRY_COMPARE(MediaStatus(), QString(Kept ? "Playing" : "Paused"));
    } else {
        Power.Set(true);
        QTRY_VERIFY_WITH_TIMEOUT(Form->OpenGLControl->SavingFps == 30, 10000);
    }

    // Seen again, all is as it was before: the cap as the power is now.
    Hiding.End();
    QTRY_VERIFY_WITH_TIMEOUT(!Form->OpenGLControl->Unseen() && Form->OpenGLControl->isExposed(),
                             10000);
    if (Feature == "hold") {
        // Openbox may bring a minimized window back as a plain one, or not, and on a busy
        // machine only a moment after it shows: once the fire is full screen again, the hold is
        // taken again.
        const auto HeldAgain = [&] {
            if (How == "minimize" && !Form->FullScreenMode->Active())
                Form->SetFullScreen(true);
            return Form->DisplayHold->Held();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(HeldAgain(), qPrintable(SeenState(*Form)), 10000);
    } else if (Feature == "sound") {
        QVERIFY(MixerRunning(true));
    } else if (Feature == "media") {
        QTRY_COMPARE(MediaStatus(), QStringLiteral("Playing"));
    } else {
        const QString Fault = CheckCappedFrames(View, 30, 2);
        QVERIFY2(Fault.isEmpty(), qPrintable(Fault));
    }
}

int main(int Argc, char** Argv) {
    // The buses the program finds, before anything asks for them.
    QTemporaryDir Dir;
    TPrivateBus Session, System;
    Session.Start(Dir.filePath("session"));
    System.Start(Dir.filePath("system"));
    SessionBus = &Session;
    SystemBus = &System;
    qputenv("DBUS_SESSION_BUS_ADDRESS", Session.Address.toLocal8Bit());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", System.Address.toLocal8Bit());
    QApplication Application(Argc, Argv);
    TestUnseen Test;
    return QTest::qExec(&Test, Argc, Argv);
}

#include "tst_unseen.moc"
