#pragma once

#include <QMainWindow>
#include <bitset>
#include <cstdint>
#include <memory>

#include "CommandLine.h"
#include "DevicePause.h"
#include "ui_FormSettings.h"

class QAction;
class QIODevice;
class TFlame2D;
class TCrackles;
class TIniPropStorage;
class TOpenGLControl;
class TScreenSaverTarget;

// The two OpenAL object names of the fire sound.
struct TSound {
    std::uint32_t SoundBuffer = 0;
    std::uint32_t SoundSource = 0;
};

// The fmt chunk of a RIFF/WAVE image, header included, exactly as stored.
#pragma pack(push, 1)
struct WaveFormat {
    char ChunkID[4];
    std::uint32_t ChunkSize;
    std::uint16_t FormatTag;
    std::uint16_t Channels;
    std::uint32_t SampleRate;
    std::uint32_t ByteRate;
    std::uint16_t BlockAlign;
    std::uint16_t BitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 24);

class TFormSettings : public QMainWindow, public Ui::FormSettings {
    Q_OBJECT

public:
    explicit TFormSettings(const TCommandLine& Options = {}, QWidget* Parent = nullptr);
    ~TFormSettings() override;

    // Event handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void FormActivate(QObject* Sender);
    void FormDeactivate(QObject* Sender);
    void FormKeyUp(QObject* Sender, std::uint16_t& Key, Qt::KeyboardModifiers Shift);
    void FormMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void AppIdle(QObject* Sender, bool& Done);
    void MenuClick(QObject* Sender);
    void OnFullScreenClick(QObject* Sender);
    void TrackBarFlameWidthChange(QObject* Sender);
    void TrackBarFlameDecayChange(QObject* Sender);
    void TrackBarBurningRateChange(QObject* Sender);
    void TrackBarSoundVolumeChange(QObject* Sender);

    // The fire view.
    void CreateGLControl(QWidget* Parent);
    void DestroyGLControl();
    // The driver that draws the fire, as the About box shows it.
    QString GetGLInfo();
    // Paints the view, advancing the flame by each frame's time.
    class TFireView* FireView = nullptr;

    // The built-in sound image; these use none of the window's state.
    static bool LoadWaveFromMemory(const void* Buffer, std::int32_t Size, WaveFormat& Format,
                                   unsigned char*& Data, std::int32_t& DataSize);
    static bool ReadWave(QIODevice& Stream, WaveFormat& Format, unsigned char*& Data,
                         std::int32_t& DataSize);

    // The sound player.
    void InitSound();
    void LoadSound(TSound& Sound);
    void SetSoundGain(TSound Sound, float Gain);
    void PlaySound(TSound Sound);
    void StopSound(TSound Sound);
    void DoneSound();
    void ApplyVolume();

    // Live crackles over the looping bed.
    bool IsFireSound(TSound Target) const;
    // Made with the sound's context, deleted before it; none without a device.
    TCrackles* Crackles = nullptr;
    // Calls on the crackles when they ask to be called.
    class QTimer* CrackleTimer = nullptr;
    // The mixer stopped a moment after the sound fell silent, and started again with it.
    std::unique_ptr<TDevicePause> DevicePause;
    class QTimer* DevicePauseTimer = nullptr;
    void CrackleTick();

    // The sleep timer, and the display kept awake in full screen.
    void InitSleepTimer();
    // Minutes until the burn-down, or 0 for none; a burn-down under way is lit again.
    void SetSleepTimer(double Minutes);
    // Once the fire is out: quits, or asks the system to suspend, then quits.
    void SleepTimerEnded();
    void SuspendAndQuit();
    void Quit();
    // --timer-action takes the menu's place for this run; what is saved
    // stays the user's own choice unless they pick another in the menu.
    void ApplyTimerActionOption();
    void KeepSavedTimerAction();
    bool TimerActionFromCommandLine = false;
    bool SavedTimerSuspend = false;
    class TWindowSleepTimer* SleepTimer = nullptr;
    // Multiplied into the sound's gain: 1 but while the burn-down fades it to 0.
    float FadeGain = 1.0f;
    // Asks the display hold to look again.
    void UpdateDisplayAwake();
    // The display kept awake while the fire is seen full screen.
    class TDisplayHold* DisplayHold = nullptr;
    // No frames while the view cannot be seen, fewer while power is short.
    class TFrameSaving* FrameSaving = nullptr;

    // Media controls on the session bus; none in screensaver mode.
    void InitMediaControls();
    // Once the remembered settings are in, so the bus never sees the design's.
    void RegisterMediaControls();
    void UpdateMediaControls();
    class TMediaPlayer* MediaPlayer = nullptr;
    // The bus asked for a volume of nothing, which is muting: it reads back
    // as nothing until the sound is heard again.
    bool VolumeToNothing = false;
    // Whether the fire's sound was last given a gain above silence.
    bool SoundHeard = false;

    void StartSoundAfterFirstFrame();

    // Screensaver mode.
    // Draws the fire into the window the saver handed over, without ever
    // showing this window; the target must outlive the form's view.
    void StartScreenSaver(TScreenSaverTarget& Target);
    void FitScreenSaver(QSize Size);
    // Opens the device and plays, once this copy's turn has come.
    void TakeSoundTurn();
    class TSoundTurn* SoundTurn = nullptr;

    void SetColor(std::int32_t Index);
    void HidePanels();
    void SetFullScreen(bool Value);
    void ShowFullScreenLook(bool Full);
    // Full screen, followed as the window manager reports it, and the
    // cursor that hides itself in it.
    class TFullScreen* FullScreenMode = nullptr;

    TIniPropStorage* IniPropStorage = nullptr;
    // What the command line asked of this run.
    const TCommandLine LaunchOptions;

    // Private in spirit; open so the tests can watch the window's state.
    TOpenGLControl* OpenGLControl = nullptr;
    std::unique_ptr<TFlame2D> Flame;
    TSound Sound;
    bool SoundStarted = false;
    // A frame has been presented.
    bool FramePresented = false;
    // The image LoadSound reads: the built-in fire sound.
    const unsigned char* SoundImage = nullptr;
    std::int32_t SoundImageSize = 0;
    // A close has run, and written whatever this run writes.
    bool Closed = false;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BindHandlers();
    void SetWindowColor(const QColor& Color);
    QObject* FKeyPreviewTarget = nullptr;
    // Keys whose press this window saw, by key code; only their release acts.
    std::bitset<256> FKeysDown;
};

// The one main window, set by the main block.
extern TFormSettings* FormSettings;
