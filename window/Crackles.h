#pragma once

#include "CrackleSynth.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <vector>

// Crackles and pops laid live over the looping fire sound, at random moments, on a few OpenAL
// sources of their own. Made with a context current; deleted while it still is.
class TCrackles : public QObject {
public:
    static constexpr std::size_t Voices = 6;

    explicit TCrackles(std::uint32_t Seed);
    ~TCrackles() override;

    // Crackling begins and ends with the bed.
    void Start();
    void Stop();
    // The same gain as the bed's, applied to every voice, playing or not.
    void SetGain(float Gain);

    // What the tests hear the crackles against.
    const std::vector<crackle::TClip>& Bank() const { return FBank; }
    const std::array<std::uint32_t, Voices>& Sources() const { return FSources; }
    bool Running() const { return FRunning; }

private:
    void Tick();
    void Schedule();
    void PlayOne();

    std::vector<crackle::TClip> FBank;
    std::vector<std::uint32_t> FBuffers;
    std::array<std::uint32_t, Voices> FSources{};
    crackle::TDice FDice;
    QTimer FTimer;
    QElapsedTimer FClock;
    double FNext = 0.0; // seconds on FClock
    float FGain = 1.0f;
    bool FRunning = false;
};
