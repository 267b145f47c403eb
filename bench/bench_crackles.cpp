// What the live crackles cost: the process's CPU time with the fire sound's bed looping alone
// and with the crackles on top, through a real OpenAL device (the null output by default,
// which mixes all the same), in turns so that a busy machine weighs on both alike. The
// crackles come from flare-ups drawn frame by frame at a lively fire's rate, bursts included,
// and the time spent starting each is counted too.
//
// Usage: bench_crackles [SECONDS_PER_TURN] [TURNS] [FLARE_UPS_PER_SECOND]
#include "Crackles.h"
#include "FireSound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/resource.h>

namespace {

double CpuSeconds() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    const auto Seconds = [](const timeval& T) {
        return double(T.tv_sec) + double(T.tv_usec) / 1e6;
    };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

struct TStarts {
    qint64 Calls = 0;
    qint64 Nanoseconds = 0;
};

// Share of one core used while the loop plays for the given time.
double Turn(ALuint Bed, TCrackles* Crackles, double Seconds, double PerSecond, TStarts& Starts) {
    alSourcePlay(Bed);
    QElapsedTimer Wall;
    Wall.start();
    QTimer Frames;
    Frames.setTimerType(Qt::PreciseTimer);
    std::mt19937 Fire(std::random_device{}());
    std::uniform_real_distribution<float> Unit(0.0f, 1.0f);
    // Flare-ups per 60 Hz frame, a few at once now and then.
    std::poisson_distribution<int> PerFrame(PerSecond / 60.0);
    QObject::connect(&Frames, &QTimer::timeout, [&] {
        const int Count = PerFrame(Fire);
        const float Size = Unit(Fire), Place = Unit(Fire);
        const std::uint32_t Draw = Fire();
        QElapsedTimer Cost;
        Cost.start();
        for (int I = 0; I < Count; ++I)
            Crackles->Play(Size, Place, Draw + std::uint32_t(I));
        Starts.Nanoseconds += Cost.nsecsElapsed();
        Starts.Calls += Count;
    });
    if (Crackles) {
        Crackles->Start();
        Frames.start(16);
    }
    const double Before = CpuSeconds();
    QTimer::singleShot(int(Seconds * 1000), qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double Used = CpuSeconds() - Before;
    const double Elapsed = double(Wall.nsecsElapsed()) / 1e9;
    if (Crackles)
        Crackles->Stop();
    alSourceStop(Bed);
    return Used / Elapsed;
}

} // namespace

int main(int argc, char** argv) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    QCoreApplication App(argc, argv);
    const double Seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int Turns = argc > 2 ? std::atoi(argv[2]) : 3;
    const double PerSecond = argc > 3 ? std::atof(argv[3]) : 4.0;

    ALCdevice* Device = alcOpenDevice(nullptr);
    ALCcontext* Context = Device ? alcCreateContext(Device, nullptr) : nullptr;
    if (!Context) {
        std::fprintf(stderr, "bench_crackles: no OpenAL device\n");
        return 1;
    }
    alcMakeContextCurrent(Context);
    ALuint Buffer = 0, Bed = 0;
    alGenBuffers(1, &Buffer);
    alBufferData(Buffer, AL_FORMAT_STEREO16, FireSound + 44, FireSoundSize - 44, 22050);
    alGenSources(1, &Bed);
    alSourcei(Bed, AL_BUFFER, ALint(Buffer));
    alSourcei(Bed, AL_LOOPING, 1);

    QElapsedTimer Made;
    Made.start();
    auto* Crackles = new TCrackles(std::random_device{}());
    const double MadeMs = double(Made.nsecsElapsed()) / 1e6;

    double Alone = 0, With = 0;
    TStarts Starts;
    for (int T = 0; T < Turns; ++T) {
        const double A = Turn(Bed, nullptr, Seconds, PerSecond, Starts);
        const double B = Turn(Bed, Crackles, Seconds, PerSecond, Starts);
        std::printf("turn %d: bed alone %.3f %% of a core, with crackles %.3f %%\n", T + 1, 100 * A,
                    100 * B);
        Alone += A;
        With += B;
    }
    std::printf("crackles: %.3f %% of a core (bed alone %.3f %%, with crackles %.3f %%; %d turns "
                "of %.0f s, %.1f flare-ups a second); bank of %zu clips made in %.1f ms; "
                "%.2f us a call, %lld calls\n",
                100 * (With - Alone) / Turns, 100 * Alone / Turns, 100 * With / Turns, Turns,
                Seconds, PerSecond, Crackles->Bank().size(), MadeMs,
                Starts.Calls ? double(Starts.Nanoseconds) / double(Starts.Calls) / 1e3 : 0.0,
                static_cast<long long>(Starts.Calls));

    delete Crackles;
    alDeleteSources(1, &Bed);
    alDeleteBuffers(1, &Buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context);
    alcCloseDevice(Device);
    return 0;
}
