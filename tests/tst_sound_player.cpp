// The fire sound's player on its own, on OpenAL's null output and a clock the test moves.
#include "CrackleSynth.h"
#include "Crackles.h"
#include "DeviceClock.h"
#include "FireSound.h"
#include "SoundPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

bool MixerRuns() {
    const qint64 From = DeviceMixedNs();
    return QTest::qWaitFor([&] { return DeviceMixedNs() > From; }, 5000);
}

float GainOf(std::uint32_t Source) {
    ALfloat Gain = -1;
    alGetSourcef(Source, AL_GAIN, &Gain);
    return Gain;
}

bool Playing(std::uint32_t Source) {
    ALint State = 0;
    alGetSourcei(Source, AL_SOURCE_STATE, &State);
    return State == AL_PLAYING;
}

// The crackle voices playing now.
int VoicesPlaying(const TSoundPlayer& Player) {
    int Count = 0;
    for (std::uint32_t Voice : Player.Crackles()->Sources())
        Count += Playing(Voice);
    return Count;
}

// The clip of the crackle a call just started, found as the voice that was not playing before
// it; 0 for none.
std::uint32_t StartedClip(TSoundPlayer& Player, float Size, float Place, std::uint32_t Draw) {
    const auto& Voices = Player.Crackles()->Sources();
    std::array<bool, TCrackles::Voices> Before{};
    for (std::size_t V = 0; V < Voices.size(); ++V)
        Before[V] = Playing(Voices[V]);
    Player.Crackle(Size, Place, Draw);
    for (std::size_t V = 0; V < Voices.size(); ++V)
        if (!Before[V] && Playing(Voices[V])) {
            ALint Buffer = 0;
            alGetSourcei(Voices[V], AL_BUFFER, &Buffer);
            return std::uint32_t(Buffer);
        }
    return 0;
}

// The mixer held still, so that a crackle just started stays playing however short it is.
class THeldMixer {
public:
    THeldMixer() : FDevice(alcGetContextsDevice(alcGetCurrentContext())) {
        Call("alcDevicePauseSOFT");
    }
    ~THeldMixer() { Call("alcDeviceResumeSOFT"); }
    THeldMixer(const THeldMixer&) = delete;
    THeldMixer& operator=(const THeldMixer&) = delete;

private:
    void Call(const char* Name) {
        const auto Function =
            reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(FDevice, Name));
        QVERIFY(Function);
        Function(FDevice);
    }
    ALCdevice* FDevice;
};

double Db(float Ratio) {
    return 20.0 * std::log10(double(Ratio));
}

} // namespace

class TestSoundPlayer : public QObject {
    Q_OBJECT

    TSoundPlayer FPlayer;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gainStagesMultiply_data();
    void gainStagesMultiply();
    void silenceStopsTheMixerAfterAWhile();
    void silenceCountsFromWhenItBegan();
    void cracklesGoWithTheFireSound();
    void crackleOnlyWhereItCanBeHeard();
    void clipsFollowSizeAndVary();
    void bedMovesByNoMoreThanAStep();
    void withoutDeviceNothingHappens();
};

void TestSoundPlayer::initTestCase() {
    qputenv("ALSOFT_DRIVERS", "null");
}

void TestSoundPlayer::init() {
    QVERIFY(FPlayer.InitSound());
    FPlayer.LoadSound(FireSound, FireSoundSize);
    QVERIFY(FPlayer.Loaded());
}

void TestSoundPlayer::cleanup() {
    FPlayer.DoneSound();
    QVERIFY(!alcGetCurrentContext());
}

void TestSoundPlayer::gainStagesMultiply_data() {
    QTest::addColumn<float>("Volume");
    QTest::addColumn<float>("Fade");
    QTest::addColumn<bool>("Heard");
    QTest::newRow("full") << 1.0f << 1.0f << true;
    QTest::newRow("slider") << 0.25f << 1.0f << true;
    QTest::newRow("fading") << 1.0f << 0.5f << true;
    QTest::newRow("slider and fade") << 0.37f << 0.81f << true;
    QTest::newRow("muted") << 0.0f << 1.0f << false;
    QTest::newRow("faded out") << 0.8f << 0.0f << false;
}

