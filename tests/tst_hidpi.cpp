// A scaled screen: the picture still fills the whole view, in device pixels,
// drawn by OpenGL and by the CPU alike.
#include "ViewCheck.h"

using TRenderer = TCommandLine::TRenderer;

class TestHiDpi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(SparksOff()); }
    void pictureFillsTheScaledView_data();
    void pictureFillsTheScaledView();
};

void TestHiDpi::pictureFillsTheScaledView_data() {
    QTest::addColumn<TRenderer>("Renderer");
    QTest::newRow("opengl") << TRenderer::GL;
    QTest::newRow("cpu") << TRenderer::Software;
}

void TestHiDpi::pictureFillsTheScaledView() {
    QFETCH(TRenderer, Renderer);
    TCommandLine Options;
    Options.Renderer = Renderer;
    TShownForm Form(true, Options);
    QCOMPARE(Form->OpenGLControl->devicePixelRatio(), 2.0);
    // Small enough that twice its size fits the test screen.
    Form->resize(400, 300);
    Form->move(0, 0);
    QVERIFY(QTest::qWaitFor([&] { return Form->ClientArea->width() == 400; }, 5000));
    QVERIFY(WaitForBrightFlame(*Form));
    QVERIFY(WaitFrames(*Form, 3));
    Freeze(*Form);
    const QImage Picture = GrabView(*Form);
    QCOMPARE(Picture.size(), Form->OpenGLControl->size() * 2);
    // Drawn into a logical-sized viewport, three quarters would stay black.
    QVERIFY(WorstDifference(Picture, *Form->Flame) <= 4);
}

int main(int Argc, char** Argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication App(Argc, Argv);
    TestHiDpi Test;
    return QTest::qExec(&Test, Argc, Argv);
}

#include "tst_hidpi.moc"
