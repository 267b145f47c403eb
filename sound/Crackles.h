#pragma once

#include "CrackleSynth.h"

#include <array>
#include <cstdint>
#include <vector>

// Crackles laid live over the looping fire sound, each where and when the fire flares up, on a
// few OpenAL voices of their own. Made with a context current; deleted while it still is.
class TCrackles {
public:
    static constexpr std::size_t Voices = 12;

    explicit TCrackles(std::uint32_t Seed);
    ~TCrackles();
    TCrackles(const TCrackles&) = delete;
    TCrackles& operator=(const TCrackles&) = delete;

    // Crackling begins and ends with the bed.
    void Start() { FRunning = true; }
    void Stop();
    // Starts a crackle for a flare-up of Size 0..1 at Place 0 (left) .. 1 (right), on the
    // mixer's next update; Draw picks the clip. A crackle that would overload the mix with
    // those still sounding is played quieter, or not at all. False when none started.
    bool Play(float Size, float Place, std::uint32_t Draw);
    // The same gain as the bed's, applied to every voice, playing or not.
    void SetGain(float Gain);
    // The loudest the bed can be in each channel at its full gain, which the crackles make
    // room for.
    void SetBedPeak(float Left, float Right);

    // What the tests hear the crackles against.
    const std::vector<crackle::TClip>& Bank() const { return FBank; }
    const std::array<std::uint32_t, Voices>& Sources() const { return FSources; }
    bool Running() const { return FRunning; }

private:
    std::vector<crackle::TClip> FBank;
    std::vector<std::uint32_t> FBuffers;
    std::array<std::uint32_t, Voices> FSources{};
    // Per voice: its clip, its own share of the gain, and how much of its peak each channel
    // hears at most.
    std::array<std::size_t, Voices> FClips{};
    std::array<float, Voices> FScales{};
    std::array<std::array<float, 2>, Voices> FReach{};
    std::array<float, 2> FBedPeak{};
    float FGain = 1.0f;
    std::size_t FLastClip = crackle::BankSize;
    bool FRunning = false;
};
