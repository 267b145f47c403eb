// The flare-ups found in the flame's heat field, the fire's size, and the sparks they throw.
#include "FireEvents.h"
#include "FireSettings.h"
#include "FlameClasses.h"
#include "Sparks.h"

#include <QObject>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr float Frame = 1.0f / 60.0f;
// The rows the flare-ups are looked for in: just above the seed row, at the bottom of the view.
constexpr int NearTop = 256 - 30;
constexpr int NearBottom = 256 - 8;
constexpr int BandColumns = 16;

// A field burning evenly at Heat, the near rows of some bands of columns raised by their
// rises, as the flame holds it while flare-ups climb out of the fuel; looked at once.
std::vector<TFireEvent> LookAt(TFireEvents& Events, TFlame2D& Flame, int Heat,
                               const std::map<int, int>& Rises) {
    std::fill(Flame.Row(0), Flame.Row(0) + std::ptrdiff_t(Flame.Width()) * Flame.Height(), Heat);
    for (const auto& [Band, Rise] : Rises)
        for (int Y = NearTop; Y <= NearBottom; ++Y)
            for (int X = Band * BandColumns; X < (Band + 1) * BandColumns; ++X)
                Flame.Row(Y)[X] = std::min(Heat + Rise, TFlame2D::MaxHeat);
    Events.Look(Flame, Frame);
    return {Events.Events().begin(), Events.Events().end()};
}

// A flare-up as the field shows it: up over a few frames, then down again. The events of all
// its frames.
std::vector<TFireEvent> FlareUp(TFireEvents& Events, TFlame2D& Flame,
                                const std::map<int, int>& Rises) {
    std::vector<TFireEvent> All;
    for (const float Share : {0.5f, 1.0f, 0.6f, 0.0f}) {
        std::map<int, int> Now;
        for (const auto& [Band, Rise] : Rises)
            Now[Band] = int(float(Rise) * Share);
        const auto Found = LookAt(Events, Flame, 300, Now);
        All.insert(All.end(), Found.begin(), Found.end());
    }
    return All;
}

std::vector<int32_t> HeatOf(const TFlame2D& Flame) {
    return {Flame.Heat(), Flame.Heat() + std::ptrdiff_t(Flame.Width()) * Flame.Height()};
}

std::vector<int32_t> FuelOf(const TFlame2D& Flame) {
    return {Flame.Fuel(), Flame.Fuel() + Flame.Width()};
}

// Frame times as a desktop gives them: steady at some rate, or anything from 10 to 100 ms.
class TFrames {
public:
    explicit TFrames(float Fixed) : FFixed(Fixed) {}
    float Next() {
        return FFixed > 0 ? FFixed : std::uniform_real_distribution(0.01f, 0.1f)(FDraw);
    }

private:
    float FFixed;
    std::mt19937 FDraw{7};
};

struct TRun {
    double Seconds = 0;
    int Events = 0;
    std::size_t MostInAFrame = 0;
    float Size = 0;
    double Rate() const { return Events / Seconds; }
};

// A flame set as the window sets it from its sliders, burning steadily, then watched for a
// while. Size is the last one seen.
TRun Burn(int WidthPosition, float FrameTime, double Seconds) {
    TFlame2D Flame;
    Flame.SetFlameWidth(FlameWidthCells(WidthPosition));
    Flame.Decay = DecayFromPosition(FlameDecaySetting.Default);
    Flame.SetBurningRate(BurningRateFromPosition(BurningRateSetting.Default));
    TFireEvents Events;
    TFrames Frames(FrameTime);
    for (double T = 0; T < 3.0;) {
        const float Step = Frames.Next();
        Flame.Advance(Step);
        Events.Look(Flame, Step);
        T += Step;
    }
    TRun Run;
    while (Run.Seconds < Seconds) {
        const float Step = Frames.Next();
        Flame.Advance(Step);
        Events.Look(Flame, Step);
        Run.Seconds += Step;
        Run.Events += int(Events.Events().size());
        Run.MostInAFrame = std::max(Run.MostInAFrame, Events.Events().size());
    }
    Run.Size = Events.Size();
    return Run;
}

} // namespace

