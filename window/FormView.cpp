// The form's fire view: the control it draws on, and what it tells the
// rest of the window.
#include "FSettings.h"

#include "Accessibility.h"
#include "FireView.h"
#include "FullScreen.h"
#include "MonitorFires.h"
#include "OpenGLControl.h"
#include "SoundPart.h"

#include <cstdio>
#include <utility>

namespace {

TOpenGLControl::TPresentation PresentationFor(TCommandLine::TRenderer Renderer) {
    switch (Renderer) {
    case TCommandLine::TRenderer::GL:
        if (TOpenGLControl::Driver().Usable)
            return TOpenGLControl::TPresentation::OpenGL;
        // Asked for by name, it would show a black window; said once.
        if (static bool Said = false; !std::exchange(Said, true))
            std::fputs("emberlyn: --renderer gl: no usable OpenGL here; the CPU draws the fire\n",
                       stderr);
        return TOpenGLControl::TPresentation::Raster;
    case TCommandLine::TRenderer::Software:
        return TOpenGLControl::TPresentation::Raster;
    case TCommandLine::TRenderer::Auto:
        break;
    }
    return TOpenGLControl::TPresentation::Auto;
}

} // namespace

void TFormSettings::CreateGLControl(QWidget* Parent) {
    if (OpenGLControl)
        DestroyGLControl();
    OpenGLControl = new TOpenGLControl(Parent, PresentationFor(LaunchOptions.Renderer));
    QWidget* View = OpenGLControl->Container();
    View->setObjectName("OpenGLControl");
    ShowAsGraphic(View, tr("Fire"));
    // Fills whatever the bottom panels leave of the client area.
    ClientLayout->insertWidget(0, View, 1);
    QPalette Black = View->palette();
    Black.setColor(QPalette::Window, Qt::black);
    View->setPalette(Black);
    View->setAutoFillBackground(true);
    FireView = new TFireView(*OpenGLControl, *Flame, *LivingFire, this);
    connect(FireView, &TFireView::Advanced, this,
            [this](float Seconds) { FullScreenMode->UpdateCursor(true, Seconds); });
    connect(FireView, &TFireView::Presented, this, &TFormSettings::StartSoundAfterFirstFrame);
    OpenGLControl->OnPaint = [this](QObject* Sender) { FireView->GLPaint(Sender); };
    OpenGLControl->OnResize = [this](QObject* Sender) { FireView->GLResize(Sender); };
    OpenGLControl->OnMouseMove = [this](QObject* Sender, Qt::KeyboardModifiers Shift, int X,
                                        int Y) { FormMouseMove(Sender, Shift, X, Y); };
    OpenGLControl->AutoResizeViewport = true;
    OpenGLControl->MaxFps = LaunchOptions.MaxFps.value_or(0);
    OpenGLControl->SetDoubleBuffered(true);
    OpenGLControl->OnDblClick = [this](QObject* Sender) { OnFullScreenClick(Sender); };
}

void TFormSettings::DestroyGLControl() {
    // The other monitors' views go first: they follow the form's flame.
    delete std::exchange(MonitorFires, nullptr);
    TOpenGLControl* Control = OpenGLControl;
    OpenGLControl = nullptr;
    // Placed in a screensaver's window, the control no longer belongs to
    // its container, so it goes by itself.
    QWidget* Container = Control->Container();
    Control->Settle();
    delete Control;
    delete Container;
    delete std::exchange(FireView, nullptr);
}

QString TFormSettings::GetGLInfo() {
    if (FireView)
        return FireView->GetGLInfo();
    return {};
}

void TFormSettings::StartSoundAfterFirstFrame() {
    // The sound starts once the first picture is on the screen.
    FramePresented = true;
    SoundPart->FramePresented();
}
