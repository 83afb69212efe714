/*
 * Tests the customer store's add, edit, duplicate check, code lookup, parent-loop check and audit
 * calls against a real database. The macro at the end instantiates every test once per engine. The
 * fixture seeds two categories, and `values()` builds a full editor map from them. `add()` writes
 * through `addCustomer`, while `value()` and `count()` read results back with raw SQL. `loaded()`
 * returns the row as the editor would hold it, and edits pass it as the "seen" baseline that
 * `editCustomer` compares against the current row to detect other users' changes.
 */
#include "client/customers/CustomerStore.h"
#include "client/core/RecordKinds.h"
#include "client/customers/BranchStore.h"
#include "client/customers/CustomerBindings.h"
#include "common/SqlText.h"
#include "tests/support/HostileInputs.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>

using namespace crm;
namespace cs = crm::client::customers;

namespace {

// A fixed moment keeps stored dates and times predictable; for example, an edit at
// `kNow.addSecs(60)` must leave F_Time1 starting with "10:31:15".
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 30, 15));

class CustomerStore : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Category '01' belongs to project group 甲组 and '02' to 乙组; `values()` picks the category
        // that matches the project, so rows stay consistent.
        conn().exec("insert into category (Code, Name, F_Project) values ('01', '机械', '甲组')");
        conn().exec("insert into category (Code, Name, F_Project) values ('02', '电子', '乙组')");
    }
    static QVariantMap values(const QString& company, const QString& project = "甲组")
    {
        // Every editor column starts as an empty string, so the map looks like a full editor and
        // unset text columns are stored as "" rather than null.
        QVariantMap v;
        for (const QString& c : cs::editorColumns())
            v[c] = QString();
        v["Company"] = company;
        v["F_Project"] = project;
        v["Category"] = project == "甲组" ? "01" : "02";
        v["F_Custkind"] = 0;
        v["F_Flag"] = 2;
        // A null FCustCode means no parent customer; the branch test replaces it with the parent's
        // code.
        v["FCustCode"] = QVariant();
        v["date"] = kNow.date();
        v["F_Date1"] = kNow.date();
        v["F_Time"] = "10:30:15";
        v["F_Time1"] = "10:30:15";
        return v;
    }
    qint64 add(const QVariantMap& v, const QString& contact = {})
    {
        // The third member is the folder, stored in T_CltStow as shown by the first test; it stays
        // empty here, so plain adds file nothing.
        cs::AddRequest r{v, {}, {}, "Admin", kNow};
        r.contact["Name"] = contact;
        return cs::addCustomer(conn(), r);
    }
    QString value(const QString& sqlText) { return conn().scalar(sqlText).toString(); }
    int count(const QString& sqlText) { return conn().scalar(sqlText).toInt(); }
    // The loaded columns as the editor would hold them, straight from the row.
    QVariantMap loaded(qint64 code)
    {
        // Starting from `values("")` keeps any keys outside `editorColumns()` at their defaults,
        // while every editor column is overwritten from the stored row.
        QVariantMap v = values("");
        QSqlQuery q = conn().query("select * from Custom where CustCode=" + sql::num(code));
        EXPECT_TRUE(q.next());
        for (const QString& c : cs::editorColumns())
            v[c] = q.value(c);
        return v;
    }
};

TEST_P(CustomerStore, AddWritesTheCustomerItsContactFolderAndLogInOneGo)
{
    cs::AddRequest r{values("O'Brien & 李 有限公司"), {}, "重点", "Admin", kNow};
    r.contact = {{"Name", "王 五"}, {"Position", "经理"}, {"Department", "销售部"},
                 {"Tel", "010-1"},  {"Mobile", "139"},    {"Email", "w@x.cn"}};
    // `previewCode` reports the next code without reserving it: it gives 1 before the first add
    // and 3 after two adds.
    EXPECT_EQ(cs::previewCode(conn()), 1);
    EXPECT_EQ(cs::addCustomer(conn(), r), 1);
    EXPECT_EQ(value("select Company from Custom where CustCode=1"), "O'Brien & 李 有限公司");
    EXPECT_EQ(value("select F_Flag from Custom where CustCode=1"), "2");
    EXPECT_EQ(value("select Primary_Contact from Custom where CustCode=1"), "王 五");
    // The key name must equal what the database function RemoveKeyWords returns for the same name;
    // the quote is doubled only to form the SQL literal.
    EXPECT_EQ(value("select F_Keyname from Custom where CustCode=1"),
              value("select RemoveKeyWords('O''Brien & 李 有限公司')"));
    // The main contact (Main=1) carries a copy of the company name alongside the entered fields.
    EXPECT_EQ(count("select count(*) from Contact where CustCode=1 and Main=1 and Name='王 五' "
                    "and Company='O''Brien & 李 有限公司' and Position='经理'"),
              1);
    EXPECT_EQ(count("select count(*) from T_CltStow where F_CltCode=1 and F_Stow='重点'"), 1);
    // Each add writes exactly one T_Event row, and later tests count on that when they tally
    // events.
    EXPECT_EQ(count("select count(*) from T_Event where F_CustCode=1"), 1);
    EXPECT_EQ(add(values("第二家")), 2);
    EXPECT_EQ(cs::previewCode(conn()), 3);
}

