#pragma once

#include "FAbout.h"
#include "FSettings.h"
#include "FlameClasses.h"
#include "LivingFire.h"
#include "OpenGLControl.h"
#include "SoundPart.h"
#include "WindowSleepTimer.h"

#include <AL/al.h>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <dlfcn.h>
#include <link.h>
#include <memory>

// The settings file a first run writes, exactly.
inline const QByteArray FirstRun = "[TApplication.FormSettings]\n"
                                   "MenuOrange_Checked=0\n"
                                   "MenuRed_Checked=1\n"
                                   "MenuYellow_Checked=0\n"
                                   "TrackBarBurningRate_Position=5\n"
                                   "TrackBarFlameDecay_Position=2\n"
                                   "TrackBarFlameWidth_Position=100\n"
                                   "TrackBarSoundVolume_Position=100\n"
                                   "MenuMute_Checked=0\n"
                                   "MenuSleepSuspend_Checked=0\n"
                                   "MenuSparks_Checked=1\n";

// A main window as the program builds it: the About box beside it, shown,
// and run until its first frame has been presented.
struct TShownForm {
    std::unique_ptr<TFormSettings> Form;

    explicit TShownForm(bool Show = true, const TCommandLine& Options = {}) {
        Form = std::make_unique<TFormSettings>(Options);
        FormSettings = Form.get();
        AboutBox = new TAboutBox(Form.get());
        if (Show) {
            Form->show();
            QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
            QVERIFY(QTest::qWaitFor([this] { return Form->SoundPart->Started(); }, 10000));
        }
    }
    // Mesa's driver is unloaded at exit, and what it still holds then can no
    // longer be told apart from a leak of ours; held open, it can.
    static void KeepDriversLoaded() {
        dl_iterate_phdr(
            [](dl_phdr_info* Info, size_t, void*) {
                const QByteArray Path(Info->dlpi_name);
                if (Path.contains("/dri/") || Path.contains("libGLX_mesa"))
                    dlopen(Info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                return 0;
            },
            nullptr);
    }
    ~TShownForm() {
        KeepDriversLoaded();
        Form.reset();
        FormSettings = nullptr;
        AboutBox = nullptr;
    }
    TFormSettings* operator->() const { return Form.get(); }
    TFormSettings& operator*() const { return *Form; }
};

// The form's sleep-timer clocks, moved on by the test: Pass as time goes by, Sleep as a suspend
// does (the boot-time clock goes on, the awake one stands). Made before the form, gone after it.
struct TMovedClocks {
    std::int64_t PassedNs = 0;
    std::int64_t SleptNs = 0;
    void Install(TFormSettings& Form) {
        Form.SleepTimer->SetClocks([this] { return BootTimeNs() + PassedNs + SleptNs; },
                                   [this] { return AwakeTimeNs() + PassedNs; });
    }
    void Pass(double Seconds) { PassedNs += std::int64_t(Seconds * 1e9); }
    void Sleep(double Seconds) { SleptNs += std::int64_t(Seconds * 1e9); }
};

// Counts the frames the view presents from now on.
inline bool WaitFrames(TFormSettings& Form, int Count, int TimeoutMs = 10000) {
    int Seen = 0;
    auto Previous = Form.OpenGLControl->OnPaint;
    Form.OpenGLControl->OnPaint = [&](QObject* Sender) {
        Previous(Sender);
        ++Seen;
    };
    const bool Ok = QTest::qWaitFor([&] { return Seen >= Count; }, TimeoutMs);
    Form.OpenGLControl->OnPaint = Previous;
    return Ok;
}

// The gain OpenAL plays the fire sound at.
inline float SourceGain(const TFormSettings& Form) {
    ALfloat Gain = -1;
    alGetSourcef(Form.SoundPart->Player().Sound().SoundSource, AL_GAIN, &Gain);
    return Gain;
}

// What the X server shows of the fire view right now.
inline QImage GrabView(TFormSettings& Form) {
    QWidget* View = Form.OpenGLControl->Container();
    return View->screen()
        ->grabWindow(Form.OpenGLControl->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
