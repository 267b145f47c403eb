// Remembered settings: real files in a temporary home directory.
#include "FireSettings.h"
#include "GuiFixture.h"
#include "IniPropStorage.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

// Drives the real main form against a settings file in a throwaway home directory and compares
// what the form shows, or what the file holds afterwards, with exact expected values. init()
// replaces FHome and points HOME at it, so the form under test finds its file where Path() looks.
// Most tests run in one direction: Write() seeds the file, a form is built from it, closing or
// quitting saves it, and Read() fetches the result. The save tests end the form's scope before
// they read. The kill test instead uses a separate saver process with its own file in the same
// home.
class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FHome;
    // Worked out afresh on each call, because init() gives FHome a new directory for each test
    // row. The leading dot makes it a hidden file, which matters to directory listings.
    QString Path() const { return FHome->filePath("." + QCoreApplication::applicationName()); }
    // Replaces the whole file, since WriteOnly truncates. The text is flushed when File goes out
    // of scope, so it is on disk before a form is built. A failed open marks the test as failed
    // but returns only from this helper.
    void Write(const QByteArray& Text) {
        QFile File(Path());
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.write(Text);
    }
    QByteArray Read() const {
        QFile File(Path());
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<none>");
    }

private slots:
    void init();
    void restore_data();
    void restore();
    void formAgreesWithTheCore();
    void firstRunWritesTheWholeSection();
    void keepsWhatElseTheFileHolds();
    void savesWhatTheUserChose();
    void unreadableFileIsNeverOverwritten();
    void failedWriteKeepsTheOldFile();
    void killDuringSavesLeavesAWholeFile();
    void pathFollowsHome_data();
    void pathFollowsHome();
};

// Qt Test calls this before each test function and again before each data row, so no row sees a
// file saved by another. It also puts HOME back after pathFollowsHome() has changed or unset it.
// Assigning the new directory destroys the old one, which removes its files.
void TestSettings::init() {
    FHome = std::make_unique<QTemporaryDir>();
    qputenv("HOME", FHome->path().toLocal8Bit());
}

