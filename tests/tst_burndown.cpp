// The flame burning down when the fuel row is no longer fed, and lit again.
#include "FlameClasses.h"

#include <QObject>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// Far beyond the few hundred steps a burn-down takes: each step leaves the
// leftmost fuel cell alight with odds of 253 in 254, so this many steps end
// with it still alight with odds below one in a billion.
constexpr int BurnOutLimit = 6000;

std::vector<int32_t> fuelOf(const TFlame2D& flame) {
    return {flame.Fuel(), flame.Fuel() + flame.Width()};
}

int32_t hottest(const TFlame2D& flame) {
    return *std::max_element(flame.Heat(),
                             flame.Heat() + std::ptrdiff_t(flame.Width()) * flame.Height());
}

// Cells of the rows the view shows (the bottom 70 %) hot enough to colour in
// red, the window's first scheme, which is black at no heat.
int litCells(const TFlame2D& flame) {
    int lit = 0;
    for (int32_t y = flame.Height() * 3 / 10; y < flame.Height(); ++y)
        for (int32_t x = 0; x < flame.Width(); ++x)
            lit += (flame.Palette()[std::size_t(flame.Row(y)[x])] & 0xFFFFFFu) != 0;
    return lit;
}

// Steps until burnt out; -1 if not within the limit. Checks the rules of
// every step on the way.
int burnOut(TFlame2D& flame) {
    for (int steps = 0; steps <= BurnOutLimit; ++steps) {
        if (flame.BurntOut())
            return steps;
        const std::vector<int32_t> before = fuelOf(flame);
        flame.Step();
        const std::vector<int32_t> after = fuelOf(flame);
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i] > before[i])
                return -1;
        if (hottest(flame) > TFlame2D::MaxHeat)
            return -1;
    }
    return -1;
}

} // namespace

class TestBurnDown : public QObject {
    Q_OBJECT

private slots:
    void burnsDownToDarkAndStaysDark_data();
    void burnsDownToDarkAndStaysDark();
    void widenedBandBurnsOutToo();
    void relightingBringsTheFireBack();
    void fedFlameIsNeverBurntOut();
};

void TestBurnDown::burnsDownToDarkAndStaysDark_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("flameWidth");
    QTest::addColumn<int>("decay");
    QTest::newRow("as the window starts") << 256 << 256 << 254 << 2;
    QTest::newRow("narrowest slider band") << 256 << 256 << 120 << 2;
    QTest::newRow("least decay") << 256 << 256 << 254 << 1;
    QTest::newRow("most decay") << 256 << 256 << 254 << 5;
    QTest::newRow("no decay") << 256 << 256 << 254 << 0;
    QTest::newRow("small field") << 16 << 12 << 14 << 2;
    QTest::newRow("no room to burn") << 16 << 7 << 14 << 2;
}

void TestBurnDown::burnsDownToDarkAndStaysDark() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, flameWidth);
    QFETCH(int, decay);
    TFlame2D flame;
    flame.SetColorScheme(3);
    flame.Resize(width, height);
    flame.SetFlameWidth(flameWidth);
    flame.Decay = decay;
    for (int i = 0; i < 300; ++i)
        flame.Step();
    QVERIFY(!flame.BurntOut());
    if (height >= 8)
        QVERIFY(litCells(flame) > 0);

    flame.BurnDown();
    QVERIFY(flame.BurningDown());
    const int steps = burnOut(flame);
    QVERIFY2(steps >= 0, "fuel fed, heat past MaxHeat, or still alight");
    QCOMPARE(litCells(flame), 0);
    QCOMPARE(hottest(flame), 0);
    // Nothing left to rekindle it while it is not fed.
    for (int i = 0; i < 200; ++i)
        flame.Step();
    QVERIFY(flame.BurntOut());
    QCOMPARE(hottest(flame), 0);
}

void TestBurnDown::widenedBandBurnsOutToo() {
    // The cells that join the band still hold the fresh fuel they were made
    // with, far above MaxHeat.
    TFlame2D flame;
    flame.SetColorScheme(3);
    flame.SetFlameWidth(120);
    for (int i = 0; i < 100; ++i)
        flame.Step();
    flame.BurnDown();
    QVERIFY(burnOut(flame) >= 0);
    flame.SetFlameWidth(254);
    QVERIFY(!flame.BurntOut());
    flame.Step();
    QVERIFY(litCells(flame) > 0);
    QVERIFY(burnOut(flame) >= 0);
}

void TestBurnDown::relightingBringsTheFireBack() {
    TFlame2D flame;
    flame.SetColorScheme(3);
    for (int i = 0; i < 300; ++i)
        flame.Step();
    const int burning = litCells(flame);
    flame.BurnDown();
    QVERIFY(burnOut(flame) >= 0);

    flame.Relight();
    QVERIFY(!flame.BurningDown());
    QVERIFY(!flame.BurntOut());
    for (int i = 0; i < 300; ++i)
        flame.Step();
    // The band burns as fully as before, though not the same cells.
    QVERIFY2(litCells(flame) > burning * 8 / 10,
             qPrintable(QString("%1 lit, %2 before").arg(litCells(flame)).arg(burning)));

    // Relit halfway through the burn-down too.
    flame.BurnDown();
    for (int i = 0; i < 30; ++i)
        flame.Step();
    flame.Relight();
    for (int i = 0; i < 300; ++i)
        flame.Step();
    QVERIFY(litCells(flame) > burning * 8 / 10);
}

void TestBurnDown::fedFlameIsNeverBurntOut() {
    // A cold field whose fuel is all spent is not burnt out while it is fed:
    // the flicker lights it again.
    TFlame2D flame;
    flame.SetColorScheme(3);
    flame.BurnDown();
    QVERIFY(burnOut(flame) >= 0);
    flame.Relight();
    QVERIFY(!flame.BurntOut());
    QCOMPARE(hottest(flame), 0);
    for (int i = 0; i < 50; ++i)
        flame.Step();
    QVERIFY(litCells(flame) > 0);
}

QTEST_GUILESS_MAIN(TestBurnDown)
#include "tst_burndown.moc"
