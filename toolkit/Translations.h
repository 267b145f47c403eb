#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

// The program's captions and Qt's own in the user's language, for as long
// as this lives. The languages are the locale's, which on Linux come from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG; English when none is shipped.
class TTranslations {
public:
    explicit TTranslations(const QLocale& Locale = QLocale());
    TTranslations(const TTranslations&) = delete;
    TTranslations& operator=(const TTranslations&) = delete;

    // The language the captions are shown in, as its catalogue names it ("de").
    QString Language() const;

    // Where the program's catalogues are found, and their names' start.
    static QString Directory();
    static constexpr const char* Name = "emberlyn";

private:
    // English has no words to change, but "1 minute left" and "2 minutes
    // left" are one plural text; under the others, as their fallback.
    QTranslator FEnglish;
    QTranslator FProgram;
    QTranslator FQt;
};