void TestSettings::restore_data() {
    QTest::addColumn<QByteArray>("Entries");
    QTest::addColumn<QString>("Checked"); // colour item, or "" for none
    QTest::addColumn<int>("Scheme");
    QTest::addColumn<QList<int>>("Positions"); // rate, decay, width, volume
    QTest::addColumn<int>("FlameWidth");
    QTest::addColumn<float>("Gain");

    const QList<int> Design{5, 2, 100, 100};
    QTest::newRow("no entries") << QByteArray() << "MenuRed" << 3 << Design << 254 << 1.0f;
    QTest::newRow("orange") << QByteArray("MenuOrange_Checked=1\nMenuRed_Checked=0\n"
                                          "MenuYellow_Checked=0\n")
                            << "MenuOrange" << 4 << Design << 254 << 1.0f;
    // In this row and the next, the item whose checked entry comes last in the file is the one
    // left checked.
    QTest::newRow("orange and red: red") << QByteArray("MenuOrange_Checked=1\nMenuRed_Checked=1\n")
                                         << "MenuRed" << 3 << Design << 254 << 1.0f;
    QTest::newRow("all three: yellow") << QByteArray("MenuOrange_Checked=1\nMenuRed_Checked=1\n"
                                                     "MenuYellow_Checked=1\n")
                                       << "MenuYellow" << 5 << Design << 254 << 1.0f;
    QTest::newRow("none checked")
        << QByteArray("MenuOrange_Checked=0\nMenuRed_Checked=0\nMenuYellow_Checked=0\n") << "" << 0
        << Design << 254 << 1.0f;
    // Widths of 50, 60 and 75 give flame widths of 120, 140 and 170 in these tests, which is twice
    // the position plus 20. Full width stands apart: 100 gives 254, not 220.
    QTest::newRow("width 75") << QByteArray("TrackBarFlameWidth_Position=75\n") << "MenuRed" << 3
                              << QList<int>{5, 2, 75, 100} << 170 << 1.0f;
    QTest::newRow("width 100") << QByteArray("TrackBarFlameWidth_Position=100\n") << "MenuRed" << 3
                               << Design << 254 << 1.0f;
    // A number above the range is brought down to the maximum, here from 9 to 5.
    QTest::newRow("decay 9") << QByteArray("TrackBarFlameDecay_Position=9\n") << "MenuRed" << 3
                             << QList<int>{5, 5, 100, 100} << 254 << 1.0f;
    // Text that is no number ends at the slider's minimum of 1, not at the design value of 100, so
    // the gain is 1/100.
    QTest::newRow("volume abc") << QByteArray("TrackBarSoundVolume_Position=abc\n") << "MenuRed"
                                << 3 << QList<int>{5, 2, 100, 1} << 254 << 0.01f;
    // Mute silences the gain but leaves the slider at its stored 40, so the volume is still there
    // when the sound comes back.
    QTest::newRow("mute") << QByteArray("MenuMute_Checked=1\nTrackBarSoundVolume_Position=40\n")
                          << "MenuRed" << 3 << QList<int>{5, 2, 100, 40} << 254 << 0.0f;
    QTest::newRow("blanks, case, rate 7")
        << QByteArray("  trackbarburningrate_position =  7  \r\n") << "MenuRed" << 3
        << QList<int>{7, 2, 100, 100} << 254 << 1.0f;
    // All three land on the minimum: -4 is below the range, 99999999999 does not fit an int and
    // does not become the maximum, and 0x40 is not read as hexadecimal 64, which would have been a
    // valid width.
    QTest::newRow("out of range and overflow")
        << QByteArray("TrackBarBurningRate_Position=-4\nTrackBarSoundVolume_Position="
                      "99999999999\nTrackBarFlameWidth_Position=0x40\n")
        << "MenuRed" << 3 << QList<int>{1, 2, 50, 1} << 120 << 0.01f;
}

void TestSettings::restore() {
    QFETCH(QByteArray, Entries);
    QFETCH(QString, Checked);
    QFETCH(int, Scheme);
    QFETCH(QList<int>, Positions);
    QFETCH(int, FlameWidth);
    QFETCH(float, Gain);
    // The MenuRed_Checked=0 under [Other] is a decoy. If sections were ignored, the "no entries"
    // row would come up with no colour checked instead of red.
    Write("; a comment\n[Other]\nMenuRed_Checked=0\n[TApplication.FormSettings]\n" + Entries);

    TShownForm Form(false);
    QVERIFY(Form->IniPropStorage->Restored());
    // The width is in force before the first frame.
    QCOMPARE(Form->Flame->FlameWidth(), FlameWidth);
    Form->show();
    // The gain is compared further down, so the sound must be running and the window active first;
    // the fire is heard only while its window has the focus.
    QVERIFY(QTest::qWaitFor([&] { return Form->SoundPart->Started(); }, 10000));
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));

    QAction* Colour = Form->ColorGroup->checkedAction();
    QCOMPARE(Colour ? Colour->objectName() : QString(), Checked);
    // A second flame given the expected scheme supplies the palette to compare with, so no colour
    // values are repeated here.
    TFlame2D Reference;
    Reference.SetColorScheme(Scheme);
    QVERIFY(Form->Flame->Palette() == Reference.Palette());
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE((QList<int>{Form->TrackBarBurningRate->value(), Form->TrackBarFlameDecay->value(),
                         Form->TrackBarFlameWidth->value(), Form->TrackBarSoundVolume->value()}),
             Positions);
    // The design rate of 5 gives 12 * 5 + 50 = 110 steps a second, and the stored rate of 7 gives
    // 134.
    QCOMPARE(Form->Flame->StepsPerSecond(), 12 * Positions[0] + 50);
    QCOMPARE(Form->Flame->Decay, Positions[1]);
    QCOMPARE(SourceGain(*Form), Gain);
}

