#pragma once

#include "CrackleSynth.h"

#include <array>
#include <cstdint>
#include <vector>

// Crackles and pops laid live over the looping fire sound, at random moments, on a few OpenAL
// sources of their own. Made with a context current; deleted while it still is. It keeps no
// clock: its owner calls Tick() with the time, when Tick() last asked to be called.
class TCrackles {
public:
    static constexpr std::size_t Voices = 6;

    explicit TCrackles(std::uint32_t Seed);
    ~TCrackles();
    TCrackles(const TCrackles&) = delete;
    TCrackles& operator=(const TCrackles&) = delete;

    // Crackling begins and ends with the bed. Seconds on any steady clock, the same for Tick().
    void Start(double NowSeconds);
    void Stop();
    // Starts the crackle that is due, if any; returns the seconds until it wants to be called
    // again, or a negative number once stopped.
    double Tick(double NowSeconds);
    // The same gain as the bed's, applied to every voice, playing or not.
    void SetGain(float Gain);

    // What the tests hear the crackles against.
    const std::vector<crackle::TClip>& Bank() const { return FBank; }
    const std::array<std::uint32_t, Voices>& Sources() const { return FSources; }
    bool Running() const { return FRunning; }

private:
    bool LastStartHeard() const;
    void PlayOne();

    std::vector<crackle::TClip> FBank;
    std::vector<std::uint32_t> FBuffers;
    std::array<std::uint32_t, Voices> FSources{};
    crackle::TDice FDice;
    double FNext = 0.0;
    float FGain = 1.0f;
    std::size_t FLast = Voices; // the voice started last; Voices for none
    bool FRunning = false;
};
