#pragma once

// The application-wide cursor: hidden means a blank override cursor over
// every window of the program, shown means the windows' own cursors.
bool ScreenCursorHidden();
void SetScreenCursorHidden(bool Hidden);
