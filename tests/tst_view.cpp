// The fire view, read back from the X server and checked against the flame
// and its palette, drawn by OpenGL and by the CPU alike.
#include "FireView.h"
#include "GuiFixture.h"
#include "ViewCheck.h"

#include <cmath>
#include <tuple>

namespace {

using TRenderer = TCommandLine::TRenderer;
using TPresentation = TOpenGLControl::TPresentation;

TCommandLine Drawn(TRenderer Renderer) {
    TCommandLine Options;
    Options.Renderer = Renderer;
    return Options;
}

// Every row of a table once for each way of drawing.
template <typename F> void ForEachPath(const char* Name, F AddColumns) {
    for (const auto& [Path, Renderer] :
         {std::pair{"opengl", TRenderer::GL}, std::pair{"cpu", TRenderer::Software}})
        AddColumns(QString("%1 %2").arg(Path, Name), Renderer);
}

// Stops the flame's clock: every frame then advances it by nothing, so the
// picture shows exactly what the field holds, frame after frame.
bool StopTime(TFormSettings& Form) {
    Form.OpenGLControl->Clock = [] { return 5000u; };
    // One frame takes the jump to the stopped clock, one shows it still.
    return WaitFrames(Form, 2);
}

// A field made by hand, hot from the bottom up to Top (0: the whole field)
// in the Width columns about the middle.
void FillField(TFlame2D& Flame, int Top, int Width = 256) {
    for (int Y = 0; Y < 256; ++Y)
        for (int X = 0; X < 256; ++X)
            Flame.Row(Y)[X] = Y < Top || std::abs(2 * X + 1 - 256) > Width
                                  ? 0
                                  : (Y * 4 + X * 3) % (TFlame2D::MaxHeat + 1);
}

} // namespace

class TestView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(SparksOff()); }
    void firstFrameAdvancesByZeroAndCreatesTheTexture_data();
    void firstFrameAdvancesByZeroAndCreatesTheTexture();
    void pictureMatchesFlameAndPalette_data();
    void pictureMatchesFlameAndPalette();
    void bothPathsShowTheSamePicture();
    void sunkenFlameLeavesBlackBehind_data();
    void sunkenFlameLeavesBlackBehind();
    void exposedViewShowsTheWholePicture_data();
    void exposedViewShowsTheWholePicture();
    void pictureFollowsTheWindowShape_data();
    void pictureFollowsTheWindowShape();
    void hiddenRowsDoNotShow_data();
    void hiddenRowsDoNotShow();
    void frameTime_data();
    void frameTime();
    void driverTextHasThreeLines_data();
    void driverTextHasThreeLines();
    void softwareRenderersAreKnown_data();
    void softwareRenderersAreKnown();
    void pathFollowsTheDriverUnlessTold_data();
    void pathFollowsTheDriverUnlessTold();
};

void TestView::firstFrameAdvancesByZeroAndCreatesTheTexture_data() {
    QTest::addColumn<TRenderer>("Renderer");
    ForEachPath("", [](const QString& Row, TRenderer R) { QTest::newRow(qPrintable(Row)) << R; });
}

