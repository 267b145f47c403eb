// Full screen under a real window manager, and the cursor that hides itself.
#include "GuiFixture.h"
#include "ScreenCursor.h"

#include <QScreen>

namespace {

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
    void sameValueChangesNothing();
    void maximizedComesBackNormal();
    void menuItemHidesPanelsKeysDoNot();
    void windowColour();
    void updateCursor_data();
    void updateCursor();
    void cursorHidesAfterFiveSecondsOfFrames();
    void doubleClickTogglesWithPrimaryButtonOnly_data();
    void doubleClickTogglesWithPrimaryButtonOnly();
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
    QTest::qWait(200);
    const QRect Normal = Form->geometry();
    auto Toggle = [&] {
        if (Input == "double-click")
            QTest::mouseDClick(Form->OpenGLControl, Qt::LeftButton, {}, QPoint(100, 100));
        else if (Input == "menu")
            Form->MenuFullScreen->trigger();
        else {
            const QKeySequence Key(Input);
            // Pressed and released: only the release counts.
            const bool Before = Form->FullScreen;
            QTest::keyPress(Form->windowHandle(), Key[0].key(), Key[0].keyboardModifiers());
            QCOMPARE(Form->FullScreen, Before);
            QTest::keyRelease(Form->windowHandle(), Key[0].key(), Key[0].keyboardModifiers());
        }
    };
    Toggle();
    QVERIFY(Form->FullScreen);
    QVERIFY(WaitState(*Form, true));
    Toggle();
    QVERIFY(!Form->FullScreen);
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
    QTest::keyClick(Form->windowHandle(), Qt::Key_F11);
    QVERIFY(Form->FullScreen);
    QTest::keyClick(Form->windowHandle(), Qt::Key_Escape);
    QVERIFY(!Form->FullScreen);
    // Other keys do nothing, and the slider still had its keys.
    QTest::keyClick(Form->windowHandle(), Qt::Key_F10);
    QTest::keyClick(Form->windowHandle(), Qt::Key_Right);
    QVERIFY(!Form->FullScreen);
    QCOMPARE(Form->TrackBarBurningRate->value(), 6);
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
    QVERIFY(Form->FullScreen);
    QVERIFY(!Form->GroupBoxFlameWidth->isVisible());
    // A panel opened in full screen stays when a key leaves...
    Form->MenuWidth->trigger();
    QTest::keyClick(Form->windowHandle(), Qt::Key_F11);
    QVERIFY(!Form->FullScreen);
    QVERIFY(Form->GroupBoxFlameWidth->isVisible());
    // ...and goes when the menu item leaves.
    Form->MenuFullScreen->trigger();
    Form->MenuWidth->trigger();
    Form->MenuFullScreen->trigger();
    QVERIFY(!Form->FullScreen);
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
    QTest::newRow("1 windowed, hidden") << false << true << true << 3.0f << false << 3.0f;
    QTest::newRow("1 windowed, hidden, mouse") << false << false << true << 0.0f << false << 0.0f;
    QTest::newRow("2 windowed, shown") << false << true << false << 2.0f << false << 2.0f;
    QTest::newRow("3 frame starts countdown") << true << true << false << 0.0f << false << 5.0f;
    QTest::newRow("4 mouse shows") << true << false << true << 0.0f << false << 5.0f;
    QTest::newRow("4 mouse shows, counting") << true << false << true << 2.0f << false << 5.0f;
    QTest::newRow("5 frame counts down") << true << true << false << 2.0f << false << 1.75f;
    QTest::newRow("5 mouse counts zero") << true << false << false << 2.0f << false << 2.0f;
    QTest::newRow("5 hidden still counts") << true << true << true << 1.0f << true << 0.75f;
    QTest::newRow("6 spent hides") << true << true << false << -0.1f << true << 0.0f;
    QTest::newRow("6 mouse before frame hides") << true << false << false << 0.0f << true << 0.0f;
    QTest::newRow("7 hidden stays") << true << true << true << 0.0f << true << 0.0f;
}

void TestFullScreen::updateCursor() {
    QFETCH(bool, Full);
    QFETCH(bool, FromFrame);
    QFETCH(bool, Hidden);
    QFETCH(float, Delay);
    QFETCH(bool, HiddenAfter);
    QFETCH(float, DelayAfter);
    TShownForm Form(false);
    // The flag alone: the window itself need not go full screen for this.
    Form->FullScreen = Full;
    Form->CursorDelay = Delay;
    SetScreenCursorHidden(Hidden);
    Form->UpdateCursor(FromFrame, FromFrame ? 0.25f : 0.0f);
    QCOMPARE(ScreenCursorHidden(), HiddenAfter);
    QCOMPARE(Form->CursorDelay, DelayAfter);
    QCOMPARE(QGuiApplication::overrideCursor() != nullptr, HiddenAfter);
}

void TestFullScreen::cursorHidesAfterFiveSecondsOfFrames() {
    TShownForm Form(false);
    Form->FullScreen = true;
    float Shown = 0; // frame time the cursor has been visible
    auto Frame = [&](float Seconds) {
        Form->UpdateCursor(true, Seconds);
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
    QCOMPARE(Form->CursorDelay, 5.0f);
    // Leaving full screen shows a hidden cursor at the next frame.
    SetScreenCursorHidden(true);
    Form->FullScreen = false;
    Form->UpdateCursor(true, 0.02f);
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
    QCOMPARE(Form->FullScreen, Toggles);
    QVERIFY(WaitState(*Form, Toggles));
}

QTEST_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"