TEST_P(CustomerStore, AFailingStatementLeavesNothingOfTheNewCustomer)
{
    cs::AddRequest r{values("半截公司"), {}, {}, "Admin", kNow};
    r.contact["Name"] = "张三";
    // Renaming the table makes the contact insert fail after the customer insert has been issued;
    // the zero counts below show that the whole add was rolled back.
    conn().exec("alter table Contact rename to Contact_Gone"); // the contact's insert fails
    EXPECT_ANY_THROW(cs::addCustomer(conn(), r));
    EXPECT_EQ(count("select count(*) from Custom"), 0);
    EXPECT_EQ(count("select count(*) from T_Event"), 0);
}

TEST_P(CustomerStore, AFailingStatementLeavesNothingOfTheEdit)
{
    const qint64 code = add(values("旧名"), "张三");
    QVariantMap mine = loaded(code);
    mine["Company"] = "新名";
    mine["Tel"] = "123";
    conn().exec("alter table T_Schedule rename to T_Schedule_Gone"); // the rename's step fails
    EXPECT_ANY_THROW(
        cs::editCustomer(conn(), {code, 60, loaded(code), mine, "重点", "Admin", kNow}));
    // The table is restored before the checks run.
    conn().exec("alter table T_Schedule_Gone rename to T_Schedule");
    EXPECT_EQ(value("select Company from Custom where CustCode=1"), "旧名");
    // Tel reads as "" because `values()` stored an empty string and the failed edit's "123" was
    // rolled back.
    EXPECT_EQ(value("select Tel from Custom where CustCode=1"), "");
    EXPECT_EQ(count("select count(*) from Contact where CustCode=1 and Company='旧名'"), 1);
    EXPECT_EQ(count("select count(*) from T_Event where F_CustCode=1"), 1);
    // No folder row exists: the add had no folder, and the edit's folder was rolled back with the
    // rest.
    EXPECT_EQ(count("select count(*) from T_CltStow"), 0);
}

TEST_P(CustomerStore, UniquenessIsScopedToTheProjectGroup)
{
    QVariantMap first = values("星光机械厂");
    first["Tel"] = "010-555";
    first["Fax"] = "010-556";
    first["Address"] = "北京路1号";
    first["Url"] = "www.x.cn";
    first["Email"] = "a@x.cn";
    const qint64 code = add(first);
    QVariantMap trashed = values("回收公司");
    trashed["Tel"] = "020-1";
    // A customer in the recycle bin has Trash=1; its telephone must not block others.
    conn().exec("update Custom set Trash=1 where CustCode=" + sql::num(add(trashed)));

    const struct
    {
        const char* column;
        QString value;
        QString project;
        QString message; // empty: accepted
    } cases[] = {
        {"Tel", " 010-555 ", "甲组", "电话号码有重复，不能保存！"},
        {"Tel", "010-555", "乙组", ""},
        {"Tel", "020-1", "甲组", ""}, // the other one is in the recycle bin
        {"Fax", "010-556", "甲组", "传真号码有重复，不能保存"},
        {"Address", "北京路1号", "甲组", "客户地址有重复，不能保存"},
        {"Url", "www.x.cn", "甲组", "客户网址有重复，不能保存"},
        {"Email", "a@x.cn", "甲组", "客户EMail有重复，不能保存"},
        {"Email", "a@x.cn", "乙组", ""},
        {"Company", "星光机械厂", "甲组", "公司名称重复,不能保存！你要查看原有客户信息吗！"},
        {"Company", "星光机械厂", "乙组", ""},
        {"Company", "回收公司", "甲组", ""}, // adding ignores the recycle bin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value.toStdString());
        QVariantMap v = values("另一家", c.project);
        v[c.column] = c.value;
        // The fourth argument is true for a new customer (code 0). An empty message means
        // accepted, and the result also converts to false when nothing clashes.
        EXPECT_EQ(cs::checkUnique(conn(), v, 0, true).message, c.message);
        // Its own values never clash with themselves.
        EXPECT_FALSE(cs::checkUnique(conn(), first, code, false));
    }
    QVariantMap v = values("另一家");
    v["Company"] = "星光机械厂";
    // `clashing` lists the codes of the customers whose name matched.
    EXPECT_EQ(cs::checkUnique(conn(), v, 0, true).clashing, (QList<qint64>{code}));
    // An edit is refused the name of a customer in the recycle bin; the key name is found too.
    const qint64 other = add(values("别的公司"));
    v["Company"] = "回收公司";
    // Unlike adding, an edit is refused a name held by a trashed customer.
    EXPECT_TRUE(cs::checkUnique(conn(), v, other, false).nameClash);
    v["Company"] = "星光机械厂 ";
    // A trailing blank does not dodge the name check.
    EXPECT_TRUE(cs::checkUnique(conn(), v, other, false).nameClash);
}

