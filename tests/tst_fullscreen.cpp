// Full screen under a real window manager, and the cursor that hides itself.
#include "CursorHide.h"
#include "FullScreen.h"
#include "GuiFixture.h"
#include "ScreenCursor.h"

#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// Runs xdotool against the real X server while this process keeps
// answering it.
bool Xdo(const QStringList& Arguments) {
    QProcess Process;
    Process.start("xdotool", Arguments);
    if (!Process.waitForStarted())
        return false;
    if (!QTest::qWaitFor([&] { return Process.state() == QProcess::NotRunning; }, 30000))
        return false;
    return Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0;
}

// A key as a person presses it: down, held a moment, up.
bool HoldKey(const QString& Key) {
    if (!Xdo({"keydown", Key}))
        return false;
    QTest::qWait(120);
    return Xdo({"keyup", Key});
}

// The window manager has framed the window and placed it: what it answers
// from now on is what a user would see.
bool WaitFramed(TFormSettings& Form) {
    return QTest::qWaitFor(
        [&] {
            return Form.windowState() == Qt::WindowNoState &&
                   Form.frameGeometry().top() < Form.geometry().top() &&
                   Form.frameGeometry().contains(Form.geometry());
        },
        10000);
}

xcb_connection_t* Connection() {
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t Atom(const char* Name) {
    xcb_connection_t* C = Connection();
    xcb_intern_atom_reply_t* Reply = xcb_intern_atom_reply(
        C, xcb_intern_atom(C, 0, std::uint16_t(std::strlen(Name)), Name), nullptr);
    const xcb_atom_t Result = Reply ? Reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(Reply);
    return Result;
}

// Asks the window manager itself to add or remove a state of a window, as a pager or the
// manager's own key does: not through the program.
void AskWindowManager(QWidget& Window, bool Add, const char* State) {
    xcb_client_message_event_t Message{};
    Message.response_type = XCB_CLIENT_MESSAGE;
    Message.format = 32;
    Message.window = xcb_window_t(Window.windowHandle()->winId());
    Message.type = Atom("_NET_WM_STATE");
    Message.data.data32[0] = Add ? 1 : 0;
    Message.data.data32[1] = Atom(State);
    Message.data.data32[3] = 2; // from a pager, on the user's behalf
    xcb_connection_t* C = Connection();
    const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
    xcb_send_event(C, 0, Root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&Message));
    xcb_flush(C);
}

void WindowManagerFullScreen(QWidget& Window, bool Full) {
    AskWindowManager(Window, Full, "_NET_WM_STATE_FULLSCREEN");
}

// The window's states as the window manager last wrote them.
QList<xcb_atom_t> NetWmState(QWidget& Window) {
    xcb_connection_t* C = Connection();
    xcb_get_property_reply_t* Reply =
        xcb_get_property_reply(C,
                               xcb_get_property(C, 0, xcb_window_t(Window.windowHandle()->winId()),
                                                Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                               nullptr);
    QList<xcb_atom_t> States;
    if (Reply) {
        const auto* Atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(Reply));
        States = QList<xcb_atom_t>(Atoms, Atoms + xcb_get_property_value_length(Reply) / 4);
    }
    std::free(Reply);
    return States;
}

// The window manager, stopped until this goes out of scope, whatever the test's outcome.
class THeldWindowManager {
public:
    THeldWindowManager() : FPid(qEnvironmentVariableIntValue("WINDOW_MANAGER_PID")) {
        if (FPid > 0)
            ::kill(FPid, SIGSTOP);
    }
    ~THeldWindowManager() { Release(); }
    bool Held() const { return FPid > 0; }
    void Release() {
        if (FPid > 0)
            ::kill(FPid, SIGCONT);
        FPid = 0;
    }

private:
    pid_t FPid;
};

// The Flame menu, open and holding the keys; null if it would not open.
QMenu* OpenFlameMenu(TFormSettings& Form) {
    auto* Menu = Form.findChild<QMenu*>("MenuFlame");
    if (!Menu)
        return nullptr;
    Menu->popup(Form.mapToGlobal(QPoint(40, 40)));
    return QTest::qWaitFor([&] { return QApplication::activePopupWidget() == Menu; }, 5000)
               ? Menu
               : nullptr;
}

