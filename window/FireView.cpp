// The fire view: one texture, refreshed and drawn as one quad per frame, or
// the same picture scaled by the CPU where OpenGL runs on the CPU anyway.
#include "FSettings.h"

#include "FireImage.h"
#include "FlameClasses.h"
#include "OpenGLControl.h"
#include "SoundPart.h"

#include <GL/gl.h>
#include <QImage>
#include <cstdio>
#include <utility>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace {

struct TCorner {
    GLfloat S, T, X, Y, Z;
};

// Clockwise on the screen, so a back face: the paint culls front faces.
// The top 30 % of the field never shows; t stops at TopT.
constexpr TCorner Quad[4] = {
    {0.0f, 0.0f, -1.0f, -1.0f, -1.0f},
    {0.0f, TFormSettings::TopT, -1.0f, 1.0f, -1.0f},
    {1.0f, TFormSettings::TopT, 1.0f, 1.0f, -1.0f},
    {1.0f, 0.0f, 1.0f, -1.0f, -1.0f},
};

QString GLText(GLenum Name) {
    const auto* Text = reinterpret_cast<const char*>(glGetString(Name));
    return Text ? QString::fromUtf8(Text) : QString();
}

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

// The texture's rows that the CPU path samples, converted alone: the rest
// never shows.
void ConvertFlameRows(const TFlame2D& Flame, std::uint32_t* Image, std::int32_t Width,
                      std::int32_t Height, const std::vector<std::int32_t>& Rows) {
    for (const std::int32_t I : Rows)
        ConvertFlameRow(Flame, Image, Width, Height, I);
}

} // namespace

void TFormSettings::CreateGLControl(QWidget* Parent) {
    if (OpenGLControl)
        DestroyGLControl();
    OpenGLControl = new TOpenGLControl(Parent, PresentationFor(LaunchOptions.Renderer));
    QWidget* View = OpenGLControl->Container();
    View->setObjectName("OpenGLControl");
    // Fills whatever the bottom panels leave of the client area.
    ClientLayout->insertWidget(0, View, 1);
    QPalette Black = View->palette();
    Black.setColor(QPalette::Window, Qt::black);
    View->setPalette(Black);
    View->setAutoFillBackground(true);
    OpenGLControl->OnPaint = [this](QObject* Sender) { GLPaint(Sender); };
    OpenGLControl->OnResize = [this](QObject* Sender) { GLResize(Sender); };
    OpenGLControl->OnMouseMove = [this](QObject* Sender, Qt::KeyboardModifiers Shift, int X,
                                        int Y) { FormMouseMove(Sender, Shift, X, Y); };
    OpenGLControl->AutoResizeViewport = true;
    OpenGLControl->MaxFps = LaunchOptions.MaxFps.value_or(0);
    OpenGLControl->SetDoubleBuffered(true);
    OpenGLControl->OnDblClick = [this](QObject* Sender) { OnFullScreenClick(Sender); };
}

void TFormSettings::DestroyGLControl() {
    TOpenGLControl* Control = OpenGLControl;
    OpenGLControl = nullptr;
    // Placed in a screensaver's window, the control no longer belongs to
    // its container, so it goes by itself.
    QWidget* Container = Control->Container();
    Control->Settle();
    delete Control;
    delete Container;
}

