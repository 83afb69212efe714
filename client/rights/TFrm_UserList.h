#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"
#include "common/db/Dataset.h"

#include <QDialog>

class QAction;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace crm::client {

// The user administration ("操作权限管理"): the accounts and the roles, from which accounts
// are created, edited and deleted and role rights edited in the rights editor. Its lists are
// read on a connection of its own, opened with the program's settings.
class TFrm_UserList : public QDialog
{
    Q_OBJECT
public:
    TFrm_UserList(db::Connection& conn, SessionContext& session, QWidget* parent = nullptr);
    ~TFrm_UserList() override;

    // Opens the window's own connection and fills the user list; failures propagate.
    void prepare();
    void setIndustryCode(const QString& code) { m_industry = code; }

    // Creates, prepares and shows the window modally (the command "操作权限管理").
    static int showModal(db::Connection& conn, SessionContext& session, QWidget* parent = nullptr);

public Q_SLOTS:
    void reloadUsers(); // also "刷新"
    void newUser();     // "新建&A"
    void modify();      // "修改&E", double-click
    void deleteUser();  // "删除&D"

private:
    void buildLayout();
    void fillRoles();
    void tabChanged();
    bool onUserTab() const;
    void openEditor(const QString& mode, bool adding, qint64 id);
    QString accountRole(const QString& userName);

    db::Connection& m_conn;
    SessionContext& m_session;
    QString m_industry;
    db::Connection m_own;
    db::Dataset m_accounts; // Qry_Admin
    db::Dataset m_parts;
    QTabWidget* m_tabs;
    QTreeWidget* m_users;
    QTreeWidget* m_roles;
    QPushButton* m_delete;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_exit;
    QAction* m_refresh;
};

} // namespace crm::client
