// The background's sleep timer on a boot-time clock the test sets: the
// deadline, then the burn-down while the sound fades, then the end. Time
// the computer spends suspended counts, before the deadline and during the
// fade; the flame itself burns only while the computer is awake.
#include "BackgroundTimer.h"
#include "FlameClasses.h"

#include <QTest>
#include <memory>

namespace {

constexpr std::int64_t Second = 1'000'000'000;
constexpr std::int64_t Minute = 60 * Second;

} // namespace

class TestBackgroundTimer : public QObject {
    Q_OBJECT

    std::int64_t FNow = 0;
    std::unique_ptr<TFlame2D> FFlame;
    std::unique_ptr<TBackgroundTimer> FTimer;
    bool FEnded = false;

    void Start(double Minutes) {
        FFlame = std::make_unique<TFlame2D>();
        // Burning as it does once the fire has risen.
        for (int I = 0; I < 500; ++I)
            FFlame->Advance(0.02f);
        FTimer = std::make_unique<TBackgroundTimer>(Minutes, [this] { return FNow; });
        FEnded = false;
    }
    // Awake for a while, or until the program would end: the timer ticks
    // whenever it is due, as its timer wakes the program, and the flame
    // burns down between ticks as the program advances it.
    void Awake(std::int64_t For) {
        const std::int64_t Until = FNow + For;
        while (!FEnded && FTimer->DueNs() <= Until) {
            const std::int64_t Due = std::max(FTimer->DueNs(), FNow);
            if (FTimer->BurningDown())
                FFlame->Advance(static_cast<float>(double(Due - FNow) / 1e9));
            FNow = Due;
            FTimer->Tick(*FFlame);
            FEnded = FTimer->Done(*FFlame);
        }
        if (!FEnded)
            FNow = Until;
    }
    // Nothing runs while suspended; on waking, a timer whose moment has
    // passed fires at once.
    void Suspend(std::int64_t For) {
        FNow += For;
        Awake(0);
    }

private slots:
    void init() { FNow = 3 * Minute; }
    void deadline_data();
    void deadline();
    void fadesThenEnds();
    void suspendedInTheFade();
};

void TestBackgroundTimer::deadline_data() {
    QTest::addColumn<std::int64_t>("Before"); // awake, from the start
    QTest::addColumn<std::int64_t>("Asleep"); // then suspended
    QTest::addColumn<std::int64_t>("Left");   // on waking, or 0 once burning down
    QTest::newRow("awake, a minute before") << 9 * Minute << std::int64_t(0) << 1 * Minute;
    QTest::newRow("awake, at the deadline") << 10 * Minute << std::int64_t(0) << std::int64_t(0);
    QTest::newRow("woken before it") << 2 * Minute << 3 * Minute << 5 * Minute;
    QTest::newRow("woken at it") << 4 * Minute << 6 * Minute << std::int64_t(0);
    QTest::newRow("passed in a suspend") << 4 * Minute << 20 * Minute << std::int64_t(0);
}

// A ten-minute timer: the time asleep is part of the ten minutes.
void TestBackgroundTimer::deadline() {
    QFETCH(std::int64_t, Before);
    QFETCH(std::int64_t, Asleep);
    QFETCH(std::int64_t, Left);
    Start(10);
    Awake(Before);
    Suspend(Asleep);
    QCOMPARE(FTimer->BurningDown(), Left == 0);
    QCOMPARE(FFlame->BurningDown(), Left == 0);
    if (Left > 0)
        QCOMPARE(FTimer->DueNs() - FNow, Left);
    // The burn-down starts as the computer wakes, with the sound still whole.
    QCOMPARE(FTimer->Gain(), 1.0f);
    QVERIFY(!FEnded);
}

void TestBackgroundTimer::fadesThenEnds() {
    Start(1);
    Awake(1 * Minute);
    QVERIFY(FTimer->BurningDown());
    Awake(15 * Second);
    // Half the fade's time, a quarter of the gain: quieter sooner than a
    // straight line.
    QCOMPARE(FTimer->Gain(), 0.25f);
    Awake(15 * Second - 1);
    QVERIFY(FTimer->Gain() > 0.0f);
    // The fire went out before the sound; the end waits for the sound.
    QVERIFY(FFlame->BurntOut());
    QVERIFY(!FEnded);
    Awake(1 * Second);
    QVERIFY(FEnded);
    QCOMPARE(FNow, 1 * Minute + 30 * Second + 3 * Minute);
    QCOMPARE(FTimer->Gain(), 0.0f);
}

// Asleep through the rest of the fade: the sound is silent on waking, and
// the fire, which burnt only while awake, goes out on its own time.
void TestBackgroundTimer::suspendedInTheFade() {
    Start(1);
    Awake(1 * Minute + Second / 2);
    QVERIFY(FTimer->BurningDown());
    Suspend(10 * Minute);
    QCOMPARE(FTimer->Gain(), 0.0f);
    QVERIFY(!FFlame->BurntOut());
    QVERIFY(!FEnded);
    const std::int64_t Woken = FNow;
    Awake(Minute);
    QVERIFY(FEnded);
    QVERIFY(FFlame->BurntOut());
    QVERIFY(FNow > Woken);
    // Not another fade's half minute.
    QVERIFY(FNow - Woken < 30 * Second);
}

QTEST_MAIN(TestBackgroundTimer)
#include "tst_background_timer.moc"