bool WaitState(TFormSettings& Form, bool Full) {
    return QTest::qWaitFor(
        [&] {
            return Form.isFullScreen() == Full &&
                   (!Full || Form.geometry() == Form.screen()->geometry());
        },
        5000);
}

} // namespace

class TestFullScreen : public QObject {
    Q_OBJECT

private slots:
    void init() { SetScreenCursorHidden(false); }
    void inputsToggleBothWays_data();
    void inputsToggleBothWays();
    void keysActWhateverHasTheFocus();
    void arrowKeysMoveTheFocusedSlider();
    void comesBackWhereTheUserPutIt();
    void realPointerShowsTheHiddenCursor();
    void sameValueChangesNothing();
    void maximizedComesBackNormal();
    void menuItemHidesPanelsKeysDoNot();
    void windowColour();
    void updateCursor_data();
    void updateCursor();
    void cursorHidesAfterFiveSecondsOfFrames();
    void doubleClickTogglesWithPrimaryButtonOnly_data();
    void doubleClickTogglesWithPrimaryButtonOnly();
    void keyPressedInAMenuLeavesFullScreenAlone_data();
    void keyPressedInAMenuLeavesFullScreenAlone();
    void pressOnTheFireClosesAMenu();
    void followsTheWindowManagersFullScreen();
    void lateAnswerDoesNotTurnTheNextToggle();
};

void TestFullScreen::inputsToggleBothWays_data() {
    QTest::addColumn<QString>("Input");
    QTest::newRow("F11") << "F11";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Shift+F11") << "Shift+F11";
    QTest::newRow("Ctrl+Escape") << "Ctrl+Escape";
    QTest::newRow("double-click") << "double-click";
    QTest::newRow("menu item") << "menu";
}

void TestFullScreen::inputsToggleBothWays() {
    QFETCH(QString, Input);
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    QVERIFY(WaitFramed(*Form));
    const QRect Normal = Form->geometry();
    auto Toggle = [&] {
        if (Input == "double-click")
            QTest::mouseDClick(Form->OpenGLControl, Qt::LeftButton, {}, QPoint(100, 100));
        else if (Input == "menu")
            Form->MenuFullScreen->trigger();
        else {
            const QKeySequence Key(Input);
            // Pressed and released: only the release counts.
            const bool Before = Form->FullScreenMode->Active();
            QTest::keyPress(Form->windowHandle(), Key[0].key(), Key[0].keyboardModifiers());
            QCOMPARE(Form->FullScreenMode->Active(), Before);
            QTest::keyRelease(Form->windowHandle(), Key[0].key(), Key[0].keyboardModifiers());
        }
    };
    Toggle();
    QVERIFY(Form->FullScreenMode->Active());
    QVERIFY(WaitState(*Form, true));
    Toggle();
    QVERIFY(!Form->FullScreenMode->Active());
    QVERIFY(WaitState(*Form, false));
    // The window manager answers each state change in turn: wait for its last.
    QVERIFY(QTest::qWaitFor(
        [&] { return Form->windowState() == Qt::WindowNoState && Form->geometry() == Normal; },
        5000));
}