void TestView::firstFrameAdvancesByZeroAndCreatesTheTexture() {
    QFETCH(TRenderer, Renderer);
    TShownForm Form(false, Drawn(Renderer));
    bool Cold = false;
    std::int32_t FirstFrameTime = -1;
    bool SoundStartedBeforeSwapEnded = true;
    auto Paint = Form->OpenGLControl->OnPaint;
    Form->OpenGLControl->OnPaint = [&](QObject* Sender) {
        if (FirstFrameTime < 0) {
            FirstFrameTime = Form->OpenGLControl->FrameTimeMs();
            SoundStartedBeforeSwapEnded = Form->SoundPart->Started();
            Paint(Sender);
            const std::int32_t* Heat = Form->Flame->Heat();
            Cold = std::all_of(Heat, Heat + 256 * 256, [](std::int32_t H) { return H == 0; });
            return;
        }
        Paint(Sender);
    };
    QVERIFY(!Form->FireView->Pixels());
    Form->show();
    QVERIFY(QTest::qWaitFor([&] { return FirstFrameTime >= 0; }, 10000));
    QCOMPARE(FirstFrameTime, 0);
    QVERIFY2(Cold, "the first frame must not burn");
    QVERIFY(!SoundStartedBeforeSwapEnded);
    QVERIFY(Form->SoundPart->Started());
    QVERIFY(Form->FireView->Pixels());
    QCOMPARE(Form->FireView->PixelsWidth(), 256);
    QCOMPARE(Form->FireView->PixelsHeight(), 256);

    const auto* Buffer = Form->FireView->Pixels();
    const std::uint32_t Texture = Form->FireView->TextureId();
    // The CPU has no use for a texture.
    QCOMPARE(Texture != 0, Renderer == TRenderer::GL);
    QVERIFY(WaitFrames(*Form, 20));
    QCOMPARE(Form->FireView->Pixels(), Buffer);
    QCOMPARE(Form->FireView->TextureId(), Texture);
}

void TestView::pictureMatchesFlameAndPalette_data() {
    QTest::addColumn<TRenderer>("Renderer");
    // 0: the flame as it burns by itself; otherwise a field made by hand,
    // hot from that row down (1 lights the top of the view).
    QTest::addColumn<int>("HotFrom");
    for (const auto& [Name, HotFrom] : {std::pair{"burning", 0}, std::pair{"tall flame", 1}})
        ForEachPath(Name, [HotFrom = HotFrom](const QString& Row, TRenderer R) {
            QTest::newRow(qPrintable(Row)) << R << HotFrom;
        });
}

void TestView::pictureMatchesFlameAndPalette() {
    QFETCH(TRenderer, Renderer);
    QFETCH(int, HotFrom);
    TShownForm Form(true, Drawn(Renderer));
    if (HotFrom == 0) {
        QVERIFY(WaitForBrightFlame(*Form));
    } else {
        QVERIFY(StopTime(*Form));
        FillField(*Form->Flame, HotFrom);
    }
    QVERIFY(WaitFrames(*Form, 3));
    Freeze(*Form);
    const QImage Picture = GrabView(*Form);
    QCOMPARE(Picture.size(), Form->OpenGLControl->size());

    QPoint Where;
    const int Worst = WorstDifference(Picture, *Form->Flame, &Where);
    QVERIFY2(Worst <= Tolerance,
             qPrintable(QString("off by %1 at %2,%3").arg(Worst).arg(Where.x()).arg(Where.y())));
    // Not a black picture that matches a black expectation.
    QVERIFY(BrightBelow(Picture) > 0);
    if (HotFrom > 0) {
        int LitTop = 0;
        for (int X = 0; X < Picture.width(); ++X)
            LitTop += qRed(Picture.pixel(X, 2)) + qGreen(Picture.pixel(X, 2)) > 0;
        QVERIFY(LitTop > 0);
    }
}

void TestView::bothPathsShowTheSamePicture() {
    // One window after the other: the X server would show the one on top
    // in place of the one below.
    QImage A;
    std::vector<std::int32_t> Field(256 * 256);
    {
        TShownForm ByOpenGL(true, Drawn(TRenderer::GL));
        QVERIFY(WaitForBrightFlame(*ByOpenGL));
        QVERIFY(StopTime(*ByOpenGL));
        Freeze(*ByOpenGL);
        A = GrabView(*ByOpenGL);
        std::copy_n(ByOpenGL->Flame->Heat(), Field.size(), Field.begin());
    }
    TShownForm ByCpu(true, Drawn(TRenderer::Software));
    QVERIFY(StopTime(*ByCpu));
    for (int Y = 0; Y < 256; ++Y)
        std::copy_n(Field.begin() + Y * 256, 256, ByCpu->Flame->Row(Y));
    QVERIFY(WaitFrames(*ByCpu, 3));
    Freeze(*ByCpu);
    const QImage B = GrabView(*ByCpu);
    QCOMPARE(A.size(), B.size());
    QVERIFY(BrightBelow(A) > 0);
    int Worst = 0;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X) {
            const QRgb P = A.pixel(X, Y), Q = B.pixel(X, Y);
            Worst = std::max({Worst, std::abs(qRed(P) - qRed(Q)), std::abs(qGreen(P) - qGreen(Q)),
                              std::abs(qBlue(P) - qBlue(Q))});
        }
    qInfo("worst difference between the paths: %d", Worst);
    QVERIFY2(Worst <= Tolerance, qPrintable(QString::number(Worst)));
}

