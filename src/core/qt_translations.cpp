/*
 * Fills the caller's translator from the first of two places that loads, the embedded resources
 * before Qt's own folder.
 */
#include "core/qt_translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace r20 {

bool loadQtTranslations(QTranslator &translator)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QString name = QStringLiteral("qtbase");
    const QString prefix = QStringLiteral("_");
    // Each load tries "qtbase_pt_BR" before less specific names such as "qtbase_pt".
    return translator.load(brazil, name, prefix, QStringLiteral(":/r20/qt-translations"))
        || translator.load(brazil, name, prefix, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace r20