void TestFullScreen::keysActWhateverHasTheFocus() {
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    Form->MenuRate->trigger();
    Form->TrackBarBurningRate->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return Form->TrackBarBurningRate->hasFocus(); }, 2000));
    QVERIFY(HoldKey("F11"));
    QVERIFY(QTest::qWaitFor([&] { return Form->FullScreenMode->Active(); }, 5000));
    // The panel went with full screen, and its slider no longer takes keys.
    QVERIFY(!Form->GroupBoxBurningRate->isVisible());
    QVERIFY(!Form->TrackBarBurningRate->hasFocus());
    QVERIFY(HoldKey("Escape"));
    QVERIFY(QTest::qWaitFor([&] { return !Form->FullScreenMode->Active(); }, 5000));
    QVERIFY(WaitState(*Form, false));
    QVERIFY(HoldKey("F10"));
    QVERIFY(HoldKey("Right"));
    QVERIFY(HoldKey("Left"));
    QVERIFY(HoldKey("Left"));
    // F11 still works with the focus nowhere in particular.
    QVERIFY(HoldKey("F11"));
    QVERIFY(QTest::qWaitFor([&] { return Form->FullScreenMode->Active(); }, 5000));
    QVERIFY(!Form->GroupBoxBurningRate->isVisible());
    QCOMPARE(Form->TrackBarBurningRate->value(), 5);
    QCOMPARE(Form->Flame->StepsPerSecond(), 110);
}

void TestFullScreen::arrowKeysMoveTheFocusedSlider() {
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    Form->MenuRate->trigger();
    QVERIFY(Form->GroupBoxBurningRate->isVisible());
    Form->TrackBarBurningRate->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return Form->TrackBarBurningRate->hasFocus(); }, 2000));
    QVERIFY(HoldKey("Right"));
    QVERIFY(QTest::qWaitFor([&] { return Form->TrackBarBurningRate->value() == 6; }, 5000));
    QCOMPARE(Form->Flame->StepsPerSecond(), 122);
    QVERIFY(HoldKey("Left"));
    QVERIFY(HoldKey("Left"));
    QVERIFY(QTest::qWaitFor([&] { return Form->TrackBarBurningRate->value() == 4; }, 5000));
    QCOMPARE(Form->Flame->StepsPerSecond(), 98);
    QVERIFY(Form->GroupBoxBurningRate->isVisible());
    QVERIFY(!Form->FullScreenMode->Active());
}

void TestFullScreen::comesBackWhereTheUserPutIt() {
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    QVERIFY(WaitFramed(*Form));
    // Moved and resized through the window manager, as a user would.
    const QString Id = QString::number(Form->winId());
    QVERIFY(Xdo({"windowmove", "--sync", Id, "90", "70"}));
    QVERIFY(Xdo({"windowsize", "--sync", Id, "640", "500"}));
    QVERIFY(QTest::qWaitFor(
        [&] { return Form->geometry().size() == QSize(640, 500) && Form->pos() != QPoint(); },
        10000));
    QVERIFY(WaitFramed(*Form));
    const QRect Placed = Form->geometry();
    QVERIFY(Placed.width() == 640 && Placed.height() == 500);
    QVERIFY(HoldKey("F11"));
    QVERIFY(WaitState(*Form, true));
    QVERIFY(HoldKey("Escape"));
    QVERIFY(WaitState(*Form, false));
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return Form->windowState() == Qt::WindowNoState && Form->geometry() == Placed; },
            10000),
        qPrintable(QString("%1,%2 %3x%4 instead of %5,%6 %7x%8")
                       .arg(Form->x())
                       .arg(Form->y())
                       .arg(Form->width())
                       .arg(Form->height())
                       .arg(Placed.x())
                       .arg(Placed.y())
                       .arg(Placed.width())
                       .arg(Placed.height())));
}

