#pragma once

// Frames this process presents: counted where they leave for the X server,
// outside the window and its view, so that the counts outlive them and no
// paint that never reached the screen is counted.
long PresentedFrames();
// Only those presented to one X window, as the view's own frames.
long PresentedFrames(unsigned long Window);