class TestFireEvents : public QObject {
    Q_OBJECT

private slots:
    void flareUpIsOneEventInItsPlace_data();
    void flareUpIsOneEventInItsPlace();
    void biggerReleaseBiggerEvent();
    void noFlareUpNoEvent_data();
    void noFlareUpNoEvent();
    void bandFlaresAgainOnlyAfterFallingBack();
    void crowdedFrameKeepsTheBiggest();
    void eachEventHasItsOwnDraw();
    void lookingChangesNothingOfTheFlame();
    void widerFireCracklesMoreAndBurnsBigger_data();
    void widerFireCracklesMoreAndBurnsBigger();
    void burnDownDiesAway();
    void newWidthStartsAfresh();
    void sparksLiveRiseAndCool_data();
    void sparksLiveRiseAndCool();
    void biggerEventMoreAndHotterSparks();
    void sparksRiseAlikeAtAnyFrameRate_data();
    void sparksRiseAlikeAtAnyFrameRate();
    void fullPoolOldestMakeRoom();
    void sparksLeavingTheViewAreGone();
    void sameDrawSameBurst();
};

void TestFireEvents::flareUpIsOneEventInItsPlace_data() {
    QTest::addColumn<int>("Band");
    QTest::addColumn<float>("Place");
    QTest::newRow("left edge") << 0 << 8.0f / 256;
    QTest::newRow("left of the middle") << 7 << 120.0f / 256;
    QTest::newRow("right of the middle") << 8 << 136.0f / 256;
    QTest::newRow("right edge") << 15 << 248.0f / 256;
}

void TestFireEvents::flareUpIsOneEventInItsPlace() {
    QFETCH(int, Band);
    QFETCH(float, Place);
    TFlame2D Flame;
    TFireEvents Events;
    QVERIFY(LookAt(Events, Flame, 300, {}).empty());
    const auto Found = FlareUp(Events, Flame, {{Band, 400}});
    QCOMPARE(Found.size(), std::size_t(1));
    QCOMPARE(Found[0].Place, Place);
    QVERIFY(Found[0].Size > 0.0f && Found[0].Size <= 1.0f);
    // At the bottom of the view, where the near rows show.
    QVERIFY2(Found[0].Height > 0.0f && Found[0].Height < 0.2f,
             qPrintable(QString::number(Found[0].Height)));
}

void TestFireEvents::biggerReleaseBiggerEvent() {
    float Last = -1.0f;
    for (const int Rise : {150, 200, 250, 300}) {
        TFlame2D Flame;
        TFireEvents Events;
        LookAt(Events, Flame, 300, {});
        const auto Found = FlareUp(Events, Flame, {{5, Rise}});
        QCOMPARE(Found.size(), std::size_t(1));
        QVERIFY2(Found[0].Size > Last,
                 qPrintable(
                     QString("rise %1: size %2 after %3").arg(Rise).arg(Found[0].Size).arg(Last)));
        Last = Found[0].Size;
    }
    // The same release in a fire that burns low: its flames above are short.
    TFlame2D Flame;
    TFireEvents Events;
    LookAt(Events, Flame, 60, {});
    std::vector<TFireEvent> Low;
    for (const float Share : {0.5f, 1.0f, 0.6f, 0.0f})
        for (const auto& Event : LookAt(Events, Flame, 60, {{5, int(250 * Share)}}))
            Low.push_back(Event);
    QVERIFY(Low.empty() || Low[0].Size < Last);
}

void TestFireEvents::noFlareUpNoEvent_data() {
    QTest::addColumn<int>("Heat");
    QTest::addColumn<int>("Flicker");
    QTest::addColumn<int>("Climb");
    QTest::newRow("cold") << 0 << 0 << 0;
    QTest::newRow("steady") << 300 << 0 << 0;
    // Each band's heat wavering a little around its level, as a steady fire's does.
    QTest::newRow("wavering") << 300 << 40 << 0;
    QTest::newRow("cold, barely warm") << 0 << 40 << 0;
    // The whole fire rising together, as it does when it is lit: no one place flares.
    QTest::newRow("kindling") << 0 << 0 << 8;
    QTest::newRow("kindling, wavering") << 0 << 40 << 8;
}

void TestFireEvents::noFlareUpNoEvent() {
    QFETCH(int, Heat);
    QFETCH(int, Flicker);
    QFETCH(int, Climb);
    TFlame2D Flame;
    TFireEvents Events;
    std::mt19937 Draw(3);
    for (int Look = 0; Look < 600; ++Look) {
        std::map<int, int> Rises;
        for (int Band = 0; Band < 16; ++Band)
            Rises[Band] = Flicker > 0 ? int(Draw() % unsigned(Flicker)) : 0;
        const int Now = std::min(Heat + Climb * Look, 700);
        QVERIFY2(LookAt(Events, Flame, Now, Rises).empty(),
                 qPrintable(QString("look %1").arg(Look)));
    }
    if (Heat == 0 && Flicker == 0 && Climb == 0)
        QCOMPARE(Events.Size(), 0.0f);
}