void TestFullScreen::realPointerShowsTheHiddenCursor() {
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    QVERIFY(HoldKey("F11"));
    QVERIFY(WaitState(*Form, true));
    const QRect Screen = Form->screen()->geometry();
    const QString X = QString::number(Screen.center().x());
    const QString Y = QString::number(Screen.center().y());
    QVERIFY(Xdo({"mousemove", "--sync", X, Y}));
    // Five seconds of frame time without motion, however long they take.
    QVERIFY(QTest::qWaitFor([] { return ScreenCursorHidden(); }, 60000));
    QVERIFY(WaitFrames(*Form, 3));
    QVERIFY(ScreenCursorHidden());
    // The view's own window sees the motion over the fire.
    int Moves = 0;
    bool ShownByMove = false;
    auto Previous = Form->OpenGLControl->OnMouseMove;
    Form->OpenGLControl->OnMouseMove = [&](QObject* Sender, Qt::KeyboardModifiers Shift, int PX,
                                           int PY) {
        Previous(Sender, Shift, PX, PY);
        if (++Moves == 1)
            ShownByMove = !ScreenCursorHidden() && Form->FullScreenMode->CursorDelay() == 5.0f;
    };
    QVERIFY(Xdo({"mousemove_relative", "--sync", "7", "5"}));
    QVERIFY(QTest::qWaitFor([&] { return Moves > 0; }, 10000));
    Form->OpenGLControl->OnMouseMove = Previous;
    QVERIFY(ShownByMove);
    // And it goes again once the frames have counted down.
    QVERIFY(QTest::qWaitFor([] { return ScreenCursorHidden(); }, 60000));
    QVERIFY(HoldKey("Escape"));
    QVERIFY(WaitState(*Form, false));
    QVERIFY(WaitFrames(*Form, 3));
    QVERIFY(!ScreenCursorHidden());
}

void TestFullScreen::sameValueChangesNothing() {
    TShownForm Form;
    Form->MenuDecay->trigger();
    Form->SetFullScreen(false);
    QVERIFY(Form->GroupBoxFlameDecay->isVisible());
    QCOMPARE(Form->windowState(), Qt::WindowNoState);
    Form->SetFullScreen(true);
    QVERIFY(WaitState(*Form, true));
    Form->GroupBoxFlameDecay->setVisible(true);
    Form->SetFullScreen(true);
    QVERIFY(Form->GroupBoxFlameDecay->isVisible());
    QCOMPARE(Form->windowState(), Qt::WindowFullScreen);
}

void TestFullScreen::maximizedComesBackNormal() {
    TShownForm Form;
    Form->showMaximized();
    QVERIFY(QTest::qWaitFor([&] { return Form->isMaximized(); }, 5000));
    Form->SetFullScreen(true);
    QVERIFY(WaitState(*Form, true));
    Form->SetFullScreen(false);
    QVERIFY(WaitState(*Form, false));
    QVERIFY(QTest::qWaitFor([&] { return Form->windowState() == Qt::WindowNoState; }, 5000));
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return Form->geometry().width() < Form->screen()->geometry().width(); }, 5000),
        qPrintable(QString("%1x%2").arg(Form->width()).arg(Form->height())));
}

void TestFullScreen::menuItemHidesPanelsKeysDoNot() {
    TShownForm Form;
    // Entering hides the panels, whatever the input.
    Form->MenuWidth->trigger();
    QTest::keyClick(Form->windowHandle(), Qt::Key_F11);
    QVERIFY(Form->FullScreenMode->Active());
    QVERIFY(!Form->GroupBoxFlameWidth->isVisible());
    // A panel opened in full screen stays when a key leaves...
    Form->MenuWidth->trigger();
    QTest::keyClick(Form->windowHandle(), Qt::Key_F11);
    QVERIFY(!Form->FullScreenMode->Active());
    QVERIFY(Form->GroupBoxFlameWidth->isVisible());
    // ...and goes when the menu item leaves.
    Form->MenuFullScreen->trigger();
    Form->MenuWidth->trigger();
    Form->MenuFullScreen->trigger();
    QVERIFY(!Form->FullScreenMode->Active());
    QVERIFY(!Form->GroupBoxFlameWidth->isVisible());
}

void TestFullScreen::windowColour() {
    TShownForm Form;
    const QColor Default = Form->ClientArea->palette().color(QPalette::Window);
    Form->SetFullScreen(true);
    QCOMPARE(Form->ClientArea->palette().color(QPalette::Window), QColor(Qt::black));
    // The panels keep their own colour in full screen.
    QVERIFY(Form->GroupBoxFlameWidth->palette().color(QPalette::Window) != QColor(Qt::black));
    Form->SetFullScreen(false);
    QCOMPARE(Form->ClientArea->palette().color(QPalette::Window), Default);
}

