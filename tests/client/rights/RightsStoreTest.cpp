/*
 * Tests rights::saveAccount, deleteAccount and roleDefaultRights against the seeded database. An
 * AccountChange carries the admin row, the rights rows to write or change, and the two group
 * lists. The tests check what lands in admin, T_UserAuthority, limits and Alllimits, that a
 * failing statement undoes a whole save or delete, and that role defaults never grant a right the
 * granting session lacks.
 */
#include "client/rights/RightsStore.h"
#include "common/SqlText.h"
#include "tests/client/rights/RightsFixture.h"

using namespace crm;
using namespace crm::client;

namespace {

class RightsStore : public test::RightsTest
{
protected:
    // Everything the store writes about one name, as one comparable text.
    QString footprint(const QString& name)
    {
        // Each query's rows are followed by a "|" marker, so a name with nothing stored gives
        // "|,|,|,|".
        QStringList out;
        for (const QString& sql :
             {QStringLiteral("select UserName||'/'||PartName||'/'||coalesce(Remark,'') from "
                             "admin where UserName=%1"),
              QStringLiteral("select FunctionName||'='||Authority from T_UserAuthority where "
                             "UserName=%1 order by UserAuthorityID"),
              QStringLiteral("select F_Name from limits where F_Code=%1 order by F_Name"),
              QStringLiteral("select F_Name from Alllimits where F_Code=%1 order by F_Name")}) {
            QSqlQuery q = conn().query(sql.arg(sql::q(name)));
            while (q.next())
                out << q.value(0).toString();
            out << "|";
        }
        return out.join(',');
    }

    // Side effect: the fixture session becomes Admin, so the defaults are the ones Admin may
    // grant.
    rights::AccountChange newAccount(const QString& name, const QString& role)
    {
        rights::AccountChange c;
        c.account.name = name;
        c.account.role = role;
        c.account.project = QStringLiteral("默认项目组");
        c.account.passwordHash = QStringLiteral("x");
        session.userName = QStringLiteral("Admin");
        c.replacedRights = rights::roleDefaultRights(conn(), role, session);
        c.limits = QStringList{"01-展商客户"};
        c.allLimits = QStringList{"02-观众客户"};
        return c;
    }
};

TEST_P(RightsStore, AnAccountIsWrittenWholeWithItsRoleRightsAndGroups)
{
    // A new account gets the 100 default rights of 普通用户 and one limits row from the single group
    // entry.
    const qint64 id = rights::saveAccount(conn(), newAccount("新人", "普通用户"));
    EXPECT_EQ(text("select UserName from admin where UserID=" + sql::num(id)), "新人");
    EXPECT_EQ(count("select Permit from admin where UserName='新人'"), 1);
    EXPECT_EQ(count("select count(*) from T_UserAuthority where UserName='新人'"), 100);
    EXPECT_EQ(count("select count(*) from limits where F_Code='新人'"), 1);

    // An edit that changes one right and the groups touches nothing else.
    loginAs("新人");
    // No password hash or replaced rights are set and limits is left empty; the test expects the
    // password kept and the limits rows removed.
    rights::AccountChange edit;
    edit.account.userId = id;
    edit.account.name = "新人";
    edit.account.role = "普通用户";
    edit.account.remark = "改过";
    RightRow first;
    first.id = conn()
                   .scalar("select min(UserAuthorityID) from T_UserAuthority where "
                           "UserName='新人'")
                   .toLongLong();
    // Flipping right 1 makes sure the saved value differs from the stored one.
    first.authority = !session.rights[1];
    edit.changedRights = {first};
    rights::saveAccount(conn(), edit);
    EXPECT_EQ(text("select Remark from admin where UserName='新人'"), "改过");
    EXPECT_EQ(text("select Password from admin where UserName='新人'"), "x"); // kept
    EXPECT_EQ(
        count("select Authority from T_UserAuthority where UserAuthorityID=" + sql::num(first.id)),
        first.authority ? 1 : 0);
    EXPECT_EQ(count("select count(*) from limits where F_Code='新人'"), 0);

    rights::deleteAccount(conn(), id);
    EXPECT_EQ(footprint("新人"), "|,|,|,|");
    // Saving an account another client deleted meanwhile fails and writes nothing.
    EXPECT_THROW(rights::saveAccount(conn(), edit), db::DbError);
    EXPECT_EQ(footprint("新人"), "|,|,|,|");
}

TEST_P(RightsStore, AFailedStatementLeavesNothingHalfWritten)
{
    addAccount("员工", "普通用户");
    conn().exec("insert into limits (F_Code, F_Name) values ('员工', '01-展商客户')");
    // The last table written is missing: every earlier write of the save must go too.
    conn().exec("drop table Alllimits");

    // Dropping Alllimits makes the last write fail, and the admin, rights and limits rows written
    // before it must be gone afterwards.
    EXPECT_THROW(rights::saveAccount(conn(), newAccount("新人", "普通管理员")), db::DbError);
    EXPECT_EQ(count("select count(*) from admin where UserName='新人'"), 0);
    EXPECT_EQ(count("select count(*) from T_UserAuthority where UserName='新人'"), 0);
    EXPECT_EQ(count("select count(*) from limits where F_Code='新人'"), 0);

    rights::AccountChange edit = newAccount("员工", "普通管理员");
    edit.account.userId =
        conn().scalar("select UserID from admin where UserName='员工'").toLongLong();
    edit.account.remark = "换了角色";
    EXPECT_THROW(rights::saveAccount(conn(), edit), db::DbError);
    // The delete fails for the same reason; the checks below show the role, the 100 rights and the
    // group row of 员工 untouched by both calls.
    EXPECT_THROW(rights::deleteAccount(conn(), edit.account.userId), db::DbError);
    EXPECT_EQ(text("select PartName from admin where UserName='员工'"), "普通用户");
    EXPECT_EQ(count("select count(*) from T_UserAuthority where UserName='员工'"), 100);
    EXPECT_EQ(count("select count(*) from limits where F_Code='员工'"), 1);
}

TEST_P(RightsStore, RoleDefaultsGrantOnlyWhatTheGrantorHolds)
{
    addAccount("经理", "普通管理员");
    loginAs("经理");
    // Removing right 3 from the grantor must remove it from every default the grantor can hand
    // out.
    session.rights[3] = false;
    const auto rows = rights::roleDefaultRights(conn(), "超级管理员", session);
    ASSERT_EQ(rows.size(), 100u);
    for (const RightRow& r : rows) {
        SCOPED_TRACE(r.number);
        // Rows are numbered 1 to 100 in order, so rows[i] is right i+1 and rows[2] is right 3.
        EXPECT_EQ(r.number, int(&r - rows.data()) + 1);
        if (r.authority) {
            EXPECT_TRUE(session.right(r.number));
        }
    }
    EXPECT_FALSE(rows[2].authority);
    loginAs("Admin");
    // With Admin as grantor, right 3 comes back set, and right 45 matches the 45th T_PartAuthority
    // row of 超级管理员 taken by F_ID.
    const auto all = rights::roleDefaultRights(conn(), "超级管理员", session);
    EXPECT_TRUE(all[2].authority);
    EXPECT_EQ(all[44].authority,
              count("select Authority from T_PartAuthority where "
                    "PartName='超级管理员' order by F_ID limit 1 offset 44") == 1);
}

CRM_ON_BOTH_ENGINES(RightsStore);

} // namespace