void TestFireEvents::bandFlaresAgainOnlyAfterFallingBack() {
    TFlame2D Flame;
    TFireEvents Events;
    LookAt(Events, Flame, 300, {});
    // Up, down a little, up again: still one flare-up.
    int Found = 0;
    for (const int Rise : {200, 400, 350, 420, 380, 330})
        Found += int(LookAt(Events, Flame, 300, {{3, Rise}}).size());
    QCOMPARE(Found, 1);
    // Back to its baseline, then up again: a second one.
    Found = 0;
    for (int Look = 0; Look < 10; ++Look)
        Found += int(LookAt(Events, Flame, 300, {}).size());
    QCOMPARE(Found, 0);
    QCOMPARE(FlareUp(Events, Flame, {{3, 400}}).size(), std::size_t(1));
}

void TestFireEvents::crowdedFrameKeepsTheBiggest() {
    TFlame2D Flame;
    TFireEvents Events;
    LookAt(Events, Flame, 300, {});
    // Twelve bands flaring together, each a little higher than the one to its left, among four
    // still: most of them flare, and the whole fire rising is no flare-up.
    std::map<int, int> Rises;
    for (int Band = 2; Band < 14; ++Band)
        Rises[Band] = 560 + 10 * Band;
    QVERIFY(LookAt(Events, Flame, 300, Rises).empty());
    const auto Found = LookAt(Events, Flame, 300, {});
    QCOMPARE(Found.size(), TFireEvents::MaxPerFrame);
    for (std::size_t I = 0; I < Found.size(); ++I)
        QCOMPARE(Found[I].Place, (float(6 + I) * BandColumns + 8) / 256);
}

void TestFireEvents::eachEventHasItsOwnDraw() {
    // The events' generator, and only it: seeded alike, they draw alike.
    TFlame2D Flame;
    TFireEvents First(5), Second(5), Other(6);
    std::vector<std::uint32_t> Draws[3];
    TFireEvents* All[] = {&First, &Second, &Other};
    for (int I = 0; I < 3; ++I) {
        LookAt(*All[I], Flame, 300, {});
        for (const auto& Event : FlareUp(*All[I], Flame, {{1, 400}, {9, 500}, {12, 450}}))
            Draws[I].push_back(Event.Draw);
    }
    QCOMPARE(Draws[0].size(), std::size_t(3));
    QCOMPARE(Draws[0], Draws[1]);
    QVERIFY(Draws[0] != Draws[2]);
    std::mt19937 Expected(5);
    QCOMPARE(Draws[0][0], std::uint32_t(Expected()));
    QVERIFY(Draws[0][0] != Draws[0][1] && Draws[0][1] != Draws[0][2]);
}

void TestFireEvents::lookingChangesNothingOfTheFlame() {
    TFlame2D Flame;
    Flame.SetFlameWidth(FlameWidthCells(100));
    TFireEvents Events;
    TFrames Frames(0);
    int Found = 0;
    for (int Look = 0; Look < 400; ++Look) {
        const float Step = Frames.Next();
        Flame.Advance(Step);
        const std::mt19937 Generator = RandomGenerator();
        const auto Heat = HeatOf(Flame);
        const auto Fuel = FuelOf(Flame);
        const float Pending = Flame.PendingTime();
        Events.Look(Flame, Step);
        Found += int(Events.Events().size());
        QVERIFY(Generator == RandomGenerator());
        QVERIFY(Heat == HeatOf(Flame));
        QVERIFY(Fuel == FuelOf(Flame));
        QCOMPARE(Flame.PendingTime(), Pending);
    }
    // It did look: a burning fire flares up.
    QVERIFY(Found > 0);
}

void TestFireEvents::widerFireCracklesMoreAndBurnsBigger_data() {
    QTest::addColumn<float>("FrameTime");
    QTest::newRow("60 Hz") << 1.0f / 60;
    QTest::newRow("100 Hz") << 0.01f;
    QTest::newRow("10 Hz") << 0.1f;
    QTest::newRow("uneven") << 0.0f;
}

