#include "Background.h"

#include "BufferDamage.h"
#include "EndOnSignal.h"
#include "FireImage.h"
#include "FireSettings.h"
#include "FireSound.h"
#include "FlameClasses.h"
#include "InLine.h"
#include "LivingFire.h"
#include "SettingsFile.h"
#include "SleepTimer.h"
#include "SoundPlayer.h"
#include "SparkPaint.h"
#include "TerminationSignalSet.h"

#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

// Frames and crackles follow the time that passes while the program runs.
using TFrameClock = std::chrono::steady_clock;

// The field's width: every column shows.
constexpr std::int32_t FieldSize = 256;
// The field's rows that show, the highest one in part.
constexpr double ShownRows = FieldSize * double(FireTopT);
constexpr std::int32_t BufferRows = static_cast<std::int32_t>(ShownRows + 0.999);
constexpr std::int32_t Stride = FieldSize * 4;
// One on the screen, one the compositor may still read, one to draw into.
constexpr int BufferCount = 3;
// The compositor filters as it stretches the picture, a changed pixel colouring its neighbours'
// share of the screen too; and it places the damage of a source whose top row shows in part up
// to a row lower than the rows it draws.
constexpr std::int32_t DamageMargin = 3;

class TBackground;

struct TBuffer {
    wl_buffer* Buffer = nullptr;
    std::uint32_t* Pixels = nullptr;
    bool Busy = false;
};

// An output and the fire's surface on it.
struct TOutput {
    TBackground* Owner = nullptr;
    std::uint32_t Global = 0;
    wl_output* Output = nullptr;
    zxdg_output_v1* Described = nullptr;
    std::string Name;

    wl_surface* Surface = nullptr;
    zwlr_layer_surface_v1* Layer = nullptr;
    wp_viewport* Viewport = nullptr;
    wl_callback* Frame = nullptr;
    void* Memory = MAP_FAILED;
    std::size_t MemorySize = 0;
    TBuffer Buffers[BufferCount];
    // The picture last committed, and the next one, made beside it to find what changed.
    std::vector<std::uint32_t> Shown, Next;
    TBufferDamage Damage{FieldSize, BufferRows, BufferCount, DamageMargin};
    std::uint32_t Width = 0, Height = 0;
    bool Configured = false;
    // The compositor asked for the next frame, which waits for the rate cap.
    bool FrameDue = false;
    TFrameClock::time_point NextFrame{};

    // Each output its own fire: side by side, they burn as fires, not as a mirror.
    TFlame2D Flame;
    TLivingFire Life;
    bool Lit = false;
    TFrameClock::time_point LastAdvance{};
};

class TBackground {
public:
    explicit TBackground(const TBackgroundOptions& Options) : FOptions(Options) {}
    ~TBackground();
    int Run();
    bool BurntOut() const { return FBurntOut; }

    // The listeners' way in.
    void Global(wl_registry* Registry, std::uint32_t Name, const char* Interface,
                std::uint32_t Version);
    void GlobalRemove(std::uint32_t Name);
    void Configure(TOutput& Output, std::uint32_t Serial, std::uint32_t Width,
                   std::uint32_t Height);
    void Closed(TOutput& Output);
    void FrameDone(TOutput& Output);
    void Named(TOutput& Output, const char* Name);

private:
    bool Wanted(const TOutput& Output) const;
    void Describe(TOutput& Output);
    bool CreateSurface(TOutput& Output);
    void DestroySurface(TOutput& Output);
    void DestroyOutput(TOutput& Output);
    void Draw(TOutput& Output);
    void Kindle(TOutput& Output);
    void Advance(TOutput& Output);
    // The one sound follows the first fire that burns.
    void HandSound();
    void ArmFrameTimer();
    void FrameTimer();
    void ArmSleepTimer();
    void SleepTimer();
    void CrackleTick();
    bool Dispatch();
    // The exit code once the connection failed.
    int Lost();
    // Each a stage of Run: an exit code, or none to go on.
    std::optional<int> Connect();
    std::optional<int> Light();
    int Loop();

