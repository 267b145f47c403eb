#pragma once

#include <functional>
#include <string>

// What the command line asks of the background.
struct TBackgroundOptions {
    // The one output to burn on, or empty for every output.
    std::string Output;
    // Frames per second at most, or 0 for as many as the compositor asks for.
    int MaxFps = 0;
    // Minutes until the fire burns down and the program ends, or 0 for never.
    double TimerMinutes = 0;
    // The fire sound at the saved volume; without it no audio device opens.
    bool Sound = false;
    // Called once the timer's fire is out, after the background is gone;
    // not when the deadline passed while the computer slept, as it was just woken.
    std::function<void()> BurntOut;
};

// The fire as the desktop's background on every output of a Wayland
// compositor with the layer shell, until a signal, the compositor or the
// timer ends it. Prints its own errors; returns the exit code: 2 for an
// output that is not there, 1 for a compositor it cannot burn on.
int RunBackground(const TBackgroundOptions& Options);