TEST_P(CustomerStore, AnEmptyKeyNameMatchesNothing)
{
    conn().exec("insert into T_KeyWords (F_Name) values ('有限公司')");
    const qint64 code = add(values("有限公司"));
    // Both stored key names are blanked by hand, so the check must not treat two empty key names
    // as equal.
    conn().exec("update Custom set F_Keyname='' where CustCode=" + sql::num(code));
    add(values("其他"));
    conn().exec("update Custom set F_Keyname='' where Company='其他'");
    // "有限公司" alone has an empty key name; only the exact name counts.
    QVariantMap v = values("有限公司");
    EXPECT_TRUE(cs::checkUnique(conn(), v, 0, true).nameClash);
    // Only the customer with the exact company text is reported; 其他, whose key name is also empty,
    // is left out.
    EXPECT_EQ(cs::checkUnique(conn(), v, 0, true).clashing, (QList<qint64>{code}));
    v["Company"] = "有限公司 有限公司";
    // A different company text finds no clash even though the stored key names are empty.
    EXPECT_FALSE(cs::checkUnique(conn(), v, 0, true));
}

TEST_P(CustomerStore, AnEditWritesOnlyWhatChangedAndSeesAConflict)
{
    const qint64 code = add(values("甲公司"));
    const QVariantMap seen = loaded(code);
    // Someone else audits, transfers and shares the customer meanwhile.
    conn().exec("update Custom set F_Flag=1, F_User='李四', F_User1='所有业务员' where CustCode=" +
                sql::num(code));
    QVariantMap mine = seen;
    mine["Tel"] = "123";
    // The fields are, in order: the loaded code, the new code (here unchanged), the baseline, the
    // entered values, the folder, the user and the time.
    cs::EditRequest r{code, code, seen, mine, {}, "Admin", kNow.addSecs(60)};
    EXPECT_EQ(cs::editCustomer(conn(), r).outcome, cs::EditOutcome::Saved);
    EXPECT_EQ(value("select Tel from Custom where CustCode=1"), "123");
    EXPECT_EQ(value("select F_Flag from Custom where CustCode=1"), "1");
    EXPECT_EQ(value("select F_User from Custom where CustCode=1"), "李四");
    // F_Time1 becomes the edit time (10:30:15 plus 60 s). Only the first eight characters are
    // compared, so any extra time precision in storage is ignored.
    EXPECT_EQ(value("select F_Time1 from Custom where CustCode=1").left(8), "10:31:15");
    // Two events exist: one for the add and one for this save.
    EXPECT_EQ(count("select count(*) from T_Event where F_CustCode=1"), 2);

    // A second connection changed the same column: refused, nothing written.
    db::Connection other;
    ASSERT_TRUE(other.open(settings()));
    other.exec("update Custom set Tel='999' where CustCode=1");
    mine["Tel"] = "456";
    mine["Fax"] = "789";
    const cs::EditResult result =
        cs::editCustomer(conn(), {code, code, loaded(code), mine, {}, "Admin", kNow});
    EXPECT_EQ(result.outcome, cs::EditOutcome::Saved); // reloaded first: no conflict
    const QVariantMap stale = loaded(code);
    other.exec("update Custom set Tel='000' where CustCode=1");
    mine["Tel"] = "111";
    const cs::EditResult clash =
        cs::editCustomer(conn(), {code, code, stale, mine, {}, "Admin", kNow});
    EXPECT_EQ(clash.outcome, cs::EditOutcome::Conflict);
    EXPECT_EQ(clash.conflicts, QStringList{"Tel"});
    // A conflict writes nothing: the other connection's 000 stays, and no event is added (still
    // add plus two saves).
    EXPECT_EQ(value("select Tel from Custom where CustCode=1"), "000");
    EXPECT_EQ(count("select count(*) from T_Event where F_CustCode=1"), 3);
}

