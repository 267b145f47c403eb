// Several monitors: which of them burn a fire of their own, the fires of separate screensaver
// copies differing, and a further monitor's flame set as the lead one is.
#include "FlameClasses.h"
#include "MonitorAreas.h"

#include <QObject>
#include <QTest>

#include <cstdint>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the monitor layout functions on plain rectangles and steps TFlame2D fires without opening a
// window. FireAreas and MonitorAt are checked against tables of areas given as x, y, width,
// height. For the separate copies, a forked child lights a fire and sends a hash of its heat field
// back through a pipe, and equal hashes stand for equal fires. The last two tests keep two flames
// in one process and call Follow after changes to the lead, since settings pass on at that call.
Q_DECLARE_METATYPE(std::vector<TMonitorArea>)

namespace {

// Steps enough for the fire to rise the field's whole height.
constexpr int RisenSteps = 400;

// A hash of the heat field of a fire lit in a process of its own, as a screensaver copy is,
// after Start ran there and RisenSteps passed: a fresh generator each time.
uint64_t FieldInOwnProcess(const std::function<void()>& Start) {
    // Zero stands for failure here, so callers check that a hash is not zero before relying on it.
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return 0;
    // The child works on a copy of this process's memory, so its draws leave the parent's
    // generator as it was and the next call starts from the same state. If fork fails, the code
    // below reads end of file from the pipe and returns 0.
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        Start();
        TFlame2D Flame;
        for (int I = 0; I < RisenSteps; ++I)
            Flame.Step();
        uint64_t Hash = 1469598103934665603ull;
        // The multiplication makes the order of the cells count and wraps modulo 2^64. Going
        // through uint32_t keeps a negative value's sign out of the upper 32 bits.
        for (int32_t I = 0; I < Flame.Width() * Flame.Height(); ++I)
            Hash = (Hash ^ uint64_t(uint32_t(Flame.Heat()[I]))) * 1099511628211ull;
        const bool Written = write(Pipe[1], &Hash, sizeof Hash) == sizeof Hash;
        // Leaves without exit handlers or static destructors, which belong to the test process the
        // child was copied from.
        _exit(Written ? 0 : 1);
    }
    // With the parent's write end still open, the read below would wait forever on a child that
    // died without writing.
    close(Pipe[1]);
    uint64_t Hash = 0;
    const bool Read = read(Pipe[0], &Hash, sizeof Hash) == sizeof Hash;
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    // A child that ended through _exit(1), or by a signal, yields 0 even if a hash arrived.
    return Read && WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? Hash : 0;
}

bool Lit(const TFlame2D& Flame) {
    for (int32_t I = 0; I < Flame.Width() * Flame.Height(); ++I)
        if (Flame.Heat()[I] != 0)
            return true;
    return false;
}

} // namespace

class TestMonitors : public QObject {
    Q_OBJECT

private slots:
    void fireAreas_data() {
        using TAreas = std::vector<TMonitorArea>;
        QTest::addColumn<TAreas>("Monitors");
        QTest::addColumn<TAreas>("Fires");
        const TMonitorArea Left{0, 0, 1280, 1024};
        const TMonitorArea Right{1280, 0, 1024, 768};
        const TMonitorArea Below{0, 1024, 1024, 768};
        QTest::newRow("none") << TAreas{} << TAreas{};
        QTest::newRow("one") << TAreas{Left} << TAreas{Left};
        QTest::newRow("side by side, two sizes") << TAreas{Left, Right} << TAreas{Left, Right};
        QTest::newRow("stacked") << TAreas{Left, Below} << TAreas{Left, Below};
        QTest::newRow("mirrored pair") << TAreas{Left, Left} << TAreas{Left};
        // The result keeps the order of first appearance: Right, Left, Right becomes Right, Left.
        QTest::newRow("mirrored, beside a third")
            << TAreas{Right, Left, Right} << TAreas{Right, Left};
        QTest::newRow("inside another, listed first")
            << TAreas{{100, 100, 800, 600}, Left} << TAreas{Left};
        // 480 + 800 = 1280 and 424 + 600 = 1024, so it shares Left's right and bottom edges and
        // still counts as inside.
        QTest::newRow("inside another, touching its edge")
            << TAreas{Left, {480, 424, 800, 600}} << TAreas{Left};
        QTest::newRow("partly overlapping")
            << TAreas{Left, {1000, 0, 1280, 1024}} << TAreas{Left, {1000, 0, 1280, 1024}};
        // Row 1023 is the last of Left's 1024 rows; an overlap without containment keeps both
        // fires.
        QTest::newRow("overlapping by one pixel")
            << TAreas{Left, {0, 1023, 1280, 1024}} << TAreas{Left, {0, 1023, 1280, 1024}};
        QTest::newRow("empty ones burn nothing")
            << TAreas{{0, 0, 0, 768}, Left, {5, 5, 10, -1}} << TAreas{Left};
        // 2147483100 + 600 = 2147483700 is past the largest 32-bit int, 2147483647, so a right
        // edge summed in 32 bits would overflow.
        QTest::newRow("at the coordinates' end")
            << TAreas{{2147483000, 0, 600, 100}, {2147483100, 0, 600, 100}}
            << TAreas{{2147483000, 0, 600, 100}, {2147483100, 0, 600, 100}};
    }
    void fireAreas() {
        QFETCH(std::vector<TMonitorArea>, Monitors);
        QFETCH(std::vector<TMonitorArea>, Fires);
        QVERIFY(FireAreas(Monitors) == Fires);
    }

