#pragma once

// Over a full-screen fire the cursor goes once frames have run five seconds
// without the mouse moving, and comes back as the mouse moves.
class TCursorHide {
public:
    static constexpr float CursorTimeout = 5.0f;

    // Full: whether the window is full screen now. FromFrame: a frame of
    // Seconds was drawn; else the mouse moved.
    void UpdateCursor(bool Full, bool FromFrame, float Seconds);
    // Seconds left before the cursor goes; 0 while no countdown runs.
    float CursorDelay() const { return FCursorDelay; }

private:
    float FCursorDelay = 0.0f;
};
