/*
 * Tests the flame simulation TFlame2D by running it beside a plain copy of its burning step and by
 * checking fixed numbers for timing, colours and settings. Randomness comes from one generator,
 * RandomGenerator(), that every flame in the process draws from. A test therefore copies the
 * generator before a step, lets the reference draw from the copy, and then compares fuel, heat and
 * the generator's state. Because a burning step uses a fixed number of draws, the distance between
 * two generator states also tells how many steps Advance ran. That count is checked against the
 * burning rate and the time still pending.
 */
#include "FlameClasses.h"

#include <QList>
#include <QObject>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Far above the 0 to 1024 range that a step clamps fuel to. One step lowers a cell by at most 400
// before clamping, so every band cell lands on exactly 1024 in the first step, whatever was drawn.
constexpr int32_t FreshFuel = 421075225; // every byte 25

// Both columns belong to the band. They are its edges, whose heat is forced to zero, so only left
// + 1 to right - 1 can burn.
struct Band {
    int32_t left;
    int32_t right;
};

Band bandOf(int32_t width, int32_t flameWidth) {
    // The division drops the remainder, so a band can be one wider than asked: 256 and 163 give
    // left 46 and right 210, which are 164 apart. With flameWidth above width - 2, left becomes 0
    // and right lands one past the last column, so callers indexing with it must stay at or below
    // that.
    const int32_t left = (width - flameWidth) / 2;
    return {left, width - left};
}

std::vector<int32_t> heatOf(const TFlame2D& flame) {
    // Builds a copy from a pointer range, so the result is a snapshot that later steps cannot
    // change. It relies on the rows lying one after another without gaps.
    return {flame.Heat(), flame.Heat() + std::size_t(flame.Width()) * std::size_t(flame.Height())};
}

std::vector<int32_t> fuelOf(const TFlame2D& flame) {
    return {flame.Fuel(), flame.Fuel() + flame.Width()};
}

// Memory order of a palette entry, as the view hands it to OpenGL: blue, green, red, alpha.
QList<int> bytesOf(uint32_t entry) {
    unsigned char b[4];
    // Copying the bytes, rather than shifting the value, keeps the order they have in memory,
    // which is the order the expected lists are written in.
    std::memcpy(b, &entry, sizeof b);
    return {b[0], b[1], b[2], b[3]};
}

// Empty when equal, else where the fields first differ.
QByteArray firstDifference(const std::vector<int32_t>& actual, const std::vector<int32_t>& expected,
                           int32_t width) {
    // Must come first, as the loop below indexes both vectors by the size of the first.
    if (actual.size() != expected.size())
        return "sizes differ";
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // The flat index is turned back into a cell: with width 256, index 513 is column 1, row 2.
        // Fuel is a single row, so its differences are reported in row 0.
        if (actual[i] != expected[i])
            return QByteArray("column ") + QByteArray::number(qlonglong(i % std::size_t(width))) +
                   " row " + QByteArray::number(qlonglong(i / std::size_t(width))) + ": " +
                   QByteArray::number(actual[i]) + " instead of " + QByteArray::number(expected[i]);
    }
    return {};
}

// How many whole steps of the given draw count lead from `before` to the engine's generator;
// -1 if none up to a limit well above the most that one Advance may run.
int stepsDrawnSince(std::mt19937 before, int drawsPerStep) {
    for (int steps = 0; steps <= 40; ++steps) {
        // Compared before discarding, so a call that drew nothing gives 0. A number of draws that
        // is not a multiple of drawsPerStep never matches here and ends in -1, which callers treat
        // as a failure.
        if (before == RandomGenerator())
            return steps;
        before.discard(std::size_t(drawsPerStep));
    }
    return -1;
}

// A plain, cell-by-cell burning step written from the algorithm's description, to hold the
// engine's optimised step against. It draws from its own copy of the generator.
struct ReferenceField {
    int32_t width;
    int32_t height;
    // Stored row by row with row 0 at the top; heat enters near the bottom and climbs to smaller
    // row numbers. Fuel holds one value per column.
    std::vector<int32_t> heat;
    std::vector<int32_t> fuel;

    int32_t& at(int32_t x, int32_t y) { return heat[std::size_t(y) * std::size_t(width) + x]; }

    static uint32_t random(std::mt19937& generator, uint32_t n) {
        // Scales a 32-bit draw to 0..n-1 by keeping the upper half of the product: a draw of 2^31
        // with n = 201 gives 100. One number is drawn even when n is 0, which yields 0, so the
        // draw count of a step does not depend on n.
        return uint32_t((uint64_t(generator()) * n) >> 32);
    }

