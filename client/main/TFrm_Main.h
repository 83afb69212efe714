#pragma once

#include "client/core/BuildInfo.h"
#include "client/core/LoginHost.h"
#include "client/core/SessionContext.h"
#include "client/core/WindowHost.h"
#include "client/main/OnlineHeartbeat.h"
#include "client/main/RecordCommands.h"
#include "client/main/ReminderPoll.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QActionGroup;
class QToolBar;
class QToolButton;

namespace crm::db {
class Dataset;
}

namespace crm::client {

class NavigationBar;
class TFrm_Data;

// The client's frame: a multiple-document window whose children are the lists, with the
// commands, the navigation bar, the tool bar, the status bar and the project-group and
// customer-kind choices. The due-reminder poll and the online-session heartbeat are
// controllers of their own (ReminderPoll, OnlineHeartbeat) that the frame owns and starts. It
// owns the session context. Created at start-up, shown after the login.
class TFrm_Main : public QMainWindow, public LoginHost, public WindowHost
{
    Q_OBJECT
public:
    static constexpr int kPanelCount = 5;

    // industry is the product line; the build's own by default, another in tests.
    explicit TFrm_Main(TFrm_Data& data, const QString& industry = industryCode(),
                       QWidget* parent = nullptr);
    ~TFrm_Main() override;
    static TFrm_Main* instance(); // the one alive, or null

    TFrm_Data& data() override { return m_data; }
    SessionContext& session() override { return m_session; }
    QMdiArea& mdiArea() override { return *m_mdi; }
    QString industry() const override { return m_industry; }
    QWidget* hostWidget() override { return this; }
    bool isBaseKit() const { return m_industry == QLatin1String("BASEKIT"); }
    OnlineHeartbeat& heartbeat() { return *m_heartbeat; }
    ReminderPoll& reminderPoll() { return *m_reminderPoll; }
    QTimer& heartbeatTimer() { return m_heartbeat->timer(); }       // Timer2
    QTimer& reminderTimer() { return m_reminderPoll->pollTimer(); } // Timer1
    QTimer& blinkTimer() { return m_reminderPoll->blinkTimer(); }   // Timer3

    // Every command by its name ("AddCust", "A_Exhibit", "menu:导入数据", ...); an unknown name
    // throws std::out_of_range: every table that names a command is checked when it is read.
    QAction* action(const QString& name) const override;
    QStringList actionNames() const { return m_actions.keys(); }
    ClientWindows& windows() override { return m_windows; }
    RecordCommands& records() { return m_records; }

    int showModal(const QString& windowClass, const QVariant& argument = {},
                  const std::function<void(QDialog&)>& prepare = {}) override;
    QWidget* showChild(const QString& windowClass) override;
    void runRoutine(const QString& command) override;
    QWidget* activeChild() const; // the current child window's widget, or null
    void showCentre();            // the customer information centre

    // A list window whose grid got the focus links the tool bar's 新增/编辑/删除 to its kind.
    void retargetToolBar(RecordKind kind) override;

    // C_Project's text: the project group the windows work on.
    QString projectGroup() const override;
    QString categoryRootCaption() const { return m_categoryRoot; }
    db::Dataset& reminders(); // qry_awoke
    // The user's due reminders at the time given, soonest first, with the minutes left.
    static QString dueReminderSql(const QString& userName, const QDateTime& now);

    void setPanelText(int panel, const QString& text) override;
    QString panelText(int panel) const override;
    void ApplyRights() override;
    // Reads Info's nine module switches into the session and shows the summary commands of the
    // modules in use; the settings window calls it after saving them.
    void applyModuleSwitches() override;

