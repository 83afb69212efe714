#include "client/app/Program.h"

#include "client/app/Registration.h"
#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/TFrm_Data.h"
#include "client/core/TFrm_Login.h"
#include "client/core/TFrm_Splash.h"
#include "client/core/Termination.h"
#include "client/main/TFrm_Main.h"
#include "common/DbConfig.h"
#include "common/ui/Ports.h"

#include <QApplication>

#include <memory>

namespace crm::client {

int runClient(QApplication& app)
{
    auto splash = std::make_unique<TFrm_Splash>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QCoreApplication::setApplicationName(appTitle());
    // The data module exists before the main window so that the window can hand it its status
    // bar; it connects only below, in the order the start-up shows its progress.
    TFrm_Data data(programDir());
    TFrm_Main main(data);
    registerClientWindows(main.windows());
    try {
        data.connectDatabase([&](const QString& text) { splash->ShowProgress(text); });
    } catch (const std::exception& e) {
        // The connection opened but the company record could not be read.
        showError(e);
        requestTermination();
    }

    TFrm_Login login(data.connection(), data.config(), main.session(), &main);
    splash.reset();
    if (terminationRequested())
        return 0;
    if (ui::dialogs().exec(login) != QDialog::Accepted || !login.loginSucceeded())
        return 0;

    main.showMaximized();
    const int rc = app.exec();
    main.endSession();
    return rc;
}

} // namespace crm::client