// Two users save the same field from the same loaded row while a batch holds the row: the
// first save wins, the second is told of the change instead of overwriting it.
TEST_P(CustomerStore, TwoSavesOfOneFieldBehindAHeldRowLoseNothing)
{
    const qint64 code = add(values("甲公司"));
    const QVariantMap seen = loaded(code);
    db::Connection holder;
    ASSERT_TRUE(holder.open(settings()));
    // The open transaction keeps the row held until `rollback()`; both editors must queue behind
    // it.
    auto hold = std::make_unique<db::Transaction>(holder);
    // A no-op update still takes the row lock on PostgreSQL and the write lock on SQLite.
    holder.exec("update Custom set Reason=Reason where CustCode=" + sql::num(code));

    // The mutex guards `outcomes` and `errors`, which both editor threads write.
    std::mutex lock;
    QMap<QString, cs::EditOutcome> outcomes; // by the telephone number saved
    QStringList errors;
    std::atomic<int> sqliteWaiters = 0; // SQLite's editors that met the write lock
    auto save = [&](const QString& tel) {
        db::Connection c;
        QString error;
        if (!c.open(settings(), &error)) {
            std::lock_guard<std::mutex> g(lock);
            errors << error;
            return;
        }
        if (c.isSqlite()) {
            // Counts the editor as waiting when it first meets the lock, then waits as the
            // connection would (up to about ten seconds).
            sqlite3_busy_handler(
                c.sqliteHandle(),
                [](void* waiters, int tries) {
                    // SQLite passes the number of earlier calls for the same lock wait, so zero
                    // marks the first time this editor met the lock.
                    if (tries == 0)
                        ++*static_cast<std::atomic<int>*>(waiters);
                    sqlite3_sleep(5);
                    // With 5 ms per try, 2000 tries give about ten seconds; returning 0 then makes
                    // the statement fail as busy instead of waiting forever.
                    return tries < 2000 ? 1 : 0;
                },
                &sqliteWaiters);
        }
        // Both threads start from the same `seen`, so whichever commits second finds Tel changed
        // from its baseline.
        QVariantMap mine = seen;
        mine["Tel"] = tel;
        try {
            const cs::EditResult r =
                cs::editCustomer(c, {code, code, seen, mine, {}, "Admin", kNow});
            std::lock_guard<std::mutex> g(lock);
            outcomes[tel] = r.outcome;
        } catch (const db::DbError& e) {
            std::lock_guard<std::mutex> g(lock);
            errors << e.message();
        }
    };
    // Each thread runs `save` with its own telephone number, which also serves as the key for its
    // outcome.
    std::unique_ptr<QThread> a(QThread::create(save, QString("111"))),
        b(QThread::create(save, QString("222")));
    a->start();
    b->start();
    // Both editors are past their reads and wait for the row (SQLite: for the write lock);
    // they queue behind the holder either way.
    const auto waiters = [&] {
        // On PostgreSQL, sessions blocked on a lock in this database are counted; on SQLite, the
        // busy-handler counter is used.
        return engine() == db::Engine::PostgreSQL
                   ? count("select count(*) from pg_stat_activity where "
                           "datname=current_database() and wait_event_type='Lock'")
                   : sqliteWaiters.load();
    };
    QElapsedTimer waited;
    waited.start();
    // Polling gives up after ten seconds, so a missed wait shows as a failed expectation instead
    // of a hang.
    while (waiters() < 2 && waited.elapsed() < 10000)
        QThread::msleep(5);
    // The count is taken before the hold is released, because the editors stop waiting as soon as
    // the hold is rolled back.
    const bool bothWaiting = waiters() == 2;
    hold->rollback();
    a->wait();
    b->wait();
    EXPECT_TRUE(bothWaiting);

    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(outcomes.size(), 2);
    const QList<cs::EditOutcome> got = outcomes.values();
    // Exactly one save may win; the other must report a conflict, not overwrite the winner.
    EXPECT_EQ(got.count(cs::EditOutcome::Saved), 1);
    EXPECT_EQ(got.count(cs::EditOutcome::Conflict), 1);
    const QString winner = outcomes.key(cs::EditOutcome::Saved);
    EXPECT_EQ(value("select Tel from Custom where CustCode=" + sql::num(code)), winner);
    // Two events exist: one for the add and one for the winning save; the conflict logged none.
    EXPECT_EQ(count("select count(*) from T_Event where F_CustCode=" + sql::num(code)), 2);
}