    // Registers the session with the console (Timer2's tick, and once directly at opening and
    // after a re-login); ends the program when the name is online elsewhere or no console runs.
    void runHeartbeat();
    void reLogin();
    // Closes every child window, last first; once the last has closed the tool bar and the
    // navigation bar are shown again.
    void closeChildWindows();
    // C_Project changed: children closed, days to the project group's next exhibition.
    // The project groups changed elsewhere: the list offers them, a renamed group in use is
    // followed by its new name.
    void projectGroupsChanged();
    void projectGroupChanged();
    void pollReminders();      // Timer1
    void showReminderDetail(); // double-click on the reminder text
    bool navigationVisible() const;
    void setNavigationVisible(bool visible);
    // A normal end: the user's session is ended so that the name can log in again at once.
    void endSession();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ActionDef
    {
        const char* name;
        const char* caption;
        std::function<void()> handler; // none: the command's enabled state is all it carries
        // The registered windows and routines it cannot run without: until they are all
        // registered the command is disabled, whatever the rights say.
        QStringList needs = {};
    };

    // Layout (TFrm_MainLayout.cpp)
    void createActions();
    QAction* addCommand(const ActionDef& def);
    // A menu entry for the command; an entry of its own (following the command's enabled
    // state and visibility) when its caption differs or it is registered under key.
    QAction* menuItem(QMenu* menu, const QString& caption, QAction* command,
                      const QString& key = {});
    QAction* proxyFor(QAction* command, const QString& name, const QString& caption);
    QAction* handlerItem(QMenu* menu, const QString& name, const QString& caption,
                         std::function<void()> handler, const QStringList& needs = {});
    // Keeps the action disabled while one of needs is not registered; the rights still decide
    // once they all are.
    void gate(QAction* action, const QStringList& needs);
    void updateAvailability();
    QAction* navItem(const QString& group, const QString& caption, QAction* command);
    void createMenus();
    void createToolBar();
    void createNavigationBar();
    void createStatusBar();
    void fillWindowMenu();
    QToolButton* recordButton(const QString& name, const QString& caption);

    // Behaviour (TFrm_Main.cpp)
    // The handler behind a guard that shows a thrown error with the application's error box:
    // an exception must not leave a Qt slot, which would end the program.
    std::function<void()> guarded(std::function<void()> handler);
    void opening();
    void resetProjectBox();
    void custKindClicked(QCheckBox* clicked);
    void showDaysToNextExhibition();
    void projectConfirmed(); // a group picked, or a name typed and confirmed
    void connectionLost();
    void companyInformation(); // "用户信息设置"
    void changePassword();
    void searchCustomers();
    void saveGridLayout(bool customers);
    void startTool(const QStringList& candidates);
    void openHelp();
    void exitCommand(); // the tool bar's "退出"
    void quitNow();
    QString serverTable() const;

    TFrm_Data& m_data;
    QString m_industry;
    SessionContext m_session;
    QMdiArea* m_mdi;
    NavigationBar* m_nav = nullptr;
    QToolBar* m_toolBar = nullptr;
    QHash<QString, QAction*> m_actions;
    std::vector<std::pair<QPointer<QActionGroup>, QStringList>> m_gates;
    ClientWindows m_windows;
    RecordCommands m_records;
    QHash<QString, QPointer<QWidget>> m_children;
    QPointer<QDialog> m_search; // the combined search, kept once made
    QPointer<QDialog> m_help;   // the user guide, kept once made

    QMenu* m_windowMenu = nullptr;
    QComboBox* m_project = nullptr; // C_Project
    QString m_appliedProject;       // the group the windows were last opened for
    QCheckBox* m_chkShow = nullptr;
    QCheckBox* m_chkVisit = nullptr;
    QAction* m_daysPanel = nullptr; // its tool-bar slot
    QLabel* m_daysLabel = nullptr;
    QLineEdit* m_days = nullptr;
    QAction* m_awokePanel = nullptr;
    QLabel* m_awokeLabel = nullptr;
    QToolButton* m_recordButtons[3] = {}; // TB_Add, TB_Edit, TB_Del
    QPointer<QAction> m_recordTargets[3];
    QMetaObject::Connection m_recordLinks[3];
    QLabel* m_panels[kPanelCount] = {};
    QString m_categoryRoot;

    std::unique_ptr<db::Dataset> m_qryDays;
    OnlineHeartbeat* m_heartbeat = nullptr;
    ReminderPoll* m_reminderPoll = nullptr;
    bool m_opened = false;
    bool m_connectionLost = false; // told once, whichever controller noticed it
    bool m_changingPassword = false;
};

} // namespace crm::client
