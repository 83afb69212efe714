#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace crm::client {

// The session user's own password change ("修改密码"). The new password is stored as a hash.
class TFrm_ChangePass : public QDialog
{
    Q_OBJECT
public:
    TFrm_ChangePass(db::Connection& conn, SessionContext& session, QWidget* parent = nullptr);

    // Creates and shows the window modally (the command A_PassWord).
    static int showModal(db::Connection& conn, SessionContext& session, QWidget* parent = nullptr);

public Q_SLOTS:
    void confirm(); // "确定(&Y)"

private:
    db::Connection& m_conn;
    SessionContext& m_session;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_verify;
    QPushButton* m_ok;
    QPushButton* m_exit;
};

} // namespace crm::client
