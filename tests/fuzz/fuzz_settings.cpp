// Arbitrary settings texts through the INI model and the restore of the
// settings form's stored values, and through the background's reading of
// them, which must find what the form restores.
#include "FireSettings.h"
#include "IniOnQt.h"
#include "IniPropStorage.h"
#include "IniText.h"
#include "QtIniReading.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QByteArray>
#include <QHash>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace {

// A broken promise is a finding: abort, so that libFuzzer keeps the input.
void Require(bool Holds, const char* What) {
    if (!Holds) {
        std::fprintf(stderr, "fuzz_settings: %s\n", What);
        std::abort();
    }
}

const QString& Section() {
    static const QString Name = QStringLiteral("TApplication.FormSettings");
    return Name;
}

struct TSliderRange {
    const char* Name;
    int Minimum;
    int Maximum;
    int Design;
};

constexpr TSliderRange SliderRanges[] = {
    {"TrackBarBurningRate", 1, 10, 5},
    {"TrackBarFlameDecay", 1, 5, 2},
    {"TrackBarFlameWidth", 50, 100, 100},
    {"TrackBarSoundVolume", 1, 100, 100},
};
constexpr std::size_t SliderCount = std::size(SliderRanges);

const char* const ColorNames[] = {"MenuRed", "MenuOrange", "MenuYellow"};
constexpr std::size_t ColorCount = std::size(ColorNames);

// What the settings form hands its storage: its name, its session list and
// children of the listed names and kinds. The real form also opens the
// OpenGL view and the sound device, far too slow to build per input.
struct TForm {
    QWidget Widget;
    QAction* Colors[ColorCount];
    QAction* Mute;
    QSlider* Sliders[SliderCount];
    TIniPropStorage* Storage;

    TForm() {
        Widget.setObjectName("FormSettings");
        Widget.setProperty("SessionProperties",
                           QStringLiteral("MenuOrange.Checked;MenuRed.Checked;MenuYellow.Checked;"
                                          "TrackBarBurningRate.Position;TrackBarFlameDecay."
                                          "Position;TrackBarFlameWidth.Position;"
                                          "TrackBarSoundVolume.Position;MenuMute.Checked"));
        auto* Group = new QActionGroup(&Widget);
        Group->setObjectName("ColorGroup");
        Group->setExclusive(true);
        for (std::size_t I = 0; I < ColorCount; ++I) {
            Colors[I] = new QAction(Group);
            Colors[I]->setObjectName(ColorNames[I]);
            Colors[I]->setCheckable(true);
        }
        Mute = new QAction(&Widget);
        Mute->setObjectName("MenuMute");
        Mute->setCheckable(true);
        for (std::size_t I = 0; I < SliderCount; ++I) {
            Sliders[I] = new QSlider(Qt::Horizontal, &Widget);
            Sliders[I]->setObjectName(SliderRanges[I].Name);
            Sliders[I]->setRange(SliderRanges[I].Minimum, SliderRanges[I].Maximum);
        }
        Storage = new TIniPropStorage(&Widget);
        Reset();
    }

    // The values the form is designed with.
    void Reset() {
        Colors[0]->setChecked(true);
        for (std::size_t I = 1; I < ColorCount; ++I)
            Colors[I]->setChecked(false);
        Mute->setChecked(false);
        for (std::size_t I = 0; I < SliderCount; ++I)
            Sliders[I]->setValue(SliderRanges[I].Design);
    }

    struct TState {
        bool Colors[ColorCount];
        bool Mute;
        int Sliders[SliderCount];

        bool operator==(const TState&) const = default;
    };

    TState State() const {
        TState S;
        for (std::size_t I = 0; I < ColorCount; ++I)
            S.Colors[I] = Colors[I]->isChecked();
        S.Mute = Mute->isChecked();
        for (std::size_t I = 0; I < SliderCount; ++I)
            S.Sliders[I] = Sliders[I]->value();
        return S;
    }

    // Writes the state into Ini in the form the storage saves it.
    void Store(TIniFile& Ini) const {
        for (std::size_t I = 0; I < ColorCount; ++I)
            Ini.SetValue(Section(), QString(ColorNames[I]) + "_Checked",
                         Colors[I]->isChecked() ? "1" : "0");
        Ini.SetValue(Section(), "MenuMute_Checked", Mute->isChecked() ? "1" : "0");
        for (std::size_t I = 0; I < SliderCount; ++I)
            Ini.SetValue(Section(), QString(SliderRanges[I].Name) + "_Position",
                         QString::number(Sliders[I]->value()));
    }
};

