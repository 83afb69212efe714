#include "client/customers/RecordStore.h"
#include "client/core/RecordKinds.h"
#include "common/SqlText.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace crm;
using namespace crm::client;

namespace {

// Customer 7 with one record of every kind that refers to it, a favourite, a branch and a memo.
class RecordStore : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().exec("insert into Custom (CustCode, Company, Primary_Contact, Trash) values "
                    "(7, '甲公司', '王', 1), (8, '甲分公司', '', 0)");
        conn().exec("update Custom set FCustCode=7, FCompany='甲公司' where CustCode=8");
        for (const Reference& r : customerCodeReferences())
            if (QString(r.table) != "Custom")
                conn().exec(QStringLiteral("insert into %1 (%2) values (7)")
                                .arg(QString::fromLatin1(r.table), QString::fromLatin1(r.column)));
        conn().exec("update Contact set Name='王', Main=1");
        conn().exec("insert into T_Daily (Subject) values ('备忘')");
    }
    int rows(const QString& table, const QString& where = "1=1")
    {
        return conn().scalar("select count(*) from " + table + " where " + where).toInt();
    }
    // The key of customer 7's record of the kind (of the memo for memos).
    qint64 keyOf(const RecordKindInfo& k)
    {
        const QString where = k.kind == RecordKind::Customer ? QStringLiteral(" where CustCode=7")
                              : k.link ? QStringLiteral(" where %1=7").arg(QLatin1String(k.link))
                                       : QString();
        return conn()
            .scalar(QStringLiteral("select max(%1) from %2%3")
                        .arg(QString::fromLatin1(k.key), QString::fromLatin1(k.table), where))
            .toLongLong();
    }
    // Every statement of the kind on the table fails from now on.
    void refuse(const QString& table, const QString& event)
    {
        static int n = 0;
        const QString name = QStringLiteral("refuse_%1").arg(++n);
        if (engine() == db::Engine::SQLite) {
            conn().exec(QStringLiteral("create trigger %1 before %2 on %3 begin select "
                                       "raise(abort, 'refused'); end")
                            .arg(name, event, table));
        } else {
            conn().exec(QStringLiteral("create function %1() returns trigger language plpgsql "
                                       "as $$ begin raise exception 'refused'; end $$")
                            .arg(name));
            conn().exec(QStringLiteral("create trigger %1 before %2 on %3 for each row execute "
                                       "function %1()")
                            .arg(name, event, table));
        }
    }
    // Every table a customer's delete may touch, with its rows.
    QMap<QString, int> counts()
    {
        QMap<QString, int> out;
        for (const Reference& r : customerCodeReferences())
            out[r.table] = rows(r.table);
        out["Custom"] = rows("Custom");
        out["T_Daily"] = rows("T_Daily");
        out["Primary_Contact"] = rows("Custom", "Primary_Contact='王'");
        return out;
    }
};

TEST_P(RecordStore, EveryKindIsDeletedWholeOrNotAtAll)
{
    struct Failure
    {
        RecordKind kind;
        const char* table; // where the last statement of the delete fails
        const char* event;
    };
    // The customer's purge fails at its last table, the contact's when the customer's
    // main-contact name follows; the other kinds at their own row.
    std::vector<Failure> failures{{RecordKind::Customer, "T_PersonDtl", "delete"},
                                  {RecordKind::Contact, "Custom", "update"}};
    for (const RecordKindInfo& k : recordKinds())
        if (k.del.name && k.kind != RecordKind::Customer && k.kind != RecordKind::Contact)
            failures.push_back({k.kind, k.table, "delete"});
    ASSERT_EQ(failures.size(), 13u);

    for (const Failure& f : failures) {
        const RecordKindInfo& k = recordKindInfo(f.kind);
        SCOPED_TRACE(k.table);
        const QMap<QString, int> before = counts();
        const qint64 key = keyOf(k);
        ASSERT_GT(key, 0);
        refuse(f.table, f.event);
        EXPECT_THROW(deleteRecord(conn(), f.kind, key), db::DbError);
        EXPECT_EQ(conn().transactionDepth(), 0);
        EXPECT_EQ(counts(), before); // nothing half-deleted
    }
}

TEST_P(RecordStore, EveryKindDeletesItsRecordAndWhatGoesWithIt)
{
    for (const RecordKindInfo& k : recordKinds()) {
        if (!k.del.name || k.kind == RecordKind::Customer)
            continue;
        SCOPED_TRACE(k.table);
        const int before = rows(k.table);
        EXPECT_TRUE(deleteRecord(conn(), k.kind, keyOf(k)));
        EXPECT_EQ(rows(k.table), before - 1);
    }
    // The deleted contact was the main one: the customer names none now.
    EXPECT_EQ(rows("Custom", "CustCode=7 and Primary_Contact=''"), 1);
    EXPECT_FALSE(deleteRecord(conn(), RecordKind::Contact, 999));
    EXPECT_THROW(deleteRecord(conn(), RecordKind::Event, 1), std::invalid_argument);
}

TEST_P(RecordStore, APurgedCustomerTakesItsRecordsButNotItsBranchesOrFavourites)
{
    const qint64 id = conn().scalar("select CustID from Custom where CustCode=7").toLongLong();
    EXPECT_TRUE(deleteRecord(conn(), RecordKind::Customer, id));
    for (const Reference& r : customerCodeReferences())
        EXPECT_EQ(rows(r.table, QStringLiteral("%1=7").arg(QString::fromLatin1(r.column))),
                  r.purged ? 0 : 1)
            << r.table << "." << r.column;
    EXPECT_EQ(rows("Custom", "CustCode=8"), 1);
    EXPECT_EQ(rows("T_Daily"), 1); // memos belong to no customer
    EXPECT_FALSE(deleteRecord(conn(), RecordKind::Customer, id));
}

CRM_ON_BOTH_ENGINES(RecordStore);

} // namespace
