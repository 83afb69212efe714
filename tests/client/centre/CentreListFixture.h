#pragma once

#include "client/core/SessionContext.h"
#include "common/SqlText.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace crm::test {

// A small set of customers that tells every restriction apart, and the sessions that look at
// it: 张三 (a salesman without "see all customers", operable 01/0101, visible 01/0101/02,
// project 展会, exhibitors only) and a super administrator.
//
//  1 own, 01          2 shared with 张三       3 shared with all, 0101   4 李四's, duplicate
//  5 own, in the bin  6 own, category 02       7 own, project 展会二部     8 own, a visitor
inline void insertCentreCustomers(db::Connection& conn)
{
    conn.exec("delete from Custom");
    struct Row
    {
        int code;
        const char* company;
        const char* category;
        const char* project;
        const char* user;
        const char* user1;
        int trash, kind, repeat;
    };
    const Row rows[] = {
        {1, "甲公司", "01", "展会", "张三", "", 0, 0, 0},
        {2, "乙公司", "01", "展会", "李四", "张三", 0, 0, 0},
        {3, "丙公司", "0101", "展会", "李四", "所有业务员", 0, 0, 0},
        {4, "丁公司", "01", "展会", "李四", "", 0, 0, 1},
        {5, "戊公司", "01", "展会", "张三", "", 1, 0, 0},
        {6, "己公司", "02", "展会", "张三", "", 0, 0, 0},
        {7, "庚公司", "01", "展会二部", "张三", "", 0, 0, 1},
        {8, "辛公司", "01", "展会", "张三", "", 0, 1, 0},
    };
    for (const Row& r : rows)
        conn.exec(QStringLiteral("insert into Custom (CustCode, Company, Category, "
                                 "F_Project, F_User, F_User1, Trash, F_Custkind, "
                                 "F_Repeat, F_Flag) values (%1,%2,%3,%4,%5,%6,%7,%8,%9,1)")
                      .arg(sql::num(qint64(r.code)), sql::q(QString::fromUtf8(r.company)),
                           sql::q(QString::fromUtf8(r.category)),
                           sql::q(QString::fromUtf8(r.project)), sql::q(QString::fromUtf8(r.user)),
                           sql::q(QString::fromUtf8(r.user1)), sql::num(qint64(r.trash)),
                           sql::num(qint64(r.kind)), sql::num(qint64(r.repeat))));
}

// 张三 of the fixture.
inline client::SessionContext centreClerk()
{
    client::SessionContext clerk;

    clerk.userName = "张三";
    clerk.roleName = "业务员";
    clerk.project = "展会";
    clerk.operableCategories = "01,0101";
    clerk.visibleCategories = "01,0101,02";
    clerk.custKindFilter = " and F_Custkind=0 ";
    return clerk;
}

class CentreListTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        insertCentreCustomers(conn());
        clerk = centreClerk();

        super.userName = "Admin";
        super.roleName = "超级管理员";
        super.project = "展会";
        super.rights.fill(true);
        super.custKindFilter = " and F_Custkind=0 ";
    }

    QSet<int> codes(const QString& statement)
    {
        QSet<int> found;
        QSqlQuery q = conn().query(statement);
        const int col = q.record().indexOf(QStringLiteral("custcode"));
        while (q.next())
            found.insert(q.value(col < 0 ? 0 : col).toInt());
        return found;
    }

    client::SessionContext clerk;
    client::SessionContext super;
};

} // namespace crm::test
