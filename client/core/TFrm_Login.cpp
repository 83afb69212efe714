/*
 * Shows the login dialog: a list of the enabled accounts from the admin table, a password field,
 * and a fresh session built from the chosen account once the password checks out. The constructor
 * lays out the widgets and fills the list only when the connection is open. showEvent puts focus
 * on the password when a user is already selected. confirm looks the chosen name up again,
 * verifies the typed password and hands the account row to succeed, which rehashes a plain stored
 * password, builds the session and notifies the host. confirm writes the selected index to the
 * config each time, and fillUserList reads it back on the next start.
 */
#include "client/core/TFrm_Login.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/PasswordStore.h"
#include "client/core/Pictures.h"
#include "common/Gbk.h"
#include "common/Passwords.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/ui/Ports.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// Fixed dialog size; its width is also the banner picture's width, so the picture spans the whole
// window.
const QSize kWindowSize(329, 192);
constexpr int kBannerHeight = 40;
// Byte limit for the user, role and project texts put into the session, applied through
// gbk::leftBytes in succeed.
constexpr int kTextBytes = 50;

// Creates a label that carries an object name and is parented to the dialog, which deletes it.
QLabel* namedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TFrm_Login::TFrm_Login(db::Connection& conn, IniFile& config, SessionContext& session,
                       LoginHost* host, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_config(config), m_session(session), m_host(host),
      m_users(new QComboBox(this)), m_password(new QLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("确定(&Y)"), this)),
      m_cancel(new QPushButton(QStringLiteral("取消(&C)"), this))
{
    setObjectName(QStringLiteral("Frm_Login"));
    setWindowTitle(QStringLiteral("登录") + appTitle());
    setFixedSize(kWindowSize);

    // Banner at the top, full window width and kBannerHeight high; the outer layout has zero
    // margins, so it reaches the window edges.
    auto* banner = namedLabel(QStringLiteral("Image1"), {}, this);
    banner->setPixmap(loginBanner(QSize(kWindowSize.width(), kBannerHeight)));
    banner->setFixedHeight(kBannerHeight);

    m_users->setObjectName(QStringLiteral("C_UserName"));
    m_users->setEditable(false);
    m_password->setObjectName(QStringLiteral("Edit_PassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    m_ok->setObjectName(QStringLiteral("Btn_OK"));
    m_ok->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("Btn_Cancel"));

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(4);
    form->addWidget(namedLabel(QStringLiteral("Label1"),
                               QStringLiteral("请选择操作员姓名并输入相应密码"), this),
                    0, 0, 1, 2);
    form->addWidget(
        namedLabel(QStringLiteral("Label2"), QStringLiteral("初始用户为：“Admin” 密码为空"), this),
        1, 0, 1, 2);
    form->addWidget(namedLabel(QStringLiteral("Label3"), QStringLiteral("用户名称："), this), 2, 0);
    form->addWidget(m_users, 2, 1);
    form->addWidget(namedLabel(QStringLiteral("Label4"), QStringLiteral("用户密码："), this), 3, 0);
    form->addWidget(m_password, 3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 8);
    body->setSpacing(4);
    body->addLayout(form);
    body->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(banner);
    outer->addLayout(body);

    // OK runs the full check in confirm; Cancel rejects at once and leaves the session untouched.
    connect(m_ok, &QPushButton::clicked, this, &TFrm_Login::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The list is offered only on a working connection; after a failed start it stays empty.
    if (m_conn.isOpen())
        fillUserList();
}

// Lists the enabled accounts (IsUser=1) by the text of their second column, then restores the
// remembered index. A failing query is shown, and the index is still restored against whatever got
// listed.
void TFrm_Login::fillUserList()
{
    try {
        db::Dataset users(&m_conn);
        // In creation order on both engines, so that the remembered position keeps its user.
        OpenSql(QStringLiteral("select * from admin where IsUser=1 order by UserID"), users);
        for (int row = 0; row < users.recordCount(); ++row)
            m_users->addItem(users.textAt(row, 1));
    } catch (const std::exception& e) {
        showError(e, this);
    }
    const int last = m_config.readInteger(QStringLiteral("login"), QStringLiteral("username"), -1);
    // Nothing remembered and only one user (a new installation): that is the one who logs in.
    const int only = m_users->count() == 1 ? 0 : -1;
    // Example: remembered index 3 with two users is out of range, so nothing is selected; nothing
    // remembered (-1) with exactly one user selects index 0.
    m_users->setCurrentIndex(last >= 0 && last < m_users->count() ? last : only);
}

void TFrm_Login::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // With the last user chosen already, the password is what remains to type.
    if (m_users->currentIndex() >= 0)
        m_password->setFocus(Qt::OtherFocusReason);
    else
        m_users->setFocus(Qt::OtherFocusReason);
}

// Every login warning is shown over this dialog with the critical icon.
void TFrm_Login::warn(const QString& text)
{
    ui::messageBox(this, QStringLiteral("警告"), text, QMessageBox::Critical);
}

void TFrm_Login::confirm()
{
    // With no selection the name is empty; the lookup still runs, and the empty-name warning below
    // follows.
    const QString chosen = m_users->currentIndex() >= 0 ? m_users->currentText() : QString();
    const QString typed = m_password->text();
    try {
        db::Dataset account(&m_conn);
        OpenSql(QStringLiteral("select * from admin where username=") + sql::q(chosen), account);
        const bool found = !account.isEmpty();
        const QString stored = found ? account.fieldText(QStringLiteral("Password")) : QString();

        // Checks run in order: missing user, then a failed lookup or password. The empty-password
        // warning appears only after verification fails, so an account whose stored password
        // verifies against empty text logs in with an empty field.
        if (chosen.trimmed().isEmpty()) {
            warn(QStringLiteral("请选择一个用户名！"));
        } else if (!found || !passwords::verify(typed, stored)) {
            if (typed.isEmpty()) {
                warn(QStringLiteral("请输入密码！"));
                m_password->setFocus();
            } else {
                warn(QStringLiteral("密码错误，请重新输入密码！"));
                // Wrong password: the field is cleared for a new try, and the selection stays.
                m_password->clear();
            }
        } else {
            // Copies, by column name, only the columns that succeed reads.
            QVariantMap row;
            for (const char* f : {"UserID", "Password", "Permit", "PartName", "F_Project",
                                  "F_ProjectFlag", "F_OnlyManaExhibit"})
                row.insert(QString::fromLatin1(f), account.field(QString::fromLatin1(f)));
            succeed(row, typed);
        }
    } catch (const std::exception& e) {
        showError(e, this);
    }
    // Remembered whatever the outcome, so that the next start offers the same user.
    m_config.writeInteger(QStringLiteral("login"), QStringLiteral("username"),
                          m_users->currentIndex());
    // m_succeeded is set only as the last step of succeed, so an exception thrown inside succeed,
    // caught above, leaves it unset by this call.
    if (m_succeeded)
        accept();
}

// Builds the new session in a copy and assigns it in one step, then updates the host; m_succeeded
// is set last.
void TFrm_Login::succeed(const QVariantMap& account, const QString& typed)
{
    const QString stored = account.value(QStringLiteral("Password")).toString();
    if (passwords::needsRehash(stored)) {
        // A password kept in plain text: now that it is proven, keep only its hash. A failure
        // leaves the plain one, which still lets its owner in.
        try {
            accounts::setPassword(m_conn, account.value(QStringLiteral("UserID")).toLongLong(),
                                  typed);
        } catch (const std::exception&) {
        }
    }

    // Everything is read before the session changes: a failing statement must leave the
    // session of the previous login whole, as a cancelled re-login expects.
    const QString user = gbk::leftBytes(m_users->currentText().trimmed(), kTextBytes);
    SessionContext next = m_session;
    next.userName = user;
    next.roleName =
        gbk::leftBytes(account.value(QStringLiteral("PartName")).toString(), kTextBytes);
    next.project =
        gbk::leftBytes(account.value(QStringLiteral("F_Project")).toString(), kTextBytes);
    next.mayCrossProjects = account.value(QStringLiteral("F_ProjectFlag")).toInt() != 0;
    next.onlyManagesExhibition = account.value(QStringLiteral("F_OnlyManaExhibit")).toInt() != 0;
    next.permit = account.value(QStringLiteral("Permit")).toInt();
    next.rights = loadRightFlags(m_conn, user);
    next.operableCategories = categoryList(m_conn, QStringLiteral("limits"), user);
    next.visibleCategories =
        categoryList(m_conn, QStringLiteral("Alllimits"), m_users->currentText());
    m_session = next;

    // Without a host (the default is nullptr) only the session changes. Otherwise panel 0 shows
    // the operator, and the host reapplies rights against the session that was just assigned.
    if (m_host) {
        m_host->setPanelText(0, QStringLiteral(" 当前操作员: ") + user);
        m_host->ApplyRights();
    }
    m_succeeded = true;
}

} // namespace crm::client
