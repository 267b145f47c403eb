// Frames at the pace of the screen, and none while nobody can see them,
// drawn by OpenGL and by the CPU alike.
#include "GuiFixture.h"
#include "IdleHook.h"

#include <QScreen>

namespace {

// Counts the view's paints while Wait runs; Wait sees the count so far.
template <typename F> int PaintsDuring(TFormSettings& Form, F Wait) {
    int Paints = 0;
    auto Paint = Form.OpenGLControl->OnPaint;
    Form.OpenGLControl->OnPaint = [&](QObject* Sender) {
        ++Paints;
        Paint(Sender);
    };
    Wait(Paints);
    Form.OpenGLControl->OnPaint = Paint;
    return Paints;
}

TCommandLine Drawn(TCommandLine::TRenderer Renderer) {
    TCommandLine Options;
    Options.Renderer = Renderer;
    return Options;
}

void AddPaths() {
    QTest::addColumn<TCommandLine::TRenderer>("Renderer");
    QTest::newRow("opengl") << TCommandLine::TRenderer::GL;
    QTest::newRow("cpu") << TCommandLine::TRenderer::Software;
}

} // namespace

class TestPacing : public QObject {
    Q_OBJECT

private slots:
    void framesNeverOutrunTheScreen_data() { AddPaths(); }
    void framesNeverOutrunTheScreen();
    void hiddenViewPaintsNothingAndTheLoopSleeps_data() { AddPaths(); }
    void hiddenViewPaintsNothingAndTheLoopSleeps();
};

void TestPacing::framesNeverOutrunTheScreen() {
    QFETCH(TCommandLine::TRenderer, Renderer);
    TShownForm Form(true, Drawn(Renderer));
    qreal Rate = Form->OpenGLControl->screen()->refreshRate();
    if (Rate < 1 || Rate > 1000)
        Rate = 60;
    QElapsedTimer Clock;
    Clock.start();
    const int Paints = PaintsDuring(*Form, [](const int& Count) {
        QTest::qWait(1000);
        // However long a busy machine takes to draw the least asked for below, where it is checked.
        static_cast<void>(QTest::qWaitFor([&] { return Count >= 5; }, 60000));
    });
    const double Seconds = Clock.nsecsElapsed() / 1e9;
    // An upper bound only: a busy machine may draw fewer.
    QVERIFY2(Paints <= Rate * Seconds + 2, qPrintable(QString::number(Paints)));
    QVERIFY(Paints >= 5);
}

void TestPacing::hiddenViewPaintsNothingAndTheLoopSleeps() {
    QFETCH(TCommandLine::TRenderer, Renderer);
    TShownForm Form(true, Drawn(Renderer));
    Form->showMinimized();
    QVERIFY(QTest::qWaitFor([&] { return !Form->OpenGLControl->isExposed(); }, 5000));
    QTest::qWait(100);
    const long PassesBefore = TIdleHook::Instance().Passes();
    const int Paints = PaintsDuring(*Form, [](const int&) { QTest::qWait(1000); });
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
