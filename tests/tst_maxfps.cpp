// --max-fps caps the frames below the screen's rate.
#include "GuiFixture.h"

#include <QElapsedTimer>

class TestMaxFps : public QObject {
    Q_OBJECT

private slots:
    void framesStayUnderTheCap_data();
    void framesStayUnderTheCap();
};

void TestMaxFps::framesStayUnderTheCap_data() {
    QTest::addColumn<int>("Cap");
    QTest::newRow("1") << 1;
    QTest::newRow("7") << 7;
    QTest::newRow("15") << 15;
    QTest::newRow("30") << 30;
}

void TestMaxFps::framesStayUnderTheCap() {
    QFETCH(int, Cap);
    TCommandLine Options;
    Options.MaxFps = Cap;
    TFormSettings Form(Options);
    FormSettings = &Form;
    Form.show();
    QVERIFY(QTest::qWaitFor([&] { return Form.SoundStarted; }, 10000));
    int Paints = 0;
    auto Paint = Form.OpenGLControl->OnPaint;
    Form.OpenGLControl->OnPaint = [&](QObject* Sender) {
        ++Paints;
        Paint(Sender);
    };
    QElapsedTimer Clock;
    Clock.start();
    QTest::qWait(3000);
    const double Seconds = Clock.nsecsElapsed() / 1e9;
    Form.OpenGLControl->OnPaint = Paint;
    // An upper bound only: a busy machine may draw fewer.
    QVERIFY2(Paints <= Cap * Seconds + 2, qPrintable(QString::number(Paints)));
    QVERIFY(Paints >= 1);
    TShownForm::KeepDriversLoaded();
    FormSettings = nullptr;
}

QTEST_MAIN(TestMaxFps)
#include "tst_maxfps.moc"
