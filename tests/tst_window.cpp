// The main window as the user first sees it, and its life from creation to
// destruction.
#include "GuiFixture.h"
#include "PresentedFrames.h"

#include <QActionGroup>
#include <QMenuBar>

// Qt Test runs a slot once for each row of the slot with the same name and the ending _data. Each
// run builds its own form, so changes made to a window do not carry over to the next row.
class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void layoutAsDesigned();
    void menuItemsInOrder_data();
    void menuItemsInOrder();
    void colourGlyphs_data();
    void colourGlyphs();
    void slidersAsDesigned_data();
    void slidersAsDesigned();
    void showAppliesTheCheckedColour_data();
    void showAppliesTheCheckedColour();
    void destroyedWindowGetsNoMoreFrames_data();
    void destroyedWindowGetsNoMoreFrames();
};

void TestWindow::layoutAsDesigned() {
    TShownForm Form;
    QCOMPARE(Form->windowTitle(), QString("Emberlyn"));
    QCOMPARE(Form->ClientArea->size(), QSize(800, 633));
    // The view is two pixels smaller than the client area in both directions.
    QCOMPARE(Form->OpenGLControl->Container()->size(), QSize(798, 631));
    QCOMPARE(Form->OpenGLControl->Container()->objectName(), QString("OpenGLControl"));
    for (QGroupBox* Panel : {Form->GroupBoxFlameWidth, Form->GroupBoxFlameDecay,
                             Form->GroupBoxBurningRate, Form->GroupBoxSoundVolume})
        QVERIFY(!Panel->isVisible());
    QCOMPARE(Form->GroupBoxFlameWidth->title(), QString("  Flame Width"));
    QCOMPARE(Form->GroupBoxFlameDecay->title(), QString("  Flame Decay"));
    QCOMPARE(Form->GroupBoxBurningRate->title(), QString("  Burning Rate"));
    QCOMPARE(Form->GroupBoxSoundVolume->title(), QString("Sound Volume"));
    // Centred on the desktop.
    const QRect Desktop = Form->screen()->availableGeometry();
    // Only the horizontal centre is compared, with up to 39 pixels of slack.
    QVERIFY(std::abs(Form->frameGeometry().center().x() - Desktop.center().x()) < 40);
    // A panel takes 58 pixels from the view.
    Form->GroupBoxFlameDecay->setVisible(true);
    // The layout is redone in the event loop, not inside setVisible, so the new height of 573 has
    // to be waited for.
    QVERIFY(QTest::qWaitFor([&] { return Form->OpenGLControl->Container()->height() == 631 - 58; },
                            3000));
}

// Each item is written as its object name, a colon and its text without the mnemonic mark. A
// separator has - for its text, and an item without an object name begins with the colon.
void TestWindow::menuItemsInOrder_data() {
    QTest::addColumn<QString>("Menu");
    QTest::addColumn<QString>("Title");
    QTest::addColumn<QStringList>("Items");
    QTest::newRow("Files") << "MenuFiles"
                           << "Files" << QStringList{"MenuQuit:Quit"};
    QTest::newRow("View") << "MenuView"
                          << "View"
                          << QStringList{"MenuFullScreen:Full Screen Esc", ":Sleep Timer"};
    // The first item, hidden and disabled, tells the minutes left while a timer runs.
    QTest::newRow("Sleep Timer")
        << "MenuSleepTimer"
        << "Sleep Timer"
        << QStringList{
               "MenuSleepLeft:",     "MenuSleepAdd15:Add 15 Minutes", ":-",
               "MenuSleepOff:Off",   "MenuSleep15:15 Minutes",        "MenuSleep30:30 Minutes",
               "MenuSleep60:1 Hour", "MenuSleep120:2 Hours",          ":-",
               "MenuSleepQuit:Quit", "MenuSleepSuspend:Suspend"};
    QTest::newRow("Flame") << "MenuFlame"
                           << "Flame" << QStringList{"MenuWidth:Width...", "MenuDecay:Decay...",
                                                     "MenuRate:Rate...",   "MenuItem1:-",
                                                     "MenuRed:Red",        "MenuOrange:Orange",
                                                     "MenuYellow:Yellow",  "MenuItem3:-",
                                                     "MenuSparks:Sparks"};
    QTest::newRow("Sound") << "MenuSound"
                           << "Sound" << QStringList{"MenuMute:Mute", "MenuVolume:Volume..."};
    QTest::newRow("Help") << "MenuHelp"
                          << "Help"
                          << QStringList{"MenuWebSite:Web Site...", "MenuContactUs:Contact Us...",
                                         "MenuItem2:-", "MenuAbout:About..."};
}

