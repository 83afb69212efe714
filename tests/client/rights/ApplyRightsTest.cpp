/*
 * Checks how ApplyRights and applyRightsToCommands turn the numbered right flags of a session into
 * the enabled and visible state of named QActions. CommandRegistry stands in for the main window:
 * it owns one QAction per command or menu name and hands the code under test a lookup by object
 * name, and the tests read the actions back by the same names. The fixture tests log a user in
 * from the database and then apply the rights, so right numbers come from the order of the
 * T_UserAuthority rows. The last test fills a SessionContext by hand to pin down which of two
 * rights decides a command named under both.
 */
#include "client/rights/ApplyRights.h"
#include "common/SqlText.h"
#include "tests/client/rights/RightsFixture.h"

#include <QAction>
#include <QHash>

#include <memory>

using namespace crm;
using namespace crm::client;

namespace {

// The main window's registry as far as the rights reach: every command and menu name they set.
class CommandRegistry
{
public:
    // Each action is keyed by the object name it was given, so lookups must use the exact UTF-8
    // text listed here. A new QAction starts enabled and visible, so a test only sees a change the
    // rights made.
    CommandRegistry()
    {
        for (const char* name :
             {"M_Company",         "M_Backup",          "M_Restore",       "M_UserList",
              "AddCust",           "AddContact",        "AddSchedule",     "EditCust",
              "DelCust",           "SearchCust",        "ExportCustCSV",   "ExportEmail",
              "M_Trash",           "A_PassWord",        "A_GXiang",        "EditCltName",
              "A_ExhibitCollect1", "A_HuiKanCollect",   "A_PersonCollect", "AddExhibit",
              "AddPerson",         "AddHuiKan",         "EditCommunion",   "DelFinance",
              "AddDaily",          "menu:操作权限管理", "menu:数据库备份", "menu:导入数据",
              "menu:报表打印设置", "menu:展会相关代码"}) {
            auto a = std::make_unique<QAction>();
            a->setObjectName(QString::fromUtf8(name));
            m_actions.insert(a->objectName(), a.get());
            m_owned.push_back(std::move(a));
        }
    }
    // The lambda captures this, so the registry must outlive every lookup it hands out; a name not
    // in the list yields a null pointer from QHash::value.
    ActionLookup lookup() const
    {
        return [this](const QString& name) { return m_actions.value(name); };
    }
    bool enabled(const char* name) const { return action(name)->isEnabled(); }
    bool visible(const char* name) const { return action(name)->isVisible(); }

private:
    // Records a test failure carrying the name when the registry has no such action.
    QAction* action(const char* name) const
    {
        QAction* a = m_actions.value(QString::fromUtf8(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Non-owning pointers into m_owned: the pointer is taken before the unique_ptr moves, and
    // moving the unique_ptr leaves the QAction where it is.
    QHash<QString, QAction*> m_actions;
    std::vector<std::unique_ptr<QAction>> m_owned;
};

class ApplyRightsTest : public test::RightsTest
{
protected:
    // Reloads the role and right flags from the database first, so every call reflects the rows as
    // they stand at that moment.
    void apply(const QString& user)
    {
        loginAs(user);
        ApplyRights(conn(), session, commands.lookup(), QStringLiteral("EXPOKIT"));
    }
    // Each call appends a row, so the n-th call for a user makes right n of that user.
    void addRight(const QString& user, const QString& function, bool on)
    {
        conn().exec(QStringLiteral("insert into T_UserAuthority (UserName, FunctionName, "
                                   "Authority, F_XTProdKind) values (%1, %2, %3, 'BASEKIT,')")
                        .arg(sql::q(user), sql::q(function), sql::boolean(on)));
    }

    CommandRegistry commands;
};

TEST_P(ApplyRightsTest, RightNumbersFollowTheIdentityOrderNotTheNames)
{
    conn().exec("insert into admin (UserName, PartName) values ('甲', '普通管理员')");
    addRight("甲", "z 用户管理", true); // right 1
    addRight("甲", "a 新增", false);    // right 2
    addRight("甲", "m 修改", true);     // right 3
    // An update moves the row to the end of a PostgreSQL heap: only the identity order holds.
    conn().exec("update T_UserAuthority set Authority=1 where UserName='甲' and "
                "FunctionName='z 用户管理'");
    // The three rows are rights 1 to 3 in insertion order; the expectations show right 1 drives
    // M_UserList, right 2 AddCust and right 3 EditCust.
    apply("甲");
    EXPECT_TRUE(session.rights[1]);
    EXPECT_FALSE(session.rights[2]);
    EXPECT_TRUE(session.rights[3]);
    EXPECT_FALSE(session.rights[4]); // no row
    EXPECT_TRUE(commands.enabled("M_UserList"));
    EXPECT_FALSE(commands.enabled("AddCust"));
    EXPECT_TRUE(commands.enabled("EditCust"));

    // Deleting the middle row moves every later right up by one.
    conn().exec("delete from T_UserAuthority where UserName='甲' and FunctionName='a 新增'");
    // With 'a 新增' gone, 'm 修改' becomes right 2: AddCust turns on, and EditCust, now tied to a
    // right 3 with no row, turns off.
    apply("甲");
    EXPECT_TRUE(session.rights[2]);
    EXPECT_FALSE(session.rights[3]);
    EXPECT_TRUE(commands.enabled("AddCust"));
    EXPECT_FALSE(commands.enabled("EditCust"));
}

TEST_P(ApplyRightsTest, AdminGetsEveryFlagButKeepsTheRulesOfItsRole)
{
    conn().exec("update admin set PartName='普通用户' where UserName='Admin'");
    conn().exec("delete from T_UserAuthority where UserName='Admin'");
    // Admin has no rights rows at all, yet every flag from 1 to kRightCount comes out set, while
    // the hiding and disabling rules of its 普通用户 role still act.
    apply("Admin");
    for (int n = 1; n <= kRightCount; ++n)
        EXPECT_TRUE(session.rights[size_t(n)]) << n;
    EXPECT_TRUE(commands.enabled("M_UserList"));
    EXPECT_TRUE(commands.enabled("M_Trash"));
    // The rules of 普通用户 still apply.
    EXPECT_FALSE(commands.visible("SearchCust"));
    EXPECT_FALSE(commands.visible("menu:展会相关代码"));
    EXPECT_FALSE(commands.enabled("M_Backup"));
    EXPECT_FALSE(commands.enabled("AddHuiKan"));
}

// One expected outcome per role; onlyExhibit picks the F_OnlyManaExhibit setting of the account
// created for the case.
struct RoleCase
{
    const char* role;
    bool onlyExhibit;
    bool search;   // SearchCust visible
    bool codeMenu; // "展会相关代码" visible
    bool backup;   // M_Backup and M_Restore
    bool company;  // M_Company: right 1, then right 16
    bool services; // catalogue ... finance commands
    bool rename;   // EditCltName: right 45, or 超级管理员
};

TEST_P(ApplyRightsTest, EachRoleGetsItsCommands)
{
    // The seeded role rights: 普通管理员 lacks 14, 16 and 45; 普通用户 has only working rights.
    const RoleCase cases[] = {
        {"超级管理员", false, true, true, true, true, true, true},
        {"普通管理员", false, true, true, false, false, true, false},
        {"普通用户", false, false, false, false, false, false, false},
        {"普通用户", true, false, false, false, false, true, false},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(std::string(c.role) + (c.onlyExhibit ? " 仅管理展会服务信息" : ""));
        // The suffix keeps the two 普通用户 accounts apart: the plain one is 普通用户1, the
        // exhibition-only one 普通用户2.
        const QString user = QString::fromUtf8(c.role) + (c.onlyExhibit ? "2" : "1");
        addAccount(user, QString::fromUtf8(c.role), QStringLiteral("默认项目组"), c.onlyExhibit);
        apply(user);
        EXPECT_EQ(commands.visible("SearchCust"), c.search);
        EXPECT_EQ(commands.visible("menu:展会相关代码"), c.codeMenu);
        EXPECT_EQ(commands.enabled("M_Backup"), c.backup);
        EXPECT_EQ(commands.enabled("M_Restore"), c.backup);
        // The backup menu follows right 1 of the account rather than a fixed value per role.
        EXPECT_EQ(commands.visible("menu:数据库备份"), session.rights[1]);
        EXPECT_EQ(commands.enabled("M_Company"), c.company);
        for (const char* name : {"AddHuiKan", "EditCommunion", "DelFinance"})
            EXPECT_EQ(commands.enabled(name), c.services) << name;
        // Booth, staff and memo commands are not the rights' business.
        EXPECT_TRUE(commands.enabled("AddExhibit"));
        EXPECT_TRUE(commands.enabled("AddPerson"));
        EXPECT_TRUE(commands.enabled("AddDaily"));
        EXPECT_EQ(commands.enabled("EditCltName"), c.rename);
    }
}

CRM_ON_BOTH_ENGINES(ApplyRightsTest);

// Commands named under two rights follow the later one; names the window lacks are skipped.
TEST(ApplyRightsOrder, LaterRightsDecideCommandsNamedTwice)
{
    // One registry serves every case, so each case relies on the call setting the checked command
    // whatever the previous case left it as.
    CommandRegistry commands;
    struct Case
    {
        std::vector<int> held;
        const char* command;
        bool enabled;
    };
    // ExportEmail sits under rights 7 and 20, M_Company under 1 and 16, A_PersonCollect under 33
    // and 51: holding only the earlier right leaves the command off, holding only the later one
    // turns it on. A_HuiKanCollect is named only under 33.
    const Case cases[] = {
        {{7}, "ExportEmail", false},      {{20}, "ExportEmail", true},
        {{1}, "M_Company", false},        {{16}, "M_Company", true},
        {{33}, "A_PersonCollect", false}, {{51}, "A_PersonCollect", true},
        {{33}, "A_HuiKanCollect", true},  {{}, "A_ExhibitCollect1", false},
    };
    for (const Case& c : cases) {
        SessionContext session;
        session.roleName = QStringLiteral("普通管理员");
        for (int n : c.held)
            session.rights[size_t(n)] = true;
        applyRightsToCommands(session, commands.lookup(), QStringLiteral("BASEKIT"));
        EXPECT_EQ(commands.enabled(c.command), c.enabled) << c.command;
    }

    // With no rights at all, 超级管理员 still gets A_ExhibitCollect1 and A_GXiang enabled, while under
    // BASEKIT the import menu stays hidden.
    SessionContext super;
    super.roleName = QStringLiteral("超级管理员");
    applyRightsToCommands(super, commands.lookup(), QStringLiteral("BASEKIT"));
    EXPECT_TRUE(commands.enabled("A_ExhibitCollect1"));
    EXPECT_TRUE(commands.enabled("A_GXiang"));
    EXPECT_FALSE(commands.visible("menu:导入数据"));
}

} // namespace
