// The names the volume mixer shows for the fire's sound, merged into what
// the user has set.
#include "MixerName.h"

#include <QTest>
#include <map>

// Checks how the fire's sound properties are read, chosen, merged and put into the environment.
// Parse splits a property list into keys and values, Wanted chooses our properties from a lookup
// of variables, and Merged adds to a list those it lacks. A TMixerName object applies the result
// to PULSE_PROP_OVERRIDE for as long as it lives and then puts the old state back. The first three
// are tested on plain strings, while the last test changes the process environment, which init()
// clears before each row.
class TestMixerName : public QObject {
    Q_OBJECT

private slots:
    void init();
    void parse_data();
    void parse();
    void wanted_data();
    void wanted();
    void merged_data();
    void merged();
    void setOnlyWhileOpeningAndPutBack_data();
    void setOnlyWhileOpeningAndPutBack();
};

namespace {

// "key=value" for each property, the value as it stands in the list.
QByteArrayList Flat(const TMixerName::TProperties& Properties) {
    QByteArrayList Result;
    for (const auto& [Key, Value] : Properties)
        Result << QByteArray::fromStdString(Key + '=' + Value);
    return Result;
}

// What is wanted when the user has set nothing. The order matters: the tests compare whole
// strings, and Merged appends missing keys in this order.
const QByteArray Own = "application.name='Emberlyn' application.icon_name='org.example.Emberlyn' "
                       "media.role='music'";

} // namespace

// Qt Test calls this before each data row. It is needed because setOnlyWhileOpeningAndPutBack
// leaves its row's variable set at the end.
void TestMixerName::init() {
    for (const char* Name : {"PULSE_PROP", "PULSE_PROP_OVERRIDE", "PULSE_PROP_media.role",
                             "PULSE_PROP_OVERRIDE_application.name"})
        qunsetenv(Name);
}

void TestMixerName::parse_data() {
    QTest::addColumn<QByteArray>("List");
    QTest::addColumn<QByteArrayList>("Properties");
    QTest::newRow("empty") << QByteArray() << QByteArrayList();
    // Two blanks between the properties separate them just as one does.
    QTest::newRow("bare") << QByteArray("media.role=game  application.name=Fire")
                          << QByteArrayList{"media.role=game", "application.name=Fire"};
    // What is quoted is a value, whatever it looks like.
    QTest::newRow("quoted") << QByteArray(
                                   "media.name='media.role=x y' application.icon_name=\"a \\\" b\"")
                            << QByteArrayList{"media.name='media.role=x y'",
                                              "application.icon_name=\"a \\\" b\""};
    QTest::newRow("not a list") << QByteArray("garbage") << QByteArrayList();
    // Parsing stops at the first word that is not a property, so the media.role=x after it is not
    // read, but what came before is kept.
    QTest::newRow("a list until garbage")
        << QByteArray("media.role=game garbage media.role=x") << QByteArrayList{"media.role=game"};
    // A value whose quote never closes is dropped whole, and the properties before it stay.
    QTest::newRow("an open quote") << QByteArray("media.role=game application.name='Fire")
                                   << QByteArrayList{"media.role=game"};
}

void TestMixerName::parse() {
    QFETCH(QByteArray, List);
    QFETCH(QByteArrayList, Properties);
    QCOMPARE(Flat(TMixerName::Parse(List.toStdString())), Properties);
}

void TestMixerName::wanted_data() {
    QTest::addColumn<QByteArrayList>("Environment");
    QTest::addColumn<QByteArray>("Wanted");
    QTest::newRow("nothing set") << QByteArrayList() << Own;
    // OpenAL would override the user's plain list: their values go into ours.
    QTest::newRow("the user's plain list")
        << QByteArrayList{"PULSE_PROP=media.role=game application.name=\"Log Fire\""}
        << QByteArray("application.name=\"Log Fire\" application.icon_name='org.example.Emberlyn' "
                      "media.role=game");
    // A variable for a single key holds the bare value, not list syntax, so Wanted has to quote it
    // and escape its apostrophe: Jo's fire becomes 'Jo\'s fire'. Values from the plain list, as in
    // the row above, keep the form the user gave them.
    QTest::newRow("one key of the user's, quoted for the list")
        << QByteArrayList{"PULSE_PROP_application.name=Jo's fire"}
        << QByteArray("application.name='Jo\\'s fire' application.icon_name='org.example.Emberlyn' "
                      "media.role='music'");
    // libpulse applies these itself, over the list.
    QTest::newRow("one key the user overrides")
        << QByteArrayList{"PULSE_PROP_OVERRIDE_media.role=video"}
        << QByteArray("application.name='Emberlyn' application.icon_name='org.example.Emberlyn'");
}

void TestMixerName::wanted() {
    QFETCH(QByteArrayList, Environment);
    QFETCH(QByteArray, Wanted);
    std::map<std::string, std::string> Variables;
    // Split at the first equals sign, as the value may hold more: PULSE_PROP=media.role=game gives
    // the name PULSE_PROP and the value media.role=game.
    for (const QByteArray& Line : Environment)
        Variables[Line.left(Line.indexOf('=')).toStdString()] =
            Line.mid(Line.indexOf('=') + 1).toStdString();
    // The lookup answers as getenv does, with null for a name that is not set, so these rows leave
    // the process environment alone. The pointers it returns stay good because Variables outlives
    // the call.
    const TMixerName::TProperties Got =
        TMixerName::Wanted([&](const std::string& Name) -> const char* {
            const auto Found = Variables.find(Name);
            return Found == Variables.end() ? nullptr : Found->second.c_str();
        });
    QCOMPARE(Flat(Got).join(' '), Wanted);
    // What is made reads back as it was meant.
    QCOMPARE(Flat(TMixerName::Parse(Flat(Got).join(' ').toStdString())), Flat(Got));
}