void TestFullScreen::updateCursor_data() {
    QTest::addColumn<bool>("Full");
    QTest::addColumn<bool>("FromFrame");
    QTest::addColumn<bool>("Hidden");
    QTest::addColumn<float>("Delay");
    QTest::addColumn<bool>("HiddenAfter");
    QTest::addColumn<float>("DelayAfter");
    // Seconds are always 0.25.
    QTest::newRow("windowed: a frame shows a hidden cursor")
        << false << true << true << 3.0f << false << 3.0f;
    QTest::newRow("windowed: the mouse shows a hidden cursor")
        << false << false << true << 0.0f << false << 0.0f;
    QTest::newRow("windowed: a shown cursor stays, its countdown untouched")
        << false << true << false << 2.0f << false << 2.0f;
    QTest::newRow("full: the first frame starts the countdown")
        << true << true << false << 0.0f << false << 5.0f;
    QTest::newRow("full: the mouse shows a hidden cursor and starts again")
        << true << false << true << 0.0f << false << 5.0f;
    QTest::newRow("full: the mouse shows a hidden cursor, mid-countdown")
        << true << false << true << 2.0f << false << 5.0f;
    QTest::newRow("full: a frame counts its time down")
        << true << true << false << 2.0f << false << 1.75f;
    QTest::newRow("full: the mouse over a shown cursor counts nothing")
        << true << false << false << 2.0f << false << 2.0f;
    QTest::newRow("full: a frame counts down even if the cursor is hidden")
        << true << true << true << 1.0f << true << 0.75f;
    QTest::newRow("full: a frame after the countdown hides the cursor")
        << true << true << false << -0.1f << true << 0.0f;
    QTest::newRow("full: the mouse hides it once no countdown runs")
        << true << false << false << 0.0f << true << 0.0f;
    QTest::newRow("full: a hidden cursor stays hidden")
        << true << true << true << 0.0f << true << 0.0f;
}

// A cursor whose countdown stands at Delay, reached as frames reach it:
// started by a full-screen frame, then run down.
static TCursorHide CursorAt(float Delay) {
    TCursorHide Cursor;
    SetScreenCursorHidden(false);
    if (Delay != 0.0f) {
        Cursor.UpdateCursor(true, true, 0.0f);
        Cursor.UpdateCursor(true, true, TCursorHide::CursorTimeout - Delay);
    }
    return Cursor;
}

void TestFullScreen::updateCursor() {
    QFETCH(bool, Full);
    QFETCH(bool, FromFrame);
    QFETCH(bool, Hidden);
    QFETCH(float, Delay);
    QFETCH(bool, HiddenAfter);
    QFETCH(float, DelayAfter);
    TCursorHide Cursor = CursorAt(Delay);
    QCOMPARE(Cursor.CursorDelay(), Delay);
    SetScreenCursorHidden(Hidden);
    Cursor.UpdateCursor(Full, FromFrame, FromFrame ? 0.25f : 0.0f);
    QCOMPARE(ScreenCursorHidden(), HiddenAfter);
    QCOMPARE(Cursor.CursorDelay(), DelayAfter);
    QCOMPARE(QGuiApplication::overrideCursor() != nullptr, HiddenAfter);
}

void TestFullScreen::cursorHidesAfterFiveSecondsOfFrames() {
    TShownForm Form(false);
    // The window need not be shown for this: its state is what counts.
    Form->SetFullScreen(true);
    QVERIFY(Form->FullScreenMode->Active());
    float Shown = 0; // frame time the cursor has been visible
    auto Frame = [&](float Seconds) {
        Form->FullScreenMode->UpdateCursor(true, Seconds);
        Shown += Seconds;
    };
    Frame(0.02f);
    // The mouse keeps moving, yet the cursor goes after five seconds.
    while (!ScreenCursorHidden() && Shown < 10) {
        Frame(0.1f);
        Form->FormMouseMove(Form->OpenGLControl, {}, 1, 1);
    }
    QVERIFY(ScreenCursorHidden());
    QVERIFY(Shown > 5.0f && Shown < 5.3f);
    // The next movement brings it back and starts again.
    Form->FormMouseMove(Form->OpenGLControl, {}, 2, 2);
    QVERIFY(!ScreenCursorHidden());
    QCOMPARE(Form->FullScreenMode->CursorDelay(), 5.0f);
    // Leaving full screen shows a hidden cursor at the next frame.
    SetScreenCursorHidden(true);
    Form->SetFullScreen(false);
    QVERIFY(!Form->FullScreenMode->Active());
    Form->FullScreenMode->UpdateCursor(true, 0.02f);
    QVERIFY(!ScreenCursorHidden());
}

