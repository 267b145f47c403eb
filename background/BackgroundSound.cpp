#include "BackgroundSound.h"

#include "Crackles.h"
#include "FireSound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// How the sound is named in the desktop's volume mixer. Music, as the
// window's: an endless sound at a volume of its own.
constexpr std::pair<std::string_view, std::string_view> OwnProperties[] = {
    {"application.name", "Emberlyn"},
    {"application.icon_name", "org.example.Emberlyn"},
    {"media.role", "music"}};

// Replaces what OpenAL names its connection after (the executable).
constexpr const char* PropertiesVariable = "PULSE_PROP_OVERRIDE";

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// Whether a property list, as libpulse reads one (blank-separated
// key=value, values bare or quoted), names Key.
bool ListHas(std::string_view List, std::string_view Key) {
    std::size_t At = 0;
    while (At < List.size()) {
        while (At < List.size() && IsBlank(List[At]))
            ++At;
        const std::size_t Start = At;
        while (At < List.size() && List[At] != '=' && !IsBlank(List[At]))
            ++At;
        // Not a list libpulse takes: nothing after this counts.
        if (At == List.size() || List[At] != '=')
            return false;
        if (List.substr(Start, At - Start) == Key)
            return true;
        ++At;
        if (At < List.size() && (List[At] == '"' || List[At] == '\'')) {
            const char Quote = List[At++];
            for (; At < List.size() && List[At] != Quote; ++At)
                if (List[At] == '\\')
                    ++At;
            ++At;
        } else {
            while (At < List.size() && !IsBlank(List[At]))
                ++At;
        }
    }
    return false;
}

bool SetByUser(std::string_view Key) {
    for (const char* Name : {"PULSE_PROP", "PULSE_PROP_OVERRIDE"}) {
        const char* List = std::getenv(Name);
        if (List && ListHas(List, Key))
            return true;
        if (std::getenv((std::string(Name) + '_' + std::string(Key)).c_str()))
            return true;
    }
    return false;
}

// Names the sound while the device opens; the environment is as it was
// afterwards, so that nothing started later inherits the fire's name.
class TNamedWhileOpening {
public:
    TNamedWhileOpening() {
        const char* Before = std::getenv(PropertiesVariable);
        FHad = Before != nullptr;
        if (FHad)
            FBefore = Before;
        const std::string List = TBackgroundSound::MixerProperties(FBefore, SetByUser);
        FChanged = List != FBefore;
        if (FChanged)
            setenv(PropertiesVariable, List.c_str(), 1);
    }
    ~TNamedWhileOpening() {
        if (!FChanged)
            return;
        if (FHad)
            setenv(PropertiesVariable, FBefore.c_str(), 1);
        else
            unsetenv(PropertiesVariable);
    }
    TNamedWhileOpening(const TNamedWhileOpening&) = delete;
    TNamedWhileOpening& operator=(const TNamedWhileOpening&) = delete;

private:
    std::string FBefore;
    bool FHad = false;
    bool FChanged = false;
};

std::uint32_t Little(const unsigned char* At, int Bytes) {
    std::uint32_t Value = 0;
    for (int I = Bytes - 1; I >= 0; --I)
        Value = Value << 8 | At[I];
    return Value;
}

// The built-in loop's samples, read in place: its PCM format and where its
// samples are.
struct TLoop {
    ALenum Format = 0;
    ALsizei Rate = 0;
    const unsigned char* Samples = nullptr;
    ALsizei Size = 0;
};

bool ReadLoop(const unsigned char* Image, std::size_t Size, TLoop& Loop) {
    if (Size < 12 || std::memcmp(Image, "RIFF", 4) != 0 || std::memcmp(Image + 8, "WAVE", 4) != 0)
        return false;
    int Channels = 0, Bits = 0;
    std::size_t At = 12;
    while (Size - At >= 8) {
        const std::uint32_t Length = Little(Image + At + 4, 4);
        const unsigned char* Body = Image + At + 8;
        if (Length > Size - At - 8)
            return false;
        if (std::memcmp(Image + At, "fmt ", 4) == 0 && Length >= 16) {
            // Plain PCM only.
            if (Little(Body, 2) != 1)
                return false;
            Channels = int(Little(Body + 2, 2));
            Loop.Rate = ALsizei(Little(Body + 4, 4));
            Bits = int(Little(Body + 14, 2));
        } else if (std::memcmp(Image + At, "data", 4) == 0) {
            if (Channels < 1 || Channels > 2 || (Bits != 8 && Bits != 16) || Loop.Rate <= 0)
                return false;
            Loop.Format = Channels == 2 ? (Bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16)
                                        : (Bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16);
            Loop.Samples = Body;
            Loop.Size = ALsizei(Length);
            return true;
        }
        At += 8 + Length + (Length & 1);
    }
    return false;
}

} // namespace

TBackgroundSound::TBackgroundSound() = default;

TBackgroundSound::~TBackgroundSound() {
    if (!FContext)
        return;
    // Everything deleted before the context goes: OpenAL reports nothing
    // left alive, and the device's output ends cleanly.
    FCrackles.reset();
    if (FSource)
        alDeleteSources(1, &FSource);
    if (FBuffer)
        alDeleteBuffers(1, &FBuffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(FContext);
    alcCloseDevice(FDevice);
}

bool TBackgroundSound::Open() {
    TLoop Loop;
    if (!ReadLoop(FireSound, FireSoundSize, Loop))
        return false;
    {
        const TNamedWhileOpening Named;
        FDevice = alcOpenDevice(nullptr);
    }
    if (!FDevice)
        return false;
    FContext = alcCreateContext(FDevice, nullptr);
    if (!FContext || !alcMakeContextCurrent(FContext)) {
        if (FContext)
            alcDestroyContext(FContext);
        FContext = nullptr;
        alcCloseDevice(FDevice);
        FDevice = nullptr;
        return false;
    }
    alGenBuffers(1, &FBuffer);
    alBufferData(FBuffer, Loop.Format, Loop.Samples, Loop.Size, Loop.Rate);
    alGenSources(1, &FSource);
    alSourcei(FSource, AL_BUFFER, static_cast<ALint>(FBuffer));
    alSourcei(FSource, AL_LOOPING, AL_TRUE);
    // Their own generator, seeded afresh each run, as the window's are.
    FCrackles = std::make_unique<TCrackles>(std::random_device{}());
    return true;
}

void TBackgroundSound::Play(double NowSeconds) {
    if (!FContext)
        return;
    alSourcePlay(FSource);
    FCrackles->Start(NowSeconds);
}

double TBackgroundSound::Tick(double NowSeconds) {
    return FCrackles ? FCrackles->Tick(NowSeconds) : -1.0;
}

void TBackgroundSound::SetGain(float Gain) {
    if (!FContext)
        return;
    alSourcef(FSource, AL_GAIN, Gain);
    FCrackles->SetGain(Gain);
}

std::string TBackgroundSound::MixerProperties(std::string_view List,
                                              bool (*SetElsewhere)(std::string_view Key)) {
    std::string Result(List);
    for (const auto& [Key, Value] : OwnProperties) {
        if (ListHas(List, Key) || SetElsewhere(Key))
            continue;
        if (!Result.empty() && !IsBlank(Result.back()))
            Result += ' ';
        Result.append(Key).append("='").append(Value).append("'");
    }
    return Result;
}
