#pragma once

#include <cstdint>

// The built-in fire sound: a complete RIFF/WAVE image (16-bit stereo PCM, 22,050 Hz) that
// loops seamlessly. Its bytes are synthesized at build time by tools/gen_fire_sound.
constexpr std::int32_t FireSoundSize = 881640;
extern const unsigned char FireSound[FireSoundSize];