TForm* Form;

const QStringList& Keys() {
    static const QStringList List = {
        "MenuOrange_Checked",           "MenuRed_Checked",
        "MenuYellow_Checked",           "TrackBarBurningRate_Position",
        "TrackBarFlameDecay_Position",  "TrackBarFlameWidth_Position",
        "TrackBarSoundVolume_Position", "MenuMute_Checked",
    };
    return List;
}

using TAnswers = QList<std::optional<QString>>;

TAnswers Answers(const TIniFile& Ini) {
    TAnswers Result;
    for (const QString& Key : Keys())
        Result.append(Ini.Value(Section(), Key));
    return Result;
}

// The names of the "[Section]" lines of a text, in order.
QStringList Headers(const QByteArray& Text) {
    // Leading byte order marks, however many, are no part of the first line.
    qsizetype Start = 0;
    while (Text.mid(Start, 3) == "\xEF\xBB\xBF")
        Start += 3;
    QStringList Names;
    // Each line is UTF-8 on its own, as the program reads it: a byte order
    // mark at a line's start is dropped there, not only at the text's.
    for (const QByteArray& Line : Text.mid(Start).split('\n')) {
        const QString T = QString::fromUtf8(Line).trimmed();
        if (T.size() >= 2 && T.startsWith('[') && T.endsWith(']'))
            Names.append(T.mid(1, T.size() - 2).trimmed());
    }
    return Names;
}

void CheckRestore(const QByteArray& Text) {
    Form->Reset();
    Form->Storage->RestoreFromText(Text);

    const TIniFile Ini(Text);
    // The core reads what Qt's own text handling read.
    const TIniDocument Core(Text.toStdString());
    for (const QString& Key : Keys()) {
        const auto Value = Core.Value(Section().toStdString(), Key.toStdString());
        Require((Value ? std::optional<int>(ToInteger(*Value)) : std::nullopt) ==
                    QtIniReading(Text, Section(), Key),
                "the core reads another value than Qt's text handling");
    }
    int Checked = 0;
    for (QAction* Color : Form->Colors)
        Checked += Color->isChecked() ? 1 : 0;
    Require(Checked <= 1, "more than one colour checked");
    for (std::size_t I = 0; I < SliderCount; ++I) {
        const TSliderRange& Range = SliderRanges[I];
        const QSlider* Slider = Form->Sliders[I];
        Require(Slider->minimum() == Range.Minimum && Slider->maximum() == Range.Maximum,
                "a slider's range changed");
        Require(Slider->value() >= Range.Minimum && Slider->value() <= Range.Maximum,
                "a slider's value out of its range");
        if (!Ini.Value(Section(), QString(Range.Name) + "_Position"))
            Require(Slider->value() == Range.Design, "a slider moved without a stored value");
    }
    if (!Ini.Value(Section(), "MenuMute_Checked"))
        Require(!Form->Mute->isChecked(), "Mute changed without a stored value");

    // The colours in the order of their tags.
    const TFireSettings Read =
        TFireSettings::FromText(std::string_view(Text.constData(), std::size_t(Text.size())));
    std::optional<int> Color;
    for (std::size_t I = 0; I < ColorCount; ++I)
        if (Form->Colors[I]->isChecked())
            Color = static_cast<int>(I);
    Require(Read.Color == Color, "the background reads another colour");
    Require(Read.BurningRate == Form->Sliders[0]->value(), "the background reads another rate");
    Require(Read.FlameDecay == Form->Sliders[1]->value(), "the background reads another decay");
    Require(Read.FlameWidth == Form->Sliders[2]->value(), "the background reads another width");
    Require(Read.SoundVolume == Form->Sliders[3]->value(), "the background reads another volume");
    Require(Read.Mute == Form->Mute->isChecked(), "the background reads another mute");

    // What is saved over this text restores the same state.
    const TForm::TState Restored = Form->State();
    TIniFile Saved(Text);
    Form->Store(Saved);
    Form->Reset();
    Form->Storage->RestoreFromText(Saved.Text());
    Require(Form->State() == Restored, "saved state restores differently");
}

// The lines of a text, each with its line break, the last perhaps without.
QByteArrayList RawLines(const QByteArray& Text) {
    QByteArrayList Lines;
    qsizetype Start = 0;
    while (Start < Text.size()) {
        const qsizetype Break = Text.indexOf('\n', Start);
        const qsizetype End = Break < 0 ? Text.size() : Break + 1;
        Lines.append(Text.mid(Start, End - Start));
        Start = End;
    }
    return Lines;
}

