// The background reads the user's settings as the window restores them:
// each text is restored by a real window and read by the background, and
// both flames must burn alike, both sounds at one volume. What is no
// settings file at all leaves both at the defaults. Real files in a
// temporary home directory.
#include "FireImage.h"
#include "FireSettings.h"
#include "GuiFixture.h"
#include "IniDocument.h"
#include "IniPropStorage.h"
#include "IniText.h"
#include "QtIniReading.h"
#include "SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each row of readAsTheWindowDoes writes one settings text, lets a real window restore it and
// applies the same file to a bare flame, then compares the two. The window is the standard, so a
// change to how either side reads must be matched by the other. The last test puts things in the
// file's place that must be neither read nor replaced.
class TestBackgroundSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FHome;

private slots:
    void init();
    void sameFile();
    void readAsTheWindowDoes_data();
    void readAsTheWindowDoes();
    void noSettingsFileGivesTheDefaults_data();
    void noSettingsFileGivesTheDefaults();
};

// Runs before each test and each data row, so no row sees another's file. Assigning the new
// directory destroys the old one, which removes its contents.
void TestBackgroundSettings::init() {
    FHome = std::make_unique<QTemporaryDir>();
    qputenv("HOME", FHome->path().toLocal8Bit());
}

void TestBackgroundSettings::sameFile() {
    QCOMPARE(QString::fromStdString(DefaultSettingsFileName()), TIniPropStorage::DefaultFileName());
    // A home path with a trailing slash must still give both sides the same name, character for
    // character.
    qputenv("HOME", FHome->path().toLocal8Bit() + "/");
    QCOMPARE(QString::fromStdString(DefaultSettingsFileName()), TIniPropStorage::DefaultFileName());
}

