// Menu commands, the adjustment panels and their sliders.
#include "FullScreen.h"
#include "GuiFixture.h"
#include "UrlCatcher.h"
#include "WebPages.h"

#include <QApplication>
#include <QTimer>

namespace {

// Null stands both for no open panel and for more than one. isVisible() also needs the window
// itself to be shown, so once MenuQuit has hidden it no panel counts as open, which is what that
// row expects.
QGroupBox* VisiblePanel(const TFormSettings& Form) {
    QGroupBox* Found = nullptr;
    for (QGroupBox* Panel : {Form.GroupBoxFlameWidth, Form.GroupBoxFlameDecay,
                             Form.GroupBoxBurningRate, Form.GroupBoxSoundVolume})
        if (Panel->isVisible()) {
            if (Found)
                return nullptr; // never two at once
            Found = Panel;
        }
    return Found;
}

} // namespace

// Every test function builds its own TShownForm, so no row inherits a slider, colour or panel from
// another. Input goes in through actions, sliders or key events; results are read back from the
// form, its flame and the sound source. The data rows name actions, panels and sliders as strings
// that findChild looks up, so a changed object name has to be changed here too.
class TestMenu : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void checkedColourAppliesAgain();
    void sliders_data();
    void sliders();
    void widthChangeClearsFieldButNotFuel();
    void panelTakesTheKeys_data();
    void panelTakesTheKeys();
};

void TestMenu::commands_data() {
    QTest::addColumn<QString>("Item");
    QTest::addColumn<QString>("OpenBefore");
    QTest::addColumn<QString>("OpenAfter");

    const QStringList Panels{"GroupBoxFlameWidth", "GroupBoxFlameDecay", "GroupBoxBurningRate",
                             "GroupBoxSoundVolume"};
    const QStringList Commands{"MenuWidth",   "MenuDecay",     "MenuRate",   "MenuVolume",
                               "MenuMute",    "MenuOrange",    "MenuYellow", "MenuRed",
                               "MenuWebSite", "MenuContactUs", "MenuAbout",  "MenuFullScreen",
                               "MenuQuit"};
    // Commands without a panel are missing here on purpose: value() then gives an empty string,
    // which commands() reads as "no panel open". MenuRate gives GroupBoxBurningRate, MenuRed gives
    // nothing.
    const QMap<QString, QString> Opens{{"MenuWidth", "GroupBoxFlameWidth"},
                                       {"MenuDecay", "GroupBoxFlameDecay"},
                                       {"MenuRate", "GroupBoxBurningRate"},
                                       {"MenuVolume", "GroupBoxSoundVolume"}};
    for (const QString& Item : Commands) {
        QTest::addRow("%s, nothing open", qPrintable(Item)) << Item << "" << Opens.value(Item);
        // Every command closes an open panel; a panel's own command keeps it.
        QTest::addRow("%s, width open", qPrintable(Item))
            << Item << "GroupBoxFlameWidth" << Opens.value(Item);
    }
    QTest::addRow("MenuWidth again") << "MenuWidth"
                                     << "GroupBoxFlameWidth"
                                     << "GroupBoxFlameWidth";
    // The loop above opens no panel but the width one beforehand; here a different panel has to
    // give way.
    QTest::addRow("MenuVolume over rate") << "MenuVolume"
                                          << "GroupBoxBurningRate"
                                          << "GroupBoxSoundVolume";
}