// A customer found by its identity: another user's new code is told apart from a deletion.
TEST_P(CustomerStore, AnEditKnowsACodeChangedMeanwhileFromADeletion)
{
    const qint64 code = add(values("甲公司"));
    const qint64 id =
        conn().scalar("select CustID from Custom where CustCode=" + sql::num(code)).toLongLong();
    const QVariantMap seen = loaded(code);
    QVariantMap mine = seen;
    mine["Tel"] = "123";
    EXPECT_EQ(cs::whereabouts(conn(), id, code), cs::Whereabouts::Here);
    // With identity 0, only the code is consulted, and the customer is found there.
    EXPECT_EQ(cs::whereabouts(conn(), 0, code), cs::Whereabouts::Here);

    conn().exec("update Custom set CustCode=90 where CustCode=" + sql::num(code));
    // The identity now lives under code 90, so the loaded code is reported as renumbered, not as
    // missing.
    EXPECT_EQ(cs::whereabouts(conn(), id, code), cs::Whereabouts::Renumbered);
    cs::EditRequest r{code, code, seen, mine, {}, "Admin", kNow};
    r.id = id;
    EXPECT_EQ(cs::editCustomer(conn(), r).outcome, cs::EditOutcome::CodeChanged);
    // Another customer now under the loaded code is not the one that was loaded.
    const qint64 newcomer = add(values("乙公司"));
    conn().exec("update Custom set CustCode=" + sql::num(code) +
                " where CustCode=" + sql::num(newcomer));
    // A different customer under the loaded code does not count as the loaded one; the identity
    // still decides.
    EXPECT_EQ(cs::whereabouts(conn(), id, code), cs::Whereabouts::Renumbered);
    EXPECT_EQ(cs::editCustomer(conn(), r).outcome, cs::EditOutcome::CodeChanged);
    // Neither refused edit wrote Tel, whether at the customer's new code or at the newcomer's.
    EXPECT_EQ(value("select Tel from Custom where CustCode=90"), "");
    EXPECT_EQ(value("select Tel from Custom where CustCode=" + sql::num(code)), "");

    conn().exec("delete from Custom where CustCode=90");
    EXPECT_EQ(cs::whereabouts(conn(), id, code), cs::Whereabouts::Gone);
    EXPECT_EQ(cs::editCustomer(conn(), r).outcome, cs::EditOutcome::Gone);
    // Only the two adds logged events; the refused edits and the deletion added none.
    EXPECT_EQ(count("select count(*) from T_Event"), 2); // the two adds' rows only
}