void TestView::sunkenFlameLeavesBlackBehind_data() {
    QTest::addColumn<TRenderer>("Renderer");
    // The field's hot rows from this one down, and its hot columns.
    QTest::addColumn<int>("Top");
    QTest::addColumn<int>("Width");
    for (const auto& [Name, Top, Width] :
         {std::tuple{"sinks", 200, 256}, std::tuple{"narrows", 1, 100},
          std::tuple{"sinks and narrows", 150, 60}})
        ForEachPath(Name, [Top = Top, Width = Width](const QString& Row, TRenderer R) {
            QTest::newRow(qPrintable(Row)) << R << Top << Width;
        });
}

// What was lit in one frame and is dark in the next turns black on the
// screen.
void TestView::sunkenFlameLeavesBlackBehind() {
    QFETCH(TRenderer, Renderer);
    QFETCH(int, Top);
    QFETCH(int, Width);
    TShownForm Form(true, Drawn(Renderer));
    QVERIFY(StopTime(*Form));
    FillField(*Form->Flame, 1);
    QVERIFY(WaitFrames(*Form, 3));
    const QImage Tall = GrabView(*Form);
    QVERIFY(WorstDifference(Tall, *Form->Flame) <= Tolerance);
    // Lit at the top and at both sides.
    const auto Lit = [](const QImage& Picture, QRect Part) {
        int Count = 0;
        for (int Y = Part.top(); Y <= Part.bottom(); ++Y)
            for (int X = Part.left(); X <= Part.right(); ++X)
                Count += Picture.pixel(X, Y) != qRgb(0, 0, 0);
        return Count;
    };
    const int W = Tall.width(), H = Tall.height();
    const QRect TopRows(0, 0, W, 3), LeftSide(0, H / 2, 3, H / 2),
        RightSide(W - 3, H / 2, 3, H / 2);
    for (const QRect& Part : {TopRows, LeftSide, RightSide})
        QVERIFY(Lit(Tall, Part) > 0);

    FillField(*Form->Flame, Top, Width);
    QVERIFY(WaitFrames(*Form, 3));
    Freeze(*Form);
    const QImage Low = GrabView(*Form);
    QPoint Where;
    const int Worst = WorstDifference(Low, *Form->Flame, &Where);
    QVERIFY2(Worst <= Tolerance,
             qPrintable(QString("off by %1 at %2,%3").arg(Worst).arg(Where.x()).arg(Where.y())));
    if (Top > 1)
        QCOMPARE(Lit(Low, TopRows), 0);
    if (Width < 256) {
        QCOMPARE(Lit(Low, LeftSide), 0);
        QCOMPARE(Lit(Low, RightSide), 0);
    }
    QVERIFY(BrightBelow(Low) > 0);
}

void TestView::exposedViewShowsTheWholePicture_data() {
    firstFrameAdvancesByZeroAndCreatesTheTexture_data();
}