// The rows hold no expected values: whatever the window makes of a text is what the background
// must show. A new row therefore needs only a name and its bytes.
void TestBackgroundSettings::readAsTheWindowDoes_data() {
    QTest::addColumn<QByteArray>("Text");
    const QByteArray S = "[TApplication.FormSettings]\n";
    // A marker, not file content: the test writes no file for it. That keeps a missing file apart
    // from the empty one in the next row.
    QTest::newRow("no file") << QByteArray("<none>");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("orange, width 75")
        << S + "MenuOrange_Checked=1\nMenuRed_Checked=0\nTrackBarFlameWidth_Position=75\n";
    QTest::newRow("orange and red") << S + "MenuOrange_Checked=1\nMenuRed_Checked=1\n";
    QTest::newRow("red unchecked, yellow") << S + "MenuRed_Checked=0\nMenuYellow_Checked=1\n";
    QTest::newRow("all three")
        << S + "MenuOrange_Checked=1\nMenuRed_Checked=1\nMenuYellow_Checked=1\n";
    QTest::newRow("none checked")
        << S + "MenuOrange_Checked=0\nMenuRed_Checked=0\nMenuYellow_Checked=0\n";
    QTest::newRow("yellow then unchecked") << S + "MenuYellow_Checked=0\nMenuOrange_Checked=2\n";
    QTest::newRow("out of range")
        << S + "TrackBarBurningRate_Position=-4\nTrackBarFlameDecay_Position=9\n"
               "TrackBarFlameWidth_Position=0x40\n";
    // The decay is beyond a 32-bit int, whose largest value is 2147483647, and the width is a sign
    // with no digits after it.
    QTest::newRow("overflow, signs, blanks")
        << S + "TrackBarBurningRate_Position= +8 \nTrackBarFlameDecay_Position=99999999999\n"
               "TrackBarFlameWidth_Position=-\n";
    QTest::newRow("width 51, rate 10, decay 1")
        << S + "TrackBarFlameWidth_Position=51\nTrackBarBurningRate_Position=10\n"
               "TrackBarFlameDecay_Position=1\n";
    QTest::newRow("case, CRLF, byte order marks, comments") << QByteArray(
        "\xEF\xBB\xBF\xEF\xBB\xBF; MenuYellow_Checked=1\r\n[ tapplication.formsettings ]\r\n"
        "# MenuOrange_Checked=1\r\n  menuyellow_checked =  1 \r\n"
        "  TRACKBARFLAMEWIDTH_POSITION=60\r\n");
    // One is dropped at a line's start, a second one is not.
    QTest::newRow("byte order marks at lines' starts")
        << S + "\xEF\xBB\xBFTrackBarFlameDecay_Position=4\n"
               "\xEF\xBB\xBF\xEF\xBB\xBFTrackBarBurningRate_Position=9\n"
               " \xEF\xBB\xBFTrackBarFlameWidth_Position=60\n";
    // Blanks are trimmed off the whole value; the number ends at a NUL.
    QTest::newRow("a NUL after a blank")
        << S + QByteArray("TrackBarFlameWidth_Position=61\xC2\xA0\0x=1\n"
                          "TrackBarFlameDecay_Position=4 \0x\n"
                          "TrackBarBurningRate_Position=\xE3\x80\x80 7\0\n",
                          37 + 33 + 36);
    // The same keys stand in a foreign section, twice in one section and again in a repeated
    // section. The width is 80 first and 55 later, so a reader that picks another occurrence than
    // the window does is found out.
    QTest::newRow("other sections, duplicates")
        << QByteArray("[Other]\nMenuYellow_Checked=1\n[TApplication.FormSettings]\n"
                      "MenuOrange_Checked=1\nMenuOrange_Checked=0\nTrackBarFlameWidth_Position=80\n"
                      "[TApplication.FormSettings]\nTrackBarFlameWidth_Position=55\n"
                      "MenuYellow_Checked=1\n");
    // Held with its NUL.
    static const char Unicode[] =
        "[\xC2\x85TApplication.FormSettings\xE2\x80\xA8]\nTrac\xE2\x84\xAA"
        "BarFlameWidth_Po\xC5\xBFition=60\xC2\xA0\n"
        "TrackBarFlameDecay_Position=\xE3\x80\x80"
        "4\nTrackBarBurningRate_Position=7\0junk\n"
        "MenuYellow_Checked=\xE2\x80\x89"
        "1\n";
    // The size is given because a plain conversion would stop at the NUL inside the text. Taking
    // one off leaves out the terminator that the compiler adds.
    QTest::newRow("Unicode blanks and case, a NUL") << QByteArray(Unicode, sizeof Unicode - 1);
    QTest::newRow("volume 25, muted")
        << S + "TrackBarSoundVolume_Position=25\nMenuMute_Checked=1\n";
    QTest::newRow("volume out of range, mute unchecked")
        << S + "TrackBarSoundVolume_Position=0\nMenuMute_Checked=0\n";
    // The first volume is too high and the second is within range, so the row shows whether a
    // value is chosen before or after its range is looked at.
    QTest::newRow("volume too high, mute as any number, duplicates")
        << S + "TrackBarSoundVolume_Position=140\nMenuMute_Checked=-2\n"
               "TrackBarSoundVolume_Position=30\nMenuMute_Checked=0\n";
    QTest::newRow("volume not a number") << S + "TrackBarSoundVolume_Position=abc\n";
    QTest::newRow("sparks off") << S + "MenuSparks_Checked=0\n";
    QTest::newRow("sparks as any number") << S + "MenuSparks_Checked=-3\n";
    // Each byte of a malformed sequence reads as a replacement character,
    // which is neither a blank nor a digit nor a letter of a name.
    QTest::newRow("invalid UTF-8 in values")
        << S + "MenuYellow_Checked=1\xFF\nTrackBarFlameWidth_Position=\xC0\xA0"
               "60\nTrackBarFlameDecay_Position=\xE3\x80"
               "4\nTrackBarBurningRate_Position=7\xE3\x80\n"
               "TrackBarSoundVolume_Position=\xF4\x90\x80\x80\n";
    QTest::newRow("invalid UTF-8 in names and lines")
        << QByteArray("\xFE\xFF\n[TApplication.FormSettings\xED\xA0\x80]\nMenuYellow_Checked=1\n"
                      "[TApplication.FormSettings]\n\x80\n"
                      "Trac\xE2\x84kBarFlameWidth_Position=60\n"
                      "TrackBarFlameDecay_Position=4\xC2\n"
                      "\xC2 TrackBarBurningRate_Position=9\n\xEF\xBB\n");
    // Covers lines that lack one part each, and a last line that ends with the file instead of a
    // line break.
    QTest::newRow("no key, no value, no line break")
        << S + "=1\nMenuYellow_Checked\nMenuOrange_Checked=\nTrackBarFlameDecay_Position=4";
}