void TestWindow::menuItemsInOrder() {
    QFETCH(QString, Menu);
    QFETCH(QString, Title);
    QFETCH(QStringList, Items);
    // The form is built but not shown; the menus can be examined without that.
    TShownForm Form(false);
    auto* M = Form->findChild<QMenu*>(Menu);
    QVERIFY(M);
    // The words stand as designed; the & only marks the keyboard mnemonic.
    QCOMPARE(QString(M->title()).remove('&'), Title);
    QStringList Got;
    // actions() lists hidden items too, which is why the sleep timer's first item appears in the
    // expected list.
    for (QAction* A : M->actions())
        Got << A->objectName() + ":" +
                   (A->isSeparator() ? QString("-") : QString(A->text()).remove('&'));
    QCOMPARE(Got, Items);
    // Top-level order of the menu bar.
    QStringList Bar;
    // The names belong to the menus, not to the actions that stand for them in the bar, so the
    // step through menu() is needed. For the same reason the Sleep Timer submenu appears without a
    // name in the View row.
    for (QAction* A : Form->MainMenu->actions())
        Bar << A->menu()->objectName();
    QCOMPARE(Bar, (QStringList{"MenuFiles", "MenuView", "MenuFlame", "MenuSound", "MenuHelp"}));
}

// The tag numbers the colours from 0, in the order they have in the Flame menu.
void TestWindow::colourGlyphs_data() {
    QTest::addColumn<QString>("Item");
    QTest::addColumn<QColor>("Colour");
    QTest::addColumn<int>("Tag");
    QTest::newRow("red") << "MenuRed" << QColor(255, 0, 0) << 0;
    QTest::newRow("orange") << "MenuOrange" << QColor(255, 127, 0) << 1;
    QTest::newRow("yellow") << "MenuYellow" << QColor(255, 255, 0) << 2;
}

void TestWindow::colourGlyphs() {
    QFETCH(QString, Item);
    QFETCH(QColor, Colour);
    QFETCH(int, Tag);
    TShownForm Form(false);
    auto* Action = Form->findChild<QAction*>(Item);
    QCOMPARE(Action->property("Tag").toInt(), Tag);
    QVERIFY(Action->isCheckable());
    QCOMPARE(Action->actionGroup(), Form->ColorGroup);
    QVERIFY(Form->ColorGroup->isExclusive());
    // The icon must hold a single 16 by 16 image, so the pixmap fetched below is the drawn glyph
    // and not one scaled from another size.
    const QList<QSize> Sizes = Action->icon().availableSizes();
    QCOMPARE(Sizes, QList<QSize>{QSize(16, 16)});
    const QImage Glyph = Action->icon().pixmap(16, 16).toImage();
    // Two opposite corners and the middle show that the colour fills the glyph right to its edges;
    // 15 is the last pixel of 16.
    for (const QPoint P : {QPoint(0, 0), QPoint(8, 8), QPoint(15, 15)})
        QCOMPARE(Glyph.pixelColor(P), Colour);
}

void TestWindow::slidersAsDesigned_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QList<int>>("Values"); // min, max, position, ticks, line, page
    QTest::newRow("width") << "TrackBarFlameWidth" << QList<int>{50, 100, 100, 5, 1, 1};
    QTest::newRow("decay") << "TrackBarFlameDecay" << QList<int>{1, 5, 2, 1, 1, 1};
    QTest::newRow("rate") << "TrackBarBurningRate" << QList<int>{1, 10, 5, 1, 1, 1};
    QTest::newRow("volume") << "TrackBarSoundVolume" << QList<int>{1, 100, 100, 2, 2, 5};
}

