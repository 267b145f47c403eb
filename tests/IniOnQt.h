#pragma once

#include "IniDocument.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The settings document on Qt's terms, so that the tests' cases and checks
// read as the window's own.
class TIniFile {
public:
    explicit TIniFile(const QByteArray& Text) : FIni(Text.toStdString()) {}
    std::optional<QString> Value(const QString& Section, const QString& Key) const {
        const auto Value = FIni.Value(Section.toStdString(), Key.toStdString());
        return Value ? std::optional<QString>(QString::fromUtf8(*Value)) : std::nullopt;
    }
    void SetValue(const QString& Section, const QString& Key, const QString& Value) {
        FIni.SetValue(Section.toStdString(), Key.toStdString(), Value.toStdString());
    }
    QByteArray Text() const { return QByteArray::fromStdString(FIni.Text()); }

private:
    TIniDocument FIni;
};
