/*
 * Loads Qt's Chinese qtbase translation into the running application, whatever the system locale.
 * It does nothing without an application instance. When loading or installing fails, the
 * translator is deleted and null is returned.
 */
#include "common/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace crm::ui {

QTranslator* installQtTranslations()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    // The programs speak Chinese whatever the desktop's language is.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(app);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace crm::ui