// Frames that change nothing still show again what another window hid.
void TestView::exposedViewShowsTheWholePicture() {
    QFETCH(TRenderer, Renderer);
    TShownForm Form(true, Drawn(Renderer));
    QVERIFY(StopTime(*Form));
    // Each row one heat throughout, so no frame has a row to redraw.
    for (int Y = 0; Y < 256; ++Y)
        std::fill_n(Form->Flame->Row(Y), 256, Y < 150 ? 0 : Y * 4);
    QVERIFY(WaitFrames(*Form, 3));
    QVERIFY(WorstDifference(GrabView(*Form), *Form->Flame) <= Tolerance);

    // Over the lit lower half of the view only, so it is still seen.
    QWidget* View = Form->OpenGLControl->Container();
    const QRect Lit(View->mapToGlobal(QPoint(0, View->height() / 2)),
                    QSize(View->width() / 2, View->height() / 2));
    QWidget Cover;
    Cover.setWindowFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    Cover.setAutoFillBackground(true);
    QPalette White = Cover.palette();
    White.setColor(QPalette::Window, Qt::white);
    Cover.setPalette(White);
    Cover.setGeometry(Lit);
    const auto Paint = Form->OpenGLControl->OnPaint;
    Freeze(*Form);
    Cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Cover));
    QTest::qWait(100);
    Cover.hide();
    QTest::qWait(100);
    // Without a frame, the X server has lost that part of the picture.
    QVERIFY(WorstDifference(GrabView(*Form), *Form->Flame) > Tolerance);

    Form->OpenGLControl->OnPaint = Paint;
    QVERIFY(WaitFrames(*Form, 3));
    Freeze(*Form);
    QPoint Where;
    const int Worst = WorstDifference(GrabView(*Form), *Form->Flame, &Where);
    QVERIFY2(Worst <= Tolerance,
             qPrintable(QString("off by %1 at %2,%3").arg(Worst).arg(Where.x()).arg(Where.y())));
}

void TestView::pictureFollowsTheWindowShape_data() {
    QTest::addColumn<TRenderer>("Renderer");
    QTest::addColumn<QSize>("ClientSize");
    for (const auto& [Name, Size] :
         {std::pair{"wide", QSize(700, 240)}, std::pair{"tall", QSize(300, 700)},
          std::pair{"small", QSize(160, 120)}})
        ForEachPath(Name, [Size = Size](const QString& Row, TRenderer R) {
            QTest::newRow(qPrintable(Row)) << R << Size;
        });
}

void TestView::pictureFollowsTheWindowShape() {
    QFETCH(TRenderer, Renderer);
    QFETCH(QSize, ClientSize);
    TShownForm Form(true, Drawn(Renderer));
    const auto* Buffer = Form->FireView->Pixels();
    Form->resize(ClientSize.width(), ClientSize.height() + Form->MainMenu->height());
    QVERIFY(QTest::qWaitFor([&] { return Form->ClientArea->size() == ClientSize; }, 5000));
    QVERIFY(WaitFrames(*Form, 10));
    Freeze(*Form);
    const QImage Picture = GrabView(*Form);
    // The view is the client area less its one-pixel border.
    QCOMPARE(Picture.size(), ClientSize - QSize(2, 2));
    QVERIFY(WorstDifference(Picture, *Form->Flame) <= Tolerance);
    QCOMPARE(Form->FireView->Pixels(), Buffer);
    QCOMPARE(Form->FireView->PixelsWidth(), 256);
}

void TestView::hiddenRowsDoNotShow_data() {
    firstFrameAdvancesByZeroAndCreatesTheTexture_data();
}

