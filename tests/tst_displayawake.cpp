// What the window asks to keep the display awake for, whatever the bus.
#include "DisplayHold.h"
#include "GuiFixture.h"

#include <QTimer>

class TestDisplayAwake : public QObject {
    Q_OBJECT

private slots:
    void heldOnlyFullScreenOutsideScreensaverMode_data();
    void heldOnlyFullScreenOutsideScreensaverMode();
};

void TestDisplayAwake::heldOnlyFullScreenOutsideScreensaverMode_data() {
    QTest::addColumn<bool>("Root");
    QTest::addColumn<bool>("Full");
    QTest::addColumn<bool>("Held");
    QTest::newRow("window") << false << false << false;
    QTest::newRow("full screen") << false << true << true;
    QTest::newRow("screensaver mode, full screen") << true << true << false;
}

void TestDisplayAwake::heldOnlyFullScreenOutsideScreensaverMode() {
    QFETCH(bool, Root);
    QFETCH(bool, Full);
    QFETCH(bool, Held);
    TCommandLine Options;
    Options.Root = Root;
    TFormSettings Form(Options);
    FormSettings = &Form;
    Form.show();
    Form.SetFullScreen(Full);
    QCOMPARE(Form.isFullScreen(), Full);
    // The window's state changes are taken up once they have settled: on the screen, every
    // change taken up, none waiting out its time. Not held is only an answer then.
    const auto Settled = [&] {
        QCoreApplication::sendPostedEvents();
        return Form.windowHandle() && Form.windowHandle()->isExposed() &&
               !Form.DisplayHold->Settling();
    };
    if (Held)
        QTRY_VERIFY(Form.DisplayHold->Held());
    QTRY_VERIFY(Settled());
    QCOMPARE(Form.DisplayHold->Held(), Held);
    Form.hide();
    QTRY_VERIFY(!Form.DisplayHold->Held());
    TShownForm::KeepDriversLoaded();
    FormSettings = nullptr;
}

QTEST_MAIN(TestDisplayAwake)
#include "tst_displayawake.moc"
