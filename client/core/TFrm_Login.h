#pragma once

#include "client/core/LoginHost.h"
#include "client/core/SessionContext.h"
#include "common/IniFile.h"
#include "common/db/Connection.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace crm::client {

// The login: a user chosen from the enabled accounts and a password. A successful login fills
// the session context; the same window serves for re-login while the program runs.
class TFrm_Login : public QDialog
{
    Q_OBJECT
public:
    TFrm_Login(db::Connection& conn, IniFile& config, SessionContext& session,
               LoginHost* host = nullptr, QWidget* parent = nullptr);

    bool loginSucceeded() const { return m_succeeded; }

public Q_SLOTS:
    void confirm(); // "确定(&Y)"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillUserList();
    void warn(const QString& text);
    void succeed(const QVariantMap& account, const QString& typed);

    db::Connection& m_conn;
    IniFile& m_config;
    SessionContext& m_session;
    LoginHost* m_host;
    QComboBox* m_users;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_succeeded = false;
};

} // namespace crm::client
