#include "client/app/Program.h"
#include "common/ui/Translations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    crm::ui::installQtTranslations();
    // The program reads no arguments, except the installation check.
    crm::client::StartOptions options;
    options.checkStart = app.arguments().contains(QStringLiteral("--check-start"));
    return crm::client::runClient(app, options);
}