void TestFullScreen::doubleClickTogglesWithPrimaryButtonOnly_data() {
    QTest::addColumn<Qt::MouseButton>("Button");
    QTest::addColumn<bool>("Toggles");
    QTest::newRow("left") << Qt::LeftButton << true;
    QTest::newRow("right") << Qt::RightButton << false;
    QTest::newRow("middle") << Qt::MiddleButton << false;
}

void TestFullScreen::doubleClickTogglesWithPrimaryButtonOnly() {
    QFETCH(Qt::MouseButton, Button);
    QFETCH(bool, Toggles);
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    // The view did get the double-click; what it does with it is the question.
    struct TDoubleClicks : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* Event) override {
            Count += Event->type() == QEvent::MouseButtonDblClick ? 1 : 0;
            return false;
        }
    } DoubleClicks;
    Form->OpenGLControl->installEventFilter(&DoubleClicks);
    QTest::mouseDClick(Form->OpenGLControl, Button, {}, QPoint(100, 100));
    Form->OpenGLControl->removeEventFilter(&DoubleClicks);
    QCOMPARE(DoubleClicks.Count, 1);
    QCOMPARE(Form->FullScreenMode->Active(), Toggles);
    QVERIFY(WaitState(*Form, Toggles));
}

void TestFullScreen::keyPressedInAMenuLeavesFullScreenAlone_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<bool>("Full");
    QTest::newRow("Escape, windowed") << int(Qt::Key_Escape) << false;
    QTest::newRow("Escape, full screen") << int(Qt::Key_Escape) << true;
    QTest::newRow("F11, windowed") << int(Qt::Key_F11) << false;
    QTest::newRow("F11, full screen") << int(Qt::Key_F11) << true;
}

// On Wayland a key for an open menu reaches the main window, which hands it to the menu: its
// release, once the menu is gone, must not toggle full screen. Sent to the main window here,
// as Wayland delivers it.
void TestFullScreen::keyPressedInAMenuLeavesFullScreenAlone() {
    QFETCH(int, Key);
    QFETCH(bool, Full);
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    if (Full) {
        Form->SetFullScreen(true);
        QVERIFY(WaitState(*Form, true));
    }
    QMenu* Menu = OpenFlameMenu(*Form);
    QVERIFY(Menu);
    QTest::keyPress(Form->windowHandle(), Qt::Key(Key));
    if (Key == Qt::Key_Escape)
        QTRY_VERIFY(!Menu->isVisible());
    Menu->close();
    QTest::keyRelease(Form->windowHandle(), Qt::Key(Key));
    QCOMPARE(Form->FullScreenMode->Active(), Full);
    QCOMPARE(Form->isFullScreen(), Full);
    // Without a menu the same key toggles.
    QTest::keyPress(Form->windowHandle(), Qt::Key(Key));
    QTest::keyRelease(Form->windowHandle(), Qt::Key(Key));
    QCOMPARE(Form->FullScreenMode->Active(), !Full);
}