void TestFireEvents::widerFireCracklesMoreAndBurnsBigger() {
    QFETCH(float, FrameTime);
    const TRun Narrow = Burn(FlameWidthSetting.Minimum, FrameTime, 40);
    const TRun Wide = Burn(FlameWidthSetting.Maximum, FrameTime, 40);
    const QString Figures = QString("%1 against %2 a second; size %3 against %4")
                                .arg(Wide.Rate())
                                .arg(Narrow.Rate())
                                .arg(Wide.Size)
                                .arg(Narrow.Size);
    QVERIFY2(Wide.Rate() >= 2 * Narrow.Rate(), qPrintable(Figures));
    // The sliders' defaults: a few a second, never a burst at once.
    QVERIFY2(Wide.Rate() >= 3 && Wide.Rate() <= 8, qPrintable(Figures));
    QVERIFY2(Wide.MostInAFrame <= 4, qPrintable(QString::number(Wide.MostInAFrame)));
    // The bed follows the size: at least 4 dB between them, and the wide fire near the full.
    QVERIFY2(20 * std::log10(Wide.Size / Narrow.Size) >= 4, qPrintable(Figures));
    QVERIFY2(Wide.Size > 0.6f && Wide.Size <= 1.0f, qPrintable(Figures));
}

void TestFireEvents::burnDownDiesAway() {
    TFlame2D Flame;
    Flame.SetFlameWidth(FlameWidthCells(FlameWidthSetting.Default));
    TFireEvents Events;
    const auto Watch = [&](double Seconds) {
        int Found = 0;
        for (double T = 0; T < Seconds; T += Frame) {
            Flame.Advance(Frame);
            Events.Look(Flame, Frame);
            Found += int(Events.Events().size());
        }
        return Found;
    };
    Watch(3);
    const double Steady = Watch(10) / 10.0;
    const float Burning = Events.Size();
    QVERIFY(Steady > 0);

    Flame.BurnDown();
    std::vector<double> Times;
    double Took = 0;
    std::vector<float> Sizes;
    while (!Flame.BurntOut() && Took < 60) {
        Flame.Advance(Frame);
        Events.Look(Flame, Frame);
        Took += Frame;
        for (std::size_t I = 0; I < Events.Events().size(); ++I)
            Times.push_back(Took);
        Sizes.push_back(Events.Size());
    }
    QVERIFY(Flame.BurntOut());
    int Thirds[3] = {};
    for (const double Time : Times)
        ++Thirds[std::min(2, int(Time / Took * 3))];
    const QString Figures = QString("%1, %2, %3 in %4 s; %5 a second before")
                                .arg(Thirds[0])
                                .arg(Thirds[1])
                                .arg(Thirds[2])
                                .arg(Took)
                                .arg(Steady);
    QVERIFY2(2 * Thirds[2] <= Thirds[0], qPrintable(Figures));
    QVERIFY2(double(Times.size()) / Took <= Steady / 2, qPrintable(Figures));
    // The size falls with the heat, and an out fire is no size and no flicker.
    QVERIFY(Sizes.back() < Burning / 2);
    Watch(3);
    QVERIFY(Events.Size() < 0.01f);
    QVERIFY(Events.Flicker() < 0.01f);
}

void TestFireEvents::newWidthStartsAfresh() {
    TFlame2D Flame;
    Flame.SetFlameWidth(FlameWidthCells(100));
    TFireEvents Events;
    for (int I = 0; I < 180; ++I) {
        Flame.Advance(Frame);
        Events.Look(Flame, Frame);
    }
    const float Wide = Events.Size();
    // As the window does when the slider moves: the field starts cold, and kindles again.
    Flame.SetFlameWidth(FlameWidthCells(50));
    Events.Reset();
    std::size_t Most = 0;
    float Lowest = Wide;
    for (int I = 0; I < 300; ++I) {
        Flame.Advance(Frame);
        Events.Look(Flame, Frame);
        Most = std::max(Most, Events.Events().size());
        Lowest = std::min(Lowest, Events.Size());
        // Down smoothly, not at once.
        if (I == 0)
            QVERIFY2(Events.Size() > 0.9f * Wide, qPrintable(QString::number(Events.Size())));
    }
    QVERIFY2(Most <= 2, qPrintable(QString::number(Most)));
    QVERIFY(Lowest < Wide / 2);
    QVERIFY(Events.Size() < Wide / 2);
}

