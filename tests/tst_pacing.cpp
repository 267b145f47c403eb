// Frames at the pace of the screen, and none while nobody can see them.
#include "GuiFixture.h"
#include "IdleHook.h"

#include <QScreen>

namespace {

// Counts the view's paints while Wait runs.
template <typename F> int PaintsDuring(TFormSettings& Form, F Wait) {
    int Paints = 0;
    auto Paint = Form.OpenGLControl->OnPaint;
    Form.OpenGLControl->OnPaint = [&](QObject* Sender) {
        ++Paints;
        Paint(Sender);
    };
    Wait();
    Form.OpenGLControl->OnPaint = Paint;
    return Paints;
}

} // namespace

class TestPacing : public QObject {
    Q_OBJECT

private slots:
    void framesNeverOutrunTheScreen();
    void hiddenViewPaintsNothingAndTheLoopSleeps();
};

void TestPacing::framesNeverOutrunTheScreen() {
    TShownForm Form;
    qreal Rate = Form->OpenGLControl->screen()->refreshRate();
    if (Rate < 1 || Rate > 1000)
        Rate = 60;
    QElapsedTimer Clock;
    Clock.start();
    const int Paints = PaintsDuring(*Form, [] { QTest::qWait(1000); });
    const double Seconds = Clock.nsecsElapsed() / 1e9;
    // An upper bound only: a busy machine may draw fewer.
    QVERIFY2(Paints <= Rate * Seconds + 2, qPrintable(QString::number(Paints)));
    QVERIFY(Paints >= 5);
}

void TestPacing::hiddenViewPaintsNothingAndTheLoopSleeps() {
    TShownForm Form;
    Form->showMinimized();
    QVERIFY(QTest::qWaitFor([&] { return !Form->OpenGLControl->isExposed(); }, 5000));
    QTest::qWait(100);
    const long PassesBefore = TIdleHook::Instance().Passes();
    const int Paints = PaintsDuring(*Form, [] { QTest::qWait(1000); });
    const long Passes = TIdleHook::Instance().Passes() - PassesBefore;
    QCOMPARE(Paints, 0);
    // A turning loop would pass thousands of times a second.
    QVERIFY2(Passes < 20, qPrintable(QString::number(Passes)));

    // Back on the screen, the first frame accounts for the whole gap.
    std::int32_t FirstFrameTime = -1;
    auto Paint = Form->OpenGLControl->OnPaint;
    Form->OpenGLControl->OnPaint = [&](QObject* Sender) {
        if (FirstFrameTime < 0)
            FirstFrameTime = Form->OpenGLControl->FrameTimeMs();
        Paint(Sender);
    };
    Form->showNormal();
    QVERIFY(QTest::qWaitFor([&] { return FirstFrameTime >= 0; }, 5000));
    Form->OpenGLControl->OnPaint = Paint;
    QVERIFY2(FirstFrameTime >= 1000, qPrintable(QString::number(FirstFrameTime)));
}

QTEST_MAIN(TestPacing)
#include "tst_pacing.moc"