void TestMenu::commands() {
    QFETCH(QString, Item);
    QFETCH(QString, OpenBefore);
    QFETCH(QString, OpenAfter);
    TShownForm Form;
    // Has to be in place before the command runs. Opened collects the addresses asked for: exactly
    // one for each of the two link commands, none for the others.
    TUrlCatcher Browser;
    // Shown directly and not through its own command, so that the row's command is the sole action
    // triggered.
    if (!OpenBefore.isEmpty())
        Form->findChild<QGroupBox*>(OpenBefore)->setVisible(true);

    auto* Action = Form->findChild<QAction*>(Item);
    QVERIFY(Action);
    bool AboutShown = false;
    // The timer is set before trigger() because a modal box can hold that call up in an event loop
    // of its own; the timer fires inside that loop and closes the box. What it saw is noted in
    // AboutShown and checked after trigger() has returned.
    if (Item == "MenuAbout")
        QTimer::singleShot(200, [&] {
            AboutShown = AboutBox->isVisible() && AboutBox->isModal();
            AboutBox->accept();
        });
    Action->trigger();

    QGroupBox* Open = VisiblePanel(*Form);
    QCOMPARE(Open ? Open->objectName() : QString(), OpenAfter);

    if (Item == "MenuMute") {
        QVERIFY(Form->MenuMute->isChecked());
        QCOMPARE(SourceGain(*Form), 0.0f);
        // A second trigger unmutes, and the gain has to come back to full.
        Action->trigger();
        QCOMPARE(SourceGain(*Form), 1.0f);
    } else if (Item.startsWith("MenuOrange") || Item == "MenuYellow" || Item == "MenuRed") {
        TFlame2D Reference;
        // The scheme is the action's Tag plus 3: a Tag of 0 means scheme 3, the one
        // checkedColourAppliesAgain expects of MenuRed. The palette is compared with that of a
        // fresh flame, so no colour values are written down here.
        Reference.SetColorScheme(Action->property("Tag").toInt() + 3);
        QVERIFY(Action->isChecked());
        QVERIFY(Form->Flame->Palette() == Reference.Palette());
        QCOMPARE(Form->ColorGroup->checkedAction(), Action);
    } else if (Item == "MenuWebSite") {
        QCOMPARE(Browser.Opened, QStringList{HomePageUrl()});
    } else if (Item == "MenuContactUs") {
        QCOMPARE(Browser.Opened, QStringList{ContactPageUrl()});
    } else if (Item == "MenuAbout") {
        QVERIFY(AboutShown);
        QCOMPARE(AboutBox->windowTitle(), QString("About Emberlyn"));
        QCOMPARE(AboutBox->LabelComments->text(), Form->GetGLInfo());
    } else if (Item == "MenuFullScreen") {
        QVERIFY(Form->FullScreenMode->Active());
        Form->SetFullScreen(false);
    } else if (Item == "MenuQuit") {
        QVERIFY(!Form->isVisible());
    }
    if (Item != "MenuWebSite" && Item != "MenuContactUs")
        QVERIFY(Browser.Opened.isEmpty());
}

// Scheme 0 is set behind the menu's back, so Red stays checked while the flame shows other
// colours. Triggering Red again does not change its check mark, so the colour must follow the
// trigger and not a change of the mark.
void TestMenu::checkedColourAppliesAgain() {
    TShownForm Form;
    QVERIFY(Form->MenuRed->isChecked());
    Form->Flame->SetColorScheme(0);
    Form->MenuRed->trigger();
    QVERIFY(Form->MenuRed->isChecked());
    TFlame2D Reference;
    Reference.SetColorScheme(3);
    QVERIFY(Form->Flame->Palette() == Reference.Palette());
}

// Width follows 2 x position + 20, so 75 gives 170. Steps per second follow 12 x position + 50, so
// 1 gives 62 and 10 gives 170. Rows that move another slider expect the starting values: width
// 254, decay 2, 110 steps.
void TestMenu::sliders_data() {
    QTest::addColumn<QString>("Slider");
    QTest::addColumn<int>("Position");
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("Decay");
    QTest::addColumn<int>("StepsPerSecond");
    QTest::newRow("width 50") << "TrackBarFlameWidth" << 50 << 120 << 2 << 110;
    QTest::newRow("width 75") << "TrackBarFlameWidth" << 75 << 170 << 2 << 110;
    QTest::newRow("width 99") << "TrackBarFlameWidth" << 99 << 218 << 2 << 110;
    // QSlider pulls a value outside its range to the nearest end: 10 becomes 50, and 2 x 50 + 20
    // is 120.
    QTest::newRow("width 10 clamps to 50") << "TrackBarFlameWidth" << 10 << 120 << 2 << 110;
    QTest::newRow("decay 1") << "TrackBarFlameDecay" << 1 << 254 << 1 << 110;
    QTest::newRow("decay 5") << "TrackBarFlameDecay" << 5 << 254 << 5 << 110;
    QTest::newRow("decay 9 clamps to 5") << "TrackBarFlameDecay" << 9 << 254 << 5 << 110;
    QTest::newRow("rate 1") << "TrackBarBurningRate" << 1 << 254 << 2 << 62;
    QTest::newRow("rate 10") << "TrackBarBurningRate" << 10 << 254 << 2 << 170;
    QTest::newRow("rate 0 clamps to 1") << "TrackBarBurningRate" << 0 << 254 << 2 << 62;
}

