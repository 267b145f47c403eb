/*
 * Turns the argument list into options to run with, or into a text to print for help, the version
 * or an error. One table of names, value names and descriptions feeds the parser, the help and the
 * search for unknown options, so the three agree. The checks run in stages and stop at the first
 * problem: unknown options, the parser's errors, stray arguments, then single values, and last the
 * combinations that exclude each other. Help and version are answered before the values are looked
 * at.
 */
#include "CommandLine.h"

#include "InLine.h"
#include "WebPages.h"

#include <QCommandLineParser>
#include <cmath>

namespace {

// The help and the --timer error spell this out as 1440; change them together.
constexpr double MaxTimerMinutes = 24 * 60;
// Both frame limits are also written out in the help and in the --max-fps error.
constexpr int MinFps = 1;
constexpr int MaxFpsLimit = 1000;
// Help lines fit a terminal of 80 columns, with the last one left free.
constexpr qsizetype HelpColumns = 79;

// An empty ValueName makes a plain switch: the parser takes no value for it, and UnknownOption
// skips no argument after it.
struct TOptionText {
    QStringList Names;
    QString ValueName;
    QString Description;
};

// A row added here is accepted and listed in the help at once, but does nothing until
// ParseCommandLine asks for it by the same name.
const TOptionText Options[] = {
    {{"h", "help"}, {}, "Show this help and exit."},
    {{"version"}, {}, "Show the version and exit."},
    {{"full-screen"},
     {},
     "Start the window in full screen; refused with --root, --window-id and --background."},
    {{"timer"}, "MINUTES", "Let the fire burn down after MINUTES (up to 1440), then quit."},
    {{"timer-action"},
     "ACTION",
     "Once the timer's fire is out: quit, or suspend the computer and quit; suspend is "
     "refused with --root and --window-id."},
    {{"max-fps"}, "N", "Draw at most N frames per second (1 to 1000)."},
    {{"renderer"},
     "NAME",
     "Draw with auto, gl or software (default auto); gl without OpenGL says so and draws "
     "with software; the Wayland background refuses gl."},
    {{"root"}, {}, "Screensaver: draw into $XSCREENSAVER_WINDOW or the root window."},
    {{"window-id"}, "ID", "Screensaver: draw into the X window ID (decimal or 0x-hex)."},
    {{"sound"},
     {},
     "Screensaver and background: play the fire sound at the saved volume; refused in the "
     "window."},
    {{"background"}, {}, "Draw the fire as the desktop's background, a fire on every monitor."},
    {{"output"},
     "NAME",
     "Background, --root and --full-screen: only the monitor NAME (a RandR monitor on X11, "
     "an output on Wayland)."},
};

// Words past the last column go on a line of their own, under the first.
QString Wrapped(const QString& Text, qsizetype Indent) {
    // Indent is the column where the text starts; the caller has filled it on the first line, so
    // only later lines get the blanks.
    QString Result, Line;
    for (const QString& Word : Text.split(' ', Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word. An empty line is never broken, so a word wider than
        // the room stands uncut on its own line.
        if (!Line.isEmpty() && Indent + Line.size() + 1 + Word.size() > HelpColumns) {
            Result += Line + "\n" + QString(Indent, ' ');
            Line.clear();
        }
        Line += (Line.isEmpty() ? "" : " ") + Word;
    }
    return Result + Line;
}

// Takes two passes, as the widest left column must be known before any row can be padded. That is
// "--timer-action ACTION" with 21 characters, so descriptions start after 25 and have 54 left.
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
    // Columns was filled in table order, so one index serves both. Two blanks before the column
    // and two after it make the Width + 4.
    for (qsizetype I = 0; I < Columns.size(); ++I)
        Text += "  " + Columns[I].leftJustified(Width + 2) +
                Wrapped(Options[I].Description, Width + 4) + "\n";
    Text += QStringLiteral("\nReport bugs to: %1\nEmberlyn home page: %2\n")
                .arg(ContactPageUrl(), HomePageUrl());
    return Text;
}

// The match is exact and minds case. The pointer leads into the static table, so it stays valid.
const TOptionText* FindOption(const QString& Name) {
    for (const TOptionText& Option : Options)
        if (Option.Names.contains(Name))
            return &Option;
    return nullptr;
}

// The first option the program does not know, as typed; Qt's own message
// drops its dashes, and "---root" would read as the valid "-root". Walks
// the arguments as the parser does: one dash or two before a long name, a
// value after "=" or in the next argument, nothing after "--".
std::optional<QString> UnknownOption(const QStringList& Arguments) {
    for (qsizetype I = 1; I < Arguments.size(); ++I) {
        const QString& Argument = Arguments[I];
        if (Argument == "--")
            break;
        // A lone "-" and plain words are no options; the parser hands them back as positional
        // arguments, which are refused later.
        if (Argument.size() < 2 || !Argument.startsWith('-'))
            continue;
        // "--timer=30" gives "timer" and "-root" gives "root", while "---root" loses two dashes
        // and leaves "-root", which no row has.
        const QString Name = Argument.mid(Argument.startsWith("--") ? 2 : 1).section('=', 0, 0);
        const TOptionText* Option = FindOption(Name);
        if (!Option)
            return Argument;
        // The value is skipped even if it starts with a dash: in "--timer -5" the -5 is left for
        // ParseMinutes to refuse. A value missing at the end just ends the loop, and the parser
        // reports it.
        if (!Option->ValueName.isEmpty() && !Argument.contains('='))
            ++I;
    }
    return std::nullopt;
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
    // Ok is false for a fraction such as "59.9" and for a number too large for an int.
    if (!Ok || Value < MinFps || Value > MaxFpsLimit)
        return std::nullopt;
    return Value;
}

std::optional<TCommandLine::TRenderer> ParseRenderer(const QString& Text) {
    if (Text == "auto")
        return TCommandLine::TRenderer::Auto;
    if (Text == "gl")
        return TCommandLine::TRenderer::GL;
    if (Text == "software")
        return TCommandLine::TRenderer::Software;
    return std::nullopt;
}

std::optional<TCommandLine::TTimerAction> ParseTimerAction(const QString& Text) {
    if (Text == "quit")
        return TCommandLine::TTimerAction::Quit;
    if (Text == "suspend")
        return TCommandLine::TTimerAction::Suspend;
    return std::nullopt;
}

// Every value of an option given more than once is checked, so a wrong one
// is never hidden behind a later one; the last one counts. The wrong one,
// if any.
template <typename T, typename TParse>
std::optional<QString> TakeEach(const QStringList& Values, std::optional<T>& Into, TParse Parse) {
    // With the option not given, the loop does not run and Into stays as it was, empty for the
    // callers here.
    for (const QString& Text : Values) {
        // "--max-fps 30 --max-fps 60" leaves 60; "--max-fps x --max-fps 60" stops at "x" with Into
        // empty.
        Into = Parse(Text);
        if (!Into)
            return Text;
    }
    return std::nullopt;
}

} // namespace

