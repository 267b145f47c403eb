// Menu commands, keys and the adjustment panels.
#include "FSettings.h"

#include "FAbout.h"
#include "FireSettings.h"
#include "FlameClasses.h"
#include "FullScreen.h"
#include "LivingFire.h"
#include "WebPages.h"

#include <QActionGroup>

namespace {

constexpr std::uint16_t KeyEscape = 27;
constexpr std::uint16_t KeyF11 = 122;

// The colour items are the menu's only radio items: checkable actions of one
// exclusive group.
bool IsRadioItem(const QAction* Item) {
    return Item && Item->actionGroup() && Item->actionGroup()->isExclusive();
}

} // namespace

void TFormSettings::MenuClick(QObject* Sender) {
    HidePanels();
    if (Sender == MenuFullScreen)
        FullScreenMode->Toggle();
    else if (Sender == MenuQuit)
        close();
    else if (Sender == MenuWidth)
        ShowPanel(GroupBoxFlameWidth, TrackBarFlameWidth);
    else if (Sender == MenuDecay)
        ShowPanel(GroupBoxFlameDecay, TrackBarFlameDecay);
    else if (Sender == MenuRate)
        ShowPanel(GroupBoxBurningRate, TrackBarBurningRate);
    else if (Sender == MenuMute)
        ApplyVolume();
    else if (Sender == MenuVolume)
        ShowPanel(GroupBoxSoundVolume, TrackBarSoundVolume);
    else if (auto* Item = qobject_cast<QAction*>(Sender); IsRadioItem(Item))
        SetColor(Item->property("Tag").toInt());
    else if (Sender == MenuWebSite)
        OpenWebPage(HomePageUrl());
    else if (Sender == MenuContactUs)
        OpenWebPage(ContactPageUrl());
    else if (Sender == MenuAbout) {
        const QString Text = GetGLInfo();
        AboutBox->ShowAbout("Emberlyn", ProgramVersion(), Text);
    }
}

void TFormSettings::ShowPanel(QGroupBox* Panel, QSlider* Slider) {
    Panel->setVisible(true);
    // The keys move what was just asked for, and a screen reader speaks it. As a shortcut's
    // focus, it is marked: a command's panel is there to be set, by keys as well as the mouse.
    Slider->setFocus(Qt::ShortcutFocusReason);
}

void TFormSettings::HidePanels() {
    for (QWidget* Panel :
         {GroupBoxFlameWidth, GroupBoxFlameDecay, GroupBoxBurningRate, GroupBoxSoundVolume}) {
        // Qt leaves the focus on a hidden slider when nothing else takes it,
        // and the arrow keys would change what is no longer on screen.
        if (QWidget* Focus = focusWidget(); Focus && Panel->isAncestorOf(Focus))
            Focus->clearFocus();
        Panel->setVisible(false);
    }
}

void TFormSettings::TrackBarFlameWidthChange(QObject*) {
    Flame->SetFlameWidth(FlameWidthCells(TrackBarFlameWidth->value()));
    LivingFire->FieldCleared();
}

void TFormSettings::TrackBarFlameDecayChange(QObject*) {
    Flame->Decay = DecayFromPosition(TrackBarFlameDecay->value());
}

void TFormSettings::TrackBarBurningRateChange(QObject*) {
    Flame->SetBurningRate(BurningRateFromPosition(TrackBarBurningRate->value()));
}

void TFormSettings::SetFullScreen(bool Value) {
    FullScreenMode->Set(Value);
}

void TFormSettings::ShowFullScreenLook(bool Full) {
    // Nothing but the fire on black; back in the window the panels stay
    // hidden.
    if (Full)
        HidePanels();
    SetWindowColor(Full ? QColor(Qt::black) : QColor());
}

void TFormSettings::SetWindowColor(const QColor& Color) {
    // An invalid colour is the default one: the palette is inherited again.
    QPalette Palette;
    if (Color.isValid())
        Palette.setColor(QPalette::Window, Color);
    ClientArea->setPalette(Palette);
}

void TFormSettings::OnFullScreenClick(QObject*) {
    FullScreenMode->Toggle();
}

void TFormSettings::FormKeyUp(QObject*, std::uint16_t& Key, Qt::KeyboardModifiers) {
    if (Key == KeyF11 || Key == KeyEscape)
        FullScreenMode->Toggle();
}

void TFormSettings::FormMouseMove(QObject*, Qt::KeyboardModifiers, int, int) {
    FullScreenMode->UpdateCursor(false, 0.0f);
}