// The fire is a window of its own: a press on it closes an open menu, as a press on any other
// part of the window does, and does no more.
void TestFullScreen::pressOnTheFireClosesAMenu() {
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    QMenu* Menu = OpenFlameMenu(*Form);
    QVERIFY(Menu);
    // Delivered to the view's own window, as Wayland delivers it.
    QTest::mousePress(Form->OpenGLControl, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseRelease(Form->OpenGLControl, Qt::LeftButton, {}, QPoint(200, 200));
    QTRY_VERIFY(!Menu->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QVERIFY(!Form->FullScreenMode->Active());
}

// Full screen changed by the window manager on its own: the window follows it as if the user had
// toggled it, so one F11 always goes the other way.
void TestFullScreen::followsTheWindowManagersFullScreen() {
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    QVERIFY(WaitFramed(*Form));
    const auto Behind = [&] { return Form->ClientArea->palette().color(QPalette::Window); };
    const QColor Normal = Behind();
    const auto F11 = [&] {
        QTest::keyPress(Form->windowHandle(), Qt::Key_F11);
        QTest::keyRelease(Form->windowHandle(), Qt::Key_F11);
    };
    Form->MenuWidth->trigger();
    QVERIFY(Form->GroupBoxFlameWidth->isVisible());

    WindowManagerFullScreen(*Form, true);
    QVERIFY(WaitState(*Form, true));
    QVERIFY(Form->FullScreenMode->Active());
    QCOMPARE(Behind(), QColor(Qt::black));
    QVERIFY(!Form->GroupBoxFlameWidth->isVisible());
    F11();
    QVERIFY(WaitState(*Form, false));
    QVERIFY(!Form->FullScreenMode->Active());

    F11();
    QVERIFY(WaitState(*Form, true));
    WindowManagerFullScreen(*Form, false);
    QVERIFY(WaitState(*Form, false));
    QVERIFY(!Form->FullScreenMode->Active());
    QCOMPARE(Behind(), Normal);
    QVERIFY(!Form->GroupBoxFlameWidth->isVisible());
    F11();
    QVERIFY(WaitState(*Form, true));
    QVERIFY(Form->FullScreenMode->Active());
}

// The window manager carries out requests in its own time. Its answer to the first of quick
// toggles may come after the user has already toggled back: the next toggle must still go the
// way of the last one, not of that answer. The manager is held still while the late answer is
// staged, so the order is certain.
void TestFullScreen::lateAnswerDoesNotTurnTheNextToggle() {
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    QVERIFY(WaitFramed(*Form));
    const auto F11 = [&] {
        QTest::keyPress(Form->windowHandle(), Qt::Key_F11);
        QTest::keyRelease(Form->windowHandle(), Qt::Key_F11);
    };
    const xcb_atom_t Full = Atom("_NET_WM_STATE_FULLSCREEN");
    // What the platform hears from the window manager.
    struct TReports : QObject {
        int FullScreen = 0;
        bool eventFilter(QObject* Window, QEvent* Event) override {
            FullScreen +=
                Event->type() == QEvent::WindowStateChange && Event->spontaneous() &&
                        static_cast<QWindow*>(Window)->windowStates().testFlag(Qt::WindowFullScreen)
                    ? 1
                    : 0;
            return false;
        }
    } Reports;
    Form->windowHandle()->installEventFilter(&Reports);
    THeldWindowManager Manager;
    QVERIFY(Manager.Held());
    F11();
    F11();
    QVERIFY(!Form->FullScreenMode->Active());
    // The answer to the first: the window full screen, as the manager writes it.
    xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE,
                        xcb_window_t(Form->windowHandle()->winId()), Atom("_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 1, &Full);
    xcb_flush(Connection());
    QTRY_VERIFY(Reports.FullScreen > 0);
    // Three presses from a window: full screen.
    F11();
    QVERIFY(Form->FullScreenMode->Active());
    Manager.Release();
    QVERIFY(WaitState(*Form, true));
    // Once the manager has carried out a later request of its own, it has carried out all of
    // the program's before it.
    AskWindowManager(*Form, true, "_NET_WM_STATE_ABOVE");
    QTRY_VERIFY(NetWmState(*Form).contains(Atom("_NET_WM_STATE_ABOVE")));
    QVERIFY(NetWmState(*Form).contains(Full));
    QVERIFY(Form->isFullScreen());
    QVERIFY(Form->FullScreenMode->Active());
}

QTEST_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"