    // Needs a height of at least 8 and a band inside the row. The order of the draws is part of
    // the result: one per band column from left to right, then the cold spot's start, then its
    // length. Swapping any two would make every later step differ from the engine.
    void step(int32_t flameWidth, int32_t decay, std::mt19937& generator,
              std::vector<int32_t>* seedBeforeGlow = nullptr) {
        const int32_t h = height;
        const auto [left, right] = bandOf(width, flameWidth);

        // Both edges take part, so a band of 1 to 255 draws 255 numbers here. Jitter runs from
        // -100 to 100, which moves fuel by at most 400 up or down before the clamp.
        for (int32_t i = left; i <= right; ++i) {
            const int32_t jitter = int32_t(random(generator, 2 * 100 + 1)) - 100;
            fuel[std::size_t(i)] = std::clamp(fuel[std::size_t(i)] + 4 * jitter, 0, 1024);
        }
        // The start is never the right edge unless the band is empty. The length adds 0 to 11
        // columns, so the spot covers 1 to 12 cells and is cut off at the right edge.
        const int32_t spotStart = left + int32_t(random(generator, uint32_t(right - left)));
        const int32_t spotEnd = std::min(spotStart + int32_t(random(generator, 12)), right);
        for (int32_t i = spotStart; i <= spotEnd; ++i)
            fuel[std::size_t(i)] = 0;

        // The seed row is the seventh from the bottom. It mixes three fuel cells with its own old
        // value, which is the glow left there by the previous step. In a first step that old value
        // is 0, so away from the cold spot it becomes (3 * 1024 + 0) / 4 = 768.
        const int32_t seed = h - 7;
        at(left, seed) = 0;
        at(right, seed) = 0;
        for (int32_t i = left + 1; i <= right - 1; ++i)
            at(i, seed) = (fuel[std::size_t(i)] + at(i, seed) + fuel[std::size_t(i) - 1] +
                           fuel[std::size_t(i) + 1]) /
                          4;
        // Has to be copied here, because the glow pass at the end overwrites the seed row.
        if (seedBeforeGlow)
            seedBeforeGlow->assign(&at(0, seed), &at(0, seed) + width);

        // Goes upwards from the seed row, and each row reads the one below after it has already
        // been renewed. Heat can thus cross the whole field in a single step; running the loop the
        // other way would let it climb only one row per step.
        for (int32_t y = h - 7; y >= 1; --y) {
            at(left, y - 1) = 0;
            at(right, y - 1) = 0;
            for (int32_t i = left + 1; i <= right - 1; ++i) {
                int32_t e = (at(i - 1, y) + at(i, y) + at(i + 1, y) + at(i, y - 1)) / 4;
                // An average below the decay is left as it is, which keeps heat from going
                // negative. With decay 2, an average of 3 becomes 1 and 2 becomes 0, but 1 stays
                // 1.
                if (e >= decay)
                    e -= decay;
                at(i, y - 1) = e;
            }
        }

        // Spreads the glow downwards over the last seven rows, starting from the row just above
        // the seed row, which is why that row must be finished first. Dividing by 45 before
        // multiplying by 10 leaves multiples of 10: (3 * 574 + 768) / 45 is 55, so the seed row
        // ends at 550.
        for (int32_t y = h - 8; y <= h - 2; ++y) {
            at(left, y + 1) = 0;
            at(right, y + 1) = 0;
            for (int32_t i = left + 1; i <= right - 1; ++i)
                at(i, y + 1) = ((at(i - 1, y) + at(i, y) + at(i + 1, y) + at(i, y + 1)) / 45) * 10;
        }
    }
};

// Copies the flame's present heat and fuel, so it has to be called after the settings and any
// hand-written heat are in place. From then on the two fields develop separately.
ReferenceField referenceOf(const TFlame2D& flame) {
    return {flame.Width(), flame.Height(), heatOf(flame), fuelOf(flame)};
}

// Columns of the first step whose rows 246..255 are far enough from the cold spot (zero fuel)
// and the band edges that none of them reaches: nine columns is the farthest any row looks.
std::vector<int32_t> columnsClearOfColdSpot(const TFlame2D& flame, Band band) {
    std::vector<int32_t> columns;
    // The seed row looks one column to each side, and every row up or down from it adds one more.
    // Row 255 is reached through row 248 and seven glow rows, 2 + 7 = 9 columns. Starting 10
    // inside the edges keeps their forced zeros out too.
    for (int32_t c = band.left + 10; c <= band.right - 10; ++c) {
        bool clear = true;
        // Zero fuel marks the cold spot only after a first step, when every other band cell is at
        // 1024. Later on, jitter alone can bring a cell down to 0.
        for (int32_t d = -9; d <= 9; ++d)
            clear = clear && flame.Fuel()[c + d] != 0;
        if (clear)
            columns.push_back(c);
    }
    return columns;
}

} // namespace

// Each test builds its own flames, but the generator carries on from one test to the next.
// Expected numbers must therefore hold for any draws, or be worked out from a copy of the
// generator taken in the test.
class TestFlame : public QObject {
    Q_OBJECT

    // The generator as the first code of this process found it.
    std::mt19937 generatorAtStart;

private slots:
    // Qt Test calls this before any other slot, so the copy is taken before a test has drawn
    // anything.
    void initTestCase() { generatorAtStart = RandomGenerator(); }

    void generatorStartsFromSeedZero() { QVERIFY(generatorAtStart == std::mt19937(0)); }

