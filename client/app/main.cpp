#include "client/app/Program.h"
#include "common/ui/Translations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    crm::ui::installQtTranslations();
    return crm::client::runClient(app);
}
