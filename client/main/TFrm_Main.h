#pragma once

#include "LoginHost.h"
#include "SessionContext.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>

#include <functional>

class QLabel;
class QMdiArea;

namespace crm::client {

class TFrm_Data;

// The client's frame: a multiple-document window whose children are the lists, with the
// commands, the status bar and the online-session heartbeat. It owns the session context.
// Created at start-up, shown after the login.
class TFrm_Main : public QMainWindow, public LoginHost
{
    Q_OBJECT
public:
    static constexpr int kPanelCount = 5;
    static constexpr int kHeartbeatMs = 5000;

    explicit TFrm_Main(TFrm_Data& data, QWidget* parent = nullptr);
    ~TFrm_Main() override;
    static TFrm_Main* instance(); // the one alive, or null

    TFrm_Data& data() { return m_data; }
    SessionContext& session() { return m_session; }
    QMdiArea& mdiArea() { return *m_mdi; }
    QTimer& heartbeatTimer() { return m_timer2; } // Timer2

    // Every command by its name ("A_ReLogin", ...); null for an unknown name.
    QAction* action(const QString& name) const { return m_actions.value(name); }

    void setPanelText(int panel, const QString& text) override;
    QString panelText(int panel) const override;
    void ApplyRights() override;

    // Registers the session with the console (Timer2's tick, and once directly at opening and
    // after a re-login); ends the program when the name is online elsewhere or no console runs.
    void runHeartbeat();
    void reLogin();
    void closeChildWindows();
    // A normal end: the user's session is ended so that the name can log in again at once.
    void endSession();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ActionDef
    {
        const char* name;
        const char* caption;
        const char* iconText; // tool-bar caption where it differs
        QKeySequence shortcut;
        void (TFrm_Main::*handler)();
    };

    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void opening();
    void quitNow();
    QString serverTable() const;

    TFrm_Data& m_data;
    SessionContext m_session;
    QMdiArea* m_mdi;
    QHash<QString, QAction*> m_actions;
    QLabel* m_panels[kPanelCount] = {};
    QTimer m_timer2;
    bool m_opened = false;
    bool m_registered = false; // the current user's online session is ours to end
};

} // namespace crm::client
