/*
 * Drives the TFrm_ChangePass dialog through a table of cases. Each case sets the stored password
 * of one 普通用户 account, types the old, new and verification texts, clicks Btn_OK, and then checks
 * the single message shown, the dialog result and the stored value.
 */
#include "client/rights/TFrm_ChangePass.h"
#include "common/Passwords.h"
#include "common/SqlText.h"
#include "tests/client/rights/RightsFixture.h"

#include <QLineEdit>
#include <QPushButton>

using namespace crm;
using namespace crm::client;

namespace {

class ChangePass : public test::RightsTest
{
protected:
    QString stored() { return text("select Password from admin where UserName='员工'"); }
};

TEST_P(ChangePass, ChecksTheOldPasswordAndTheVerification)
{
    addAccount("员工", "普通用户");
    loginAs("员工");
    const QString verifyText =
        QStringLiteral("在\"验证\"框中重新输入新密码并单击\"确定\"按钮,以验证新密码.");
    struct Case
    {
        // The "#hash:" prefix makes the case store passwords::hash of the rest instead of the
        // plain text.
        const char* storedBefore; // a legacy plain value, or "#hash:" + the password
        const char* old;
        const char* fresh;
        const char* verify;
        const char* message;
        const char* caption;
        bool changed;
    };
    const Case cases[] = {
        {"abc", "ABC", "new", "new", "旧密码错误!", "Veloran客户关系管理系统", false},
        {"abc", "abc", "new", "neu", "", "验证密码", false},
        {"abc", "abc", "new", "new", "修改密码成功!", "成功", true},
        {"#hash:o'ld", "o'ld", "", "", "修改密码成功!", "成功", true}, // empty is accepted
        {"#hash:old", "abc", "x", "x", "旧密码错误!", "Veloran客户关系管理系统", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + std::string(" ") + c.old);
        QString before = QString::fromUtf8(c.storedBefore);
        // mid(6) drops the six-character prefix, so "#hash:o'ld" stores the hash of o'ld.
        if (before.startsWith("#hash:"))
            before = passwords::hash(before.mid(6));
        conn().exec("update admin set Password=" + sql::q(before) + " where UserName='员工'");
        // Cleared per case, so exactly one message is expected from each click.
        ports.shown.clear();

        TFrm_ChangePass w(conn(), session);
        EXPECT_EQ(w.windowTitle(), "修改密码");
        for (const char* name : {"Edit_OldPass", "Edit_NewPass", "Edit_Verify"})
            EXPECT_EQ(w.findChild<QLineEdit*>(name)->echoMode(), QLineEdit::Password);
        w.findChild<QLineEdit*>("Edit_OldPass")->setText(QString::fromUtf8(c.old));
        w.findChild<QLineEdit*>("Edit_NewPass")->setText(QString::fromUtf8(c.fresh));
        w.findChild<QLineEdit*>("Edit_Verify")->setText(QString::fromUtf8(c.verify));
        w.findChild<QPushButton*>("Btn_OK")->click();

        ASSERT_EQ(ports.shown.size(), 1u);
        // An empty message in the table stands for the verification hint.
        EXPECT_EQ(ports.shown[0].text, *c.message ? QString::fromUtf8(c.message) : verifyText);
        EXPECT_EQ(ports.shown[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(w.result(), c.changed ? QDialog::Accepted : QDialog::Rejected);
        if (c.changed) {
            // A successful change stores a hash even when the old value was plain text.
            EXPECT_TRUE(passwords::isHash(stored()));
            EXPECT_TRUE(passwords::verify(QString::fromUtf8(c.fresh), stored()));
        } else {
            // A refused change leaves the stored value exactly as the case set it, plain or
            // hashed.
            EXPECT_EQ(stored(), before);
        }
    }
}

CRM_ON_BOTH_ENGINES(ChangePass);

} // namespace