QString ProgramVersion() {
    return QStringLiteral(EMBERLYN_VERSION);
}

std::optional<unsigned long> ParseWindowId(const QString& Text) {
    const QString T = Text.trimmed();
    const bool Hex = T.startsWith("0x", Qt::CaseInsensitive);
    const QString Digits = Hex ? T.mid(2) : T;
    // Catches a bare "0x" as well as blank text.
    if (Digits.isEmpty())
        return std::nullopt;
    // Only digits: toULong alone would take a sign or surrounding blanks.
    for (const QChar C : Digits)
        if (!(Hex ? std::isxdigit(C.unicode()) && C.unicode() < 128
                  : C.isDigit() && C.unicode() < 128))
            return std::nullopt;
    bool Ok = false;
    const qulonglong Value = Digits.toULongLong(&Ok, Hex ? 16 : 10);
    // Reading into 64 bits lets "0x100000000" parse and fail on the range here; longer numbers
    // clear Ok.
    if (!Ok || Value == 0 || Value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<unsigned long>(Value);
}

TParsedCommandLine ParseCommandLine(const QStringList& Arguments) {
    TParsedCommandLine Result;
    const QString Program = Arguments.isEmpty() ? QStringLiteral("emberlyn") : Arguments[0];
    // Returns a copy of Result, so a check can end with one return. Options read before the
    // problem stay in it, so Action has to be looked at first.
    auto Fail = [&](const QString& Problem) {
        Result.Action = TParsedCommandLine::TAction::Error;
        // Both texts go into one arg call, so a "%2" within the program's name is not taken for a
        // place to fill.
        Result.Text =
            QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(Program, Problem);
        return Result;
    };

    QCommandLineParser Parser;
    // Screensavers pass -root and -window-id with one dash.
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const TOptionText& Option : Options)
        Parser.addOption(QCommandLineOption(Option.Names, Option.Description, Option.ValueName));
    // Has to come before parse, whose own message would otherwise be the one shown.
    if (const std::optional<QString> Unknown = UnknownOption(Arguments))
        return Fail(QStringLiteral("unknown option '%1'").arg(ShownInLine(*Unknown)));
    // Left to fail here are such cases as a missing value, or a value given to a switch.
    if (!Parser.parse(Arguments))
        return Fail(Parser.errorText());
    if (!Parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument '%1'")
                        .arg(ShownInLine(Parser.positionalArguments().constFirst())));

    // Help goes before version and before the value checks: "--help --timer 0" shows the help.
    if (Parser.isSet("help")) {
        Result.Action = TParsedCommandLine::TAction::Help;
        Result.Text = HelpText(Program);
        return Result;
    }
    if (Parser.isSet("version")) {
        Result.Action = TParsedCommandLine::TAction::Version;
        Result.Text = QStringLiteral("Emberlyn %1\n"
                                     "Copyright (C) 2026 the Emberlyn developers\n"
                                     "MIT licence: free to use, change and share; no warranty.\n")
                          .arg(ProgramVersion());
        return Result;
    }

    TCommandLine& O = Result.Options;
    O.FullScreen = Parser.isSet("full-screen");
    O.Root = Parser.isSet("root");
    O.Sound = Parser.isSet("sound");
    O.Background = Parser.isSet("background");
    if (const auto Bad = TakeEach(Parser.values("timer"), O.TimerMinutes, ParseMinutes))
        return Fail(QStringLiteral("--timer '%1': give minutes above 0 and at most 1440")
                        .arg(ShownInLine(*Bad)));
    if (const auto Bad = TakeEach(Parser.values("timer-action"), O.TimerAction, ParseTimerAction))
        return Fail(
            QStringLiteral("--timer-action '%1': give quit or suspend").arg(ShownInLine(*Bad)));
    if (const auto Bad = TakeEach(Parser.values("max-fps"), O.MaxFps, ParseFps))
        return Fail(QStringLiteral("--max-fps '%1': give a whole number from 1 to 1000")
                        .arg(ShownInLine(*Bad)));
    if (const auto Bad = TakeEach(Parser.values("window-id"), O.WindowId, ParseWindowId))
        return Fail(QStringLiteral("--window-id '%1': give a positive decimal or 0x-hex window id")
                        .arg(ShownInLine(*Bad)));
    // The field is a plain value, so a local optional takes the parsed one, and Auto stands in
    // when none was given.
    std::optional<TCommandLine::TRenderer> Renderer;
    if (const auto Bad = TakeEach(Parser.values("renderer"), Renderer, ParseRenderer))
        return Fail(
            QStringLiteral("--renderer '%1': give auto, gl or software").arg(ShownInLine(*Bad)));
    O.Renderer = Renderer.value_or(TCommandLine::TRenderer::Auto);
    // Blank names are refused, so an empty Output below means the option was not given. The name
    // is kept as typed, blanks around it included.
    for (const QString& Name : Parser.values("output")) {
        if (Name.trimmed().isEmpty())
            return Fail(
                QStringLiteral("--output '%1': give the name of an output").arg(ShownInLine(Name)));
        O.Output = Name;
    }
    // From here on whole options are compared, so their order on the command line makes no
    // difference.
    if (!O.Output.isEmpty() && O.WindowId)
        return Fail(QStringLiteral("--output cannot be combined with --window-id, a window "
                                   "of its own"));
    if (!O.Output.isEmpty() && !O.Background && !O.Root && !O.FullScreen)
        return Fail(QStringLiteral("--output needs --background, --root or --full-screen"));
    if (O.Background && O.ScreenSaver())
        return Fail(QStringLiteral("--background cannot be combined with --root or --window-id"));
    // Nothing asked for is quietly left undone.
    const bool Window = !O.Background && !O.ScreenSaver();
    if (O.FullScreen && !Window)
        return Fail(QStringLiteral(
            "--full-screen is for the window; --root, --window-id and --background fill theirs"));
    if (O.Sound && Window)
        return Fail(QStringLiteral("--sound needs --root, --window-id or --background; the "
                                   "window's sound follows its menu"));
    // An action not given compares unequal to Suspend and passes, as does an explicit quit.
    if (O.ScreenSaver() && O.TimerAction == TCommandLine::TTimerAction::Suspend)
        return Fail(
            QStringLiteral("--timer-action suspend cannot be combined with --root or --window-id"));
    // Action still has its initial Run here.
    return Result;
}

// The inner call picks the std::string overload, so this does not call itself; the text makes the
// round trip as UTF-8.
QString ShownInLine(const QString& Text) {
    return QString::fromStdString(ShownInLine(Text.toStdString()));
}
