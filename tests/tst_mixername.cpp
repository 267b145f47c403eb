// The names the volume mixer shows for the fire's sound, merged into what
// the user has set.
#include "MixerName.h"

#include <QTest>

class TestMixerName : public QObject {
    Q_OBJECT

private slots:
    void init();
    void keys_data();
    void keys();
    void merged_data();
    void merged();
    void setOnlyWhileOpeningAndPutBack_data();
    void setOnlyWhileOpeningAndPutBack();
};

namespace {

QByteArrayList FromStd(const std::vector<std::string>& Keys) {
    QByteArrayList Result;
    for (const std::string& Key : Keys)
        Result << QByteArray::fromStdString(Key);
    return Result;
}

} // namespace

void TestMixerName::init() {
    for (const char* Name : {"PULSE_PROP", "PULSE_PROP_OVERRIDE", "PULSE_PROP_media.role",
                             "PULSE_PROP_OVERRIDE_application.name"})
        qunsetenv(Name);
}

void TestMixerName::keys_data() {
    QTest::addColumn<QByteArray>("List");
    QTest::addColumn<QByteArrayList>("Keys");
    QTest::newRow("empty") << QByteArray() << QByteArrayList();
    QTest::newRow("bare") << QByteArray("media.role=game  application.name=Fire")
                          << QByteArrayList{"media.role", "application.name"};
    // What is quoted is a value, whatever it looks like.
    QTest::newRow("quoted") << QByteArray(
                                   "media.name='media.role=x y' application.icon_name=\"a b\"")
                            << QByteArrayList{"media.name", "application.icon_name"};
    QTest::newRow("not a list") << QByteArray("garbage") << QByteArrayList();
}

void TestMixerName::keys() {
    QFETCH(QByteArray, List);
    QFETCH(QByteArrayList, Keys);
    QCOMPARE(FromStd(TMixerName::Keys(List.toStdString())), Keys);
}

void TestMixerName::merged_data() {
    QTest::addColumn<QByteArray>("List");
    QTest::addColumn<QByteArrayList>("Elsewhere");
    QTest::addColumn<QByteArray>("Result");
    const QByteArray All =
        "application.name='Emberlyn' application.icon_name='org.example.Emberlyn' "
        "media.role='music'";
    QTest::newRow("nothing set") << QByteArray() << QByteArrayList() << All;
    QTest::newRow("the user's role kept")
        << QByteArray("media.role=game") << QByteArrayList()
        << QByteArray("media.role=game application.name='Emberlyn' "
                      "application.icon_name='org.example.Emberlyn'");
    QTest::newRow("others kept") << QByteArray("filter.want=echo-cancel ") << QByteArrayList()
                                 << QByteArray("filter.want=echo-cancel ") + All;
    QTest::newRow("the user's name set elsewhere")
        << QByteArray() << QByteArrayList{"application.name"}
        << QByteArray("application.icon_name='org.example.Emberlyn' media.role='music'");
    QTest::newRow("all set by the user")
        << QByteArray("application.name=Mine application.icon_name=mine media.role=video")
        << QByteArrayList()
        << QByteArray("application.name=Mine application.icon_name=mine media.role=video");
    QTest::newRow("quoted values, a key set elsewhere")
        << QByteArray("media.name='media.role=x y' application.icon_name=\"a \\\" b\"")
        << QByteArrayList{"media.role"}
        << QByteArray("media.name='media.role=x y' application.icon_name=\"a \\\" b\" "
                      "application.name='Emberlyn'");
    // Keys count up to where the text stops being a list.
    QTest::newRow("not a list") << QByteArray("media.role=game garbage media.role")
                                << QByteArrayList()
                                << QByteArray("media.role=game garbage media.role "
                                              "application.name='Emberlyn' "
                                              "application.icon_name='org.example.Emberlyn'");
}

void TestMixerName::merged() {
    QFETCH(QByteArray, List);
    QFETCH(QByteArrayList, Elsewhere);
    QFETCH(QByteArray, Result);
    const QByteArray Got = QByteArray::fromStdString(
        TMixerName::Merged(List.toStdString(), TMixerName::Own(), [&](const std::string& Key) {
            return Elsewhere.contains(QByteArray::fromStdString(Key));
        }));
    QCOMPARE(Got, Result);
    // As libpulse reads it: every key once.
    const QByteArrayList Keys = FromStd(TMixerName::Keys(Got.toStdString()));
    for (const QByteArray& Key : Keys)
        QCOMPARE(Keys.count(Key), 1);
}

void TestMixerName::setOnlyWhileOpeningAndPutBack_data() {
    QTest::addColumn<QByteArray>("Variable");
    QTest::addColumn<QByteArray>("Value");
    QTest::addColumn<QByteArray>("While"); // PULSE_PROP_OVERRIDE meanwhile, "<unset>" for none
    const QByteArray All =
        "application.name='Emberlyn' application.icon_name='org.example.Emberlyn' "
        "media.role='music'";
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << All;
    QTest::newRow("override of the user's")
        << QByteArray("PULSE_PROP_OVERRIDE") << QByteArray("media.role=game")
        << QByteArray("media.role=game application.name='Emberlyn' "
                      "application.icon_name='org.example.Emberlyn'");
    QTest::newRow("the user's plain list")
        << QByteArray("PULSE_PROP") << QByteArray("application.name=Mine media.role=video")
        << QByteArray("application.icon_name='org.example.Emberlyn'");
    QTest::newRow("one key of the user's")
        << QByteArray("PULSE_PROP_media.role") << QByteArray("video")
        << QByteArray("application.name='Emberlyn' application.icon_name='org.example.Emberlyn'");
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
    const bool Had = qEnvironmentVariableIsSet("PULSE_PROP_OVERRIDE");
    {
        const TMixerName Name;
        QCOMPARE(qgetenv("PULSE_PROP_OVERRIDE"), While);
        if (Variable != "PULSE_PROP_OVERRIDE" && !Variable.isEmpty())
            QCOMPARE(qgetenv(Variable.constData()), Value);
    }
    QCOMPARE(qEnvironmentVariableIsSet("PULSE_PROP_OVERRIDE"), Had);
    QCOMPARE(qgetenv("PULSE_PROP_OVERRIDE"), Before);
    if (!Variable.isEmpty())
        QCOMPARE(qgetenv(Variable.constData()), Value);
}

QTEST_GUILESS_MAIN(TestMixerName)
#include "tst_mixername.moc"