void TestView::hiddenRowsDoNotShow() {
    QFETCH(TRenderer, Renderer);
    TShownForm Form(true, Drawn(Renderer));
    // A band of zero width: a step writes nothing but its centre column, so
    // the pattern drawn into the field below survives the frames.
    Form->Flame->SetFlameWidth(0);
    auto Paint = [&](int TopRowsHeat, int Row0Heat) {
        for (int Y = 0; Y < 256; ++Y)
            for (int X = 0; X < 256; ++X)
                Form->Flame->Row(Y)[X] = Y == 0 ? Row0Heat : Y <= 75 ? TopRowsHeat : 600;
        QVERIFY(WaitFrames(*Form, 3));
        Freeze(*Form);
    };
    Paint(0, 0);
    const QImage Plain = GrabView(*Form);
    Form->OpenGLControl->OnPaint = [&](QObject* S) { Form->FireView->GLPaint(S); };
    Paint(TFlame2D::MaxHeat, 0);
    const QImage HotTop = GrabView(*Form);
    QCOMPARE(HotTop, Plain);

    Form->OpenGLControl->OnPaint = [&](QObject* S) { Form->FireView->GLPaint(S); };
    Paint(0, TFlame2D::MaxHeat);
    const QImage HotRow0 = GrabView(*Form);
    // Row 0 wraps into the bottom edge only, within half a texel.
    const int H = HotRow0.height();
    const double Texel = H / (0.7 * 256);
    for (int Y = 0; Y < H; ++Y) {
        const bool Differs =
            HotRow0.copy(0, Y, HotRow0.width() / 3, 1) != Plain.copy(0, Y, Plain.width() / 3, 1);
        if (Y < H - Texel / 2 - 1)
            QVERIFY2(!Differs, qPrintable(QString("row %1 changed").arg(Y)));
    }
    QVERIFY(HotRow0.pixel(10, H - 1) != Plain.pixel(10, H - 1));
}

void TestView::frameTime_data() {
    QTest::addColumn<TRenderer>("Renderer");
    QTest::addColumn<std::uint32_t>("Before");
    QTest::addColumn<std::uint32_t>("After");
    QTest::addColumn<std::int32_t>("FrameTime");
    struct TCase {
        const char* Name;
        std::uint32_t Before, After;
        std::int32_t FrameTime;
    };
    for (const TCase& C :
         {TCase{"forwards", 5000u, 5016u, 16}, TCase{"backwards", 5000u, 4000u, 1},
          TCase{"standing still", 5000u, 5000u, 0}, TCase{"32-bit wrap", 0xFFFFFFF0u, 0x10u, 0x20}})
        ForEachPath(C.Name, [&C](const QString& Row, TRenderer R) {
            QTest::newRow(qPrintable(Row)) << R << C.Before << C.After << C.FrameTime;
        });
}

void TestView::frameTime() {
    QFETCH(TRenderer, Renderer);
    QFETCH(std::uint32_t, Before);
    QFETCH(std::uint32_t, After);
    QFETCH(std::int32_t, FrameTime);
    TShownForm Form(true, Drawn(Renderer));
    std::uint32_t Now = Before;
    Form->OpenGLControl->Clock = [&] { return Now; };
    QVERIFY(WaitFrames(*Form, 2));
    float Old = -1, New = -1;
    std::int32_t Seen = -1;
    auto Paint = Form->OpenGLControl->OnPaint;
    Form->OpenGLControl->OnPaint = [&](QObject* Sender) {
        if (Seen < 0) {
            Seen = Form->OpenGLControl->FrameTimeMs();
            Old = Form->Flame->PendingTime();
            Paint(Sender);
            New = Form->Flame->PendingTime();
            return;
        }
        Paint(Sender);
    };
    Now = After;
    QVERIFY(QTest::qWaitFor([&] { return Seen >= 0; }, 5000));
    Form->OpenGLControl->OnPaint = Paint;
    QCOMPARE(Seen, FrameTime);
    // The flame advanced by exactly that time: what it had pending plus the
    // frame is a whole number of steps plus what it has pending now, which is
    // less than one step.
    const double Step = 1.0 / Form->Flame->StepsPerSecond();
    const double Covered = double(Old) + FrameTime / 1000.0 - double(New);
    const double Steps = std::round(Covered / Step);
    QVERIFY2(
        std::abs(Covered - Steps * Step) < 1e-5 && New >= 0.0f && double(New) < Step,
        qPrintable(QString("pending %1 before, %2 after, %3 ms").arg(Old).arg(New).arg(FrameTime)));
}

