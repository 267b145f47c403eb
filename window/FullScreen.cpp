// Full-screen mode and the cursor that hides itself in it.
#include "FSettings.h"

#include "ScreenCursor.h"

namespace {

constexpr float CursorTimeout = 5.0f;
constexpr std::uint16_t KeyEscape = 27;
constexpr std::uint16_t KeyF11 = 122;

} // namespace

void TFormSettings::SetFullScreen(bool Value) {
    if (Value == FullScreen)
        return;
    FullScreen = Value;
    ShowFullScreenLook(Value);
    if (Value) {
        setWindowState(Qt::WindowFullScreen);
    } else {
        // Through maximized, so the window manager gives back the normal
        // geometry whatever the state before full screen was.
        setWindowState(Qt::WindowMaximized);
        setWindowState(Qt::WindowNoState);
    }
}

void TFormSettings::FollowWindowState() {
    // The window manager or the compositor may put the window full screen or
    // take it back on its own (a key of its own, say), and carries out quick
    // requests in its own time: the flag keeps to the state it reports, so
    // the next toggle goes the way the user sees.
    const bool Full = windowState().testFlag(Qt::WindowFullScreen);
    if (Full == FullScreen)
        return;
    FullScreen = Full;
    ShowFullScreenLook(Full);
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
    SetFullScreen(!FullScreen);
}

void TFormSettings::FormKeyUp(QObject*, std::uint16_t& Key, Qt::KeyboardModifiers) {
    if (Key == KeyF11 || Key == KeyEscape)
        SetFullScreen(!FullScreen);
}

void TFormSettings::FormMouseMove(QObject*, Qt::KeyboardModifiers, int, int) {
    UpdateCursor(false, 0.0f);
}

void TFormSettings::UpdateCursor(bool FromFrame, float Seconds) {
    const bool Hidden = ScreenCursorHidden();
    if (!FullScreen) {
        if (Hidden)
            SetScreenCursorHidden(false);
    } else if (FromFrame && !Hidden && CursorDelay == 0.0f) {
        CursorDelay = CursorTimeout;
    } else if (!FromFrame && Hidden) {
        SetScreenCursorHidden(false);
        CursorDelay = CursorTimeout;
    } else if (CursorDelay > 0.0f) {
        CursorDelay -= Seconds;
    } else if (!Hidden) {
        SetScreenCursorHidden(true);
        CursorDelay = 0.0f;
    }
}
