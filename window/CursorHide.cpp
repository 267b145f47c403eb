/*
 * Counts down over drawn full-screen frames and hides the cursor when the time is spent.
 */
#include "CursorHide.h"

#include "ScreenCursor.h"

void TCursorHide::UpdateCursor(bool Full, bool FromFrame, float Seconds) {
    const bool Hidden = ScreenCursorHidden();
    if (!Full) {
        if (Hidden)
            SetScreenCursorHidden(false);
    } else if (FromFrame && !Hidden && FCursorDelay == 0.0f) {
        FCursorDelay = CursorTimeout;
    } else if (!FromFrame && Hidden) {
        SetScreenCursorHidden(false);
        FCursorDelay = CursorTimeout;
    } else if (FCursorDelay > 0.0f) {
        FCursorDelay -= Seconds;
    } else if (!Hidden) {
        SetScreenCursorHidden(true);
        // The last subtraction may overshoot below zero; only exactly 0 lets a later full-screen
        // spell start a new countdown.
        FCursorDelay = 0.0f;
    }
}
