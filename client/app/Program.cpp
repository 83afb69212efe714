#include "client/app/Program.h"

#include "client/app/Registration.h"
#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/TFrm_Data.h"
#include "client/core/TFrm_Login.h"
#include "client/core/TFrm_Splash.h"
#include "client/core/Termination.h"
#include "client/main/TFrm_Main.h"
#include "common/AppFolders.h"
#include "common/DbConfig.h"
#include "common/ui/Ports.h"

#include <QApplication>
#include <QDialog>
#include <QTextStream>

#include <memory>

namespace crm::client {

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// The ports of a start that nobody watches: messages go to standard error and are answered
// No or Cancel, nothing is started, and the first modal window (the login) is where the run
// has got to.
class CheckStartPorts : public ui::MessagePort, public ui::DialogPort, public ui::DesktopPort
{
public:
    CheckStartPorts()
    {
        ui::installMessagePort(this);
        ui::installDialogPort(this);
        ui::installDesktopPort(this);
    }
    ~CheckStartPorts() override
    {
        ui::installMessagePort(nullptr);
        ui::installDialogPort(nullptr);
        ui::installDesktopPort(nullptr);
    }
    QMessageBox::StandardButton show(const ui::MessageRequest& r) override
    {
        err() << QStringLiteral("消息 [%1]: %2").arg(r.caption, r.text) << Qt::endl;
        if (!r.detail.isEmpty())
            err() << QStringLiteral("  详细: ") << r.detail << Qt::endl;
        for (auto answer : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
            if (r.buttons.testFlag(answer))
                return answer;
        return QMessageBox::NoButton;
    }
    int exec(QDialog& dialog) override
    {
        reached = dialog.objectName();
        err()
            << QStringLiteral("已到达窗口: %1 (%2)").arg(dialog.objectName(), dialog.windowTitle())
            << Qt::endl;
        return QDialog::Rejected;
    }
    bool openUrl(const QUrl& url) override
    {
        err() << QStringLiteral("不打开: ") << url.toString() << Qt::endl;
        return false;
    }
    bool startProgram(const QString& program, const QStringList& arguments, const QString&) override
    {
        err() << QStringLiteral("不启动: ") << program << QLatin1Char(' ')
              << arguments.join(QLatin1Char(' ')) << Qt::endl;
        return false;
    }
    QString findProgram(const QString&) override { return {}; }

    QString reached;
};

} // namespace

int runClient(QApplication& app, const StartOptions& options)
{
    std::unique_ptr<CheckStartPorts> check;
    if (options.checkStart)
        check = std::make_unique<CheckStartPorts>();

    auto splash = std::make_unique<TFrm_Splash>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QCoreApplication::setApplicationName(appTitle());
    // Beside the program where its folder is the program's own, otherwise the user's XDG
    // folders; a user's first start there is told where.
    const AppFolders folders = appFolders();
    const bool firstStart = prepareAppFolders(folders);
    if (check)
        err() << QStringLiteral("产品线: %1\n配置文件: %2\n数据目录: %3")
                     .arg(industryCode(), folders.configFile, folders.dataDir)
              << Qt::endl;
    if (firstStart && !folders.besideProgram)
        ui::ShowMsg(QStringLiteral("本程序的配置文件和数据保存在您自己的目录中：\n配置文件：%1\n"
                                   "数据目录：%2")
                        .arg(folders.configFile, folders.dataDir),
                    ui::MsgInfo);
    // The data module exists before the main window so that the window can hand it its status
    // bar; it connects only below, in the order the start-up shows its progress.
    TFrm_Data data(folders.programDir, folders.configFile, folders.dataDir);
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
        return check ? 1 : 0;
    if (ui::dialogs().exec(login) != QDialog::Accepted || !login.loginSucceeded())
        return check && check->reached.isEmpty() ? 1 : 0;

    main.showMaximized();
    const int rc = app.exec();
    main.endSession();
    return rc;
}

} // namespace crm::client
