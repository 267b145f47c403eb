#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

TTranslations::TTranslations(const QLocale& Locale) {
    const QString Here = Directory();
    if (FEnglish.load(QLatin1String(Name) + QLatin1String("_en"), Here))
        QCoreApplication::installTranslator(&FEnglish);
    // Qt's own texts only in the language the program speaks, so that a
    // list like "pt:de" never gives menus in one language and dialogs in another.
    if (!FProgram.load(Locale, QLatin1String(Name), QStringLiteral("_"), Here) ||
        FProgram.language().startsWith(QLatin1String("en")))
        return;
    QCoreApplication::installTranslator(&FProgram);
    if (FQt.load(QLocale(FProgram.language()), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&FQt);
}

QString TTranslations::Language() const {
    return FProgram.isEmpty() ? QStringLiteral("en") : FProgram.language();
}

QString TTranslations::Directory() {
    return QStringLiteral(":/i18n");
}