// The bed at the volume times the fade, as the window computed it, at the fire's full size
// whether or not the fire was followed yet; half a fire takes the bed below that.
void TestSoundPlayer::gainStagesMultiply() {
    QFETCH(float, Volume);
    QFETCH(float, Fade);
    QFETCH(bool, Heard);
    FPlayer.SetGain(Volume, Fade);
    const float Expected = Fade * Volume;
    QCOMPARE(GainOf(FPlayer.Sound().SoundSource), Expected);
    QCOMPARE(FPlayer.Heard(), Heard);
    QCOMPARE(FPlayer.BedLevel(), Expected);
    for (int I = 0; I < 20; ++I)
        FPlayer.FollowFire(0.5f, 1.0f);
    // The source keeps the volume's gain; the fire takes the bed below it.
    QCOMPARE(GainOf(FPlayer.Sound().SoundSource), Expected);
    QCOMPARE(FPlayer.BedLevel(), Expected * 0.5f);
    FPlayer.SetGain(Volume, Fade);
    QCOMPARE(GainOf(FPlayer.Sound().SoundSource), Expected);
    QCOMPARE(FPlayer.BedLevel(), Expected * 0.5f);
    for (int I = 0; I < 20; ++I)
        FPlayer.FollowFire(1.0f, 1.0f);
    QCOMPARE(GainOf(FPlayer.Sound().SoundSource), Expected);
    QCOMPARE(FPlayer.BedLevel(), Expected);
    QCOMPARE(FPlayer.Heard(), Heard);
}

// Silent, the mixer runs on half a second, long enough for its own fade to silence, then stops;
// heard again it runs at once, the bed still playing where it stood.
void TestSoundPlayer::silenceStopsTheMixerAfterAWhile() {
    FPlayer.SetGain(1.0f, 1.0f);
    FPlayer.PlaySound(FPlayer.Sound());
    // Heard, it waits for nothing.
    QVERIFY(FPlayer.Tick(100.0) < 0);
    QVERIFY(FPlayer.Crackles()->Running());
    FPlayer.SetGain(0.0f, 1.0f);
    const double Next = FPlayer.Tick(100.0);
    QVERIFY2(Next > 0 && Next <= 0.5, qPrintable(QString::number(Next)));
    QVERIFY(FPlayer.Tick(100.49) > 0);
    QVERIFY(!FPlayer.Paused());
    QVERIFY(MixerRuns());
    QVERIFY(FPlayer.Tick(100.5) < 0);
    QVERIFY(FPlayer.Paused());
    QVERIFY(MixerStopped());
    // Nothing to do while nothing is heard, however late it is asked.
    QVERIFY(FPlayer.Tick(200.0) < 0);

    FPlayer.SetGain(0.5f, 1.0f);
    QVERIFY(!FPlayer.Paused());
    QVERIFY(MixerRuns());
    ALint State = 0;
    alGetSourcei(FPlayer.Sound().SoundSource, AL_SOURCE_STATE, &State);
    QCOMPARE(State, AL_PLAYING);
    QVERIFY(FPlayer.Tick(201.0) < 0);
    QVERIFY(FPlayer.Crackles()->Running());
}

