#pragma once

#include <QMainWindow>
#include <bitset>
#include <cstdint>
#include <memory>

#include "CommandLine.h"
#include "ui_FormSettings.h"

class QAction;
class TFlame2D;
class TIniPropStorage;
class TLivingFire;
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
    // The driver that draws the fire, as the About box shows it.
    QString GetGLInfo();
    // Paints the view, advancing the flame by each frame's time.
    class TFireView* FireView = nullptr;

    // The fire sound, at the gain of the slider, Mute and the fade.
    void ApplyVolume();
    class TSoundPart* SoundPart = nullptr;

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
    class TWindowSleepTimer* SleepTimer = nullptr;
    // Asks the display hold to look again.
    void UpdateDisplayAwake();
    // The display kept awake while the fire is seen full screen.
    class TDisplayHold* DisplayHold = nullptr;
    // No frames while the view cannot be seen, fewer while power is short.
    class TFrameSaving* FrameSaving = nullptr;
    // The fire heard while nobody sees it burns on undrawn.
    class TUnseenFire* UnseenFire = nullptr;

    // Media controls on the session bus; none in screensaver mode.
    void InitMediaControls();
    // Once the remembered settings are in, so the bus never sees the design's.
    void RegisterMediaControls();
    class TMediaControls* MediaControls = nullptr;

    void StartSoundAfterFirstFrame();

    // Screensaver mode.
    // Draws the fire into the window the saver handed over, without ever
    // showing this window; the target must outlive the form's view.
    void StartScreenSaver(TScreenSaverTarget& Target);
    void FitScreenSaver(QSize Size);
    // A size in device pixels as the view's geometry has it.
    QSize ViewSize(QSize DeviceSize) const;
    // Drawn into the root window: a fire on every monitor.
    class TMonitorFires* MonitorFires = nullptr;
    // Opens the device and plays, once this copy's turn has come.
    void TakeSoundTurn();
    class TSoundTurn* SoundTurn = nullptr;

    void SetColor(std::int32_t Index);
    void HidePanels();
    void ShowPanel(QGroupBox* Panel, QSlider* Slider);
    void SetFullScreen(bool Value);
    void ShowFullScreenLook(bool Full);
    // Full screen, followed as the window manager reports it, and the
    // cursor that hides itself in it.
    class TFullScreen* FullScreenMode = nullptr;

    TIniPropStorage* IniPropStorage = nullptr;
    // What the command line asked of this run.
    const TCommandLine LaunchOptions;

    // The window's components, as the tests watch them too.
    TOpenGLControl* OpenGLControl = nullptr;
    std::unique_ptr<TFlame2D> Flame;
    // Its flare-ups, their sparks and crackles, and the sound's bed following the fire.
    std::unique_ptr<TLivingFire> LivingFire;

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
    // The command line chose the timer's action for this run, over the
    // saved choice.
    bool TimerActionFromCommandLine = false;
    bool SavedTimerSuspend = false;
    // Multiplied into the sound's gain: 1 but while the burn-down fades it to 0.
    float FadeGain = 1.0f;
    // A frame has been presented.
    bool FramePresented = false;
    // A close has run, and written whatever this run writes.
    bool Closed = false;
};

// The one main window, set by the main block.
extern TFormSettings* FormSettings;
