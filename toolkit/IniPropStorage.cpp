#include "IniPropStorage.h"

#include "IniDocument.h"
#include "IniText.h"
#include "SettingsFile.h"

#include <QFile>
#include <QSaveFile>
#include <QVariant>
#include <QWidget>

namespace {

// The published property names of the stored items and their Qt names.
const char* QtProperty(const QString& Name) {
    if (Name == QLatin1String("Checked"))
        return "checked";
    if (Name == QLatin1String("Position"))
        return "value";
    return nullptr;
}

std::string Std(const QString& Text) {
    return Text.toUtf8().toStdString();
}

} // namespace

TIniPropStorage::TIniPropStorage(QWidget* Form) : QObject(Form), FForm(Form) {
    setObjectName("IniPropStorage");
}

QString TIniPropStorage::DefaultFileName() {
    return QFile::decodeName(QByteArray::fromStdString(DefaultSettingsFileName()));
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
    const TIniDocument Ini(std::string_view(Text.constData(), std::size_t(Text.size())));
    const std::string Name = Std(Section());
    for (const TItem& Item : Items()) {
        const auto Value = Ini.Value(Name, Std(Item.Key));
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
    TIniDocument Ini(*OnDisk);
    const std::string Name = Std(Section());
    for (const TItem& Item : Items()) {
        const QVariant Value = Item.Component->property(Item.Property);
        Ini.SetValue(Name, Std(Item.Key),
                     std::to_string(Value.typeId() == QMetaType::Bool ? (Value.toBool() ? 1 : 0)
                                                                      : Value.toInt()));
    }
    // Written aside and renamed over the old file: a crash, a kill or a full
    // disk leaves the old file or the new one, never a torn one.
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        return;
    const QByteArray Text = QByteArray::fromStdString(Ini.Text());
    // A short write (a full disk) must not be renamed into place.
    if (File.write(Text) != Text.size() || !File.flush()) {
        File.cancelWriting();
        return;
    }
    File.commit();
}