void TFormSettings::GLPaint(QObject* Sender) {
    if (OpenGLControl->Presentation() == TOpenGLControl::TPresentation::Raster) {
        RasterPaint(Sender);
        return;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
    AdvanceFrame(static_cast<float>(OpenGLControl->FrameTimeMs()) / 1000.0f);
    DrawFire();
    OpenGLControl->SwapBuffers();
    StartSoundAfterFirstFrame();
}

void TFormSettings::RasterPaint(QObject*) {
    // Nothing to paint into: the frame is skipped as a failed context skips it.
    const QSize Size = OpenGLControl->RasterSize();
    if (!Size.isValid())
        return;
    // Before the frame's conversion, which takes from it the rows to convert.
    Scaler.Resize(Size.width(), Size.height());
    AdvanceFrame(static_cast<float>(OpenGLControl->FrameTimeMs()) / 1000.0f);
    const TFireScaler::TArea Changed = Scaler.Changed(Pixels.get());
    QRect Area(QPoint(Changed.Left, Changed.Top), QPoint(Changed.Right - 1, Changed.Bottom - 1));
    QImage* Image = OpenGLControl->RasterImage(Area);
    if (!Image)
        return;
    if (Image->size() != Size) {
        // Not the size planned for: all of it is drawn, at its own size.
        Scaler.Resize(Image->width(), Image->height());
        ConvertFlameRows(*Flame, Pixels.get(), PixelsWidth, PixelsHeight, Scaler.RowsRead());
        Scaler.Changed(Pixels.get());
    }
    if (Scaler.Width() > 0 && Scaler.Height() > 0)
        Scaler.Scale(Pixels.get(), reinterpret_cast<std::uint32_t*>(Image->bits()),
                     Image->bytesPerLine() / 4,
                     {Area.left(), Area.top(), Area.right() + 1, Area.bottom() + 1});
    OpenGLControl->SwapBuffers();
    StartSoundAfterFirstFrame();
}

void TFormSettings::StartSoundAfterFirstFrame() {
    // The sound starts once the first picture is on the screen.
    FramePresented = true;
    SoundPart->FramePresented();
}

void TFormSettings::GLResize(QObject*) {
    // The viewport follows the control by itself and the quad spans it.
}

void TFormSettings::AdvanceFrame(float Seconds) {
    Flame->Advance(Seconds);
    UpdateTexture();
    UpdateCursor(FullScreen, Seconds);
}

void TFormSettings::UpdateTexture() {
    if (!Pixels)
        AllocTexture(256, 256);
    if (OpenGLControl->Presentation() == TOpenGLControl::TPresentation::Raster) {
        ConvertFlameRows(*Flame, Pixels.get(), PixelsWidth, PixelsHeight, Scaler.RowsRead());
        return;
    }
    ConvertFlameToImage(*Flame, Pixels.get(), PixelsWidth, PixelsHeight);
    UploadTexture(TextureId, PixelsWidth, PixelsHeight, Pixels.get());
}

void TFormSettings::AllocTexture(std::int32_t Width, std::int32_t Height) {
    PixelsWidth = Width;
    PixelsHeight = Height;
    Pixels = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(Width) *
                                                             static_cast<std::size_t>(Height));
    if (OpenGLControl->Presentation() == TOpenGLControl::TPresentation::OpenGL)
        TextureId = CreateTexture(Width, Height, Pixels.get());
}

std::uint32_t TFormSettings::CreateTexture(std::int32_t Width, std::int32_t Height, const void*) {
    GLuint Name = 0;
    glGenTextures(1, &Name);
    glBindTexture(GL_TEXTURE_2D, Name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The buffer is still uninitialised here and the same frame uploads all
    // of it, so the storage is created without data.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, Width, Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    return Name;
}

void TFormSettings::UploadTexture(std::uint32_t Texture, std::int32_t Width, std::int32_t Height,
                                  const void* Pixels) {
    glBindTexture(GL_TEXTURE_2D, Texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, Pixels);
}

void TFormSettings::DrawFire() {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TextureId);
    SetBlending(true);
    glBegin(GL_QUADS);
    for (const TCorner& C : Quad) {
        glTexCoord2f(C.S, C.T);
        glVertex3f(C.X, C.Y, C.Z);
    }
    glEnd();
}

void TFormSettings::SetBlending(bool Enabled) {
    if (Enabled) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void TFormSettings::FreePixels() {
    Pixels.reset();
}

QString TFormSettings::GetGLInfo() {
    if (!GLInfo.isEmpty())
        return GLInfo;
    QString Vendor, Renderer, Version;
    // The view's own context where it has one, so the strings describe the
    // driver that draws the fire; otherwise the driver's answer on its own.
    if (OpenGLControl && OpenGLControl->MakeCurrent()) {
        Vendor = GLText(GL_VENDOR);
        Renderer = GLText(GL_RENDERER);
        Version = GLText(GL_VERSION);
    } else if (const TOpenGLControl::TDriver& Driver = TOpenGLControl::Driver(); Driver.Usable) {
        Vendor = Driver.Vendor;
        Renderer = Driver.Renderer;
        Version = Driver.Version;
    } else {
        Vendor = QStringLiteral("none");
        Renderer = QStringLiteral("no OpenGL; the fire is drawn by the CPU");
        Version = QStringLiteral("not available");
    }
    GLInfo = QStringLiteral("Vendor: ") + Vendor + QStringLiteral("\r\nVideo: ") + Renderer +
             QStringLiteral("\r\nOpenGL: ") + Version;
    return GLInfo;
}
