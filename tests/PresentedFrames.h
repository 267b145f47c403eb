#pragma once

#include <QString>

// Frames this process presents: counted where they leave for the X server,
// outside the window and its view, so that the counts outlive them and no
// paint that never reached the screen is counted.
long PresentedFrames();
// Only those presented to one X window, as the view's own frames.
long PresentedFrames(unsigned long Window);

// Checks the frames one window presents against a cap of Cap a second:
// counts until as many as the cap allows in Seconds have come, for as long
// as a busy machine might take (three times that, and five seconds more), so
// a view drawing far below its cap fails as surely as one above it. Empty if the count kept
// to the cap, or what went wrong.
QString CheckCappedFrames(unsigned long Window, int Cap, double Seconds);