// The form's design and the core's settings must not drift apart: every
// mode reads the file by the core's keys, ranges and design values.
void TestSettings::formAgreesWithTheCore() {
    // The home is empty here, so the sliders and menu items still hold their design values when
    // they are compared.
    TShownForm Form(false);
    const std::pair<const QSlider*, TSliderSetting> Sliders[] = {
        {Form->TrackBarFlameWidth, FlameWidthSetting},
        {Form->TrackBarFlameDecay, FlameDecaySetting},
        {Form->TrackBarBurningRate, BurningRateSetting},
        {Form->TrackBarSoundVolume, SoundVolumeSetting},
    };
    for (const auto& [Slider, Setting] : Sliders) {
        QCOMPARE(Slider->minimum(), Setting.Minimum);
        QCOMPARE(Slider->maximum(), Setting.Maximum);
        QCOMPARE(Slider->value(), Setting.Default);
        // A key is the object's name plus a suffix, as in TrackBarFlameWidth_Position. Renaming a
        // widget therefore changes the key it is saved under, and this check catches that.
        QCOMPARE(Slider->objectName() + "_Position", QString::fromUtf8(Setting.Key));
    }
    // The order must match ColorKeys, because DefaultColor is an index into the same order.
    const QAction* Colors[] = {Form->MenuRed, Form->MenuOrange, Form->MenuYellow};
    for (int I = 0; I < 3; ++I) {
        QCOMPARE(Colors[I]->objectName() + "_Checked", QString::fromUtf8(ColorKeys[I]));
        QCOMPARE(Colors[I]->isChecked(), I == DefaultColor);
    }
    QCOMPARE(Form->MenuMute->objectName() + "_Checked", QString::fromUtf8(MuteKey));
    QCOMPARE(Form->MenuSparks->objectName() + "_Checked", QString::fromUtf8(SparksKey));
    QCOMPARE(Form->MenuSparks->isChecked(), TFireSettings{}.Sparks);
    QCOMPARE(Form->LivingFire->SparksOn(), TFireSettings{}.Sparks);
    QCOMPARE(Form->IniPropStorage->Section(), QString::fromUtf8(FireSettingsSection));
}

void TestSettings::firstRunWritesTheWholeSection() {
    {
        TShownForm Form;
        Form->close();
    }
    QCOMPARE(Read(), FirstRun);
}

void TestSettings::keepsWhatElseTheFileHolds() {
    // The section lacks several keys and holds an unknown one, and [After] repeats a known key
    // with another value. A save that searched beyond its own section would change that 1.
    Write("; kept as it is\n"
          "[Before]\n"
          "key=value\n"
          "\n"
          "[TApplication.FormSettings]\n"
          "# ours, in our own order\n"
          "TrackBarFlameDecay_Position=4\n"
          "Unknown=x\n"
          "MenuRed_Checked=1\n"
          "\n"
          "[After]\n"
          "TrackBarFlameDecay_Position=1\n");
    {
        TShownForm Form;
        Form->close();
    }
    // Known keys stay on their own lines, and the missing ones are added after the section's last
    // entry, before the blank line. Decay is not added again, as it already has a line.
    QCOMPARE(Read(), QByteArray("; kept as it is\n"
                                "[Before]\n"
                                "key=value\n"
                                "\n"
                                "[TApplication.FormSettings]\n"
                                "# ours, in our own order\n"
                                "TrackBarFlameDecay_Position=4\n"
                                "Unknown=x\n"
                                "MenuRed_Checked=1\n"
                                "MenuOrange_Checked=0\n"
                                "MenuYellow_Checked=0\n"
                                "TrackBarBurningRate_Position=5\n"
                                "TrackBarFlameWidth_Position=100\n"
                                "TrackBarSoundVolume_Position=100\n"
                                "MenuMute_Checked=0\n"
                                "MenuSleepSuspend_Checked=0\n"
                                "MenuSparks_Checked=1\n"
                                "\n"
                                "[After]\n"
                                "TrackBarFlameDecay_Position=1\n"));
}

