// Start-up and life of the main window.
#include "FSettings.h"

#include "Accessibility.h"
#include "DisplayHold.h"
#include "DisplayLoss.h"
#include "FireSettings.h"
#include "FireView.h"
#include "FlameClasses.h"
#include "FrameSaving.h"
#include "FullScreen.h"
#include "IdleHook.h"
#include "IniPropStorage.h"
#include "KeyCodes.h"
#include "LivingFire.h"
#include "MediaControls.h"
#include "MonitorFires.h"
#include "OpenGLControl.h"
#include "SoundPart.h"
#include "UnseenFire.h"
#include "WindowSleepTimer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

TFormSettings* FormSettings = nullptr;

namespace {

void SaveSettings(TFormSettings& Form) {
    // A screensaver shows the user's fire but never changes their settings.
    if (Form.LaunchOptions.ScreenSaver())
        return;
    Form.KeepSavedTimerAction();
    Form.IniPropStorage->Save();
}

} // namespace

TFormSettings::TFormSettings(const TCommandLine& Options, QWidget* Parent)
    : QMainWindow(Parent), LaunchOptions(Options) {
    InstallAccessibility();
    setupUi(this);
    IniPropStorage = new TIniPropStorage(this);
    FullScreenMode = new TFullScreen(this);
    connect(FullScreenMode, &TFullScreen::Changed, this, &TFormSettings::ShowFullScreenLook);
    // The window's size is the size of its client area, below the menu.
    resize(800, 633 + MainMenu->sizeHint().height());
    if (const QScreen* Primary = QGuiApplication::primaryScreen())
        move(Primary->availableGeometry().center() - rect().center());
    for (QGroupBox* Panel :
         {GroupBoxFlameWidth, GroupBoxFlameDecay, GroupBoxBurningRate, GroupBoxSoundVolume}) {
        // A slider is spoken as what it sets, without the caption's indent.
        Panel->findChild<QSlider*>()->setAccessibleName(Panel->title().trimmed());
        // Movement over a panel is the panel's own, not the window's.
        Panel->setAttribute(Qt::WA_NoMousePropagation);
        // A panel keeps its own background when the window turns black.
        QPalette Own = Panel->palette();
        Own.setColor(QPalette::Window, Own.color(QPalette::Window));
        Panel->setPalette(Own);
        Panel->setAutoFillBackground(true);
    }
    BindHandlers();
    FormCreate(this);
    IniPropStorage->Restore();
    LivingFire->SetSparks(MenuSparks->isChecked());
    connect(MenuSparks, &QAction::toggled, this, [this](bool On) {
        HidePanels();
        LivingFire->SetSparks(On);
    });
    ApplyTimerActionOption();
    // A session may end by taking the display away, which ends the process
    // without a close: what the close would write is written then.
    if (!LaunchOptions.ScreenSaver())
        OnDisplayLoss(this, [this] {
            if (!Closed)
                SaveSettings(*this);
        });
}

TFormSettings::~TFormSettings() {
    FormDestroy(this);
}

void TFormSettings::BindHandlers() {
    for (QAction* Item :
         {MenuQuit, MenuFullScreen, MenuWidth, MenuDecay, MenuRate, MenuRed, MenuOrange, MenuYellow,
          MenuMute, MenuVolume, MenuWebSite, MenuContactUs, MenuAbout})
        connect(Item, &QAction::triggered, this, [this, Item] { MenuClick(Item); });
    // Connected after the form description has loaded, so loading raises no
    // change; a slider reports only a real change of its clamped value.
    connect(TrackBarFlameWidth, &QSlider::valueChanged, this,
            [this] { TrackBarFlameWidthChange(TrackBarFlameWidth); });
    connect(TrackBarFlameDecay, &QSlider::valueChanged, this,
            [this] { TrackBarFlameDecayChange(TrackBarFlameDecay); });
    connect(TrackBarBurningRate, &QSlider::valueChanged, this,
            [this] { TrackBarBurningRateChange(TrackBarBurningRate); });
    connect(TrackBarSoundVolume, &QSlider::valueChanged, this,
            [this] { TrackBarSoundVolumeChange(TrackBarSoundVolume); });
}

