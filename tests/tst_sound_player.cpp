// The fire sound's player on its own, on OpenAL's null output and a clock the test moves.
#include "Crackles.h"
#include "DeviceClock.h"
#include "FireSound.h"
#include "SoundPlayer.h"

#include <AL/al.h>
#include <QTest>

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

// The bed and every crackle voice at the volume times the fade, as the window computed it.
void TestSoundPlayer::gainStagesMultiply() {
    QFETCH(float, Volume);
    QFETCH(float, Fade);
    QFETCH(bool, Heard);
    FPlayer.SetGain(Volume, Fade);
    const float Expected = Fade * Volume;
    QCOMPARE(GainOf(FPlayer.Sound().SoundSource), Expected);
    for (std::uint32_t Voice : FPlayer.Crackles()->Sources())
        QCOMPARE(GainOf(Voice), Expected);
    QCOMPARE(FPlayer.Heard(), Heard);
}

// Silent, the mixer runs on half a second, long enough for its own fade to silence, then stops;
// heard again it runs at once, the bed still playing where it stood.
void TestSoundPlayer::silenceStopsTheMixerAfterAWhile() {
    FPlayer.SetGain(1.0f, 1.0f);
    FPlayer.PlaySound(FPlayer.Sound());
    QVERIFY(FPlayer.Tick(100.0) > 0);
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
    // The crackles go on from where the clock stands.
    QVERIFY(FPlayer.Tick(201.0) > 0);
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

// Crackles start with the fire sound, on the clock of the next call, and stop with it; another
// sound played or stopped leaves them be.
void TestSoundPlayer::cracklesGoWithTheFireSound() {
    FPlayer.SetGain(1.0f, 1.0f);
    TSound Other;
    FPlayer.LoadSound(Other, FireSound, FireSoundSize);
    QVERIFY(Other.SoundSource && Other.SoundSource != FPlayer.Sound().SoundSource);
    FPlayer.PlaySound(Other);
    QVERIFY(FPlayer.Tick(0.0) < 0);
    QVERIFY(!FPlayer.Crackles()->Running());

    FPlayer.PlaySound(FPlayer.Sound());
    QVERIFY(!FPlayer.Crackles()->Running());
    const double First = FPlayer.Tick(50.0);
    QVERIFY(FPlayer.Crackles()->Running());
    QVERIFY(First > 0);
    FPlayer.StopSound(Other);
    QVERIFY(FPlayer.Crackles()->Running());

    FPlayer.StopSound(FPlayer.Sound());
    QVERIFY(!FPlayer.Crackles()->Running());
    QVERIFY(FPlayer.Tick(50.0 + First) < 0);
    alDeleteSources(1, &Other.SoundSource);
    alDeleteBuffers(1, &Other.SoundBuffer);
    QCOMPARE(alGetError(), AL_NO_ERROR);
}

// No device: the fire burns silently and every call is harmless.
void TestSoundPlayer::withoutDeviceNothingHappens() {
    FPlayer.DoneSound();
    TSoundPlayer Silent;
    Silent.LoadSound(FireSound, FireSoundSize);
    QVERIFY(!Silent.Loaded());
    QVERIFY(!Silent.Crackles());
    Silent.SetGain(1.0f, 1.0f);
    Silent.PlaySound(Silent.Sound());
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