// Played before any gain is given, it is heard at OpenAL's own. A fade ticking on at silence
// does not put the stop off; a moment heard starts the count anew.
void TestSoundPlayer::silenceCountsFromWhenItBegan() {
    FPlayer.PlaySound(FPlayer.Sound());
    FPlayer.Tick(9.0);
    FPlayer.Tick(9.75);
    QVERIFY(!FPlayer.Paused());
    FPlayer.SetGain(1.0f, 0.0f);
    FPlayer.Tick(10.0);
    FPlayer.SetGain(1.0f, 0.0f);
    FPlayer.Tick(10.3);
    FPlayer.SetGain(0.0f, 0.0f);
    FPlayer.Tick(10.4);
    QVERIFY(FPlayer.Tick(10.5) < 0);
    QVERIFY(FPlayer.Paused());

    FPlayer.SetGain(1.0f, 1.0f);
    FPlayer.Tick(11.0);
    FPlayer.SetGain(0.0f, 1.0f);
    FPlayer.Tick(11.25);
    FPlayer.Tick(11.5);
    QVERIFY(!FPlayer.Paused());
    FPlayer.Tick(11.75);
    QVERIFY(FPlayer.Paused());
}

// Crackles go with the fire sound, from the moment it plays to the moment it stops; another
// sound played or stopped leaves them be.
void TestSoundPlayer::cracklesGoWithTheFireSound() {
    FPlayer.SetGain(1.0f, 1.0f);
    TSound Other;
    FPlayer.LoadSound(Other, FireSound, FireSoundSize);
    QVERIFY(Other.SoundSource && Other.SoundSource != FPlayer.Sound().SoundSource);
    FPlayer.PlaySound(Other);
    QVERIFY(!FPlayer.Crackles()->Running());
    FPlayer.Crackle(1.0f, 0.5f, 1);
    QCOMPARE(VoicesPlaying(FPlayer), 0);

    FPlayer.PlaySound(FPlayer.Sound());
    QVERIFY(FPlayer.Crackles()->Running());
    FPlayer.StopSound(Other);
    QVERIFY(FPlayer.Crackles()->Running());
    // Started at once, each call its own voice.
    const THeldMixer Held;
    FPlayer.Crackle(1.0f, 0.5f, 1);
    FPlayer.Crackle(0.0f, 0.0f, 2);
    QCOMPARE(VoicesPlaying(FPlayer), 2);

    FPlayer.StopSound(FPlayer.Sound());
    QVERIFY(!FPlayer.Crackles()->Running());
    QCOMPARE(VoicesPlaying(FPlayer), 0);
    FPlayer.Crackle(1.0f, 0.5f, 3);
    QCOMPARE(VoicesPlaying(FPlayer), 0);
    alDeleteSources(1, &Other.SoundSource);
    alDeleteBuffers(1, &Other.SoundBuffer);
    QCOMPARE(alGetError(), AL_NO_ERROR);
}

// Silenced, and so also with the mixer stopped, a flare-up makes no crackle: it would sound
// late, when the fire is next heard.
void TestSoundPlayer::crackleOnlyWhereItCanBeHeard() {
    FPlayer.SetGain(0.0f, 1.0f);
    FPlayer.PlaySound(FPlayer.Sound());
    FPlayer.Crackle(1.0f, 0.5f, 1);
    QCOMPARE(VoicesPlaying(FPlayer), 0);
    FPlayer.Tick(0.0);
    QVERIFY(FPlayer.Tick(1.0) < 0);
    QVERIFY(FPlayer.Paused());
    FPlayer.Crackle(1.0f, 0.5f, 2);
    QCOMPARE(VoicesPlaying(FPlayer), 0);
    FPlayer.SetGain(0.3f, 1.0f);
    const THeldMixer Held;
    FPlayer.Crackle(1.0f, 0.5f, 3);
    QCOMPARE(VoicesPlaying(FPlayer), 1);
}