void TestBackgroundSettings::readAsTheWindowDoes() {
    QFETCH(QByteArray, Text);
    const QString Path = TIniPropStorage::DefaultFileName();
    if (Text != "<none>") {
        // The file object lives only in this block: its destructor flushes and closes it before
        // either side opens the path.
        QFile File(Path);
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.write(Text);
    }

    // Every mode reads through the core; its rules read what Qt's did.
    const TIniDocument Ini(Text.toStdString());
    // Compares the two readers key by key before any window is built, so a difference in parsing
    // shows up here by itself and not as a wrong colour or width later.
    for (const std::string_view Key :
         {ColorKeys[0], ColorKeys[1], ColorKeys[2], FlameWidthSetting.Key, FlameDecaySetting.Key,
          BurningRateSetting.Key, SoundVolumeSetting.Key, MuteKey, SparksKey}) {
        // A missing key stays nullopt and is not turned into a number, so "absent" and "present
        // but no number" must agree between the readers too.
        const auto Value = Ini.Value(FireSettingsSection, Key);
        QCOMPARE(
            Value ? std::optional<int>(ToInteger(*Value)) : std::nullopt,
            QtIniReading(Text, QString::fromUtf8(FireSettingsSection), QString::fromUtf8(Key)));
    }

    // Built only once the file is in place, because the window restores its settings from it.
    TShownForm Window;
    TFlame2D Background;
    TFireSettings::FromFile(DefaultSettingsFileName()).ApplyTo(Background);
    const TFlame2D& Shown = *Window.Form->Flame;
    // The whole palette is compared, so the colours must agree in every entry, not just in the
    // choice of menu item.
    QVERIFY(Shown.Palette() == Background.Palette());
    QCOMPARE(Background.FlameWidth(), Shown.FlameWidth());
    QCOMPARE(Background.StepsPerSecond(), Shown.StepsPerSecond());
    QCOMPARE(Background.Decay, Shown.Decay);
    // Volume, mute and sparks are compared with the window's controls, as the flames above are not
    // asked for them.
    const TFireSettings Read = TFireSettings::FromFile(DefaultSettingsFileName());
    QCOMPARE(Read.SoundVolume, Window.Form->TrackBarSoundVolume->value());
    QCOMPARE(Read.Mute, Window.Form->MenuMute->isChecked());
    QCOMPARE(Read.Sparks, Window.Form->MenuSparks->isChecked());
    // The window shows the heat weighed by its alpha over black; so do the
    // background's opaque pixels.
    const auto Opaque = OpaquePalette(Background);
    // A sample of entries, 0, 41, 82 and so on, is enough to follow the curve.
    for (std::size_t I = 0; I < Opaque.size(); I += 41) {
        const std::uint32_t C = Shown.Palette()[I];
        // The top byte is the alpha; the three bytes below it are the colour channels that the
        // loop visits.
        const std::uint32_t A = C >> 24;
        QCOMPARE(Opaque[I] >> 24, 0xFFu);
        for (int Shift : {0, 8, 16}) {
            // A channel of 200 with alpha 128 gives 25600 / 255, cut to 100, so 99 to 101 pass.
            const int Expected = int(((C >> Shift) & 0xFF) * A) / 255;
            // One step either way is allowed, since this division cuts off where the palette may
            // round.
            QVERIFY(std::abs(int((Opaque[I] >> Shift) & 0xFF) - Expected) <= 1);
        }
    }
}

