// The fire view, read back from the X server and checked against the flame
// and its palette.
#include "GuiFixture.h"
#include "ViewCheck.h"

class TestView : public QObject {
    Q_OBJECT

private slots:
    void firstFrameAdvancesByZeroAndCreatesTheTexture();
    void pictureMatchesFlameAndPalette();
    void pictureFollowsTheWindowShape_data();
    void pictureFollowsTheWindowShape();
    void hiddenRowsDoNotShow();
    void frameTime_data();
    void frameTime();
    void driverTextHasThreeLines();
};

void TestView::firstFrameAdvancesByZeroAndCreatesTheTexture() {
    TShownForm Form(false);
    bool Cold = false;
    std::int32_t FirstFrameTime = -1;
    bool SoundStartedBeforeSwapEnded = true;
    auto Paint = Form->OpenGLControl->OnPaint;
    Form->OpenGLControl->OnPaint = [&](QObject* Sender) {
        if (FirstFrameTime < 0) {
            FirstFrameTime = Form->OpenGLControl->FrameTimeMs();
            SoundStartedBeforeSwapEnded = Form->SoundStarted;
            Paint(Sender);
            const std::int32_t* Heat = Form->Flame->Heat();
            Cold = std::all_of(Heat, Heat + 256 * 256, [](std::int32_t H) { return H == 0; });
            return;
        }
        Paint(Sender);
    };
    QVERIFY(!Form->Pixels);
    Form->show();
    QVERIFY(QTest::qWaitFor([&] { return FirstFrameTime >= 0; }, 10000));
    QCOMPARE(FirstFrameTime, 0);
    QVERIFY2(Cold, "the first frame must not burn");
    QVERIFY(!SoundStartedBeforeSwapEnded);
    QVERIFY(Form->SoundStarted);
    QVERIFY(Form->Pixels);
    QCOMPARE(Form->PixelsWidth, 256);
    QCOMPARE(Form->PixelsHeight, 256);

    const auto* Buffer = Form->Pixels.get();
    const std::uint32_t Texture = Form->TextureId;
    QVERIFY(Texture != 0);
    QVERIFY(WaitFrames(*Form, 20));
    QCOMPARE(Form->Pixels.get(), Buffer);
    QCOMPARE(Form->TextureId, Texture);
}

void TestView::pictureMatchesFlameAndPalette() {
    TShownForm Form;
    QVERIFY(WaitFrames(*Form, 60));
    Freeze(*Form);
    const QImage Picture = GrabView(*Form);
    QCOMPARE(Picture.size(), Form->OpenGLControl->size());

    QPoint Where;
    const int Worst = WorstDifference(Picture, *Form->Flame, &Where);

    QVERIFY2(Worst <= Tolerance,
             qPrintable(QString("off by %1 at %2,%3").arg(Worst).arg(Where.x()).arg(Where.y())));
    // A burning flame: bright at the bottom, dark at the top.
    int BrightBelow = 0, LitAbove = 0;
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X) {
            const QRgb P = Picture.pixel(X, Y);
            if (Y > Picture.height() * 3 / 4 && qRed(P) > 200)
                ++BrightBelow;
            if (Y < Picture.height() / 10 && qRed(P) + qGreen(P) + qBlue(P) > 0)
                ++LitAbove;
        }
    QVERIFY(BrightBelow > Picture.width());
    QCOMPARE(LitAbove, 0);
}

void TestView::pictureFollowsTheWindowShape_data() {
    QTest::addColumn<QSize>("ClientSize");
    QTest::newRow("wide") << QSize(700, 240);
    QTest::newRow("tall") << QSize(300, 700);
    QTest::newRow("small") << QSize(160, 120);
}

void TestView::pictureFollowsTheWindowShape() {
    QFETCH(QSize, ClientSize);
    TShownForm Form;
    const auto* Buffer = Form->Pixels.get();
    Form->resize(ClientSize.width(), ClientSize.height() + Form->MainMenu->height());
    QVERIFY(QTest::qWaitFor([&] { return Form->ClientArea->size() == ClientSize; }, 5000));
    QVERIFY(WaitFrames(*Form, 10));
    Freeze(*Form);
    const QImage Picture = GrabView(*Form);
    // The view is the client area less its one-pixel border.
    QCOMPARE(Picture.size(), ClientSize - QSize(2, 2));
    QVERIFY(WorstDifference(Picture, *Form->Flame) <= Tolerance);
    QCOMPARE(Form->Pixels.get(), Buffer);
    QCOMPARE(Form->PixelsWidth, 256);
}

void TestView::hiddenRowsDoNotShow() {
    TShownForm Form;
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
    Form->OpenGLControl->OnPaint = [&](QObject* S) { Form->GLPaint(S); };
    Paint(TFlame2D::MaxHeat, 0);
    const QImage HotTop = GrabView(*Form);
    QCOMPARE(HotTop, Plain);

    Form->OpenGLControl->OnPaint = [&](QObject* S) { Form->GLPaint(S); };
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
    QTest::addColumn<std::uint32_t>("Before");
    QTest::addColumn<std::uint32_t>("After");
    QTest::addColumn<std::int32_t>("FrameTime");
    QTest::newRow("forwards") << 5000u << 5016u << 16;
    QTest::newRow("backwards") << 5000u << 4000u << 1;
    QTest::newRow("standing still") << 5000u << 5000u << 0;
    QTest::newRow("32-bit wrap") << 0xFFFFFFF0u << 0x10u << 0x20;
}

void TestView::frameTime() {
    QFETCH(std::uint32_t, Before);
    QFETCH(std::uint32_t, After);
    QFETCH(std::int32_t, FrameTime);
    TShownForm Form;
    std::uint32_t Now = Before;
    Form->OpenGLControl->Clock = [&] { return Now; };
    QVERIFY(WaitFrames(*Form, 2));
    float Pending = -1, Old = 0;
    std::int32_t Seen = -1;
    auto Paint = Form->OpenGLControl->OnPaint;
    Form->OpenGLControl->OnPaint = [&](QObject* Sender) {
        if (Seen < 0) {
            Seen = Form->OpenGLControl->FrameTimeMs();
            Old = Form->Flame->PendingTime();
            Paint(Sender);
            Pending = Form->Flame->PendingTime() - Old;
            return;
        }
        Paint(Sender);
    };
    Now = After;
    QVERIFY(QTest::qWaitFor([&] { return Seen >= 0; }, 5000));
    Form->OpenGLControl->OnPaint = Paint;
    QCOMPARE(Seen, FrameTime);
    // The flame advanced by exactly that time, unless a step consumed it.
    const float Seconds = float(FrameTime) / 1000.0f;
    if (Old + Seconds < 1.0f / 110.0f)
        QVERIFY(std::abs(Pending - Seconds) < 1e-6f);
}

void TestView::driverTextHasThreeLines() {
    TShownForm Form;
    const QString Text = Form->GetGLInfo();
    const QStringList Lines = Text.split("\r\n");
    QCOMPARE(Lines.size(), 3);
    QVERIFY(Lines[0].startsWith("Vendor: "));
    QVERIFY(Lines[1].startsWith("Video: "));
    QVERIFY(Lines[2].startsWith("OpenGL: "));
    QVERIFY(Lines[1].size() > 7);
    QVERIFY(!Text.endsWith("\n"));
}

QTEST_MAIN(TestView)
#include "tst_view.moc"