    void stateAfterCreate() {
        {
            // Steps another flame first, so that a new one would show any heat, fuel or reseeding
            // it took over from an earlier instance.
            TFlame2D earlier;
            earlier.Step();
        }
        const std::mt19937 before = RandomGenerator();
        TFlame2D flame;
        QVERIFY2(before == RandomGenerator(), "creating a flame draws or reseeds");

        QCOMPARE(flame.Width(), 256);
        QCOMPARE(flame.Height(), 256);
        QCOMPARE(flame.FlameWidth(), 254);
        QCOMPARE(flame.Decay, 2);
        QCOMPARE(flame.JitterAmplitude(), 100);
        QCOMPARE(flame.StepsPerSecond(), 110);
        QCOMPARE(flame.PendingTime(), 0.0f);
        QVERIFY(flame.UseAlpha());
        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces.
        QVERIFY((flame.KeyPositions() == std::array<int32_t, 5>{0, 256, 400, 500, 1024}));
        const std::vector<int32_t> heat = heatOf(flame);
        QVERIFY(std::all_of(heat.begin(), heat.end(), [](int32_t v) { return v == 0; }));
        const std::vector<int32_t> fuel = fuelOf(flame);
        QVERIFY(std::all_of(fuel.begin(), fuel.end(), [](int32_t v) { return v == FreshFuel; }));
        QCOMPARE(bytesOf(flame.Palette()[0]), (QList<int>{64, 0, 0, 0}));
        QCOMPARE(bytesOf(flame.Palette()[1024]), (QList<int>{255, 255, 255, 255}));
        QCOMPARE(bytesOf(flame.KeyColors()[2]), (QList<int>{0, 100, 255, 150}));
    }

    void firstStepFuel() {
        TFlame2D flame;
        flame.Step();
        const int32_t* fuel = flame.Fuel();
        // The band starts at column 1, so column 0 is outside it and keeps its initial fuel.
        QCOMPARE(fuel[0], FreshFuel);
        std::vector<int32_t> zeros;
        for (int32_t i = 1; i <= 255; ++i) {
            QVERIFY2(fuel[i] == 0 || fuel[i] == 1024, qPrintable(QString::number(i)));
            if (fuel[i] == 0)
                zeros.push_back(i);
        }
        QVERIFY(!zeros.empty() && zeros.size() <= 12);
        // The cold spot is one unbroken run: the distance from first to last zero equals their
        // number only if there is no gap.
        QCOMPARE(zeros.back() - zeros.front() + 1, int32_t(zeros.size()));
    }