void TestBackgroundSettings::noSettingsFileGivesTheDefaults_data() {
    QTest::addColumn<QString>("Kind");
    // The row's name is also its Kind, which the test matches by text. A new kind needs a branch
    // there, or it falls into the last one and becomes a sparse file.
    for (const char* Kind : {"directory", "FIFO", "link to /dev/zero", "3 GiB sparse file"})
        QTest::newRow(Kind) << QString(Kind);
}

// Something that is no settings file stands where it belongs: neither waits
// on it nor reads it whole, both show the defaults, and it stays as it was.
void TestBackgroundSettings::noSettingsFileGivesTheDefaults() {
    QFETCH(QString, Kind);
    // The system calls below take bytes, so the name is encoded the way Qt encodes it for its own
    // file access.
    const QByteArray Path = QFile::encodeName(TIniPropStorage::DefaultFileName());
    if (Kind == "directory") {
        QCOMPARE(mkdir(Path, 0700), 0);
    } else if (Kind == "FIFO") {
        // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would wait
        // forever.
        QCOMPARE(mkfifo(Path, 0600), 0);
    } else if (Kind == "link to /dev/zero") {
        // Reading this to its end would never finish, and its reported size gives no warning of
        // that.
        QCOMPARE(symlink("/dev/zero", Path), 0);
    } else {
        const int Fd = open(Path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(Fd >= 0);
        // Sets a length of 3221225472 bytes without writing any data. The cast comes before the
        // shift because the result does not fit a 32-bit int.
        QCOMPARE(ftruncate(Fd, off_t(3) << 30), 0);
        close(Fd);
    }
    struct stat Before {};
    // Looks at the link itself and not at its target, so a link replaced by a regular file would
    // be noticed.
    QCOMPARE(lstat(Path, &Before), 0);

    const TFireSettings Read = TFireSettings::FromFile(DefaultSettingsFileName());
    // Default-constructed settings serve as the reference, so changing a default needs no change
    // in this part; the window's numbers further down are written out.
    const TFireSettings Defaults;
    QCOMPARE(Read.Color, Defaults.Color);
    QCOMPARE(Read.FlameWidth, Defaults.FlameWidth);
    QCOMPARE(Read.FlameDecay, Defaults.FlameDecay);
    QCOMPARE(Read.BurningRate, Defaults.BurningRate);
    QCOMPARE(Read.SoundVolume, Defaults.SoundVolume);
    QCOMPARE(Read.Mute, Defaults.Mute);

    {
        // The inner block ends the window's life before the second look at the path, so anything
        // written on closing or destruction is seen.
        TShownForm Window;
        QVERIFY(Window->MenuRed->isChecked());
        // In the order listed: burning rate 5, decay 2, width 100 and volume 100.
        QCOMPARE(
            (QList<int>{Window->TrackBarBurningRate->value(), Window->TrackBarFlameDecay->value(),
                        Window->TrackBarFlameWidth->value(), Window->TrackBarSoundVolume->value()}),
            (QList<int>{5, 2, 100, 100}));
        QVERIFY(!Window->MenuMute->isChecked());
        // A choice the window would save over a settings file it had read.
        Window->TrackBarFlameDecay->setValue(4);
        // The decay is now 4 instead of the default 2, so there is a change to save, and closing
        // must still leave the path alone.
        Window->close();
    }
    struct stat After {};
    QCOMPARE(lstat(Path, &After), 0);
    // Another inode would mean that the entry was replaced, as a save through a temporary file and
    // a rename does. The mode, size and times below catch a change made in place.
    QCOMPARE(After.st_ino, Before.st_ino);
    QCOMPARE(After.st_mode, Before.st_mode);
    QCOMPARE(After.st_size, Before.st_size);
    QCOMPARE(After.st_mtim.tv_nsec, Before.st_mtim.tv_nsec);
    QCOMPARE(After.st_mtim.tv_sec, Before.st_mtim.tv_sec);
}

QTEST_MAIN(TestBackgroundSettings)
#include "tst_background_settings.moc"
