#pragma once

#include <QMainWindow>
#include <bitset>
#include <cstdint>
#include <memory>

#include "BootClock.h"
#include "CommandLine.h"
#include "FireImage.h"
#include "FireScaler.h"
#include "ui_FormSettings.h"

class QAction;
class TFlame2D;
class TIniPropStorage;
class TOpenGLControl;
class TScreenSaverTarget;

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
    void GLPaint(QObject* Sender);
    void GLResize(QObject* Sender);
    void AdvanceFrame(float Seconds);
    void UpdateTexture();
    void AllocTexture(std::int32_t Width, std::int32_t Height);
    std::uint32_t CreateTexture(std::int32_t Width, std::int32_t Height, const void* Pixels);
    void UploadTexture(std::uint32_t Texture, std::int32_t Width, std::int32_t Height,
                       const void* Pixels);
    void DrawFire();
    void SetBlending(bool Enabled);
    void FreePixels();
    QString GetGLInfo();

    // The fire sound, at the gain of the slider, Mute and the fade.
    void ApplyVolume();
    class TSoundPart* SoundPart = nullptr;

    // The sleep timer, and the display kept awake in full screen.
    void InitSleepTimer();
    // Minutes until the burn-down, or 0 for none; a burn-down under way is lit again.
    void SetSleepTimer(double Minutes);
    void SleepTimerExpired();
    // Looks at the deadline: on every tick, and when the computer wakes.
    void SleepTimerTick();
    // Moves a running timer's deadline on; a burn-down under way is left be.
    void AddSleepMinutes(double Minutes);
    // Once the fire is out: asks the system to suspend, then quits.
    void SuspendAndQuit();
    void Quit();
    // --timer-action takes the menu's place for this run; what is saved
    // stays the user's own choice unless they pick another in the menu.
    void ApplyTimerActionOption();
    void KeepSavedTimerAction();
    bool TimerActionFromCommandLine = false;
    bool SavedTimerSuspend = false;
    void BurnDownTick();
    void UpdateSleepTimerCaption();
    void InitDisplayAwake();
    // Held only while the fire can be seen: full screen, exposed, not
    // minimized; taken up once the window's state has settled.
    void UpdateDisplayAwake();
    bool DisplayAwakeWanted() const;
    void ApplyDisplayAwake();
    // The boot-time clock the timer and the burn-down keep to, and the
    // awake clock that tells a suspend from it.
    TClock Clock = BootTimeNs;
    TClock AwakeClock = AwakeTimeNs;
    int MsUntil(std::int64_t DeadlineNs) const;
    // Whether the computer slept since the last call.
    bool SleptSinceLastLook();
    std::int64_t LastLookBootNs = 0;
    std::int64_t LastLookAwakeNs = 0;
    // The deadline passed, or the burn-down ran, while the computer slept.
    bool WokeAfterDeadline = false;
    class QTimer* SleepTimer = nullptr;
    class QTimer* SleepCaptionTimer = nullptr;
    class QTimer* BurnDownTimer = nullptr;
    // Boot-time nanoseconds at which the timer runs out and the burn-down began.
    std::int64_t SleepDeadlineNs = 0;
    std::int64_t BurnDownStartNs = 0;
    std::int64_t BurnDownLastTickNs = 0;
    // Multiplied into the sound's gain: 1 but while the burn-down fades it to 0.
    float FadeGain = 1.0f;
    bool BurntOut = false;
    class TDisplayInhibitor* DisplayInhibitor = nullptr;
    class TIdleInhibitor* IdleInhibitor = nullptr;
    class TServerSaverHold* ServerSaverHold = nullptr;
    class QTimer* DisplayAwakeTimer = nullptr;
    class TWindowCover* WindowCover = nullptr;
    // No frames while the view cannot be seen, fewer while power is short.
    void InitFrameSaving();
    void UpdateFrameSaving();
    class TWindowCover* ViewCover = nullptr;
    class TScreenBlank* ScreenBlank = nullptr;
    class TPowerSaving* PowerSaving = nullptr;

    // Media controls on the session bus; none in screensaver mode.
    void InitMediaControls();
    // Once the remembered settings are in, so the bus never sees the design's.
    void RegisterMediaControls();
    void UpdateMediaControls();
    class TMediaPlayer* MediaPlayer = nullptr;
    // The bus asked for a volume of nothing, which is muting: it reads back
    // as nothing until the sound is heard again.
    bool VolumeToNothing = false;

    // Presenting the picture without OpenGL.
    // The part of the texture the quad shows, from its bottom up.
    static constexpr float TopT = FireTopT;
    void RasterPaint(QObject* Sender);
    void StartSoundAfterFirstFrame();
    TFireScaler Scaler{256, 256, TopT};
    // The About box's driver lines, asked once.
    QString GLInfo;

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
    void FollowWindowState();
    void ShowFullScreenLook(bool Full);
    void UpdateCursor(bool FromFrame, float Seconds);

    TIniPropStorage* IniPropStorage = nullptr;
    // What the command line asked of this run.
    const TCommandLine LaunchOptions;

    // Private in spirit; open so the tests can watch the window's state.
    std::uint32_t TextureId = 0;
    std::unique_ptr<std::uint32_t[]> Pixels;
    std::int32_t PixelsWidth = 0;
    std::int32_t PixelsHeight = 0;
    TOpenGLControl* OpenGLControl = nullptr;
    bool FullScreen = false;
    float CursorDelay = 0.0f;
    std::unique_ptr<TFlame2D> Flame;
    // A frame has been presented.
    bool FramePresented = false;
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
