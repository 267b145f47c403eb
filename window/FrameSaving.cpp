// No frames nobody sees, and fewer while power is short; the sound goes on.
#include "FSettings.h"

#include "OpenGLControl.h"
#include "PowerSaving.h"
#include "ScreenBlank.h"
#include "WindowCover.h"

#include <QEvent>

namespace {

constexpr int SavingFramesPerSecond = 30;

// Watches the view's own X window once it has one: covered by other
// windows, it shows nothing even where the window around it does.
class TViewWindowWatcher : public QObject {
public:
    TViewWindowWatcher(TFormSettings* Form, TOpenGLControl* View)
        : QObject(Form), FForm(Form), FView(View) {
        View->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == FView && Event->type() == QEvent::Expose && FView->handle())
            FForm->ViewCover->Watch(FView->winId());
        return false;
    }

private:
    TFormSettings* FForm;
    TOpenGLControl* FView;
};

} // namespace

void TFormSettings::InitFrameSaving() {
    ViewCover = new TWindowCover(this);
    ViewCover->OnChange = [this] { UpdateFrameSaving(); };
    new TViewWindowWatcher(this, OpenGLControl);
    ScreenBlank = new TScreenBlank(this);
    ScreenBlank->OnChange = [this] { UpdateFrameSaving(); };
    // A screensaver draws on the blank screen itself; only a dark monitor
    // stops it.
    ScreenBlank->Start(!LaunchOptions.ScreenSaver());
    PowerSaving = new TPowerSaving(this);
    PowerSaving->OnChange = [this] { UpdateFrameSaving(); };
    PowerSaving->Start();
    UpdateFrameSaving();
}

void TFormSettings::UpdateFrameSaving() {
    if (!OpenGLControl)
        return;
    OpenGLControl->SetUnseen(ViewCover->Covered() || ScreenBlank->Blank());
    OpenGLControl->SavingFps = PowerSaving->Saving() ? SavingFramesPerSecond : 0;
}
