// Everything at once, over and over, while the fire burns: under the
// sanitizers this is where a use after free or a leak would show.
#include "GuiFixture.h"

#include <QRandomGenerator>
#include <QTimer>

// Drives one shown form through 200 rounds of menu, slider, resize and key input, letting the
// event loop run for 5 ms after each, then checks that it still paints. The generator's seed is
// fixed, so every run draws the same sizes and colours.
class TestStress : public QObject {
    Q_OBJECT

private slots:
    void hundredsOfCommandsWhileBurning();
};

void TestStress::hundredsOfCommandsWhileBurning() {
    TShownForm Form;
    QRandomGenerator Random(7);
    QAction* Colours[] = {Form->MenuRed, Form->MenuOrange, Form->MenuYellow};
    QSlider* Sliders[] = {Form->TrackBarFlameWidth, Form->TrackBarFlameDecay,
                          Form->TrackBarBurningRate, Form->TrackBarSoundVolume};
    int Frames = 0;
    auto Paint = Form->OpenGLControl->OnPaint;
    Form->OpenGLControl->OnPaint = [&](QObject* Sender) {
        ++Frames;
        Paint(Sender);
    };
    for (int Round = 0; Round < 200; ++Round) {
        switch (Round % 6) {
        case 0:
            Form->MenuFullScreen->trigger();
            break;
        case 1:
            Form->resize(200 + int(Random.bounded(900)), 150 + int(Random.bounded(700)));
            break;
        case 2:
            for (QSlider* Slider : Sliders)
                for (int P = Slider->minimum(); P <= Slider->maximum(); P += 7)
                    Slider->setValue(P);
            break;
        case 3:
            Colours[Random.bounded(3)]->trigger();
            Form->MenuMute->trigger();
            break;
        case 4:
            // Armed before the trigger, since the dialog's own event loop runs inside it and the
            // round goes on only once the dialog closes.
            QTimer::singleShot(10, AboutBox, &QDialog::accept);
            Form->MenuAbout->trigger();
            break;
        // Rounds 5, 17 and 29 take MenuWidth; rounds 11, 23 and 35 take MenuVolume.
        case 5:
            (Round % 12 == 5 ? Form->MenuWidth : Form->MenuVolume)->trigger();
            QTest::keyClick(Form->windowHandle(), Qt::Key_F11);
            break;
        }
        QTest::qWait(5);
    }
    Form->SetFullScreen(false);
    QVERIFY(WaitFrames(*Form, 5));
    QVERIFY(Frames > 20);
    // The counting handler refers to Frames and Paint, which are destroyed before Form, so it must
    // not outlive them there.
    Form->OpenGLControl->OnPaint = Paint;
}

QTEST_MAIN(TestStress)
#include "tst_stress.moc"
