// The sleep timer as the background drives it, on a boot-time clock the
// test sets: the deadline, then the burn-down while the sound fades, then
// the end. Time the computer spends suspended counts, before the deadline
// and during the fade; the flame itself burns only while the computer is
// awake. A deadline passed in a suspend is told apart from one passed
// awake, so that a computer just woken is not suspended again.
#include "FlameClasses.h"
#include "SleepTimer.h"

#include <QTest>
#include <limits>
#include <memory>

namespace {

constexpr std::int64_t Second = 1'000'000'000;
constexpr std::int64_t Minute = 60 * Second;

} // namespace

class TestBackgroundTimer : public QObject {
    Q_OBJECT

    std::int64_t FNow = 0;
    // Stands still in a suspend.
    std::int64_t FAwake = 0;
    std::unique_ptr<TFlame2D> FFlame;
    std::unique_ptr<TSleepTimer> FTimer;
    bool FEnded = false;

    // Burning as it does once the fire has risen.
    static std::unique_ptr<TFlame2D> Risen() {
        auto Flame = std::make_unique<TFlame2D>();
        for (int I = 0; I < 500; ++I)
            Flame->Advance(0.02f);
        return Flame;
    }
    void Start(double Minutes) {
        FFlame = Risen();
        FTimer = std::make_unique<TSleepTimer>(
            *FFlame, [this] { return FNow; }, [this] { return FAwake; });
        FTimer->Set(Minutes);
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
            FAwake += Due - FNow;
            FNow = Due;
            FTimer->Tick();
            FEnded = FTimer->Done();
        }
        if (!FEnded) {
            FAwake += Until - FNow;
            FNow = Until;
        }
    }
    // Nothing runs while suspended; on waking, a timer whose moment has
    // passed fires at once.
    void Suspend(std::int64_t For) {
        FNow += For;
        Awake(0);
    }

private slots:
    void init() {
        FNow = 3 * Minute;
        FAwake = 2 * Minute;
    }
    void deadline_data();
    void deadline();
    void fadesThenEnds();
    void suspendedInTheFade();
    void sleptPastTheDeadline_data();
    void sleptPastTheDeadline();
    void setAgainRelights();
    void severalFires();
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
    QCOMPARE(FTimer->FadeGain(), 1.0f);
    QVERIFY(!FEnded);
}

void TestBackgroundTimer::fadesThenEnds() {
    Start(1);
    Awake(1 * Minute);
    QVERIFY(FTimer->BurningDown());
    Awake(15 * Second);
    // Half the fade's time, a quarter of the gain: quieter sooner than a
    // straight line.
    QCOMPARE(FTimer->FadeGain(), 0.25f);
    Awake(15 * Second - 1);
    QVERIFY(FTimer->FadeGain() > 0.0f);
    // The fire went out before the sound; the end waits for the sound.
    QVERIFY(FFlame->BurntOut());
    QVERIFY(!FEnded);
    Awake(1 * Second);
    QVERIFY(FEnded);
    QCOMPARE(FNow, 1 * Minute + 30 * Second + 3 * Minute);
    QCOMPARE(FTimer->FadeGain(), 0.0f);
}

