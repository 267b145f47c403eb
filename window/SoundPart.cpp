/*
 * Drives the sound player from a single-shot timer: each Tick hands the player the current time
 * and rearms the timer with the delay it returns. Starting the loop and changing the gain both
 * call Tick at once, since either may change when the player is next due.
 */
#include "SoundPart.h"

#include "FireSound.h"

#include <QTimer>
#include <chrono>
#include <cmath>

namespace {

double SecondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TSoundPart::TSoundPart(QObject* Parent) : QObject(Parent), FTimer(new QTimer(this)) {
    FTimer->setSingleShot(true);
    // Crackles land when they are due, not on the coarse timer's next slot.
    FTimer->setTimerType(Qt::PreciseTimer);
    connect(FTimer, &QTimer::timeout, this, &TSoundPart::Tick);
}

TSoundPart::~TSoundPart() {
    Close();
}

void TSoundPart::Open() {
    if (FPlayer.InitSound())
        FPlayer.LoadSound(FireSound, FireSoundSize);
}

void TSoundPart::Close() {
    FTimer->stop();
    FPlayer.StopSound(FPlayer.Sound());
    FPlayer.DoneSound();
}

void TSoundPart::SetGain(float Volume, float Fade) {
    const bool Was = FPlayer.Heard();
    FPlayer.SetGain(Volume, Fade);
    Tick();
    if (FPlayer.Heard() != Was)
        emit HeardChanged(FPlayer.Heard());
}

void TSoundPart::FramePresented() {
    if (!FStarted)
        Play();
}

void TSoundPart::Play() {
    FPlayer.PlaySound(FPlayer.Sound());
    FStarted = true;
    Tick();
}

void TSoundPart::Tick() {
    const double Next = FPlayer.Tick(SecondsNow());
    // A negative delay means no further call is wanted. Others are rounded up, so 0.0123 s becomes
    // 13 ms and the timer isn't set short of the due time.
    if (Next < 0)
        FTimer->stop();
    else
        FTimer->start(static_cast<int>(std::ceil(Next * 1000.0)));
}
