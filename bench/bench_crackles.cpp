// What the live crackles cost: the process's CPU time with the fire sound's bed looping alone
// and with the crackles on top, through a real OpenAL device (the null output by default,
// which mixes all the same), in turns so that a busy machine weighs on both alike.
//
// Usage: bench_crackles [SECONDS_PER_TURN] [TURNS]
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

// Share of one core used while the loop plays for the given time.
double Turn(ALuint Bed, TCrackles* Crackles, double Seconds) {
    alSourcePlay(Bed);
    QElapsedTimer Wall;
    Wall.start();
    QTimer Ticks;
    Ticks.setSingleShot(true);
    Ticks.setTimerType(Qt::PreciseTimer);
    const auto Now = [&] { return double(Wall.nsecsElapsed()) / 1e9; };
    QObject::connect(&Ticks, &QTimer::timeout, [&] {
        const double Next = Crackles->Tick(Now());
        if (Next >= 0)
            Ticks.start(int(std::ceil(Next * 1000)));
    });
    if (Crackles) {
        Crackles->Start(Now());
        Ticks.start(0);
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
    for (int T = 0; T < Turns; ++T) {
        const double A = Turn(Bed, nullptr, Seconds);
        const double B = Turn(Bed, Crackles, Seconds);
        std::printf("turn %d: bed alone %.3f %% of a core, with crackles %.3f %%\n", T + 1, 100 * A,
                    100 * B);
        Alone += A;
        With += B;
    }
    std::printf("crackles: %.3f %% of a core (bed alone %.3f %%, with crackles %.3f %%; %d turns "
                "of %.0f s); bank of %zu clips made in %.1f ms\n",
                100 * (With - Alone) / Turns, 100 * Alone / Turns, 100 * With / Turns, Turns,
                Seconds, Crackles->Bank().size(), MadeMs);

    delete Crackles;
    alDeleteSources(1, &Bed);
    alDeleteBuffers(1, &Buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context);
    alcCloseDevice(Device);
    return 0;
}