    void monitorAt_data() {
        QTest::addColumn<int>("X");
        QTest::addColumn<int>("Y");
        QTest::addColumn<int>("Index");
        QTest::newRow("first") << 640 << 512 << 0;
        // Right and bottom edges are exclusive: x 1280 belongs to the second area, 1279 to the
        // first.
        QTest::newRow("second's corner") << 1280 << 0 << 1;
        QTest::newRow("first's last pixel") << 1279 << 1023 << 0;
        QTest::newRow("stacked third") << 10 << 1500 << 2;
        // The second area ends at y 768 and the first at x 1280, so no area holds this point and
        // index 0 is the fallback.
        QTest::newRow("between them: the first") << 2000 << 1000 << 0;
    }
    void monitorAt() {
        QFETCH(int, X);
        QFETCH(int, Y);
        QFETCH(int, Index);
        const std::vector<TMonitorArea> Monitors{
            {0, 0, 1280, 1024}, {1280, 0, 1024, 768}, {0, 1024, 1024, 768}};
        QCOMPARE(MonitorAt(Monitors, X, Y), Index);
    }

    // Copies started together on several monitors: the first burns as a lone copy does, the
    // others each a fire of their own.
    void copiesDiffer() {
        const uint64_t Lone = FieldInOwnProcess([] {});
        QVERIFY(Lone != 0);
        QCOMPARE(FieldInOwnProcess([] { StartFireAlong(0); }), Lone);
        const uint64_t Second = FieldInOwnProcess([] { StartFireAlong(1); });
        const uint64_t Third = FieldInOwnProcess([] { StartFireAlong(2); });
        QVERIFY(Second != 0 && Third != 0);
        QVERIFY(Second != Lone);
        QVERIFY(Third != Lone);
        QVERIFY(Third != Second);
        // Further along the very same sequence, not another one.
        QCOMPARE(FieldInOwnProcess([] {
                     // Comparing generators compares their whole state. A mismatch exits with 1,
                     // which comes back as hash 0 and fails against Second.
                     std::mt19937 Skipped(0);
                     Skipped.discard(FireStretchDraws);
                     StartFireAlong(1);
                     if (!(RandomGenerator() == Skipped))
                         _exit(1);
                 }),
                 Second);
    }

    void followTakesTheLeadsSettings() {
        TFlame2D Lead;
        TFlame2D Other;
        // Lead is not stepped, so heat in Other after Follow is its own.
        for (int I = 0; I < RisenSteps; ++I)
            Other.Step();
        Other.Follow(Lead);
        // Nothing differs yet: its fire burns on.
        QVERIFY(Lit(Other));
        Lead.SetColorScheme(4);
        Lead.Decay = 7;
        Lead.SetBurningRate(10);
        Lead.SetUseAlpha(false);
        Other.Follow(Lead);
        QVERIFY(Other.Palette() == Lead.Palette());
        QCOMPARE(Other.KeyColors(), Lead.KeyColors());
        QCOMPARE(Other.Decay, 7);
        QCOMPARE(Other.StepsPerSecond(), Lead.StepsPerSecond());
        QCOMPARE(Other.UseAlpha(), false);
        QVERIFY(Lit(Other));
        // A new width clears its field, as it clears the lead's.
        Lead.SetFlameWidth(100);
        Other.Follow(Lead);
        QCOMPARE(Other.FlameWidth(), 100);
        QVERIFY(!Lit(Other));
    }

    void followBurnsDownAndRelights() {
        TFlame2D Lead;
        TFlame2D Other;
        for (int I = 0; I < RisenSteps; ++I)
            Other.Step();
        Lead.BurnDown();
        Other.Follow(Lead);
        QVERIFY(Other.BurningDown());
        int Steps = 0;
        // The limit turns a fire that won't go out into a failed test instead of an endless loop.
        while (!Other.BurntOut() && Steps < 6000) {
            Other.Step();
            ++Steps;
        }
        QVERIFY2(Other.BurntOut(), "the followed burn-down never put the fire out");
        Lead.Relight();
        // Relighting reaches the follower as burning down did, through the next Follow; new steps
        // must then bring heat back.
        Other.Follow(Lead);
        QVERIFY(!Other.BurningDown());
        for (int I = 0; I < RisenSteps; ++I)
            Other.Step();
        QVERIFY(Lit(Other));
    }
};

// No application object is created, as nothing here needs an event loop or a display.
QTEST_APPLESS_MAIN(TestMonitors)
#include "tst_monitors.moc"