// A flare-up's size picks from its own part of the bank, from small ticks to big pops, and the
// draw within it: every clip of the part is reached, and no clip twice running.
void TestSoundPlayer::clipsFollowSizeAndVary() {
    FPlayer.SetGain(1.0f, 1.0f);
    FPlayer.PlaySound(FPlayer.Sound());
    const std::vector<crackle::TClip>& Bank = FPlayer.Crackles()->Bank();
    QCOMPARE(Bank.size(), crackle::BankSize);
    // The bank's order is its clips' loudness, give or take a slice.
    for (std::size_t I = crackle::SliceSize; I < Bank.size(); ++I)
        QVERIFY(Bank[I].Peak() > Bank[I - crackle::SliceSize].Peak());
    QVERIFY(Db(Bank.back().Peak() / Bank.front().Peak()) > 12.0);

    std::mt19937 Draws(5);
    std::vector<std::set<std::uint32_t>> Parts;
    const THeldMixer Held;
    for (float Size : {0.0f, 0.5f, 1.0f}) {
        std::set<std::uint32_t> Clips;
        for (int I = 0; I < 64; ++I) {
            // Done with before the next, so there is always a voice for it.
            for (std::uint32_t Voice : FPlayer.Crackles()->Sources())
                alSourceStop(Voice);
            const std::uint32_t Draw = Draws();
            const std::uint32_t First = StartedClip(FPlayer, Size, 0.5f, Draw);
            const std::uint32_t Again = StartedClip(FPlayer, Size, 0.5f, Draw);
            QVERIFY(First != 0 && Again != 0);
            QVERIFY(First != Again);
            Clips.insert({First, Again});
        }
        QCOMPARE(Clips.size(), crackle::SliceSize);
        for (const std::set<std::uint32_t>& Part : Parts)
            for (std::uint32_t Clip : Clips)
                QVERIFY(!Part.contains(Clip));
        Parts.push_back(Clips);
    }
}

// Followed frame by frame, the bed moves by a decibel at most at a time, however the fire
// jumps, and still reaches silence when it goes out and its ceiling when it roars again.
void TestSoundPlayer::bedMovesByNoMoreThanAStep() {
    FPlayer.SetGain(0.8f, 1.0f);
    double Largest = 0; // dB
    // Calls until the bed is at Heard times the slider.
    const auto Follow = [&](float Size, float Heard) {
        float Gain = FPlayer.BedLevel();
        int Calls = 0;
        for (; Calls < 200 && Gain != 0.8f * Heard; ++Calls) {
            FPlayer.FollowFire(Size, 0.5f);
            const float Next = FPlayer.BedLevel();
            if (Gain > 0 && Next > 0)
                Largest = std::max(Largest, std::abs(Db(Next / Gain)));
            Gain = Next;
        }
        return Calls;
    };
    // Some 60 dB down to nothing and up again, about a second of frames; 6 dB down and up.
    QVERIFY(Follow(0.0f, 0.0f) <= 62);
    QVERIFY(Follow(1.0f, 1.0f) <= 62);
    QVERIFY(Follow(0.5f, 0.5f) <= 7);
    // Out of range is the nearest end.
    QVERIFY(Follow(2.0f, 1.0f) <= 7);
    QVERIFY(Follow(-1.0f, 0.0f) <= 62);
    QCOMPARE(FPlayer.BedLevel(), 0.0f);
    QVERIFY2(Largest <= 1.001, qPrintable(QString::number(Largest)));
}

// No device: the fire burns silently and every call is harmless.
void TestSoundPlayer::withoutDeviceNothingHappens() {
    FPlayer.DoneSound();
    TSoundPlayer Silent;
    Silent.LoadSound(FireSound, FireSoundSize);
    QVERIFY(!Silent.Loaded());
    QVERIFY(!Silent.Crackles());
    Silent.SetGain(1.0f, 1.0f);
    Silent.FollowFire(0.5f, 0.5f);
    Silent.PlaySound(Silent.Sound());
    Silent.Crackle(1.0f, 0.5f, 1);
    QVERIFY(Silent.Tick(0.0) < 0);
    QVERIFY(!Silent.Heard());
    QVERIFY(!Silent.Paused());
    Silent.StopSound(Silent.Sound());
    Silent.DoneSound();
    QVERIFY(FPlayer.InitSound());
    FPlayer.LoadSound(FireSound, FireSoundSize);
}

QTEST_GUILESS_MAIN(TestSoundPlayer)
#include "tst_sound_player.moc"