void TestWindow::slidersAsDesigned() {
    QFETCH(QString, Name);
    QFETCH(QList<int>, Values);
    TShownForm Form(false);
    auto* Slider = Form->findChild<QSlider*>(Name);
    QVERIFY(Slider);
    // The order must match the column: minimum, maximum, position, tick interval, single step,
    // page step. One comparison then covers all six, and a failure points to the slider by its row
    // name.
    QCOMPARE((QList<int>{Slider->minimum(), Slider->maximum(), Slider->value(),
                         Slider->tickInterval(), Slider->singleStep(), Slider->pageStep()}),
             Values);
    QCOMPARE(Slider->orientation(), Qt::Horizontal);
}

// A checked colour gives the scheme 3 plus its tag, so orange with tag 1 gives 4. With no colour
// checked the scheme is 0.
void TestWindow::showAppliesTheCheckedColour_data() {
    QTest::addColumn<QString>("Checked");
    QTest::addColumn<int>("Scheme");
    QTest::newRow("red as designed") << "" << 3;
    QTest::newRow("orange") << "MenuOrange" << 4;
    QTest::newRow("yellow") << "MenuYellow" << 5;
    QTest::newRow("none") << "none" << 0;
}

void TestWindow::showAppliesTheCheckedColour() {
    QFETCH(QString, Checked);
    QFETCH(int, Scheme);
    // The form stays hidden at first, because the checked item has to be changed before show()
    // applies it.
    TShownForm Form(false);
    QVERIFY(Form->MenuRed->isChecked());
    if (Checked == "none") {
        // Unchecking from code leaves the exclusive group with nothing checked, which the next
        // line confirms.
        Form->MenuRed->setChecked(false);
        QVERIFY(!Form->ColorGroup->checkedAction());
    } else if (!Checked.isEmpty()) {
        // Red is not unchecked by hand here; the exclusive group does it when another item is
        // checked.
        Form->findChild<QAction*>(Checked)->setChecked(true);
        QVERIFY(!Form->MenuRed->isChecked());
    }
    Form->show();
    // Start-up goes on after show() returns, so the flame is examined only once the sound part
    // reports that it has started, with 10 seconds at most to do so.
    QVERIFY(QTest::qWaitFor([&] { return Form->SoundPart->Started(); }, 10000));
    // A fresh flame set to the expected scheme supplies the palette to compare with, so no colour
    // values need to be repeated here.
    TFlame2D Reference;
    Reference.SetColorScheme(Scheme);
    QVERIFY(Form->Flame->Palette() == Reference.Palette());
    // The width slider stands at 100, but no handler ran: the constructor's
    // width stays.
    QCOMPARE(Form->TrackBarFlameWidth->value(), 100);
    QCOMPARE(Form->Flame->FlameWidth(), 254);
    // This equals the position the decay slider has by design.
    QCOMPARE(Form->Flame->Decay, 2);
    QCOMPARE(Form->Flame->StepsPerSecond(), 110);
}

// The renderer travels as an int and is cast back in the test, so the enumeration need not be made
// known to Qt's meta-type system.
void TestWindow::destroyedWindowGetsNoMoreFrames_data() {
    QTest::addColumn<int>("Renderer");
    QTest::newRow("OpenGL") << int(TCommandLine::TRenderer::GL);
    QTest::newRow("CPU") << int(TCommandLine::TRenderer::Software);
}

void TestWindow::destroyedWindowGetsNoMoreFrames() {
    QFETCH(int, Renderer);
    TCommandLine Options;
    Options.Renderer = static_cast<TCommandLine::TRenderer>(Renderer);
    {
        // The inner block ends the form's life at its closing brace, while the test goes on to
        // watch the count.
        TShownForm Form(true, Options);
        // The count belongs to the process and may already hold frames from an earlier row, so
        // progress is measured from here. At least six new frames must arrive, which proves that
        // the window was really drawing before it is destroyed.
        const long Before = PresentedFrames();
        QVERIFY(QTest::qWaitFor([&] { return PresentedFrames() > Before + 5; }, 10000));
    }
    // Read after the form's destructor has finished, so frames presented during the teardown are
    // not held against it.
    const long AtDestruction = PresentedFrames();
    // Any frame still presented after the window is gone shows in the
    // process-wide count.
    QTest::qWait(500);
    QCOMPARE(PresentedFrames(), AtDestruction);
}

// Creates the application object that widgets, menus and the waiting loops depend on.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