void TestSettings::savesWhatTheUserChose() {
    {
        TShownForm Form;
        Form->MenuYellow->trigger();
        Form->MenuMute->trigger();
        Form->MenuSparks->trigger();
        Form->TrackBarBurningRate->setValue(9);
        Form->TrackBarFlameWidth->setValue(60);
        Form->TrackBarSoundVolume->setValue(33);
        // Leaves by the menu's Quit, where other tests close the window, so both ways out are
        // shown to save.
        Form->MenuQuit->trigger();
    }
    // A replace that finds nothing changes nothing, so these search texts must match the entries
    // in FirstRun exactly. Decay was not touched and must keep its value.
    QByteArray Expected = FirstRun;
    Expected.replace("MenuRed_Checked=1", "MenuRed_Checked=0")
        .replace("MenuYellow_Checked=0", "MenuYellow_Checked=1")
        .replace("MenuMute_Checked=0", "MenuMute_Checked=1")
        .replace("MenuSparks_Checked=1", "MenuSparks_Checked=0")
        .replace("BurningRate_Position=5", "BurningRate_Position=9")
        .replace("FlameWidth_Position=100", "FlameWidth_Position=60")
        .replace("SoundVolume_Position=100", "SoundVolume_Position=33");
    QCOMPARE(Read(), Expected);
    // And it all comes back.
    TShownForm Again;
    QVERIFY(Again->MenuYellow->isChecked() && Again->MenuMute->isChecked());
    QVERIFY(!Again->MenuSparks->isChecked() && !Again->LivingFire->SparksOn());
    QCOMPARE(Again->Flame->FlameWidth(), 140);
    QCOMPARE(Again->TrackBarSoundVolume->value(), 33);
}

