/*
 * Watchers for window cover, blank screen and power all report into Update, which reads the three
 * afresh and sets the view's unseen flag and saving frame rate.
 */
#include "FrameSaving.h"

#include "OpenGLControl.h"
#include "PowerSaving.h"
#include "ScreenBlank.h"
#include "WindowCover.h"

#include <QEvent>

namespace {

constexpr int SavingFramesPerSecond = 30;

} // namespace

TFrameSaving::TFrameSaving(TOpenGLControl* View, bool ScreenSaver, QObject* Parent)
    : QObject(Parent), FView(View), FCover(new TWindowCover(this)), FBlank(new TScreenBlank(this)),
      FPower(new TPowerSaving(this)) {
    FCover->OnChange = [this] { Update(); };
    FView->installEventFilter(this);
    FBlank->OnChange = [this] {
        Update();
        emit ScreenBlankChanged();
    };
    FBlank->Start(!ScreenSaver);
    FPower->OnChange = [this] { Update(); };
    FPower->Start();
    Update();
}

bool TFrameSaving::eventFilter(QObject* Watched, QEvent* Event) {
    // winId would create a platform window where none exists, so the handle is checked first; a
    // recreated window is watched from its next expose.
    if (Watched == FView && Event->type() == QEvent::Expose && FView->handle())
        FCover->Watch(FView->winId());
    return false;
}

bool TFrameSaving::ScreenBlank() const {
    return FBlank->Blank();
}

void TFrameSaving::Update() {
    // The pointer clears itself when the view is destroyed, and a watcher may still report
    // afterwards.
    if (!FView)
        return;
    auto* View = static_cast<TOpenGLControl*>(FView.data());
    View->SetUnseen(FCover->Covered() || FBlank->Blank());
    View->SavingFps = FPower->Saving() ? SavingFramesPerSecond : 0;
}