TEST_P(CustomerStore, RenameAndCodeChangeCarryTheirReferences)
{
    const qint64 parent = add(values("母公司"), "张三");
    QVariantMap branch = values("分公司");
    branch["FCustCode"] = parent;
    branch["FCompany"] = "母公司";
    const qint64 child = add(branch);
    // Code 1 is the parent's code, since it was the first customer added.
    conn().exec("insert into T_Schedule (CustCode, Company, Subject) values (1, '母公司', 'x')");
    conn().exec("insert into T_Exhibit (F_CustCode, F_ExhibitName) values (1, '展')");
    conn().exec("insert into T_CltStow (F_CltCode, F_Stow, F_User) values (1, '重点', 'Admin')");

    QVariantMap mine = loaded(parent);
    mine["Company"] = "新母公司";
    // Renaming and moving the parent to code 50 must carry the new name and code to contacts,
    // schedules, exhibits, folders and events.
    EXPECT_EQ(
        cs::editCustomer(conn(), {parent, 50, loaded(parent), mine, {}, "Admin", kNow}).outcome,
        cs::EditOutcome::Saved);
    EXPECT_EQ(count("select count(*) from Custom where CustCode=1"), 0);
    EXPECT_EQ(value("select Company from Custom where CustCode=50"), "新母公司");
    EXPECT_EQ(value("select F_Keyname from Custom where CustCode=50"),
              value("select RemoveKeyWords('新母公司')"));
    EXPECT_EQ(value("select Company from Contact where CustCode=50"), "新母公司");
    EXPECT_EQ(value("select Company from T_Schedule where CustCode=50"), "新母公司");
    EXPECT_EQ(count("select count(*) from T_Exhibit where F_CustCode=50"), 1);
    EXPECT_EQ(count("select count(*) from T_CltStow where F_CltCode=50"), 1);
    // Both events, the add and the edit, now refer to code 50, and none are left at code 1.
    EXPECT_EQ(count("select count(*) from T_Event where F_CustCode=50"), 2);
    EXPECT_EQ(count("select count(*) from T_Event where F_CustCode=1"), 0);
    // The branch's parent code and parent name follow the move.
    EXPECT_EQ(value("select FCustCode from Custom where CustCode=" + sql::num(child)), "50");
    EXPECT_EQ(value("select FCompany from Custom where CustCode=" + sql::num(child)), "新母公司");

    // A code that another customer holds is refused with nothing moved.
    EXPECT_EQ(
        cs::editCustomer(conn(), {50, child, loaded(50), loaded(50), {}, "Admin", kNow}).outcome,
        cs::EditOutcome::CodeTaken);
    EXPECT_EQ(count("select count(*) from Contact where CustCode=50"), 1);
    // Code 77 holds no customer, so the edit reports Gone.
    EXPECT_EQ(cs::editCustomer(conn(), {77, 78, loaded(50), loaded(50), {}, "Admin", kNow}).outcome,
              cs::EditOutcome::Gone);
}

TEST_P(CustomerStore, ACodeChangeMovesARowOfEveryReferringTable)
{
    const qint64 code = add(values("甲公司"), "张三");
    for (const crm::client::Reference& r : crm::client::customerCodeReferences())
        conn().exec(
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(QString::fromLatin1(r.table), QString::fromLatin1(r.column), sql::num(code)));
    EXPECT_EQ(
        cs::editCustomer(conn(), {code, 90, loaded(code), loaded(code), {}, "Admin", kNow}).outcome,
        cs::EditOutcome::Saved);
    for (const crm::client::Reference& r : crm::client::customerCodeReferences()) {
        const QString where = QStringLiteral("select count(*) from %1 where %2=")
                                  .arg(QString::fromLatin1(r.table), QString::fromLatin1(r.column));
        EXPECT_EQ(count(where + sql::num(code)), 0) << r.table << "." << r.column;
        // At least one row must appear at code 90, not exactly one, since the add's own rows (for
        // example the contact and the event) move too.
        EXPECT_GE(count(where + "90"), 1) << r.table << "." << r.column;
    }
}

TEST_P(CustomerStore, TextsAreStoredVerbatim)
{
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    const QString hostile[] = {"O'Brien & 李", "100% _折扣", "a -- b; drop table Custom",
                               "反斜杠\\\"引号\"", QString(300, QChar(u'长'))};
    qint64 code = 0;
    for (const QString& t : hostile) {
        SCOPED_TRACE(t.left(20).toStdString());
        // Each name includes the previous code, so every iteration adds a customer with a
        // different name.
        QVariantMap v = values("公司 " + QString::number(code));
        v["Introduce"] = t;
        v["F_Mem"] = t;
        v["F_ExhibitName"] = t;
        code = add(v);
        for (const char* column : {"Introduce", "F_Mem", "F_ExhibitName"})
            EXPECT_EQ(
                value(
                    QString("select %1 from Custom where CustCode=%2").arg(column, sql::num(code))),
                t);
    }
}