void TestFireEvents::sparksLiveRiseAndCool_data() {
    QTest::addColumn<float>("Size");
    QTest::addColumn<std::uint32_t>("Draw");
    QTest::newRow("smallest") << 0.0f << 1u;
    QTest::newRow("middling") << 0.5f << 2u;
    QTest::newRow("biggest") << 1.0f << 3u;
    QTest::newRow("biggest, other draw") << 1.0f << 0xDEADBEEFu;
}

void TestFireEvents::sparksLiveRiseAndCool() {
    QFETCH(float, Size);
    QFETCH(std::uint32_t, Draw);
    TSparks Sparks;
    Sparks.Throw(0.5f, 0.1f, Size, Draw);
    QVERIFY(!Sparks.Alive().empty());
    // Each spark by its life, which tells them apart: where it was, its hottest early on.
    struct TSeen {
        float Y = 0, FirstHeat = 0, LateHeat = 0;
    };
    std::map<float, TSeen> Seen;
    for (const auto& Spark : Sparks.Alive())
        Seen[Spark.Life] = {Spark.Y, float(Spark.Heat), 0};
    QCOMPARE(Seen.size(), Sparks.Alive().size());
    double T = 0;
    while (!Sparks.Alive().empty() && T < 3) {
        Sparks.Advance(Frame);
        T += Frame;
        for (const auto& Spark : Sparks.Alive()) {
            QVERIFY(Seen.count(Spark.Life));
            TSeen& It = Seen[Spark.Life];
            QVERIFY2(Spark.Y > It.Y, "a spark fell");
            It.Y = Spark.Y;
            QVERIFY(std::abs(Spark.X - 0.5f) < 0.2f);
            QVERIFY(Spark.Life >= 1.0f && Spark.Life <= 2.0f && Spark.Age < Spark.Life);
            QVERIFY(Spark.Heat >= 0 && Spark.Heat <= TFlame2D::MaxHeat);
            if (Spark.Age < 0.1f * Spark.Life)
                It.FirstHeat = std::min(It.FirstHeat, float(Spark.Heat));
            if (Spark.Age > 0.5f * Spark.Life)
                It.LateHeat = std::max(It.LateHeat, float(Spark.Heat));
            // Nearly dark just before it goes.
            if (Spark.Age > 0.95f * Spark.Life)
                QVERIFY2(Spark.Heat < 64, qPrintable(QString::number(Spark.Heat)));
        }
    }
    QVERIFY2(T <= 2.0 + Frame, qPrintable(QString("still alive after %1 s").arg(T)));
    for (const auto& [Life, It] : Seen) {
        // Thrown hot, and cooler than that all through the second half of its life, whatever
        // the flicker.
        QVERIFY2(It.FirstHeat > TFlame2D::MaxHeat / 3, qPrintable(QString::number(It.FirstHeat)));
        QVERIFY2(It.LateHeat < It.FirstHeat * 0.7f,
                 qPrintable(QString("%1 late, %2 early").arg(It.LateHeat).arg(It.FirstHeat)));
    }
}

void TestFireEvents::biggerEventMoreAndHotterSparks() {
    double Count[2] = {}, Heat[2] = {};
    for (std::uint32_t Draw = 0; Draw < 200; ++Draw) {
        for (int Big = 0; Big < 2; ++Big) {
            TSparks Sparks;
            Sparks.Throw(0.5f, 0.1f, float(Big), Draw);
            Count[Big] += double(Sparks.Alive().size());
            for (const auto& Spark : Sparks.Alive())
                Heat[Big] += Spark.Heat / double(Sparks.Alive().size());
        }
    }
    QVERIFY2(Count[1] > 2 * Count[0],
             qPrintable(QString("%1 against %2").arg(Count[1]).arg(Count[0])));
    QVERIFY(Heat[1] > Heat[0]);
}

void TestFireEvents::sparksRiseAlikeAtAnyFrameRate_data() {
    QTest::addColumn<float>("FrameTime");
    QTest::newRow("100 Hz") << 0.01f;
    QTest::newRow("30 Hz") << 1.0f / 30;
    QTest::newRow("10 Hz") << 0.1f;
}

