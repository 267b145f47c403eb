// --max-fps caps the frames below the screen's rate.
#include "GuiFixture.h"
#include "PresentedFrames.h"

// Runs the settings form at caps of 1, 7, 15 and 30 frames a second, with the software and OpenGL
// renderers in turn, and checks how often its view presents. Cap and renderer go in through the
// constructor's options, so they are settled before the window is shown. CheckCappedFrames answers
// with a fault text, and an empty one is a pass.
class TestMaxFps : public QObject {
    Q_OBJECT

private slots:
    void framesStayUnderTheCap_data();
    void framesStayUnderTheCap();
};

void TestMaxFps::framesStayUnderTheCap_data() {
    using TRenderer = TCommandLine::TRenderer;
    QTest::addColumn<int>("Cap");
    QTest::addColumn<TRenderer>("Renderer");
    QTest::newRow("1, CPU") << 1 << TRenderer::Software;
    QTest::newRow("7, OpenGL") << 7 << TRenderer::GL;
    QTest::newRow("15, CPU") << 15 << TRenderer::Software;
    QTest::newRow("30, OpenGL") << 30 << TRenderer::GL;
}

void TestMaxFps::framesStayUnderTheCap() {
    QFETCH(int, Cap);
    QFETCH(TCommandLine::TRenderer, Renderer);
    TCommandLine Options;
    Options.MaxFps = Cap;
    Options.Renderer = Renderer;
    TFormSettings Form(Options);
    FormSettings = &Form;
    Form.show();
    QVERIFY(QTest::qWaitFor([&] { return Form.SoundPart->Started(); }, 10000));
    // The view's own frames: the main window around it is presented apart.
    const unsigned long View = Form.OpenGLControl->winId();
    const QString Fault = CheckCappedFrames(View, Cap, 3);
    QVERIFY2(Fault.isEmpty(), qPrintable(Fault));
    TShownForm::KeepDriversLoaded();
    // The global points at a form on the stack, so it is cleared before that form is destroyed.
    FormSettings = nullptr;
}

QTEST_MAIN(TestMaxFps)
#include "tst_maxfps.moc"
