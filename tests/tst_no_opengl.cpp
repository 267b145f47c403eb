// No usable OpenGL at all: the CPU draws the fire, even when OpenGL is asked
// for by name, which is said in one line; the About box's driver lines say
// there is none.
#include "ViewCheck.h"

#include <QTemporaryFile>
#include <unistd.h>

namespace {

// What the program writes to its standard error while it lives.
class TStandardError {
public:
    TStandardError() {
        std::fflush(stderr);
        if (FFile.open()) {
            FSaved = dup(STDERR_FILENO);
            dup2(FFile.handle(), STDERR_FILENO);
        }
    }
    ~TStandardError() { Restore(); }
    QByteArray Text() {
        Restore();
        FFile.seek(0);
        return FFile.readAll();
    }

private:
    void Restore() {
        if (FSaved < 0)
            return;
        std::fflush(stderr);
        dup2(FSaved, STDERR_FILENO);
        close(FSaved);
        FSaved = -1;
    }
    QTemporaryFile FFile;
    int FSaved = -1;
};

} // namespace

class TestNoOpenGL : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(SparksOff()); }
    void cpuDrawsTheFire_data();
    void cpuDrawsTheFire();
    void driverLinesSayThereIsNone();
};

void TestNoOpenGL::cpuDrawsTheFire_data() {
    QTest::addColumn<TCommandLine::TRenderer>("Renderer");
    QTest::addColumn<QByteArray>("Said");
    QTest::newRow("chosen") << TCommandLine::TRenderer::Auto << QByteArray();
    QTest::newRow("OpenGL asked for")
        << TCommandLine::TRenderer::GL
        << QByteArray("emberlyn: --renderer gl: no usable OpenGL here; the CPU draws the fire\n");
    QTest::newRow("CPU asked for") << TCommandLine::TRenderer::Software << QByteArray();
}

void TestNoOpenGL::cpuDrawsTheFire() {
    QFETCH(TCommandLine::TRenderer, Renderer);
    QFETCH(QByteArray, Said);
    QVERIFY(!TOpenGLControl::Driver().Usable);
    TCommandLine Options;
    Options.Renderer = Renderer;
    TStandardError Errors;
    TShownForm Form(true, Options);
    // Said before anything is drawn, and only what is said here.
    QCOMPARE(Errors.Text(), Said);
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