// Asleep through the rest of the fade: the sound is silent on waking, and
// the fire, which burnt only while awake, goes out on its own time.
void TestBackgroundTimer::suspendedInTheFade() {
    Start(1);
    Awake(1 * Minute + Second / 2);
    QVERIFY(FTimer->BurningDown());
    Suspend(10 * Minute);
    QCOMPARE(FTimer->FadeGain(), 0.0f);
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

void TestBackgroundTimer::sleptPastTheDeadline_data() {
    QTest::addColumn<std::int64_t>("Before");     // awake, from the start
    QTest::addColumn<std::int64_t>("Asleep");     // then suspended
    QTest::addColumn<std::int64_t>("After");      // then awake again
    QTest::addColumn<std::int64_t>("FadeAsleep"); // suspended during the fade
    QTest::addColumn<bool>("Slept");
    QTest::newRow("awake throughout")
        << 0 * Minute << 0 * Minute << 11 * Minute << 0 * Minute << false;
    // The timer looks only at the deadline; an early night is no reason to quit.
    QTest::newRow("asleep well before it")
        << 1 * Minute << 3 * Minute << 7 * Minute << 0 * Minute << false;
    QTest::newRow("woken just before it")
        << 2 * Minute << 7 * Minute << 2 * Minute << 0 * Minute << false;
    QTest::newRow("passed in a suspend")
        << 4 * Minute << 20 * Minute << 1 * Minute << 0 * Minute << true;
    QTest::newRow("woken just after it")
        << 4 * Minute << 6 * Minute + 3 * Second << 1 * Minute << 0 * Minute << true;
    QTest::newRow("asleep in the fade")
        << 0 * Minute << 0 * Minute << 10 * Minute + 10 * Second << 1 * Minute << true;
    // Too short to tell from a busy machine's stall.
    QTest::newRow("a moment's sleep in the fade")
        << 0 * Minute << 0 * Minute << 10 * Minute + 10 * Second << Second << false;
}

// Whether the night may end in a suspend: not once the computer slept
// through the deadline or the fade.
void TestBackgroundTimer::sleptPastTheDeadline() {
    QFETCH(std::int64_t, Before);
    QFETCH(std::int64_t, Asleep);
    QFETCH(std::int64_t, After);
    QFETCH(std::int64_t, FadeAsleep);
    QFETCH(bool, Slept);
    Start(10);
    Awake(Before);
    Suspend(Asleep);
    Awake(After);
    QVERIFY(FTimer->BurningDown());
    Suspend(FadeAsleep);
    Awake(Minute);
    QVERIFY(FEnded);
    QCOMPARE(FTimer->SleptPastDeadline(), Slept);
}

// A new time in the burn-down feeds the fire again, with the sound whole,
// and forgets a sleep past the old deadline.
void TestBackgroundTimer::setAgainRelights() {
    Start(1);
    Awake(Minute);
    Suspend(Minute);
    QVERIFY(FTimer->SleptPastDeadline());
    QVERIFY(FTimer->FadeGain() < 1.0f);
    FTimer->Set(2);
    QVERIFY(!FTimer->BurningDown());
    QVERIFY(!FFlame->BurningDown());
    QCOMPARE(FTimer->FadeGain(), 1.0f);
    QVERIFY(!FTimer->SleptPastDeadline());
    QCOMPARE(FTimer->DueNs() - FNow, 2 * Minute);
    Awake(2 * Minute);
    QVERIFY(FTimer->BurningDown());
    QVERIFY(!FTimer->SleptPastDeadline());
    // Off: nothing is due any more.
    FTimer->Set(0);
    QVERIFY(!FTimer->Running());
    QVERIFY(!FFlame->BurningDown());
    QCOMPARE(FTimer->DueNs(), std::numeric_limits<std::int64_t>::max());
}

// One fire per monitor, monitors coming and going: every fire burns down and
// is lit again together, one that comes in the burn-down burns down at once,
// and the end waits for the last fire still burning.
void TestBackgroundTimer::severalFires() {
    Start(1);
    const auto Beside = Risen();
    FTimer->AddFlame(*Beside);
    Awake(Minute);
    QVERIFY(FFlame->BurningDown());
    QVERIFY(Beside->BurningDown());
    FTimer->Set(1);
    QVERIFY(!FFlame->BurningDown());
    QVERIFY(!Beside->BurningDown());
    Awake(Minute);
    QVERIFY(Beside->BurningDown());
    const auto Plugged = Risen();
    FTimer->AddFlame(*Plugged);
    QVERIFY(Plugged->BurningDown());
    const auto Unplugged = Risen();
    FTimer->AddFlame(*Unplugged);
    FTimer->RemoveFlame(*Unplugged);
    // Only the first fire burns on here: the sound fades out, and the end waits for the rest.
    Awake(Minute);
    QVERIFY(FFlame->BurntOut());
    QVERIFY(FTimer->FadedOut());
    QVERIFY(!FEnded);
    for (TFlame2D* Flame : {Beside.get(), Plugged.get()})
        for (int I = 0; I < 3000 && !Flame->BurntOut(); ++I)
            Flame->Advance(0.02f);
    QVERIFY(Beside->BurntOut());
    QVERIFY(Plugged->BurntOut());
    // The fire taken away still burns, and is not waited for.
    QVERIFY(!Unplugged->BurntOut());
    Awake(Second);
    QVERIFY(FEnded);
}

QTEST_MAIN(TestBackgroundTimer)
#include "tst_background_timer.moc"
