// What a frame of the fire view allocates on the thread that draws it, on
// each path, in the window and full screen: nothing, once the view has
// drawn the shapes the frames keep to. What the X libraries and the GL
// driver allocate for themselves inside the view's calls is theirs.
#include "CountedAllocations.h"
#include "FireView.h"
#include "GuiFixture.h"
#include "ViewCheck.h"

#include <QScreen>
#include <cstdlib>

namespace {

using TRenderer = TCommandLine::TRenderer;

// A field hot from the bottom up to row Top: frames that swap between two
// of these redraw the rows between them, the same rows each time.
void FillField(TFlame2D& Flame, int Top) {
    for (int Y = 0; Y < 256; ++Y)
        for (int X = 0; X < 256; ++X)
            Flame.Row(Y)[X] = Y < Top ? 0 : TFlame2D::MaxHeat - X % 7;
}

} // namespace

class TestFrameAlloc : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(SparksOff()); }
    void framesAllocateNothing_data();
    void framesAllocateNothing();
};

void TestFrameAlloc::framesAllocateNothing_data() {
    QTest::addColumn<TRenderer>("Renderer");
    QTest::addColumn<bool>("FullScreen");
    for (const auto& [Path, Renderer] :
         {std::pair{"opengl", TRenderer::GL}, std::pair{"cpu", TRenderer::Software}})
        for (const bool Full : {false, true})
            QTest::newRow(qPrintable(QString("%1 %2").arg(Path, Full ? "full screen" : "window")))
                << Renderer << Full;
}

void TestFrameAlloc::framesAllocateNothing() {
    QFETCH(TRenderer, Renderer);
    QFETCH(bool, FullScreen);
    TCommandLine Options;
    Options.Renderer = Renderer;
    Options.FullScreen = FullScreen;
    TShownForm Form(true, Options);
    if (FullScreen) {
        Form->SetFullScreen(true);
        QVERIFY(QTest::qWaitFor(
            [&] { return Form->isFullScreen() && Form->geometry() == Form->screen()->geometry(); },
            10000));
        QVERIFY2(WaitFrames(*Form, 3) && Form->OpenGLControl->width() > Form->width() * 9 / 10,
                 qPrintable(QString("view %1 wide in a window %2 wide")
                                .arg(Form->OpenGLControl->width())
                                .arg(Form->width())));
    }
    TellOwnAllocations();
    // A stopped clock: each frame shows exactly the field it is given.
    Form->OpenGLControl->Clock = [] { return 5000u; };
    const auto Paint = Form->OpenGLControl->OnPaint;
    int Frames = 0;
    long Allocated = 0;
    long FirstPixel = -1;
    bool Changing = true;
    Form->OpenGLControl->OnPaint = [&](QObject* Sender) {
        FillField(*Form->Flame, Frames % 2 ? 120 : 200);
        const long Before = OwnAllocations;
        Paint(Sender);
        Allocated += OwnAllocations - Before;
        // The frames really draw: the texture follows the field each frame,
        // here at field row 160, hot in one field and cold in the other.
        if (const std::uint32_t* Pixels = Form->FireView->Pixels()) {
            const long Pixel = Pixels[std::size_t(255 - 160) * 256 + 128];
            Changing = Changing && Pixel != FirstPixel;
            FirstPixel = Pixel;
        }
        ++Frames;
    };
    // The first frames make the texture, the images and the regions of
    // both shapes; from then on frames only draw.
    QVERIFY(QTest::qWaitFor([&] { return Frames >= 10; }, 10000));
    Allocated = 0;
    Changing = true;
    const int Counted = Frames;
    QVERIFY(QTest::qWaitFor([&] { return Frames >= Counted + 60; }, 20000));
    Form->OpenGLControl->OnPaint = Paint;
    QVERIFY2(Changing, "the frames must alternate between the two fields");
    QCOMPARE(Allocated, 0L);
}

QTEST_MAIN(TestFrameAlloc)
#include "tst_frame_alloc.moc"
