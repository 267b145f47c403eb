#include "IniPropStorage.h"

#include "IniFile.h"
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVariant>
#include <QWidget>
#include <pwd.h>
#include <unistd.h>

namespace {

// The published property names of the stored items and their Qt names.
const char* QtProperty(const QString& Name) {
    if (Name == QLatin1String("Checked"))
        return "checked";
    if (Name == QLatin1String("Position"))
        return "value";
    return nullptr;
}

QString HomeDirectory() {
    const QByteArray Home = qgetenv("HOME");
    if (!Home.isEmpty())
        return QString::fromLocal8Bit(Home);
    // Without HOME, the password database still knows where home is.
    if (const passwd* Entry = getpwuid(getuid()); Entry && Entry->pw_dir && *Entry->pw_dir)
        return QString::fromLocal8Bit(Entry->pw_dir);
    return {};
}

// Blanks around the text are dropped; anything but a whole decimal number
// reads as 0.
int ToInteger(const QString& Text) {
    bool Ok = false;
    const int Value = Text.trimmed().toInt(&Ok, 10);
    return Ok ? Value : 0;
}

} // namespace

TIniPropStorage::TIniPropStorage(QWidget* Form) : QObject(Form), FForm(Form) {
    setObjectName("IniPropStorage");
}

QString TIniPropStorage::DefaultFileName() {
    QString Home = HomeDirectory();
    if (Home.isEmpty())
        return {};
    if (!Home.endsWith('/'))
        Home += '/';
    return Home + '.' + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString TIniPropStorage::Section() const {
    return QStringLiteral("TApplication.") + FForm->objectName();
}

QList<TIniPropStorage::TItem> TIniPropStorage::Items() const {
    QList<TItem> Result;
    const QString List = FForm->property("SessionProperties").toString();
    for (const QString& Entry : List.split(';', Qt::SkipEmptyParts)) {
        const QStringList Parts = Entry.trimmed().split('.');
        if (Parts.size() != 2)
            continue;
        auto* Component = FForm->findChild<QObject*>(Parts[0]);
        const char* Property = QtProperty(Parts[1]);
        if (Component && Property)
            Result.append({Component, Parts[0] + '_' + Parts[1], Property});
    }
    return Result;
}

void TIniPropStorage::RestoreFromText(const QByteArray& Text) {
    const TIniFile Ini(Text);
    const QString Name = Section();
    for (const TItem& Item : Items()) {
        const auto Value = Ini.Value(Name, Item.Key);
        if (!Value)
            continue;
        const int Number = ToInteger(*Value);
        // Through the setters: a slider clamps and reports a real change, a
        // check mark changes without a click.
        if (Item.Component->property(Item.Property).typeId() == QMetaType::Bool)
            Item.Component->setProperty(Item.Property, Number != 0);
        else
            Item.Component->setProperty(Item.Property, Number);
    }
}

void TIniPropStorage::Restore() {
    FRestored = false;
    const QString Path = DefaultFileName();
    if (Path.isEmpty())
        return;
    const std::optional<std::string> Text = ReadSettingsFile(QFile::encodeName(Path).toStdString());
    if (!Text)
        return;
    RestoreFromText(QByteArray::fromStdString(*Text));
    FRestored = true;
}

void TIniPropStorage::Save() {
    if (!FRestored)
        return;
    const QString Path = DefaultFileName();
    // What else the file holds is kept, as it is now on disk.
    const std::optional<std::string> OnDisk =
        ReadSettingsFile(QFile::encodeName(Path).toStdString());
    if (!OnDisk)
        return;
    TIniFile Ini(QByteArray::fromStdString(*OnDisk));
    const QString Name = Section();
    for (const TItem& Item : Items()) {
        const QVariant Value = Item.Component->property(Item.Property);
        Ini.SetValue(Name, Item.Key,
                     Value.typeId() == QMetaType::Bool ? QString::number(Value.toBool() ? 1 : 0)
                                                       : QString::number(Value.toInt()));
    }
    // Written aside and renamed over the old file: a crash, a kill or a full
    // disk leaves the old file or the new one, never a torn one.
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        return;
    const QByteArray Text = Ini.Text();
    // A short write (a full disk) must not be renamed into place.
    if (File.write(Text) != Text.size() || !File.flush()) {
        File.cancelWriting();
        return;
    }
    File.commit();
}