    void firstStepRows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("heat");
        // Worked from a seed of 768. Rising with decay 2 gives 3 * 768 / 4 - 2 = 574, then 428,
        // then 319 in row 246. The glow turns row 249 into 550, and below it three equal cells
        // over an empty one give 3 * 550 / 45 = 36, so 360, then 240, 160, 100, 60 and 40.
        const int heats[] = {319, 428, 574, 550, 360, 240, 160, 100, 60, 40};
        for (int row = 246; row <= 255; ++row)
            QTest::addRow("row %d", row) << row << heats[row - 246];
    }

    void firstStepRows() {
        QFETCH(int, row);
        QFETCH(int, heat);
        TFlame2D flame;
        flame.Step();
        const std::vector<int32_t> columns = columnsClearOfColdSpot(flame, bandOf(256, 254));
        // Columns 11 to 245 are candidates, 235 in all, and a spot of 12 cells rules out at most
        // 12 + 18 = 30 of them. The check keeps the loop below from passing on an empty list.
        QVERIFY(columns.size() > 150);
        for (int32_t c : columns)
            QCOMPARE(flame.Row(row)[c], heat);
    }

    void firstStepSeedBeforeGlow() {
        TFlame2D flame;
        ReferenceField reference = referenceOf(flame);
        // Has to be copied before the engine steps, or the reference would start from later draws.
        std::mt19937 generator = RandomGenerator();
        flame.Step();
        std::vector<int32_t> seed;
        reference.step(254, 2, generator, &seed);
        QCOMPARE(firstDifference(heatOf(flame), reference.heat, 256), QByteArray());
        const std::vector<int32_t> columns = columnsClearOfColdSpot(flame, bandOf(256, 254));
        QVERIFY(columns.size() > 150);
        for (int32_t c : columns) {
            // The seed value cannot be read from the engine after a step, so it is taken from the
            // reference, which the comparison above has just shown to end in the same field.
            QCOMPARE(seed[std::size_t(c)], 768);
            QCOMPARE(flame.Row(249)[c], 550);
        }
    }

    // Bit-for-bit against the plain reference, draws included, one step at a time.
    void stepMatchesReference_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("flameWidth");
        QTest::addColumn<int>("decay");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("scrambled"); // start from random heat everywhere, borders included
        QTest::newRow("default") << 256 << 256 << 254 << 2 << 300 << false;
        QTest::newRow("widest slider") << 256 << 256 << 220 << 1 << 300 << false;
        QTest::newRow("narrowest slider") << 256 << 256 << 120 << 5 << 300 << false;
        QTest::newRow("no cooling") << 256 << 256 << 180 << 0 << 300 << false;
        QTest::newRow("odd width") << 256 << 256 << 163 << 3 << 300 << false;
        QTest::newRow("decay 4") << 256 << 256 << 254 << 4 << 200 << false;
        // Here left is 127 and right 129, so column 128 alone burns.
        QTest::newRow("one cell band") << 256 << 256 << 2 << 2 << 100 << false;
        // Left and right are both 128. No column can hold heat, yet a step still draws three
        // numbers, one for jitter and two for the cold spot.
        QTest::newRow("empty band") << 256 << 256 << 0 << 2 << 50 << false;
        // Eight rows are the fewest that fit the seed row, the row above it and the glow; row 0 is
        // then the only row the heat rises into.
        QTest::newRow("lowest field") << 37 << 8 << 35 << 1 << 300 << false;
        QTest::newRow("odd field") << 301 << 41 << 270 << 3 << 300 << false;
        QTest::newRow("scrambled default") << 256 << 256 << 254 << 2 << 50 << true;
        QTest::newRow("scrambled narrow") << 256 << 256 << 121 << 3 << 50 << true;
        QTest::newRow("scrambled small") << 19 << 9 << 12 << 1 << 50 << true;
    }

    void stepMatchesReference() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, flameWidth);
        QFETCH(int, decay);
        QFETCH(int, steps);
        QFETCH(bool, scrambled);
        TFlame2D flame;
        flame.Resize(width, height);
        flame.SetFlameWidth(flameWidth);
        flame.Decay = decay;
        if (scrambled) {
            // A local generator with a fixed seed gives the same start on every run and leaves the
            // engine's generator alone. The heat is written after SetFlameWidth, which clears the
            // field.
            std::mt19937 local(7);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    flame.Row(y)[x] = int32_t(local() % (TFlame2D::MaxHeat + 1));
        }
        ReferenceField reference = referenceOf(flame);
        for (int step = 1; step <= steps; ++step) {
            std::mt19937 generator = RandomGenerator();
            flame.Step();
            reference.step(flameWidth, decay, generator);
            const QByteArray at = "step " + QByteArray::number(step);
            // Checked before the fields, since a wrong number of draws would also show up as
            // differing fuel or heat and hide the cause.
            QVERIFY2(generator == RandomGenerator(), at + ": draws differ");
            QByteArray diff = firstDifference(fuelOf(flame), reference.fuel, width);
            QVERIFY2(diff.isEmpty(), at + " fuel " + diff);
            diff = firstDifference(heatOf(flame), reference.heat, width);
            QVERIFY2(diff.isEmpty(), at + " heat " + diff);
        }
        // A burning band, so that agreement is not merely two cold fields.
        const std::vector<int32_t> heat = heatOf(flame);
        if (flameWidth >= 100)
            QVERIFY(std::any_of(heat.begin(), heat.end(), [](int32_t v) { return v > 0; }));
    }

    // Read off the engine's own steps: a rising cell's new value against the average of its
    // three sources (final after the step) and its old value. Rows next to the seed row are left
    // out, as their source is replaced by the glow.
    void decayAtSmallAverages_data() {
        QTest::addColumn<int>("decay");
        QTest::newRow("decay 2") << 2;
        QTest::newRow("decay 1") << 1;
        QTest::newRow("decay 5") << 5;
    }

    void decayAtSmallAverages() {
        QFETCH(int, decay);
        TFlame2D flame;
        flame.Decay = decay;
        const auto [left, right] = bandOf(256, 254);
        // One counter for each average from 0 to decay + 1, the range around the point where
        // subtraction sets in. Higher averages are skipped below before they could index past the
        // end.
        std::vector<int> seen(std::size_t(decay) + 2, 0);
        for (int step = 0; step < 400; ++step) {
            const std::vector<int32_t> before = heatOf(flame);
            flame.Step();
            // Row 248 is the last usable source, as the glow rewrites rows 249 to 255 after the
            // heat has risen.
            for (int32_t y = 1; y <= 256 - 8; ++y) {
                const int32_t* src = flame.Row(y);
                const int32_t* dst = flame.Row(y - 1);
                for (int32_t i = left + 1; i <= right - 1; ++i) {
                    const int32_t average =
                        (src[i - 1] + src[i] + src[i + 1] + before[std::size_t(y - 1) * 256 + i]) /
                        4;
                    if (average > decay + 1)
                        continue;
                    ++seen[std::size_t(average)];
                    QCOMPARE(dst[i], average >= decay ? average - decay : average);
                }
            }
        }
        // Without these counts the test could pass having met no average at the boundary. For
        // decay 1 both lines look at the same counter.
        QVERIFY2(seen[1] > 0, "no cell with average 1");
        QVERIFY2(seen[std::size_t(decay)] > 0, "no cell with average equal to the decay");
    }

    void heatStaysInRange_data() {
        QTest::addColumn<int>("decay");
        for (int decay = 0; decay <= 5; ++decay)
            QTest::addRow("decay %d", decay) << decay;
    }

    void heatStaysInRange() {
        QFETCH(int, decay);
        TFlame2D flame;
        flame.Decay = decay;
        // Steps of 7 from 120 reach 253, which an ordinary step would carry past 254. The single
        // step of 1 there brings in the default width as the last case.
        for (int width = 120; width <= 254; width += width == 253 ? 1 : 7) {
            flame.SetFlameWidth(width);
            for (int step = 0; step < 100; ++step) {
                flame.Step();
                const auto [low, high] =
                    std::minmax_element(flame.Heat(), flame.Heat() + 256 * 256);
                QVERIFY2(*low >= 0 && *high <= TFlame2D::MaxHeat,
                         qPrintable(QString("width %1 step %2").arg(width).arg(step)));
            }
        }
    }

    void columnsOutsideBandStayCold_data() {
        QTest::addColumn<int>("flameWidth");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::newRow("default width") << 254 << 1 << 255;
        QTest::newRow("widest slider") << 220 << 18 << 238;
        QTest::newRow("narrowest slider") << 120 << 68 << 188;
        QTest::newRow("odd width") << 163 << 46 << 210;
    }

    void columnsOutsideBandStayCold() {
        QFETCH(int, flameWidth);
        QFETCH(int, left);
        QFETCH(int, right);
        TFlame2D flame;
        // Warms the field at the default width first, so that columns left outside a narrower band
        // would still show old heat if it were not cleared.
        for (int step = 0; step < 100; ++step)
            flame.Step();
        flame.SetFlameWidth(flameWidth);
        for (int step = 1; step <= 500; ++step) {
            flame.Step();
            for (int32_t y = 0; y < 256; ++y) {
                const int32_t* row = flame.Row(y);
                // Covers columns 0 to left and right to 255, so the two edge columns must be cold
                // as well.
                const bool cold =
                    std::all_of(row, row + left + 1, [](int32_t v) { return v == 0; }) &&
                    std::all_of(row + right, row + 256, [](int32_t v) { return v == 0; });
                QVERIFY2(cold, qPrintable(QString("step %1 row %2").arg(step).arg(y)));
            }
        }
        // Guards against a flame that is cold everywhere, which would pass the checks above.
        QVERIFY(std::any_of(flame.Row(200) + left, flame.Row(200) + right,
                            [](int32_t v) { return v > 0; }));
    }

    // Settings the owner never makes still must not write outside the field: the band is kept
    // within the row, a negative decay counts as none, a field below eight rows does not burn.
    void outOfRangeSettingsStaySafe_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("flameWidth");
        QTest::addColumn<int>("decay");
        QTest::addColumn<int>("burnsAsWidth"); // -1: no step burns
        QTest::addColumn<int>("burnsAsDecay");
        // The widest band that fits has left 1 and right 255, because right is the width minus
        // left and has to stay below the width. Anything wider is expected to burn just like 254.
        QTest::newRow("band as wide as the row") << 256 << 256 << 256 << 2 << 254 << 2;
        QTest::newRow("band wider than the row") << 256 << 256 << 1000 << 2 << 254 << 2;
        QTest::newRow("negative band") << 256 << 256 << -20 << 2 << 0 << 2;
        QTest::newRow("negative decay") << 256 << 256 << 254 << -5 << 254 << 0;
        QTest::newRow("seven rows") << 64 << 7 << 62 << 2 << -1 << 2;
        QTest::newRow("one column") << 1 << 16 << 0 << 2 << -1 << 2;
    }

    void outOfRangeSettingsStaySafe() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, flameWidth);
        QFETCH(int, decay);
        QFETCH(int, burnsAsWidth);
        QFETCH(int, burnsAsDecay);
        TFlame2D flame;
        flame.Resize(width, height);
        flame.SetFlameWidth(flameWidth);
        flame.Decay = decay;
        ReferenceField reference = referenceOf(flame);
        for (int step = 1; step <= 200; ++step) {
            std::mt19937 generator = RandomGenerator();
            flame.Step();
            // When nothing may burn, the reference and the generator copy stay untouched, so the
            // checks below demand that the engine's step changes no cell and draws no number.
            if (burnsAsWidth >= 0)
                reference.step(burnsAsWidth, burnsAsDecay, generator);
            const QByteArray at = "step " + QByteArray::number(step);
            QVERIFY2(generator == RandomGenerator(), at + ": draws differ");
            QVERIFY2(fuelOf(flame) == reference.fuel, at + ": fuel differs");
            QVERIFY2(heatOf(flame) == reference.heat, at + ": heat differs");
        }
    }

    void advance_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QList<double>>("calls");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("pending");
        QTest::addColumn<double>("tolerance");
        // One call counts at most 0.1 s, which is 11 steps at 110 per second. The other 0.9 s are
        // dropped rather than kept pending.
        QTest::newRow("1 s") << 5 << QList<double>{1.0} << 11 << 0.0 << 1e-6;
        QTest::newRow("0.05 s") << 5 << QList<double>{0.05} << 5 << 0.05 - 5.0 / 110 << 1e-6;
        QTest::newRow("no time") << 5 << QList<double>{0.0} << 0 << 0.0 << 0.0;
        QTest::newRow("less than a step") << 5 << QList<double>{0.009} << 0 << 0.009 << 1e-9;
        QTest::newRow("carried over")
            << 5 << QList<double>{0.005, 0.005} << 1 << 0.01 - 1.0 / 110 << 1e-6;
        // The step time compares in double: its float neighbour below is no whole step, above is.
        const double shortOfStep = double(float(1.0 / 110));
        QTest::newRow("float just short of a step")
            << 5 << QList<double>{shortOfStep} << 0 << shortOfStep << 0.0;
        const double pastStep = double(float(1.0 / 170));
        QTest::newRow("float just past a step")
            << 10 << QList<double>{pastStep} << 1 << pastStep - 1.0 / 170 << 1e-12;
        // The second call again runs 11 steps, not more, which shows that nothing of the first
        // call's excess was carried over.
        QTest::newRow("capped twice") << 5 << QList<double>{1.0, 1.0} << 22 << 0.0 << 1e-6;
        // The whole steps that fit into 0.1 s at 62, 74, 86 and so on up to 170 per second. Rate
        // 4, for example, has 98 per second, so 9 steps run and 0.1 - 9 / 98 s stay pending.
        const int capped[] = {6, 7, 8, 9, 11, 12, 13, 14, 15, 17};
        for (int rate = 1; rate <= 10; ++rate) {
            const int perSecond = 12 * rate + 50;
            QTest::addRow("rate %d, 5 s", rate)
                << rate << QList<double>{5.0} << capped[rate - 1]
                << 0.1 - double(capped[rate - 1]) / perSecond << 1e-6;
        }
    }

    void advance() {
        QFETCH(int, rate);
        QFETCH(QList<double>, calls);
        QFETCH(int, steps);
        QFETCH(double, pending);
        QFETCH(double, tolerance);
        TFlame2D flame;
        flame.SetBurningRate(rate);
        // The default band of columns 1 to 255 draws 255 jitters, and the cold spot takes two more
        // numbers.
        const int drawsPerStep = 255 + 2;
        int ran = 0;
        for (double seconds : calls) {
            const std::mt19937 before = RandomGenerator();
            flame.Advance(float(seconds));
            const int n = stepsDrawnSince(before, drawsPerStep);
            QVERIFY2(n >= 0, "draws are not whole steps");
            ran += n;
        }
        QCOMPARE(ran, steps);
        QVERIFY(flame.PendingTime() >= 0.0f);
        QVERIFY2(qAbs(double(flame.PendingTime()) - pending) <= tolerance,
                 qPrintable(QString::number(double(flame.PendingTime()), 'g', 9)));
    }

    // What a user sees of the burning rate: over a long run of measured frame times the flame
    // takes as many steps per second as the rate stands for, whatever the frames' lengths.
    void stepsPerSecondOverALongRun_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QList<double>>("frames"); // repeated in turn
        QTest::addColumn<int>("stepsPerSecond");
        const QList<double> at60 = {1.0 / 60};
        for (int rate = 1; rate <= 10; ++rate)
            QTest::addRow("rate %d, 60 Hz", rate) << rate << at60 << 12 * rate + 50;
        const QList<double> at144 = {1.0 / 144};
        // None of these frames is longer than 0.1 s, so no time is lost to the limit on a single
        // call. The zero entry checks that an empty frame neither steps nor loses pending time.
        const QList<double> uneven = {1.0 / 60, 1.0 / 144, 0.0167, 0.033, 0.004, 0.0, 0.011, 0.05};
        for (int rate : {1, 5, 10}) {
            QTest::addRow("rate %d, 144 Hz", rate) << rate << at144 << 12 * rate + 50;
            QTest::addRow("rate %d, uneven", rate) << rate << uneven << 12 * rate + 50;
        }
    }

    void stepsPerSecondOverALongRun() {
        QFETCH(int, rate);
        QFETCH(QList<double>, frames);
        QFETCH(int, stepsPerSecond);
        // A small field: the steps are counted, not looked at.
        TFlame2D flame;
        flame.Resize(32, 8);
        flame.SetFlameWidth(30);
        // A width of 30 in a row of 32 gives columns 1 to 31, hence 31 jitters. This has to be
        // changed together with the field size or band above.
        const int drawsPerStep = 31 + 2;
        flame.SetBurningRate(rate);
        double elapsed = 0;
        long steps = 0;
        for (int frame = 0; elapsed < 100.0; ++frame) {
            // Narrowed to float before it is used and added up, so elapsed is exactly the time the
            // flame was given and its rounding does not count as drift.
            const float seconds = float(frames[frame % frames.size()]);
            const std::mt19937 before = RandomGenerator();
            flame.Advance(seconds);
            const int n = stepsDrawnSince(before, drawsPerStep);
            QVERIFY2(n >= 0, "draws are not whole steps");
            steps += n;
            elapsed += double(seconds);
        }
        // Every second of frame time ran its steps, but for what is still pending: less than one.
        const double pending = double(flame.PendingTime()) * stepsPerSecond;
        QVERIFY(pending >= 0.0 && pending < 1.0);
        const double expected = elapsed * stepsPerSecond;
        // Allows a twentieth of a step over 100 s, between 6200 and 17000 steps, so even a small
        // rounding error repeated in every frame would show.
        QVERIFY2(std::abs(double(steps) + pending - expected) <= 0.05,
                 qPrintable(QString("%1 steps and %2 pending in %3 s")
                                .arg(steps)
                                .arg(pending)
                                .arg(elapsed, 0, 'f', 6)));
    }

    void burningRate_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("stepsPerSecond");
        // The rate is limited to 1 to 10 before it becomes 12 * rate + 50; with the extreme
        // integers that product would overflow.
        QTest::newRow("INT_MIN") << INT_MIN << 62;
        QTest::newRow("-3") << -3 << 62;
        QTest::newRow("0") << 0 << 62;
        QTest::newRow("1") << 1 << 62;
        QTest::newRow("5") << 5 << 110;
        QTest::newRow("10") << 10 << 170;
        QTest::newRow("11") << 11 << 170;
        QTest::newRow("INT_MAX") << INT_MAX << 170;
    }

    void burningRate() {
        QFETCH(int, rate);
        QFETCH(int, stepsPerSecond);
        TFlame2D flame;
        flame.SetBurningRate(rate);
        QCOMPARE(flame.StepsPerSecond(), stepsPerSecond);
    }

    // The colours a user sees at the heat values where the schemes' key colours stand, as the
    // design documents them; whatever scheme was shown before makes no difference.
    void anchorColours_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("heat");
        QTest::addColumn<QList<int>>("rgba");
        QTest::newRow("red: cold is clear") << 3 << 0 << QList<int>{0, 0, 0, 0};
        QTest::newRow("red: 256 dark red") << 3 << 256 << QList<int>{100, 0, 0, 100};
        QTest::newRow("red: 400 orange red") << 3 << 400 << QList<int>{255, 100, 0, 200};
        QTest::newRow("red: 500 pale yellow") << 3 << 500 << QList<int>{255, 255, 200, 255};
        QTest::newRow("red: hottest white") << 3 << 1024 << QList<int>{255, 255, 255, 255};
        QTest::newRow("orange: 256") << 4 << 256 << QList<int>{100, 50, 0, 100};
        QTest::newRow("orange: 400") << 4 << 400 << QList<int>{255, 128, 0, 200};
        QTest::newRow("orange: 1024") << 4 << 1024 << QList<int>{255, 255, 255, 255};
        QTest::newRow("yellow: 256") << 5 << 256 << QList<int>{100, 70, 0, 100};
        QTest::newRow("yellow: 400") << 5 << 400 << QList<int>{255, 160, 0, 200};
        QTest::newRow("yellow: 500") << 5 << 500 << QList<int>{255, 255, 200, 255};
        QTest::newRow("0: cold dark blue") << 0 << 0 << QList<int>{0, 0, 64, 0};
        QTest::newRow("0: 256") << 0 << 256 << QList<int>{0, 0, 128, 0};
        QTest::newRow("0: 400") << 0 << 400 << QList<int>{255, 100, 0, 150};
        QTest::newRow("0: 500") << 0 << 500 << QList<int>{255, 255, 150, 200};
        QTest::newRow("1: 400") << 1 << 400 << QList<int>{255, 128, 0, 150};
        QTest::newRow("1: 500") << 1 << 500 << QList<int>{255, 255, 160, 200};
        QTest::newRow("2: 400") << 2 << 400 << QList<int>{255, 140, 0, 150};
        // Every index outside 0 to 5 is expected to give the same colours, negative ones included.
        for (int index : {6, -1, 100, INT_MAX, INT_MIN}) {
            QTest::addRow("%d: cold", index) << index << 0 << QList<int>{25, 10, 0, 210};
            QTest::addRow("%d: 256", index) << index << 256 << QList<int>{64, 16, 0, 180};
            QTest::addRow("%d: 400", index) << index << 400 << QList<int>{255, 140, 0, 255};
            QTest::addRow("%d: 500", index) << index << 500 << QList<int>{255, 255, 140, 255};
        }
    }

    void anchorColours() {
        QFETCH(int, index);
        QFETCH(int, heat);
        QFETCH(QList<int>, rgba);
        // Starts from two different schemes, so a channel the new scheme failed to set would show
        // the old value in at least one of the runs.
        for (int before : {3, 6}) {
            TFlame2D flame;
            flame.SetColorScheme(before);
            flame.SetColorScheme(index);
            // The table lists red first for reading, while palette entries hold blue first.
            const QList<int> bgra = {rgba[2], rgba[1], rgba[0], rgba[3]};
            QCOMPARE(bytesOf(flame.Palette()[std::size_t(heat)]), bgra);
        }
    }

    void paletteEntries_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<int>("heat");
        QTest::addColumn<QList<int>>("bgra");
        QTest::newRow("3: 0") << 3 << 0 << QList<int>{0, 0, 0, 0};
        QTest::newRow("3: 128") << 3 << 128 << QList<int>{0, 0, 50, 50};
        QTest::newRow("3: 256") << 3 << 256 << QList<int>{0, 0, 100, 100};
        // Lies 44 of 144 positions between the keys at 256 and 400. Red is 100 + 155 * 44 / 144 =
        // 147, green 100 * 44 / 144 = 30 and alpha 100 + 30 = 130, each cut to a whole number.
        QTest::newRow("3: 300") << 3 << 300 << QList<int>{0, 30, 147, 130};
        QTest::newRow("3: 400") << 3 << 400 << QList<int>{0, 100, 255, 200};
        QTest::newRow("3: 500") << 3 << 500 << QList<int>{200, 255, 255, 255};
        QTest::newRow("3: 1023") << 3 << 1023 << QList<int>{254, 255, 255, 255};
        QTest::newRow("3: 1024") << 3 << 1024 << QList<int>{255, 255, 255, 255};
        QTest::newRow("0: 0") << 0 << 0 << QList<int>{64, 0, 0, 0};
        QTest::newRow("0: 1024") << 0 << 1024 << QList<int>{255, 255, 255, 255};
        // A falling channel (alpha 210 to 180) truncates toward its start, not downwards.
        QTest::newRow("6: 1") << 6 << 1 << QList<int>{0, 10, 25, 210};
        // Alpha is 210 - 30 * 255 / 256; the 29.88 is cut to 29, which leaves 181. Rounding
        // downwards would give 180.
        QTest::newRow("6: 255") << 6 << 255 << QList<int>{0, 15, 63, 181};
    }

    void paletteEntries() {
        QFETCH(int, scheme);
        QFETCH(int, heat);
        QFETCH(QList<int>, bgra);
        TFlame2D flame;
        flame.SetColorScheme(scheme);
        flame.SetUseAlpha(true);
        QCOMPARE(bytesOf(flame.Palette()[std::size_t(heat)]), bgra);
        flame.SetUseAlpha(false);
        QVERIFY(!flame.UseAlpha());
        bgra[3] = 255;
        QCOMPARE(bytesOf(flame.Palette()[std::size_t(heat)]), bgra);
    }

    void useAlphaOnlyChangesAlpha() {
        TFlame2D withAlpha;
        withAlpha.SetColorScheme(5);
        TFlame2D opaque;
        opaque.SetUseAlpha(false);
        opaque.SetColorScheme(5); // a scheme chosen later still keeps alpha off
        for (std::size_t h = 0; h <= TFlame2D::MaxHeat; ++h) {
            // Setting the top byte to 255 is the only difference allowed, so colours must match at
            // every heat value.
            QCOMPARE(opaque.Palette()[h], withAlpha.Palette()[h] | 0xFF000000u);
        }
        // Turning alpha back on must bring the scheme's own alpha values back, so they have to
        // survive the time it was off.
        opaque.SetUseAlpha(true);
        QVERIFY(opaque.Palette() == withAlpha.Palette());
    }

    void setFlameWidthClearsHeatOnly_data() {
        QTest::addColumn<int>("flameWidth");
        QTest::newRow("same width") << 254;
        QTest::newRow("widest slider") << 220;
        QTest::newRow("narrowest slider") << 120;
    }

    void setFlameWidthClearsHeatOnly() {
        QFETCH(int, flameWidth);
        TFlame2D flame;
        for (int step = 0; step < 100; ++step)
            flame.Step();
        const std::vector<int32_t> warm = heatOf(flame);
        QVERIFY(std::any_of(warm.begin(), warm.end(), [](int32_t v) { return v > 0; }));
        const std::vector<int32_t> fuel = fuelOf(flame);
        // Compared at the end to see that clearing reuses the same storage, so row pointers taken
        // earlier still hold.
        const int32_t* rows = flame.Row(0);
        flame.SetFlameWidth(flameWidth);
        QCOMPARE(flame.FlameWidth(), flameWidth);
        const std::vector<int32_t> heat = heatOf(flame);
        QVERIFY(std::all_of(heat.begin(), heat.end(), [](int32_t v) { return v == 0; }));
        QVERIFY(fuelOf(flame) == fuel);
        QCOMPARE(flame.Row(0), rows);
    }

    void resize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("same size") << 256 << 256;
        QTest::newRow("smaller") << 64 << 32;
        QTest::newRow("fewer rows") << 256 << 128;
        QTest::newRow("narrower") << 200 << 256;
        QTest::newRow("larger") << 300 << 300;
        // 128 * 512 equals 256 * 256, so a resize that looked only at the number of cells would
        // miss the change of row length.
        QTest::newRow("same cell count") << 128 << 512;
    }

    void resize() {
        QFETCH(int, width);
        QFETCH(int, height);
        TFlame2D flame;
        flame.SetColorScheme(4);
        flame.SetUseAlpha(false);
        flame.SetBurningRate(7);
        flame.Decay = 3;
        flame.SetFlameWidth(220);
        // At rate 7, which is 134 steps per second, 0.05 s is 6.7 steps. Six run and the rest
        // stays pending, giving the resize both heat and pending time to keep or clear.
        flame.Advance(0.05f);
        const std::vector<int32_t> heat = heatOf(flame);
        const std::vector<int32_t> fuel = fuelOf(flame);
        const auto palette = flame.Palette();
        const auto keys = flame.KeyColors();
        const float pending = flame.PendingTime();
        QVERIFY(pending > 0.0f);
        QVERIFY(std::any_of(heat.begin(), heat.end(), [](int32_t v) { return v > 0; }));

        flame.Resize(width, height);

        QCOMPARE(flame.Width(), width);
        QCOMPARE(flame.Height(), height);
        // Resizing to the present size must leave the running flame as it is; any other size
        // starts cold with fresh fuel.
        if (width == 256 && height == 256) {
            QVERIFY(heatOf(flame) == heat);
            QVERIFY(fuelOf(flame) == fuel);
        } else {
            const std::vector<int32_t> cold = heatOf(flame);
            QCOMPARE(cold.size(), std::size_t(width) * std::size_t(height));
            QVERIFY(std::all_of(cold.begin(), cold.end(), [](int32_t v) { return v == 0; }));
            const std::vector<int32_t> fresh = fuelOf(flame);
            QVERIFY(
                std::all_of(fresh.begin(), fresh.end(), [](int32_t v) { return v == FreshFuel; }));
            // Shows that row access follows the new width, not the old one.
            QCOMPARE(flame.Row(height - 1),
                     flame.Heat() + std::size_t(height - 1) * std::size_t(width));
        }
        QVERIFY(flame.Palette() == palette);
        QVERIFY(flame.KeyColors() == keys);
        QCOMPARE(flame.PendingTime(), pending);
        // The set width is kept even where the row is now only 64 cells, so it can be larger than
        // the field.
        QCOMPARE(flame.FlameWidth(), 220);
        QCOMPARE(flame.Decay, 3);
        QCOMPARE(flame.StepsPerSecond(), 134);
        QVERIFY(!flame.UseAlpha());
    }
};

// Runs the slots without creating an application object, which is enough because nothing here
// needs an event loop or a window.
QTEST_APPLESS_MAIN(TestFlame)

#include "tst_flame.moc"
