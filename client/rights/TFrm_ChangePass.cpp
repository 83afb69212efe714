/*
 * Lets the session's user change their own password in a small dialog with three masked fields.
 * confirm checks the old password against the stored account, which yields the account id, then
 * compares the new password with its repetition, then writes the new password. Any failed check
 * shows a message and keeps the dialog open; only a successful write closes it with accept().
 */
#include "client/rights/TFrm_ChangePass.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/PasswordStore.h"
#include "common/db/DbError.h"
#include "common/ui/Ports.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// A masked line edit with the given object name.
QLineEdit* passwordEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

TFrm_ChangePass::TFrm_ChangePass(db::Connection& conn, SessionContext& session, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_session(session), m_old(passwordEdit("Edit_OldPass", this)),
      m_new(passwordEdit("Edit_NewPass", this)), m_verify(passwordEdit("Edit_Verify", this)),
      m_ok(new QPushButton(QStringLiteral("确定(&Y)"), this)),
      m_exit(new QPushButton(QStringLiteral("退出(&E)"), this))
{
    setObjectName(QStringLiteral("Frm_ChangePass"));
    setWindowTitle(QStringLiteral("修改密码"));
    setFixedSize(280, 150);
    m_ok->setObjectName(QStringLiteral("Btn_OK"));
    m_ok->setDefault(true);
    m_exit->setObjectName(QStringLiteral("Btn_Exit"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("旧密码"), m_old);
    form->addRow(QStringLiteral("新密码"), m_new);
    form->addRow(QStringLiteral("验  证"), m_verify);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &TFrm_ChangePass::confirm);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

// The window lives on the stack for the duration of the modal run.
int TFrm_ChangePass::showModal(db::Connection& conn, SessionContext& session, QWidget* parent)
{
    TFrm_ChangePass window(conn, session, parent);
    return ui::dialogs().exec(window);
}

void TFrm_ChangePass::confirm()
{
    try {
        // The old password is checked first, so a mismatch between the new password and its
        // repetition is only reported once the old one is right.
        const std::optional<qint64> id =
            accounts::checkPassword(m_conn, m_session.userName, m_old->text());
        if (!id) {
            ui::messageBox(this, appTitle(), QStringLiteral("旧密码错误!"), QMessageBox::NoIcon);
            return;
        }
        if (m_verify->text() != m_new->text()) {
            ui::messageBox(this, QStringLiteral("验证密码"),
                           QStringLiteral("在\"验证\"框中重新输入新密码并单击\"确定\"按钮,"
                                          "以验证新密码."),
                           QMessageBox::Information);
            return;
        }
        // A false result means nothing was written for that id, and it is raised as a DbError so
        // that the same error path shows it.
        if (!accounts::setPassword(m_conn, *id, m_new->text()))
            throw db::DbError(QStringLiteral("该用户已不存在"));
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    // Outside the try, so it is reached only when every check and the write succeeded.
    ui::messageBox(this, QStringLiteral("成功"), QStringLiteral("修改密码成功!"),
                   QMessageBox::Information);
    accept();
}

} // namespace crm::client