TEST_P(CustomerStore, AValueTheCustomerAlreadyHadIsNotANewDuplicate)
{
    // Two customers the duplicate finder groups: one key name, one telephone.
    QVariantMap mine = values("华东机械有限公司");
    // This customer and its twin share a telephone in 甲组; another customer holds the fax 028-4; a
    // customer in 乙组 has the same telephone.
    mine["Tel"] = "021-1";
    const qint64 code = add(mine);
    QVariantMap twin = values("华东机械集团公司");
    twin["Tel"] = "021-1";
    add(twin);
    QVariantMap other = values("西部贸易");
    other["Fax"] = "028-4";
    add(other);
    QVariantMap elsewhere = values("南方公司", "乙组");
    elsewhere["Tel"] = "021-1";
    add(elsewhere);

    const struct
    {
        const char* column;
        QString value;
        QString message; // empty: accepted
    } cases[] = {
        {"Fax", "", ""},                                     // nothing changed
        {"Tel", " 021-1 ", ""},                              // blanks around it are no change
        {"Fax", "028-4", "传真号码有重复，不能保存"},        // changed to another's value
        {"Tel", "021-2", ""},                                // changed to a free one
        {"F_Project", "乙组", "电话号码有重复，不能保存！"}, // moved to where the value is taken
        {"Company", "华东机械股份有限公司", "公司名称重复,不能保存！你要查看原有客户信息吗！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value.toStdString());
        QVariantMap entered = mine;
        entered[c.column] = c.value;
        // Moving projects also switches to the matching category, as `values()` would.
        if (QByteArray(c.column) == "F_Project")
            entered["Category"] = "02";
        // The fifth argument holds the values the customer was loaded with; values unchanged from
        // it (after trimming) are not checked again. Moving to 乙组 re-checks Tel because the scope
        // changed, and there 021-1 is taken.
        EXPECT_EQ(cs::checkUnique(conn(), entered, code, false, mine).message, c.message);
    }
    // Without the loaded values (a new customer) the shared ones are refused as before.
    EXPECT_EQ(cs::checkUnique(conn(), mine, code, false).message, "电话号码有重复，不能保存！");

    // Texts users type are compared as values, on both engines.
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    for (const QString& t : test::hostileTexts()) {
        SCOPED_TRACE(t.toStdString());
        QVariantMap a = values("甲" + t);
        a["Address"] = t;
        a["Email"] = t;
        const qint64 first = add(a);
        QVariantMap b = values("乙" + t);
        b["Address"] = t;
        b["Email"] = t;
        add(b);
        // Against itself, with `a` as both entry and loaded values, `a`'s shared address and email
        // raise nothing.
        EXPECT_FALSE(cs::checkUnique(conn(), a, first, false, a));
        // As a new customer, `a` clashes with `b`, and the address message is the one reported.
        EXPECT_EQ(cs::checkUnique(conn(), a, 0, true).message, "客户地址有重复，不能保存");
    }
}

TEST_P(CustomerStore, AParentBelowTheCustomerClosesACircle)
{
    // 1 <- 2 <- 3 (2 is a branch of 1, 3 of 2); 4 stands alone; 5 and 6 point at each other.
    conn().exec("insert into Custom (CustCode, Company, FCustCode, Trash) values (1, '总部', "
                "null, 0), (2, '分部', 1, 0), (3, '分分部', 2, 0), (4, '独立', null, 0), "
                "(5, '甲', 6, 0), (6, '乙', 5, 0)");
    const struct
    {
        qint64 customer, parent;
        bool circle;
    } cases[] = {
        {1, 1, true},  {1, 2, true},  {1, 3, true},   {2, 3, true},  {2, 1, false}, {3, 1, false},
        {1, 4, false}, {0, 1, false}, {1, 77, false}, {4, 5, false}, {5, 6, true},
    };
    // A circle arises when the parent is the customer itself or one of its descendants. Parent 77
    // and customer 0 never close one, and the existing 5↔6 loop must not stop the check from
    // answering for 4 under 5.
    for (const auto& c : cases)
        EXPECT_EQ(cs::closesCircle(conn(), c.customer, c.parent), c.circle)
            << c.customer << " under " << c.parent;
}

TEST_P(CustomerStore, AuditAndReject)
{
    const qint64 code = add(values("审核公司"));
    // The audit state is written to F_Flag as given.
    EXPECT_TRUE(cs::setAuditState(conn(), code, 1));
    EXPECT_EQ(value("select F_Flag from Custom where CustCode=1"), "1");
    EXPECT_TRUE(cs::setAuditState(conn(), code, 3));
    EXPECT_EQ(value("select F_Flag from Custom where CustCode=1"), "3");
    // An unknown code changes nothing and returns false.
    EXPECT_FALSE(cs::setAuditState(conn(), 99, 1));
}

CRM_ON_BOTH_ENGINES(CustomerStore);

} // namespace