void TestView::driverTextHasThreeLines_data() {
    firstFrameAdvancesByZeroAndCreatesTheTexture_data();
}

void TestView::driverTextHasThreeLines() {
    QFETCH(TRenderer, Renderer);
    TShownForm Form(true, Drawn(Renderer));
    const QString Text = Form->GetGLInfo();
    const QStringList Lines = Text.split("\r\n");
    QCOMPARE(Lines.size(), 3);
    QVERIFY(Lines[0].startsWith("Vendor: "));
    QVERIFY(Lines[1].startsWith("Video: "));
    QVERIFY(Lines[2].startsWith("OpenGL: "));
    QVERIFY(Lines[1].size() > 7);
    QVERIFY(!Text.endsWith("\n"));
    // Drawn by the CPU too, the lines name the system's OpenGL driver.
    const TOpenGLControl::TDriver& Driver = TOpenGLControl::Driver();
    QVERIFY(Driver.Usable);
    QCOMPARE(Lines[1], "Video: " + Driver.Renderer);
    QCOMPARE(Lines[2], "OpenGL: " + Driver.Version);
    // Asked once: the same text, however often the About box opens.
    QCOMPARE(Form->GetGLInfo(), Text);
}

void TestView::softwareRenderersAreKnown_data() {
    QTest::addColumn<QString>("Renderer");
    QTest::addColumn<bool>("Software");
    QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
    QTest::newRow("softpipe") << "softpipe" << true;
    QTest::newRow("swrast") << "Mesa swrast" << true;
    QTest::newRow("zink over llvmpipe") << "zink (llvmpipe (LLVM 15.0.6, 256 bits))" << true;
    QTest::newRow("radeon built with LLVM")
        << "AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)" << false;
    QTest::newRow("intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
    QTest::newRow("virtual gpu") << "virgl (NVIDIA GeForce GTX 1080)" << false;
    QTest::newRow("nothing") << "" << false;
}

void TestView::softwareRenderersAreKnown() {
    QFETCH(QString, Renderer);
    QFETCH(bool, Software);
    QCOMPARE(TOpenGLControl::IsSoftwareRenderer(Renderer), Software);
}

void TestView::pathFollowsTheDriverUnlessTold_data() {
    QTest::addColumn<TRenderer>("Renderer");
    QTest::addColumn<TPresentation>("Presentation");
    const TOpenGLControl::TDriver& Driver = TOpenGLControl::Driver();
    const TPresentation Chosen =
        Driver.Usable && !TOpenGLControl::IsSoftwareRenderer(Driver.Renderer)
            ? TPresentation::OpenGL
            : TPresentation::Raster;
    QTest::newRow("auto") << TRenderer::Auto << Chosen;
    QTest::newRow("gl") << TRenderer::GL << TPresentation::OpenGL;
    QTest::newRow("software") << TRenderer::Software << TPresentation::Raster;
}

void TestView::pathFollowsTheDriverUnlessTold() {
    QFETCH(TRenderer, Renderer);
    QFETCH(TPresentation, Presentation);
    TShownForm Form(true, Drawn(Renderer));
    QCOMPARE(Form->OpenGLControl->Presentation(), Presentation);
    const bool Raster = Presentation == TPresentation::Raster;
    QCOMPARE(Form->OpenGLControl->surfaceType(),
             Raster ? QSurface::RasterSurface : QSurface::OpenGLSurface);
    // Either way the fire burns on the screen.
    QVERIFY(WaitForBrightFlame(*Form));
    QVERIFY(WaitFrames(*Form, 3));
    Freeze(*Form);
    const QImage Picture = GrabView(*Form);
    QVERIFY(WorstDifference(Picture, *Form->Flame) <= Tolerance);
    QVERIFY(BrightBelow(Picture) > 0);
}

QTEST_MAIN(TestView)
#include "tst_view.moc"