    const TBackgroundOptions FOptions;
    wl_display* FDisplay = nullptr;
    wl_registry* FRegistry = nullptr;
    wl_compositor* FCompositor = nullptr;
    wl_shm* FShm = nullptr;
    wp_viewporter* FViewporter = nullptr;
    zwlr_layer_shell_v1* FLayerShell = nullptr;
    zxdg_output_manager_v1* FOutputManager = nullptr;
    // A list, so that the listeners' pointers stay valid.
    std::list<TOutput> FOutputs;
    // Set up: outputs that appear from now on get their fire at once.
    bool FStarted = false;
    // Some surface was closed by the compositor; judged once the events
    // sent with it have arrived.
    bool FClosedSome = false;
    bool FQuit = false;
    // The timer's fire is out, and the computer was not just woken.
    bool FBurntOut = false;

    TFireSettings FSettings;
    std::array<std::uint32_t, TFlame2D::MaxHeat + 1> FPalette{};
    TFrameClock::duration FFramePeriod{};

    int FSignals = -1;
    int FFrameTimer = -1;
    int FSleepTimer = -1;
    std::optional<TSleepTimer> FTimer;

    // Only with --sound, and only once a device opened.
    std::unique_ptr<TSoundPlayer> FSound;
    bool FSoundStarted = false;
    // The saved volume's gain, which the burn-down fades.
    float FGain = 1.0f;
    TFrameClock::time_point FCrackleDue = TFrameClock::time_point::max();
};

// Listeners: plain functions that hand each event to its owner.

void OnGlobal(void* Data, wl_registry* Registry, std::uint32_t Name, const char* Interface,
              std::uint32_t Version) {
    static_cast<TBackground*>(Data)->Global(Registry, Name, Interface, Version);
}

void OnGlobalRemove(void* Data, wl_registry*, std::uint32_t Name) {
    static_cast<TBackground*>(Data)->GlobalRemove(Name);
}

const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

void OnOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {}
void OnOutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void*, wl_output*, std::int32_t) {}
void OnOutputName(void* Data, wl_output*, const char* Name) {
    auto& Output = *static_cast<TOutput*>(Data);
    Output.Owner->Named(Output, Name);
}
void OnOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener OutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                           OnOutputScale,    OnOutputName, OnOutputDescription};

void OnDescribedPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void OnDescribedSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void OnDescribedDone(void*, zxdg_output_v1*) {}
void OnDescribedName(void* Data, zxdg_output_v1*, const char* Name) {
    auto& Output = *static_cast<TOutput*>(Data);
    Output.Owner->Named(Output, Name);
}
void OnDescribedDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener DescribedListener = {
    OnDescribedPosition, OnDescribedSize, OnDescribedDone, OnDescribedName, OnDescribedDescription};

void OnConfigure(void* Data, zwlr_layer_surface_v1*, std::uint32_t Serial, std::uint32_t Width,
                 std::uint32_t Height) {
    auto& Output = *static_cast<TOutput*>(Data);
    Output.Owner->Configure(Output, Serial, Width, Height);
}

void OnClosed(void* Data, zwlr_layer_surface_v1*) {
    auto& Output = *static_cast<TOutput*>(Data);
    Output.Owner->Closed(Output);
}

const zwlr_layer_surface_v1_listener LayerListener = {OnConfigure, OnClosed};

void OnFrameDone(void* Data, wl_callback*, std::uint32_t) {
    auto& Output = *static_cast<TOutput*>(Data);
    Output.Owner->FrameDone(Output);
}

const wl_callback_listener FrameListener = {OnFrameDone};

void OnBufferRelease(void* Data, wl_buffer*) {
    static_cast<TBuffer*>(Data)->Busy = false;
}

const wl_buffer_listener BufferListener = {OnBufferRelease};

