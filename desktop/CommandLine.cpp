#include "CommandLine.h"

#include <QCommandLineParser>
#include <cmath>

namespace {

constexpr double MaxTimerMinutes = 24 * 60;
constexpr int MinFps = 1;
constexpr int MaxFpsLimit = 1000;

struct TOptionText {
    QStringList Names;
    QString ValueName;
    QString Description;
};

const TOptionText Options[] = {
    {{"h", "help"}, {}, "Show this help and exit."},
    {{"version"}, {}, "Show the version and exit."},
    {{"full-screen"}, {}, "Start in full screen."},
    {{"timer"}, "MINUTES", "Let the fire burn down and quit after MINUTES (up to 1440)."},
    {{"max-fps"}, "N", "Draw at most N frames per second (1 to 1000)."},
    {{"renderer"}, "NAME", "Draw with auto, gl or software (default auto)."},
    {{"root"}, {}, "Screensaver: draw into $XSCREENSAVER_WINDOW or the root window."},
    {{"window-id"}, "ID", "Screensaver: draw into the X window ID (decimal or 0x-hex)."},
    {{"sound"}, {}, "Screensaver: play the fire sound at the saved volume."},
};

QString HelpText(const QString& Program) {
    QString Text = QStringLiteral("Usage: %1 [options]\n"
                                  "A living, crackling fire on the desktop.\n\nOptions:\n")
                       .arg(Program);
    QStringList Columns;
    for (const TOptionText& Option : Options) {
        QStringList Forms;
        for (const QString& Name : Option.Names)
            Forms << (Name.size() == 1 ? "-" : "--") + Name;
        QString Column = Forms.join(", ");
        if (!Option.ValueName.isEmpty())
            Column += " " + Option.ValueName;
        Columns << Column;
    }
    qsizetype Width = 0;
    for (const QString& Column : Columns)
        Width = std::max(Width, Column.size());
    for (qsizetype I = 0; I < Columns.size(); ++I)
        Text += "  " + Columns[I].leftJustified(Width + 2) + Options[I].Description + "\n";
    return Text;
}

std::optional<double> ParseMinutes(const QString& Text) {
    bool Ok = false;
    const double Value = Text.trimmed().toDouble(&Ok);
    if (!Ok || !std::isfinite(Value) || Value <= 0 || Value > MaxTimerMinutes)
        return std::nullopt;
    return Value;
}

std::optional<int> ParseFps(const QString& Text) {
    bool Ok = false;
    const int Value = Text.trimmed().toInt(&Ok, 10);
    if (!Ok || Value < MinFps || Value > MaxFpsLimit)
        return std::nullopt;
    return Value;
}

} // namespace

std::optional<unsigned long> ParseWindowId(const QString& Text) {
    const QString T = Text.trimmed();
    const bool Hex = T.startsWith("0x", Qt::CaseInsensitive);
    const QString Digits = Hex ? T.mid(2) : T;
    if (Digits.isEmpty())
        return std::nullopt;
    // Only digits: toULong alone would take a sign or surrounding blanks.
    for (const QChar C : Digits)
        if (!(Hex ? std::isxdigit(C.unicode()) && C.unicode() < 128
                  : C.isDigit() && C.unicode() < 128))
            return std::nullopt;
    bool Ok = false;
    const qulonglong Value = Digits.toULongLong(&Ok, Hex ? 16 : 10);
    if (!Ok || Value == 0 || Value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<unsigned long>(Value);
}

TParsedCommandLine ParseCommandLine(const QStringList& Arguments) {
    TParsedCommandLine Result;
    const QString Program = Arguments.isEmpty() ? QStringLiteral("emberlyn") : Arguments[0];
    auto Fail = [&](const QString& Problem) {
        Result.Action = TParsedCommandLine::TAction::Error;
        Result.Text =
            QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(Program, Problem);
        return Result;
    };

    QCommandLineParser Parser;
    // Screensavers pass -root and -window-id with one dash.
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const TOptionText& Option : Options)
        Parser.addOption(QCommandLineOption(Option.Names, Option.Description, Option.ValueName));
    if (!Parser.parse(Arguments))
        return Fail(Parser.errorText());
    if (!Parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument '%1'")
                        .arg(Parser.positionalArguments().constFirst()));

    if (Parser.isSet("help")) {
        Result.Action = TParsedCommandLine::TAction::Help;
        Result.Text = HelpText(Program);
        return Result;
    }
    if (Parser.isSet("version")) {
        Result.Action = TParsedCommandLine::TAction::Version;
        Result.Text = QStringLiteral("Emberlyn 1.0\n");
        return Result;
    }

    TCommandLine& O = Result.Options;
    O.FullScreen = Parser.isSet("full-screen");
    O.Root = Parser.isSet("root");
    O.Sound = Parser.isSet("sound");
    if (Parser.isSet("timer")) {
        const QString Text = Parser.value("timer");
        O.TimerMinutes = ParseMinutes(Text);
        if (!O.TimerMinutes)
            return Fail(
                QStringLiteral("--timer '%1': give minutes above 0 and at most 1440").arg(Text));
    }
    if (Parser.isSet("max-fps")) {
        const QString Text = Parser.value("max-fps");
        O.MaxFps = ParseFps(Text);
        if (!O.MaxFps)
            return Fail(
                QStringLiteral("--max-fps '%1': give a whole number from 1 to 1000").arg(Text));
    }
    if (Parser.isSet("window-id")) {
        const QString Text = Parser.value("window-id");
        O.WindowId = ParseWindowId(Text);
        if (!O.WindowId)
            return Fail(QStringLiteral("--window-id '%1': give a positive decimal or 0x-hex "
                                       "window id")
                            .arg(Text));
    }
    if (Parser.isSet("renderer")) {
        const QString Text = Parser.value("renderer");
        if (Text == "auto")
            O.Renderer = TCommandLine::TRenderer::Auto;
        else if (Text == "gl")
            O.Renderer = TCommandLine::TRenderer::GL;
        else if (Text == "software")
            O.Renderer = TCommandLine::TRenderer::Software;
        else
            return Fail(QStringLiteral("--renderer '%1': give auto, gl or software").arg(Text));
    }
    return Result;
}