void TestMixerName::merged_data() {
    QTest::addColumn<QByteArray>("List");
    QTest::addColumn<QByteArray>("Result");
    QTest::newRow("nothing set") << QByteArray() << Own;
    // A key already in the list keeps its place and value; the missing ones follow it.
    QTest::newRow("the user's role kept")
        << QByteArray("media.role=game")
        << QByteArray("media.role=game application.name='Emberlyn' "
                      "application.icon_name='org.example.Emberlyn'");
    // The list ends in a blank already, and the result must not gain a second one before our
    // properties.
    QTest::newRow("others kept") << QByteArray("filter.want=echo-cancel ")
                                 << QByteArray("filter.want=echo-cancel ") + Own;
    QTest::newRow("all set by the user")
        << QByteArray("application.name=Mine application.icon_name=mine media.role=video")
        << QByteArray("application.name=Mine application.icon_name=mine media.role=video");
    // The media.role inside the quotes is part of media.name's value, so the role counts as
    // missing and is added. The icon name is really set and stays.
    QTest::newRow("quoted values")
        << QByteArray("media.name='media.role=x y' application.icon_name=\"a \\\" b\"")
        << QByteArray("media.name='media.role=x y' application.icon_name=\"a \\\" b\" "
                      "application.name='Emberlyn' media.role='music'");
}

void TestMixerName::merged() {
    QFETCH(QByteArray, List);
    QFETCH(QByteArray, Result);
    // With no variable set, Ours holds the same three properties as Own.
    const TMixerName::TProperties Ours =
        TMixerName::Wanted([](const std::string&) -> const char* { return nullptr; });
    const QByteArray Got = QByteArray::fromStdString(TMixerName::Merged(List.toStdString(), Ours));
    QCOMPARE(Got, Result);
    // As libpulse reads it: every key once.
    const QByteArrayList Properties = Flat(TMixerName::Parse(Got.toStdString()));
    QByteArrayList Keys;
    for (const QByteArray& Property : Properties)
        Keys << Property.left(Property.indexOf('='));
    // Each key is counted over the whole list, so a key that stands there twice fails wherever its
    // copies are.
    for (const QByteArray& Key : Keys)
        QCOMPARE(Keys.count(Key), 1);
}

void TestMixerName::setOnlyWhileOpeningAndPutBack_data() {
    QTest::addColumn<QByteArray>("Variable");
    QTest::addColumn<QByteArray>("Value");
    QTest::addColumn<QByteArray>("While"); // PULSE_PROP_OVERRIDE meanwhile
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << Own;
    QTest::newRow("override of the user's")
        << QByteArray("PULSE_PROP_OVERRIDE") << QByteArray("media.role=game")
        << QByteArray("media.role=game application.name='Emberlyn' "
                      "application.icon_name='org.example.Emberlyn'");
    // A plain list gives its values to our properties, in our order. In the row above, the user's
    // override list comes first and ours is appended.
    QTest::newRow("the user's plain list")
        << QByteArray("PULSE_PROP") << QByteArray("application.name=Mine media.role=video")
        << QByteArray("application.name=Mine application.icon_name='org.example.Emberlyn' "
                      "media.role=video");
    // The role appears quoted here because it came from a single-key variable; from the plain list
    // it stays bare.
    QTest::newRow("one key of the user's")
        << QByteArray("PULSE_PROP_media.role") << QByteArray("video")
        << QByteArray("application.name='Emberlyn' application.icon_name='org.example.Emberlyn' "
                      "media.role='video'");
    QTest::newRow("all of the user's")
        << QByteArray("PULSE_PROP_OVERRIDE")
        << QByteArray("application.name=Mine application.icon_name=mine media.role=video")
        << QByteArray("application.name=Mine application.icon_name=mine media.role=video");
}

void TestMixerName::setOnlyWhileOpeningAndPutBack() {
    QFETCH(QByteArray, Variable);
    QFETCH(QByteArray, Value);
    QFETCH(QByteArray, While);
    if (!Variable.isEmpty())
        qputenv(Variable.constData(), Value);
    const QByteArray Before = qgetenv("PULSE_PROP_OVERRIDE");
    // qgetenv() gives an empty array both for an unset variable and for one set to nothing, so
    // whether it was set is kept apart.
    const bool Had = qEnvironmentVariableIsSet("PULSE_PROP_OVERRIDE");
    {
        // Lives just to the end of this block: its constructor sets the override and its
        // destructor restores it, so the checks below the brace see the state put back.
        const TMixerName Name;
        QCOMPARE(qgetenv("PULSE_PROP_OVERRIDE"), While);
        // The user's other variable must not be touched even while the override is in force.
        if (Variable != "PULSE_PROP_OVERRIDE" && !Variable.isEmpty())
            QCOMPARE(qgetenv(Variable.constData()), Value);
    }
    QCOMPARE(qEnvironmentVariableIsSet("PULSE_PROP_OVERRIDE"), Had);
    QCOMPARE(qgetenv("PULSE_PROP_OVERRIDE"), Before);
    if (!Variable.isEmpty())
        QCOMPARE(qgetenv(Variable.constData()), Value);
}

// No windows are involved, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestMixerName)
#include "tst_mixername.moc"
