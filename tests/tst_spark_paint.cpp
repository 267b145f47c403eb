// Sparks painted over a picture on the CPU, as the window's CPU path and the background draw
// them: squares of light added to what is there, and nothing else touched.
#include "FireImage.h"
#include "SparkPaint.h"

#include <QTest>
#include <algorithm>
#include <vector>

class TestSparkPaint : public QObject {
    Q_OBJECT

private slots:
    void spotCentresTheSquareOnTheSpark_data();
    void spotCentresTheSquareOnTheSpark();
    void lightIsAddedOnlyWhereSparksAre_data();
    void lightIsAddedOnlyWhereSparksAre();
};

void TestSparkPaint::spotCentresTheSquareOnTheSpark_data() {
    QTest::addColumn<float>("X");
    QTest::addColumn<float>("Y");
    QTest::addColumn<int>("Pixels");
    QTest::addColumn<int>("Left");
    QTest::addColumn<int>("Top");
    // A 100 by 50 picture: X across from its left, Y up from its bottom.
    QTest::newRow("centre, 3 pixels") << 0.5f << 0.5f << 3 << 49 << 24;
    QTest::newRow("centre, 1 pixel") << 0.5f << 0.5f << 1 << 50 << 25;
    QTest::newRow("bottom left corner") << 0.0f << 0.0f << 3 << -1 << 49;
    QTest::newRow("top right corner") << 1.0f << 1.0f << 3 << 99 << -1;
    QTest::newRow("a quarter up, 4 pixels") << 0.25f << 0.25f << 4 << 23 << 36;
}

void TestSparkPaint::spotCentresTheSquareOnTheSpark() {
    QFETCH(float, X);
    QFETCH(float, Y);
    QFETCH(int, Pixels);
    TSparks::TSpark Spark;
    Spark.X = X;
    Spark.Y = Y;
    const TSparkSpot Spot = SparkSpot(Spark, 100, 50, Pixels);
    QTEST(Spot.Left, "Left");
    QTEST(Spot.Top, "Top");
}

void TestSparkPaint::lightIsAddedOnlyWhereSparksAre_data() {
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("Height");
    QTest::addColumn<int>("Pixels");
    QTest::addColumn<quint32>("Under");
    QTest::newRow("window, on black") << 320 << 200 << 3 << quint32(0xFF000000u);
    QTest::newRow("window, on a glow") << 320 << 200 << 3 << quint32(0xFF602010u);
    QTest::newRow("white stays white") << 320 << 200 << 4 << quint32(0xFFFFFFFFu);
    QTest::newRow("background buffer") << 256 << 180 << 1 << quint32(0xFF301008u);
}

void TestSparkPaint::lightIsAddedOnlyWhereSparksAre() {
    QFETCH(int, Width);
    QFETCH(int, Height);
    QFETCH(int, Pixels);
    QFETCH(quint32, Under);
    TFlame2D Flame;
    const auto Palette = OpaquePalette(Flame);
    TSparks Sparks(7);
    // Across the whole view, edges included, and risen a little.
    for (int I = 0; I <= 10; ++I)
        Sparks.Throw(float(I) / 10, 0.1f, 1.0f, std::uint32_t(1000 + I));
    Sparks.Advance(0.2f);
    QVERIFY(!Sparks.Alive().empty());

    // A stride wider than the picture: what lies beyond its width is never touched.
    const int Stride = Width + 5;
    std::vector<std::uint32_t> Picture(std::size_t(Stride * Height), Under);
    for (int Y = 0; Y < Height; ++Y)
        std::fill_n(Picture.begin() + Y * Stride + Width, 5, 0x12345678u);
    PaintSparks(Sparks, Palette, Picture.data(), Width, Height, Stride, Pixels);

    // Each pixel inside some spark's square has at least that spark's light added, capped.
    std::vector<std::uint32_t> Least(Picture.size(), Under);
    for (const TSparks::TSpark& Spark : Sparks.Alive()) {
        const TSparkSpot Spot = SparkSpot(Spark, Width, Height, Pixels);
        const std::uint32_t Light = Palette[std::size_t(std::clamp(Spark.Heat, 0, 1024))];
        for (int Y = std::max(Spot.Top, 0); Y < std::min(Spot.Top + Pixels, Height); ++Y)
            for (int X = std::max(Spot.Left, 0); X < std::min(Spot.Left + Pixels, Width); ++X) {
                std::uint32_t& L = Least[std::size_t(Y * Stride + X)];
                std::uint32_t Sum = 0xFF000000u;
                for (const int Shift : {0, 8, 16})
                    Sum |= std::max((L >> Shift) & 0xFFu, std::min(((Under >> Shift) & 0xFFu) +
                                                                       ((Light >> Shift) & 0xFFu),
                                                                   0xFFu))
                           << Shift;
                L = Sum;
            }
    }
    int Lit = 0;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Stride; ++X) {
            const std::uint32_t Shown = Picture[std::size_t(Y * Stride + X)];
            if (X >= Width) {
                QCOMPARE(Shown, 0x12345678u);
                continue;
            }
            const std::uint32_t Want = Least[std::size_t(Y * Stride + X)];
            if (Want == Under) {
                // No spark here: as it was.
                QCOMPARE(Shown, Under);
                continue;
            }
            ++Lit;
            QCOMPARE(Shown >> 24, 0xFFu);
            for (const int Shift : {0, 8, 16})
                QVERIFY(((Shown >> Shift) & 0xFFu) >= ((Want >> Shift) & 0xFFu));
        }
    if (Under != 0xFFFFFFFFu)
        QVERIFY(Lit > 0);
}

QTEST_APPLESS_MAIN(TestSparkPaint)
#include "tst_spark_paint.moc"