// All three figures are compared in each row, so a slider that also disturbs a setting not its own
// fails. No wait is needed, since setValue() calls directly connected slots before it returns.
void TestMenu::sliders() {
    QFETCH(QString, Slider);
    QFETCH(int, Position);
    QFETCH(int, Width);
    QFETCH(int, Decay);
    QFETCH(int, StepsPerSecond);
    TShownForm Form;
    Form->findChild<QSlider*>(Slider)->setValue(Position);
    QCOMPARE(Form->Flame->FlameWidth(), Width);
    QCOMPARE(Form->Flame->Decay, Decay);
    QCOMPARE(Form->Flame->StepsPerSecond(), StepsPerSecond);
}

void TestMenu::widthChangeClearsFieldButNotFuel() {
    TShownForm Form;
    QVERIFY(WaitFrames(*Form, 30));
    Form->TrackBarFlameWidth->setValue(75);
    // Lets the flame run at the new width before the fuel is copied. The copy is needed because
    // Fuel() points into the live flame.
    QVERIFY(WaitFrames(*Form, 2));
    // Moving back to 100 is a change too: 220 cells, from a cold field.
    const std::vector<std::int32_t> Fuel(Form->Flame->Fuel(), Form->Flame->Fuel() + 256);
    Form->TrackBarFlameWidth->setValue(100);
    QCOMPARE(Form->Flame->FlameWidth(), 220);
    const std::int32_t* Heat = Form->Flame->Heat();
    // Checked straight after the change, with no frame awaited, since a further step could heat
    // the field again. All 256 x 256 cells must be cold, not just the 220 in use.
    QVERIFY(std::all_of(Heat, Heat + 256 * 256, [](std::int32_t H) { return H == 0; }));
    QVERIFY(std::equal(Fuel.begin(), Fuel.end(), Form->Flame->Fuel()));
}

void TestMenu::panelTakesTheKeys_data() {
    QTest::addColumn<QString>("Item");
    QTest::addColumn<QString>("Slider");
    QTest::newRow("Width...") << "MenuWidth"
                              << "TrackBarFlameWidth";
    QTest::newRow("Decay...") << "MenuDecay"
                              << "TrackBarFlameDecay";
    QTest::newRow("Rate...") << "MenuRate"
                             << "TrackBarBurningRate";
    QTest::newRow("Volume...") << "MenuVolume"
                               << "TrackBarSoundVolume";
}

// A panel's command hands the keys to its slider, marked as having them: the arrows move it
// at once, and Escape still means full screen.
void TestMenu::panelTakesTheKeys() {
    QFETCH(QString, Item);
    QFETCH(QString, Slider);
    TShownForm Form;
    Form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    auto* Moved = Form->findChild<QSlider*>(Slider);
    QWidget* Panel = Moved->parentWidget();
    // Taken while the panel is still closed; grab() renders a hidden widget too. The same panel is
    // grabbed again after the command, and a difference between the two is the focus mark.
    const QImage Unfocused = Panel->grab().toImage();
    Form->findChild<QAction*>(Item)->trigger();
    QVERIFY(Panel->isVisible());
    QCOMPARE(QApplication::focusWidget(), Moved);
    QVERIFY2(Panel->grab().toImage() != Unfocused, "the slider shows no sign of the focus");

    const int Before = Moved->value();
    // At its minimum the slider could not go left, so the key is chosen to leave room for a step.
    const Qt::Key Away = Before > Moved->minimum() ? Qt::Key_Left : Qt::Key_Right;
    // Sent to the window and not to the slider, so that it arrives through the focus as a real key
    // press would.
    QTest::keyClick(Form->windowHandle(), Away);
    QCOMPARE(std::abs(Moved->value() - Before), Moved->singleStep());
    QTest::keyClick(Form->windowHandle(), Qt::Key_Escape);
    QVERIFY(Form->FullScreenMode->Active());
    // Compared again to show that Escape did not move the slider.
    QCOMPARE(std::abs(Moved->value() - Before), Moved->singleStep());
    Form->SetFullScreen(false);
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