void Arm(int Timer, TFrameClock::duration After) {
    const auto Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(After).count();
    itimerspec Value{};
    Value.it_value = {static_cast<time_t>(Ns / 1000000000), static_cast<long>(Ns % 1000000000)};
    // Zero would disarm it.
    if (Value.it_value.tv_sec == 0 && Value.it_value.tv_nsec == 0)
        Value.it_value.tv_nsec = 1;
    timerfd_settime(Timer, 0, &Value, nullptr);
}

// An absolute time on the boot-time clock, which the sleep timer keeps.
void ArmAt(int Timer, std::int64_t Ns) {
    itimerspec Value{};
    Value.it_value = {static_cast<time_t>(Ns / 1000000000), static_cast<long>(Ns % 1000000000)};
    // Zero would disarm it.
    if (Ns <= 0)
        Value.it_value = {0, 1};
    timerfd_settime(Timer, TFD_TIMER_ABSTIME, &Value, nullptr);
}

double Seconds(TFrameClock::time_point Time) {
    return std::chrono::duration<double>(Time.time_since_epoch()).count();
}

void Drain(int Fd) {
    std::uint64_t Count;
    while (read(Fd, &Count, sizeof Count) > 0) {
    }
}

} // namespace

TBackground::~TBackground() {
    while (!FOutputs.empty()) {
        DestroyOutput(FOutputs.front());
        FOutputs.pop_front();
    }
    if (FOutputManager)
        zxdg_output_manager_v1_destroy(FOutputManager);
    if (FLayerShell)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(FLayerShell));
    if (FViewporter)
        wp_viewporter_destroy(FViewporter);
    if (FShm)
        wl_shm_destroy(FShm);
    if (FCompositor)
        wl_compositor_destroy(FCompositor);
    if (FRegistry)
        wl_registry_destroy(FRegistry);
    if (FDisplay)
        wl_display_disconnect(FDisplay);
    for (int Fd : {FSignals, FFrameTimer, FSleepTimer})
        if (Fd >= 0)
            close(Fd);
}

void TBackground::Global(wl_registry* Registry, std::uint32_t Name, const char* Interface,
                         std::uint32_t Version) {
    const auto Bind = [&](const wl_interface& Kind, std::uint32_t Most) {
        return wl_registry_bind(Registry, Name, &Kind, std::min(Version, Most));
    };
    const std::string_view Kind(Interface);
    if (Kind == wl_compositor_interface.name)
        FCompositor = static_cast<wl_compositor*>(Bind(wl_compositor_interface, 4));
    else if (Kind == wl_shm_interface.name)
        FShm = static_cast<wl_shm*>(Bind(wl_shm_interface, 1));
    else if (Kind == wp_viewporter_interface.name)
        FViewporter = static_cast<wp_viewporter*>(Bind(wp_viewporter_interface, 1));
    else if (Kind == zwlr_layer_shell_v1_interface.name)
        FLayerShell = static_cast<zwlr_layer_shell_v1*>(Bind(zwlr_layer_shell_v1_interface, 1));
    else if (Kind == zxdg_output_manager_v1_interface.name && Version >= 2) {
        FOutputManager =
            static_cast<zxdg_output_manager_v1*>(Bind(zxdg_output_manager_v1_interface, 2));
        for (TOutput& Output : FOutputs)
            Describe(Output);
    } else if (Kind == wl_output_interface.name) {
        TOutput& Output = FOutputs.emplace_back();
        Output.Owner = this;
        Output.Global = Name;
        Output.Output = static_cast<wl_output*>(Bind(wl_output_interface, 4));
        wl_output_add_listener(Output.Output, &OutputListener, &Output);
        Describe(Output);
        if (FStarted && Wanted(Output))
            CreateSurface(Output);
    }
}

void TBackground::Describe(TOutput& Output) {
    if (!FOutputManager || Output.Described)
        return;
    Output.Described = zxdg_output_manager_v1_get_xdg_output(FOutputManager, Output.Output);
    zxdg_output_v1_add_listener(Output.Described, &DescribedListener, &Output);
}

