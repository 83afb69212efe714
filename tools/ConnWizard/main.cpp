/*
 * Entry point of the connection wizard, which parses an optional --config path and otherwise
 * prepares the application folders and uses their config file. It then shows the dialog for that
 * file. The process exits with 0 only when the event loop ends with 0 and the dialog was accepted,
 * which happens only through a successful save.
 */
#include "common/AppFolders.h"
#include "common/DbConfig.h"
#include "common/ui/Translations.h"
#include "tools/ConnWizard/ConnWizardDialog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    crm::ui::installQtTranslations();
    QCoreApplication::setApplicationName(QStringLiteral("ConnWizard"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the database connection of Config.ini"));
    parser.addHelpOption();
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("Config.ini to edit (default: the programs' own, beside them or in "
                       "~/.config/veloran-crm)"),
        QStringLiteral("path"));
    parser.addOption(config);
    parser.process(app);

    const crm::AppFolders folders = crm::appFolders();
    // Folders are prepared only for the default location; an explicit path is used as given, made
    // absolute against the working directory.
    if (!parser.isSet(config))
        crm::prepareAppFolders(folders);
    const QString path = parser.isSet(config) ? QDir().absoluteFilePath(parser.value(config))
                                              : folders.configFile;
    crm::tools::ConnWizardDialog dialog(path);
    dialog.show();
    return app.exec() == 0 && dialog.result() == QDialog::Accepted ? 0 : 1;
}