// The text's own line break: that of its first line.
QByteArray LineBreak(const QByteArray& Text) {
    const qsizetype Break = Text.indexOf('\n');
    return Break > 0 && Text[Break - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

// A line that may name one of the stored keys, which the program may rewrite.
bool MayBeOurs(const QByteArray& Line) {
    const QString T = QString::fromUtf8(Line).trimmed();
    const qsizetype Eq = T.indexOf('=');
    return Eq > 0 && Keys().contains(T.left(Eq).trimmed(), Qt::CaseInsensitive);
}

// The lines the program does not write come back byte for byte and in
// order; the lines it writes end as the text's own do. Written holds the
// exact lines the program wrote, with their line breaks.
void CheckForeignLines(const QByteArray& Text, const QByteArray& Updated,
                       const QByteArrayList& Written) {
    const QByteArrayList Input = RawLines(Text);
    QByteArrayList Output = RawLines(Updated);
    for (const QByteArray& Line : Written)
        Require(Output.contains(Line), "a written line does not end as the text's lines do");
    QByteArrayList Foreign;
    for (const QByteArray& Line : Output)
        if (!Written.contains(Line))
            Foreign.append(Line);
    qsizetype Next = 0;
    for (qsizetype I = 0; I < Input.size(); ++I) {
        const QByteArray& Line = Input[I];
        // Only a last line without a break may gain one, when lines follow.
        const bool Last = I == Input.size() - 1 && !Line.endsWith('\n');
        if (Next < Foreign.size() &&
            (Foreign[Next] == Line || (Last && Foreign[Next] == Line + LineBreak(Text)))) {
            ++Next;
            continue;
        }
        Require(MayBeOurs(Line), "a line the program does not own changed or went");
    }
    Require(Next == Foreign.size(), "a line appeared that the program did not write");
}

void CheckIniFile(const QByteArray& Text) {
    const QStringList InputHeaders = Headers(Text);
    TIniFile Ini(Text);
    const TAnswers Before = Answers(Ini);

    const QByteArray Written = Ini.Text();
    Require(Written == Text, "a text read and written unchanged came back different");
    Require(Headers(Written) == InputHeaders, "writing the text changed its section headers");
    Require(Answers(TIniFile(Written)) == Before, "writing the text changed a stored value");

    // Every key set reads back; no other key's value changes.
    TAnswers Expected = Before;
    const bool HadSection = InputHeaders.contains(Section(), Qt::CaseInsensitive);
    const auto Seed = static_cast<int>(qHash(Text));
    for (qsizetype I = 0; I < Keys().size(); ++I) {
        const QString Value = QString::number(Seed ^ static_cast<int>(I));
        Ini.SetValue(Section(), Keys()[I], Value);
        Expected[I] = Value;
        Require(Answers(Ini) == Expected, "a set value reads back wrong");
    }
    const QByteArray Updated = Ini.Text();
    Require(Answers(TIniFile(Updated)) == Expected, "a set value is lost in writing");
    QByteArrayList Lines;
    for (qsizetype I = 0; I < Keys().size(); ++I)
        Lines.append((Keys()[I] + '=' + *Expected[I]).toUtf8() + LineBreak(Text));
    if (!HadSection)
        Lines.append(('[' + Section() + ']').toUtf8() + LineBreak(Text));
    CheckForeignLines(Text, Updated, Lines);
    QStringList ExpectedHeaders = InputHeaders;
    if (!HadSection)
        ExpectedHeaders.append(Section());
    Require(Headers(Updated) == ExpectedHeaders, "setting values changed the section headers");

    // A key set in some other section of the text lands there.
    if (!InputHeaders.isEmpty()) {
        const QString Other = InputHeaders.back();
        TIniFile Again(Updated);
        const TAnswers Kept = Answers(Again);
        Again.SetValue(Other, "FuzzKey", "7");
        Require(Again.Value(Other, "FuzzKey") == QString("7"), "a set value reads back wrong");
        Require(Answers(Again) == Kept, "setting a value changed another key");
        Require(Headers(Again.Text()) == ExpectedHeaders,
                "setting a value changed the section headers");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt gets an argument list of its own: libFuzzer's flags are not Qt's.
    static int Argc = 1;
    static char Name[] = "fuzz_settings";
    static char* Argv[] = {Name, nullptr};
    static QApplication* App = new QApplication(Argc, Argv);
    (void)App;
    Form = new TForm;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size) {
    const QByteArray Text(reinterpret_cast<const char*>(Bytes), static_cast<qsizetype>(Size));
    CheckRestore(Text);
    CheckIniFile(Text);
    return 0;
}
