// No usable OpenGL at all: the CPU draws the fire, and the About box's
// driver lines say there is none.
#include "ViewCheck.h"

class TestNoOpenGL : public QObject {
    Q_OBJECT

private slots:
    void cpuDrawsTheFire();
    void driverLinesSayThereIsNone();
};

void TestNoOpenGL::cpuDrawsTheFire() {
    QVERIFY(!TOpenGLControl::Driver().Usable);
    TShownForm Form;
    QCOMPARE(Form->OpenGLControl->Presentation(), TOpenGLControl::TPresentation::Raster);
    QVERIFY(WaitForBrightFlame(*Form));
    QVERIFY(WaitFrames(*Form, 3));
    Freeze(*Form);
    const QImage Picture = GrabView(*Form);
    QCOMPARE(Picture.size(), Form->OpenGLControl->size());
    QVERIFY(WorstDifference(Picture, *Form->Flame) <= Tolerance);
    QVERIFY(BrightBelow(Picture) > 0);
}

void TestNoOpenGL::driverLinesSayThereIsNone() {
    TShownForm Form;
    const QStringList Lines = Form->GetGLInfo().split("\r\n");
    QCOMPARE(Lines, QStringList({"Vendor: none", "Video: no OpenGL; the fire is drawn by the CPU",
                                 "OpenGL: not available"}));
}

int main(int Argc, char** Argv) {
    // Qt's X11 platform without any OpenGL integration, as on a server
    // that offers no GLX.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication App(Argc, Argv);
    TestNoOpenGL Test;
    return QTest::qExec(&Test, Argc, Argv);
}

#include "tst_no_opengl.moc"