void TestSettings::unreadableFileIsNeverOverwritten() {
    // Something that is no readable file stands where the settings belong.
    QVERIFY(QDir(FHome->path()).mkdir("." + QCoreApplication::applicationName()));
    {
        TShownForm Form;
        QVERIFY(!Form->IniPropStorage->Restored());
        QVERIFY(Form->MenuRed->isChecked());
        QCOMPARE(Form->TrackBarFlameDecay->value(), 2);
        // Gives the form a changed value to save on closing, so the checks below cover a real
        // attempt.
        Form->TrackBarFlameDecay->setValue(3);
        Form->close();
    }
    QVERIFY(QFileInfo(Path()).isDir());
    // No temporary file may have been left inside the directory either.
    QCOMPARE(QDir(Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

void TestSettings::failedWriteKeepsTheOldFile() {
    const QByteArray Old = FirstRun;
    Write(Old);
    {
        TShownForm Form;
        // Makes the new text differ from Old, so finding Old afterwards shows that the save did
        // not get through.
        Form->TrackBarFlameDecay->setValue(4);
        // A full disk: no write may grow a file past a few bytes.
        rlimit Saved;
        getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit Tiny = Saved;
        // Only the soft limit is lowered. The hard limit stays, so the process can raise the soft
        // one again afterwards.
        Tiny.rlim_cur = 16;
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error, as a full disk would.
        const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &Tiny), 0);
        Form->close();
        // The limit holds for all files this process writes, so it is lifted before anything else
        // is done, and before the signal's old handling returns.
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
        QVERIFY(!Form->isVisible());
    }
    QCOMPARE(Read(), Old);
    // Just the settings file may remain; a leftover temporary file would make it two.
    QCOMPARE(QDir(FHome->path()).entryList(QDir::Hidden | QDir::Files).size(), 1);
}

void TestSettings::killDuringSavesLeavesAWholeFile() {
    const QString Saver = QCoreApplication::applicationDirPath() + "/settings_saver";
    // Named after the saver program, not this test, so Path() does not apply. The child inherits
    // the HOME that init() set.
    const QString File = FHome->filePath(".settings_saver");
    const QByteArray Decay1 = QByteArray(FirstRun).replace("Decay_Position=2", "Decay_Position=1");
    const QByteArray Decay4 = QByteArray(FirstRun).replace("Decay_Position=2", "Decay_Position=4");
    {
        QFile Seed(File);
        QVERIFY(Seed.open(QIODevice::WriteOnly));
        Seed.write(Decay1);
    }
    // A failed QVERIFY in here returns only from the lambda, which is why the callers ask
    // currentTestFailed() afterwards. Anything but the two complete texts, such as an empty or
    // cut-off file, counts as a failure.
    const auto ReadWhole = [&](QByteArray& Text) {
        QFile Left(File);
        QVERIFY(Left.open(QIODevice::ReadOnly));
        Text = Left.readAll();
        QVERIFY2(Text == Decay1 || Text == Decay4, Text.constData());
    };
    // A fixed seed gives the same sequence of waits in each run.
    QRandomGenerator Random(3);
    for (int Round = 0; Round < 12; ++Round) {
        QProcess Process;
        Process.start(Saver, {});
        QVERIFY(Process.waitForStarted());
        // Its saves are under way once the file shows the first change;
        // however long starting took, the kill then lands among them.
        QByteArray Text;
        // The wait also ends on a failed read or when the saver stops, rather than sitting out the
        // full minute. The checks after it sort out which of these happened.
        QVERIFY(QTest::qWaitFor(
            [&] {
                ReadWhole(Text);
                return QTest::currentTestFailed() || Text == Decay4 ||
                       Process.state() != QProcess::Running;
            },
            60000));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Process.state(), QProcess::Running);
        QVERIFY(Text == Decay4);
        QTest::qWait(int(Random.bounded(300)));
        // A saver that had already finished would leave nothing to interrupt, and the round would
        // prove nothing.
        QCOMPARE(Process.state(), QProcess::Running);
        // On Unix this sends SIGKILL, which the saver cannot catch, so it gets no chance to finish
        // or tidy up. The file is read only after the process has ended.
        Process.kill();
        Process.waitForFinished();
        ReadWhole(Text);
        if (QTest::currentTestFailed())
            return;
        // Back to the seed for the next round to see its own first change.
        // (A kill in the middle of a save may leave its temporary file beside
        // the settings; the settings stay whole.)
        QFile Seed(File);
        QVERIFY(Seed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Seed.write(Decay1);
    }
}

void TestSettings::pathFollowsHome_data() {
    QTest::addColumn<QString>("Home");
    QTest::addColumn<QString>("Expected");
    const QString Name = "." + QCoreApplication::applicationName();
    QTest::newRow("plain") << "/home/user"
                           << "/home/user/" + Name;
    QTest::newRow("trailing slash") << "/home/user/"
                                    << "/home/user/" + Name;
    QTest::newRow("root") << "/"
                          << "/" + Name;
    const passwd* Entry = getpwuid(getuid());
    // The null QString stands for an unset HOME, which pathFollowsHome() tells apart by isNull().
    // The expected path then comes from the user's entry in the password database.
    QTest::newRow("unset: password database") << QString() << QString(Entry->pw_dir) + "/" + Name;
}

void TestSettings::pathFollowsHome() {
    QFETCH(QString, Home);
    QFETCH(QString, Expected);
    if (Home.isNull())
        qunsetenv("HOME");
    else
        qputenv("HOME", Home.toLocal8Bit());
    // Only the name is worked out here and no form is built. A HOME with or without a trailing
    // slash must give a single slash before the file name.
    QCOMPARE(TIniPropStorage::DefaultFileName(), Expected);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
