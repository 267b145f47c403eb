#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Keeps the properties listed in a form's "SessionProperties" in an INI file
// in the user's home directory, named after the executable. The storage
// restores them once, right after the form is created, and saves them when
// the form closes, but only if the restore ran to its end: a file that could
// not be read is never overwritten. The file is read and written through
// the core's document and text rules, which every mode reads by.
class TIniPropStorage : public QObject {
public:
    explicit TIniPropStorage(QWidget* Form);

    void Restore();
    void Save();

    // "$HOME/.<executable>", or empty when there is no home directory.
    static QString DefaultFileName();
    // The section: the form's name under the application's class name.
    QString Section() const;
    bool Restored() const { return FRestored; }

    // Sets the listed properties from an INI text, as Restore does from the
    // file; what the robustness tests feed with arbitrary text.
    void RestoreFromText(const QByteArray& Text);

private:
    struct TItem {
        QObject* Component;
        QString Key;
        const char* Property;
    };
    QList<TItem> Items() const;

    QWidget* FForm;
    bool FRestored = false;
};
