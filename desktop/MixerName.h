#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <functional>

// How the desktop's volume mixer names the sound: the client properties
// libpulse takes from the environment when OpenAL connects. Only properties
// the user has set nowhere are added, and the environment is put back as it
// was once the device is open, so nothing started later (a web browser)
// inherits the fire's name.
class TMixerName {
public:
    TMixerName();
    ~TMixerName();
    TMixerName(const TMixerName&) = delete;
    TMixerName& operator=(const TMixerName&) = delete;

    using TProperties = QList<QPair<QByteArray, QByteArray>>;
    // The fire's own: name, icon and media role.
    static TProperties Own();
    // Keys of a property list as libpulse reads one: blank-separated
    // key=value pairs, values bare or in single or double quotes.
    static QList<QByteArray> Keys(const QByteArray& List);
    // List with each of Ours appended whose key neither List holds nor
    // SetElsewhere says the user set.
    static QByteArray Merged(const QByteArray& List, const TProperties& Ours,
                             const std::function<bool(const QByteArray& Key)>& SetElsewhere);

private:
    bool FHad = false;
    bool FChanged = false;
    QByteArray FBefore;
};