void TFormSettings::FormCreate(QObject*) {
    Flame = std::make_unique<TFlame2D>();
    Flame->SetUseAlpha(true);
    LivingFire = std::make_unique<TLivingFire>();
    SoundPart = new TSoundPart(this);
    LivingFire->SetSound(&SoundPart->Player());
    CreateGLControl(this);
    // A screensaver opens the audio device only when its turn to play comes.
    if (!LaunchOptions.ScreenSaver())
        SoundPart->Open();
    InitSleepTimer();
    FrameSaving = new TFrameSaving(OpenGLControl, LaunchOptions.ScreenSaver(), this);
    UnseenFire = new TUnseenFire(
        *OpenGLControl, *Flame, *LivingFire, *SoundPart,
        [this] { return SleepTimer && SleepTimer->BurningDown(); }, this);
    // A fire nobody can see keeps nothing awake: not behind a locked screen,
    // nor once it has burnt out.
    DisplayHold = new TDisplayHold(this, OpenGLControl, [this] {
        return !LaunchOptions.ScreenSaver() && !FrameSaving->ScreenBlank() &&
               !(SleepTimer && SleepTimer->BurntOut());
    });
    connect(FrameSaving, &TFrameSaving::ScreenBlankChanged, this,
            &TFormSettings::UpdateDisplayAwake);
    InitMediaControls();
    TIdleHook::Instance().AddHandler(
        this, [this](QObject* Sender, bool& Done) { AppIdle(Sender, Done); }, true);
    // The whole program going to the background silences the fire too, not
    // only the main window losing the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState State) {
                if (State == Qt::ApplicationActive)
                    FormActivate(qApp);
                else
                    FormDeactivate(qApp);
            });
}

void TFormSettings::FormShow(QObject*) {
    for (QAction* Item : MenuFlame->actions())
        if (Item->isChecked() && Item->actionGroup() && Item->actionGroup()->isExclusive())
            SetColor(Item->property("Tag").toInt());
    ApplyVolume();
    RegisterMediaControls();
}

void TFormSettings::FormDestroy(QObject*) {
    // The other monitors' fires follow the form's flame.
    delete std::exchange(MonitorFires, nullptr);
    Flame.reset();
    // The sound goes before the fire's events stop reaching it.
    if (LivingFire)
        LivingFire->SetSound(nullptr);
    if (FireView)
        FireView->FreePixels();
    SoundPart->Close();
}

void TFormSettings::AppIdle(QObject*, bool& Done) {
    Done = false;
    if (OpenGLControl)
        OpenGLControl->Invalidate();
    if (MonitorFires)
        MonitorFires->Invalidate();
}

void TFormSettings::InitMediaControls() {
    // A screensaver's fire is no player the user controls.
    if (LaunchOptions.ScreenSaver())
        return;
    MediaControls = new TMediaControls({this, MenuMute, MenuQuit, TrackBarSoundVolume, SoundPart});
    connect(MediaControls, &TMediaControls::VolumeChanged, this, &TFormSettings::ApplyVolume);
}

void TFormSettings::RegisterMediaControls() {
    if (MediaControls)
        MediaControls->Register();
}

void TFormSettings::UpdateDisplayAwake() {
    DisplayHold->Update();
}

void TFormSettings::SetColor(std::int32_t Index) {
    Flame->SetColorScheme(ColorScheme(Index));
}

void TFormSettings::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    // Key preview: the window sees every key before the focused control.
    if (!FKeyPreviewTarget && windowHandle()) {
        FKeyPreviewTarget = windowHandle();
        FKeyPreviewTarget->installEventFilter(this);
    }
    if (!Event->spontaneous())
        FormShow(this);
}

void TFormSettings::closeEvent(QCloseEvent* Event) {
    SaveSettings(*this);
    Closed = true;
    if (OpenGLControl)
        OpenGLControl->Settle();
    QMainWindow::closeEvent(Event);
}

void TFormSettings::changeEvent(QEvent* Event) {
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FormActivate(this);
        else
            FormDeactivate(this);
    }
}

void TFormSettings::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint Pos = Event->position().toPoint();
    FormMouseMove(this, Event->modifiers(), Pos.x(), Pos.y());
}

bool TFormSettings::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FKeyPreviewTarget) {
        const QEvent::Type Type = Event->type();
        if (Type == QEvent::KeyPress || Type == QEvent::KeyRelease) {
            auto* KeyEvent = static_cast<QKeyEvent*>(Event);
            if (!KeyEvent->isAutoRepeat()) {
                std::uint16_t Key = VirtualKey(KeyEvent->key());
                if (Type == QEvent::KeyPress) {
                    // On Wayland a key for an open menu comes through the
                    // window; the menu takes it, and its release is not ours.
                    if (!QApplication::activePopupWidget())
                        FKeysDown.set(Key);
                } else if (FKeysDown.test(Key)) {
                    // A key pressed elsewhere, say the Escape that closed a
                    // dialog or a menu, has done its work there.
                    FKeysDown.reset(Key);
                    FormKeyUp(this, Key, KeyEvent->modifiers());
                }
            }
        } else if (Type == QEvent::FocusOut) {
            // Their releases go elsewhere now.
            FKeysDown.reset();
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}
