#include "common/AddressService.h"
#include "common/AppFolders.h"
#include "common/DbConfig.h"
#include "common/IniFile.h"
#include "common/SqlHelpers.h"
#include "common/ui/Ports.h"
#include "common/ui/Translations.h"
#include "server/ServerConstants.h"
#include "server/HeadlessConsole.h"
#include "server/ServerDataModule.h"
#include "server/SingleInstance.h"
#include "server/TFrm_Connect.h"

#include <QApplication>

using namespace crm;

int main(int argc, char* argv[])
{
    // As a service: no window, no tray, no display needed.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--headless") == 0)
            return server::runHeadless(argc, argv);

    QApplication app(argc, argv);
    ui::installQtTranslations();
    // The title as the application name, not as Qt's display name, which some platforms would
    // append to every caption ("确认", the file name after "备份还原").
    app.setApplicationName(server::applicationTitle());

    // One console per database: read which one before anything else.
    const AppFolders folders = appFolders();
    prepareAppFolders(folders);
    IniFile config(folders.configFile);
    server::SingleInstance instance(
        server::SingleInstance::nameFor(settingsFromConfig(config, folders.dataDir)));
    if (!instance.acquire() || instance.otherRunning()) {
        ui::ShowMsg(QStringLiteral("此软件已经启动！"), ui::MsgInfo);
        instance.bringOtherForward();
        return 0;
    }
    instance.listen();

    // The window hides into the tray; only a confirmed close ends the program.
    app.setQuitOnLastWindowClosed(false);

    server::ServerDataModule data(folders.programDir, folders.configFile, folders.dataDir);
    data.setAddressLookup([](const QString& ipUrl) {
        const AddressReply reply = fetchServerAddress(ipUrl);
        return reply.ok ? reply.address : QString();
    });
    if (data.open() != server::ServerDataModule::Outcome::Connected)
        return 1;
    setDefaultConnection(&data.connection());
    // One console per database, of either line, with a window or without.
    if (const auto other = server::otherLiveConsole(data.connection())) {
        ui::ShowMsg(server::otherConsoleMessage(*other), ui::MsgWarning);
        return 3;
    }

    server::TFrm_Connect window(data.connection(), data.config(), data.dataDir());
    QObject::connect(&instance, &server::SingleInstance::showRequested, &window,
                     &server::TFrm_Connect::openWindow);
    QObject::connect(&window, &server::TFrm_Connect::endRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.showAtStart();
    return app.exec();
}