void TBackground::Named(TOutput& Output, const char* Name) {
    Output.Name = Name;
    // An output that appeared without its name has it now.
    if (FStarted && !Output.Surface && Wanted(Output))
        CreateSurface(Output);
}

void TBackground::GlobalRemove(std::uint32_t Name) {
    for (auto It = FOutputs.begin(); It != FOutputs.end(); ++It)
        if (It->Global == Name) {
            DestroyOutput(*It);
            FOutputs.erase(It);
            HandSound();
            return;
        }
}

bool TBackground::Wanted(const TOutput& Output) const {
    return FOptions.Output.empty() || Output.Name == FOptions.Output;
}

bool TBackground::CreateSurface(TOutput& Output) {
    Output.Surface = wl_compositor_create_surface(FCompositor);
    Output.Viewport = wp_viewporter_get_viewport(FViewporter, Output.Surface);
    Output.Layer =
        zwlr_layer_shell_v1_get_layer_surface(FLayerShell, Output.Surface, Output.Output,
                                              ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "emberlyn");
    zwlr_layer_surface_v1_add_listener(Output.Layer, &LayerListener, &Output);
    zwlr_layer_surface_v1_set_anchor(
        Output.Layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(Output.Layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(Output.Layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        Output.Layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // Takes no input: clicks reach the desktop's own handling.
    wl_region* Empty = wl_compositor_create_region(FCompositor);
    wl_surface_set_input_region(Output.Surface, Empty);
    wl_region_destroy(Empty);
    wl_surface_commit(Output.Surface);

    // Made once for the surface's life: the field's size never changes.
    Output.MemorySize = std::size_t(Stride) * BufferRows * BufferCount;
    const int Fd = memfd_create("emberlyn-background", MFD_CLOEXEC);
    if (Fd < 0 || ftruncate(Fd, static_cast<off_t>(Output.MemorySize)) != 0) {
        if (Fd >= 0)
            close(Fd);
        std::fprintf(stderr, "emberlyn: cannot make the fire's picture: %s\n",
                     std::strerror(errno));
        return false;
    }
    Output.Memory = mmap(nullptr, Output.MemorySize, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
    if (Output.Memory == MAP_FAILED) {
        close(Fd);
        std::fprintf(stderr, "emberlyn: cannot make the fire's picture: %s\n",
                     std::strerror(errno));
        return false;
    }
    wl_shm_pool* Pool = wl_shm_create_pool(FShm, Fd, static_cast<std::int32_t>(Output.MemorySize));
    for (int I = 0; I < BufferCount; ++I) {
        TBuffer& Buffer = Output.Buffers[I];
        const std::int32_t Offset = I * Stride * BufferRows;
        Buffer.Buffer = wl_shm_pool_create_buffer(Pool, Offset, FieldSize, BufferRows, Stride,
                                                  WL_SHM_FORMAT_XRGB8888);
        Buffer.Pixels =
            reinterpret_cast<std::uint32_t*>(static_cast<char*>(Output.Memory) + Offset);
        wl_buffer_add_listener(Buffer.Buffer, &BufferListener, &Buffer);
    }
    wl_shm_pool_destroy(Pool);
    close(Fd);
    Output.Shown.assign(std::size_t(FieldSize) * BufferRows, 0);
    Output.Next.assign(Output.Shown.size(), 0);
    Output.Damage.Invalidate();
    Kindle(Output);
    return true;
}

void TBackground::DestroySurface(TOutput& Output) {
    if (Output.Frame)
        wl_callback_destroy(Output.Frame);
    Output.Frame = nullptr;
    Output.FrameDue = false;
    Output.Configured = false;
    Output.Width = Output.Height = 0;
    for (TBuffer& Buffer : Output.Buffers) {
        if (Buffer.Buffer)
            wl_buffer_destroy(Buffer.Buffer);
        Buffer = {};
    }
    if (Output.Memory != MAP_FAILED)
        munmap(Output.Memory, Output.MemorySize);
    Output.Memory = MAP_FAILED;
    if (Output.Viewport)
        wp_viewport_destroy(Output.Viewport);
    Output.Viewport = nullptr;
    if (Output.Layer)
        zwlr_layer_surface_v1_destroy(Output.Layer);
    Output.Layer = nullptr;
    if (Output.Surface)
        wl_surface_destroy(Output.Surface);
    Output.Surface = nullptr;
}

void TBackground::DestroyOutput(TOutput& Output) {
    DestroySurface(Output);
    if (Output.Lit && FTimer)
        FTimer->RemoveFlame(Output.Flame);
    Output.Lit = false;
    if (Output.Described)
        zxdg_output_v1_destroy(Output.Described);
    Output.Described = nullptr;
    if (Output.Output) {
        if (wl_output_get_version(Output.Output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(Output.Output);
        else
            wl_output_destroy(Output.Output);
    }
    Output.Output = nullptr;
}

void TBackground::Configure(TOutput& Output, std::uint32_t Serial, std::uint32_t Width,
                            std::uint32_t Height) {
    zwlr_layer_surface_v1_ack_configure(Output.Layer, Serial);
    if (Width == 0 || Height == 0)
        return;
    // Set with the destination, which a source of fractional size needs.
    // The shown rows of the field, the highest one in part, stretched over
    // the whole output by the compositor.
    wp_viewport_set_source(Output.Viewport, wl_fixed_from_int(0),
                           wl_fixed_from_double(BufferRows - ShownRows),
                           wl_fixed_from_int(FieldSize), wl_fixed_from_double(ShownRows));
    wp_viewport_set_destination(Output.Viewport, static_cast<std::int32_t>(Width),
                                static_cast<std::int32_t>(Height));
    if (Width != Output.Width || Height != Output.Height)
        Output.Damage.Invalidate();
    Output.Width = Width;
    Output.Height = Height;
    if (!Output.Configured) {
        Output.Configured = true;
        Draw(Output);
    } else {
        wl_surface_commit(Output.Surface);
    }
}

void TBackground::Closed(TOutput& Output) {
    DestroySurface(Output);
    // An output that goes closes its surfaces before it leaves the
    // registry: whether the compositor meant this one to go is known once
    // the events sent with it are in.
    FClosedSome = true;
}

void TBackground::FrameDone(TOutput& Output) {
    wl_callback_destroy(Output.Frame);
    Output.Frame = nullptr;
    const TFrameClock::time_point Now = TFrameClock::now();
    if (FFramePeriod == TFrameClock::duration::zero() || Now >= Output.NextFrame) {
        Draw(Output);
        return;
    }
    Output.FrameDue = true;
    ArmFrameTimer();
}

void TBackground::Kindle(TOutput& Output) {
    if (Output.Lit)
        return;
    Output.Lit = true;
    FSettings.ApplyTo(Output.Flame);
    Output.Life.SetSparks(FSettings.Sparks);
    Output.LastAdvance = TFrameClock::now();
    if (FTimer)
        FTimer->AddFlame(Output.Flame);
    HandSound();
}

void TBackground::Advance(TOutput& Output) {
    const TFrameClock::time_point Now = TFrameClock::now();
    const float Seconds = std::chrono::duration<float>(Now - Output.LastAdvance).count();
    Output.LastAdvance = Now;
    Output.Flame.Advance(Seconds);
    Output.Life.Frame(Output.Flame, Seconds);
}

void TBackground::HandSound() {
    TSoundPlayer* Sound = FSound.get();
    for (TOutput& Output : FOutputs)
        if (Output.Lit) {
            Output.Life.SetSound(Sound);
            Sound = nullptr;
        }
}

void TBackground::Draw(TOutput& Output) {
    TBuffer* Free = nullptr;
    for (TBuffer& Buffer : Output.Buffers)
        if (!Buffer.Busy) {
            Free = &Buffer;
            break;
        }
    Output.FrameDue = false;
    if (FFramePeriod != TFrameClock::duration::zero()) {
        const TFrameClock::time_point Now = TFrameClock::now();
        Output.NextFrame += FFramePeriod;
        if (Output.NextFrame <= Now)
            Output.NextFrame = Now + FFramePeriod;
    }
    Output.Frame = wl_surface_frame(Output.Surface);
    wl_callback_add_listener(Output.Frame, &FrameListener, &Output);
    bool Sent = false;
    if (Free) {
        Advance(Output);
        std::uint32_t* Next = Output.Next.data();
        ConvertFlameBottomRows(Output.Flame, FPalette, Next, BufferRows, FieldSize);
        // A spark is one texel, scaled with the fire as an ember would be.
        PaintSparks(Output.Life.Sparks(), FPalette, Next, FieldSize, BufferRows, FieldSize, 1);
        // A picture that stands still, as a fire burnt out does, costs the compositor nothing.
        if (Output.Damage.Compare(Output.Shown.data(), Next)) {
            Output.Damage.Commit(static_cast<int>(Free - Output.Buffers));
            for (const TBufferDamage::TRows Rows : Output.Damage.Redraw())
                std::memcpy(Free->Pixels + std::ptrdiff_t(Rows.First) * FieldSize,
                            Next + std::ptrdiff_t(Rows.First) * FieldSize,
                            std::size_t(Rows.Count) * Stride);
            Free->Busy = true;
            wl_surface_attach(Output.Surface, Free->Buffer, 0, 0);
            for (const TBufferDamage::TRect Rect : Output.Damage.Damage())
                wl_surface_damage_buffer(Output.Surface, Rect.X, Rect.Y, Rect.Width, Rect.Height);
            Output.Shown.swap(Output.Next);
            Sent = true;
        }
    }
    wl_surface_commit(Output.Surface);
    // The sound starts once the first picture is on its way to the screen.
    if (Sent && FSound && !FSoundStarted) {
        FSoundStarted = true;
        FSound->PlaySound(FSound->Sound());
        CrackleTick();
    }
}

void TBackground::CrackleTick() {
    const TFrameClock::time_point Now = TFrameClock::now();
    const double Next = FSound->Tick(Seconds(Now));
    FCrackleDue = Next < 0 ? TFrameClock::time_point::max()
                           : Now + std::chrono::duration_cast<TFrameClock::duration>(
                                       std::chrono::duration<double>(Next));
}

void TBackground::ArmFrameTimer() {
    TFrameClock::time_point Earliest = TFrameClock::time_point::max();
    for (const TOutput& Output : FOutputs)
        if (Output.FrameDue)
            Earliest = std::min(Earliest, Output.NextFrame);
    if (Earliest != TFrameClock::time_point::max())
        Arm(FFrameTimer, std::max(Earliest - TFrameClock::now(), TFrameClock::duration::zero()));
}

void TBackground::FrameTimer() {
    Drain(FFrameTimer);
    const TFrameClock::time_point Now = TFrameClock::now();
    for (TOutput& Output : FOutputs)
        if (Output.FrameDue && Now >= Output.NextFrame)
            Draw(Output);
    ArmFrameTimer();
}

void TBackground::ArmSleepTimer() {
    ArmAt(FSleepTimer, FTimer->DueNs());
}

void TBackground::SleepTimer() {
    Drain(FSleepTimer);
    const bool WasBurningDown = FTimer->BurningDown();
    FTimer->Tick();
    // Outputs that show nothing ask for no frames; the fire burns down all
    // the same.
    if (WasBurningDown)
        for (TOutput& Output : FOutputs)
            if (Output.Lit)
                Advance(Output);
    if (FSound && FTimer->BurningDown()) {
        FSound->SetGain(FGain, FTimer->FadeGain());
        CrackleTick();
    }
    if (FTimer->Done()) {
        FQuit = true;
        FBurntOut = !FTimer->SleptPastDeadline();
    } else
        ArmSleepTimer();
}

bool TBackground::Dispatch() {
    // The compositor gone or refusing us: nothing left to draw on.
    if (wl_display_dispatch_pending(FDisplay) < 0)
        return false;
    while (FClosedSome) {
        FClosedSome = false;
        // The compositor may keep the program waiting here.
        const TEndOnSignal Waiting(FSignals);
        if (wl_display_roundtrip(FDisplay) < 0)
            return false;
        // Closed on outputs that stay: the compositor wants the fire gone.
        const bool Open = std::any_of(FOutputs.begin(), FOutputs.end(),
                                      [](const TOutput& Output) { return Output.Surface; });
        const bool Refused = std::any_of(FOutputs.begin(), FOutputs.end(),
                                         [&](const TOutput& O) { return !O.Surface && Wanted(O); });
        if (!Open && Refused)
            FQuit = true;
    }
    return true;
}

int TBackground::Lost() {
    // The compositor going away ends the background as a signal does; a
    // protocol error is this program's fault and is said so.
    if (wl_display_get_error(FDisplay) == EPROTO) {
        std::fprintf(stderr, "emberlyn: the compositor refused the background\n");
        return 1;
    }
    return 0;
}

int TBackground::Run() {
    // Taken from the first moment, so that a session ending while the
    // background starts still ends it with exit 0; blocked before any
    // thread starts, so that every one leaves them to the signalfd.
    const sigset_t Ending = TerminationSignalSet();
    sigprocmask(SIG_BLOCK, &Ending, nullptr);
    FSignals = signalfd(-1, &Ending, SFD_CLOEXEC | SFD_NONBLOCK);
    if (FSignals < 0) {
        std::fprintf(stderr, "emberlyn: %s\n", std::strerror(errno));
        return 1;
    }
    // The start waits on the compositor and the sound server, however long
    // they take; a signal meanwhile ends it at once.
    std::optional<TEndOnSignal> Starting(std::in_place, FSignals);
    if (const std::optional<int> Failed = Connect())
        return *Failed;
    if (const std::optional<int> Failed = Light())
        return *Failed;
    FStarted = true;
    for (TOutput& Output : FOutputs)
        if (Wanted(Output) && !CreateSurface(Output))
            return 1;

    Starting.reset();
    return Loop();
}

std::optional<int> TBackground::Connect() {
    FDisplay = wl_display_connect(nullptr);
    if (!FDisplay) {
        std::fprintf(stderr, "emberlyn: cannot connect to the Wayland display\n");
        return 1;
    }
    FRegistry = wl_display_get_registry(FDisplay);
    wl_registry_add_listener(FRegistry, &RegistryListener, this);
    // The globals, then what the outputs tell of themselves.
    if (wl_display_roundtrip(FDisplay) < 0 || wl_display_roundtrip(FDisplay) < 0) {
        std::fprintf(stderr, "emberlyn: the Wayland display closed the connection\n");
        return 1;
    }
    if (!FLayerShell) {
        std::fprintf(stderr, "emberlyn: the compositor cannot show a background "
                             "(it has no wlr-layer-shell)\n");
        return 1;
    }
    if (!FCompositor || !FShm || !FViewporter) {
        std::fprintf(stderr, "emberlyn: the compositor cannot show a background "
                             "(it has no wp_viewporter)\n");
        return 1;
    }
    if (!FOptions.Output.empty() &&
        std::none_of(FOutputs.begin(), FOutputs.end(),
                     [&](const TOutput& Output) { return Output.Name == FOptions.Output; })) {
        std::string Known;
        for (const TOutput& Output : FOutputs)
            if (!Output.Name.empty())
                Known += (Known.empty() ? "" : ", ") + ShownInLine(Output.Name);
        std::fprintf(stderr, "emberlyn: --output '%s': no such output (there are: %s)\n",
                     ShownInLine(FOptions.Output).c_str(), Known.empty() ? "none" : Known.c_str());
        return 2;
    }
    return std::nullopt;
}

// The fire as the user's settings have it, its sound and its timer.
std::optional<int> TBackground::Light() {
    // The settings as they are at the start: the window may change them later.
    FSettings = TFireSettings::FromFile(DefaultSettingsFileName());
    {
        // Every fire has the same colours.
        TFlame2D Coloured;
        FSettings.ApplyTo(Coloured);
        FPalette = OpaquePalette(Coloured);
    }
    if (FOptions.Sound) {
        // Without a device the fire burns silently, as the window's does.
        FSound = std::make_unique<TSoundPlayer>();
        if (FSound->InitSound())
            FSound->LoadSound(FireSound, FireSoundSize);
        if (FSound->Loaded()) {
            FGain = FSettings.Gain();
            FSound->SetGain(FGain, 1.0f);
        } else {
            FSound.reset();
        }
    }
    if (FOptions.MaxFps > 0)
        FFramePeriod = std::chrono::duration_cast<TFrameClock::duration>(
            std::chrono::duration<double>(1.0 / FOptions.MaxFps));

    FFrameTimer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    // Goes on in suspend, as the timer's own clock does.
    FSleepTimer = timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (FFrameTimer < 0 || FSleepTimer < 0) {
        std::fprintf(stderr, "emberlyn: %s\n", std::strerror(errno));
        return 1;
    }
    if (FOptions.TimerMinutes > 0) {
        FTimer.emplace();
        FTimer->Set(FOptions.TimerMinutes);
        ArmSleepTimer();
    }
    return std::nullopt;
}

int TBackground::Loop() {
    const int Display = wl_display_get_fd(FDisplay);
    while (!FQuit) {
        while (wl_display_prepare_read(FDisplay) != 0)
            if (!Dispatch())
                return Lost();
        if (FQuit) {
            wl_display_cancel_read(FDisplay);
            break;
        }
        // What the compositor cannot take now is sent once it can.
        pollfd Fds[4] = {{Display, POLLIN, 0},
                         {FSignals, POLLIN, 0},
                         {FFrameTimer, POLLIN, 0},
                         {FSleepTimer, POLLIN, 0}};
        if (wl_display_flush(FDisplay) < 0 && errno == EAGAIN)
            Fds[0].events |= POLLOUT;
        // The next crackle's moment is the only deadline without a timer.
        timespec Wait{};
        const timespec* Timeout = nullptr;
        if (FCrackleDue != TFrameClock::time_point::max()) {
            const auto Ns =
                std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              FCrackleDue - TFrameClock::now())
                                              .count());
            Wait = {static_cast<time_t>(Ns / 1000000000), static_cast<long>(Ns % 1000000000)};
            Timeout = &Wait;
        }
        if (ppoll(Fds, 4, Timeout, nullptr) < 0) {
            wl_display_cancel_read(FDisplay);
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (Fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(FDisplay) < 0)
                return Lost();
        } else {
            wl_display_cancel_read(FDisplay);
        }
        if (!Dispatch())
            return Lost();
        if (Fds[1].revents & POLLIN)
            return 0;
        if (Fds[2].revents & POLLIN)
            FrameTimer();
        if (Fds[3].revents & POLLIN)
            SleepTimer();
        if (TFrameClock::now() >= FCrackleDue)
            CrackleTick();
    }
    wl_display_flush(FDisplay);
    return 0;
}

int RunBackground(const TBackgroundOptions& Options) {
    int Result = 0;
    bool BurntOut = false;
    {
        TBackground Background(Options);
        Result = Background.Run();
        BurntOut = Background.BurntOut();
    }
    if (BurntOut && Options.BurntOut)
        Options.BurntOut();
    return Result;
}