void TestFireEvents::sparksRiseAlikeAtAnyFrameRate() {
    QFETCH(float, FrameTime);
    // The height each spark reached after 0.6 s, by its life.
    const auto Heights = [](float Step) {
        TSparks Sparks;
        Sparks.Throw(0.5f, 0.1f, 0.5f, 42);
        for (int I = 0; I < int(std::lround(0.6f / Step)); ++I)
            Sparks.Advance(Step);
        std::map<float, float> Result;
        for (const auto& Spark : Sparks.Alive())
            Result[Spark.Life] = Spark.Y;
        return Result;
    };
    const auto Reference = Heights(1.0f / 60);
    const auto Now = Heights(FrameTime);
    QCOMPARE(Now.size(), Reference.size());
    for (const auto& [Life, Y] : Reference) {
        QVERIFY(Y > 0.15f);
        QVERIFY2(std::abs(Now.at(Life) - Y) < 1e-4f,
                 qPrintable(QString("%1 against %2").arg(Now.at(Life)).arg(Y)));
    }
}

void TestFireEvents::fullPoolOldestMakeRoom() {
    TSparks Sparks;
    std::uint32_t Draw = 0;
    // Throws a hundredth of a second apart: each throw's sparks are younger than the last's.
    while (Sparks.Alive().size() < TSparks::Capacity - 10) {
        Sparks.Throw(0.5f, 0.1f, 1.0f, Draw++);
        Sparks.Advance(0.01f);
    }
    const auto Lives = [](std::span<const TSparks::TSpark> Alive) {
        std::vector<float> Result;
        for (const auto& Spark : Alive)
            Result.push_back(Spark.Life);
        return Result;
    };
    for (int Throw = 0; Throw < 40; ++Throw) {
        const std::vector<float> Before = Lives(Sparks.Alive());
        TSparks Alone;
        Alone.Throw(0.3f, 0.2f, 1.0f, Draw);
        const std::vector<float> Thrown = Lives(Alone.Alive());
        Sparks.Throw(0.3f, 0.2f, 1.0f, Draw++);
        // The oldest, at the front, gave way to the new ones, at the back.
        std::vector<float> Expected(
            Before.begin() +
                std::ptrdiff_t(std::max(Before.size() + Thrown.size(), TSparks::Capacity) -
                               TSparks::Capacity),
            Before.end());
        Expected.insert(Expected.end(), Thrown.begin(), Thrown.end());
        QCOMPARE(Lives(Sparks.Alive()), Expected);
        for (std::size_t I = 1; I < Sparks.Alive().size(); ++I)
            QVERIFY(Sparks.Alive()[I].Age <= Sparks.Alive()[I - 1].Age);
        Sparks.Advance(0.01f);
    }
    QCOMPARE(Sparks.Alive().size(), TSparks::Capacity);
    Sparks.Clear();
    QVERIFY(Sparks.Alive().empty());
}

void TestFireEvents::sparksLeavingTheViewAreGone() {
    // At the top: they rise out within a fraction of their life.
    TSparks Sparks;
    Sparks.Throw(0.5f, 0.99f, 1.0f, 11);
    for (int I = 0; I < 30; ++I)
        Sparks.Advance(0.01f);
    QVERIFY(Sparks.Alive().empty());
    // On an edge: those out of it go, the rest stay inside.
    for (std::uint32_t Draw = 0; Draw < 20; ++Draw) {
        Sparks.Throw(0.0f, 0.1f, 1.0f, Draw);
        Sparks.Throw(1.0f, 0.1f, 1.0f, Draw);
    }
    Sparks.Advance(0.01f);
    QVERIFY(!Sparks.Alive().empty());
    for (const auto& Spark : Sparks.Alive())
        QVERIFY(Spark.X >= 0.0f && Spark.X <= 1.0f && Spark.Y <= 1.0f);
    // A stall longer than any life: all gone at once; no time, nothing moves.
    Sparks.Throw(0.5f, 0.1f, 1.0f, 1);
    const float Y = Sparks.Alive().back().Y;
    Sparks.Advance(0.0f);
    QCOMPARE(Sparks.Alive().back().Y, Y);
    Sparks.Advance(5.0f);
    QVERIFY(Sparks.Alive().empty());
}

void TestFireEvents::sameDrawSameBurst() {
    const auto Burst = [](std::uint32_t Draw) {
        TSparks Sparks(9);
        Sparks.Throw(0.4f, 0.1f, 0.7f, Draw);
        Sparks.Advance(0.3f);
        std::vector<float> Result;
        for (const auto& Spark : Sparks.Alive())
            Result.insert(Result.end(), {Spark.X, Spark.Y, Spark.Life, float(Spark.Heat)});
        return Result;
    };
    QCOMPARE(Burst(77), Burst(77));
    QVERIFY(Burst(77) != Burst(78));
}

QTEST_GUILESS_MAIN(TestFireEvents)
#include "tst_fire_events.moc"
