#include "common/db/KeyAllocator.h"
#include "common/SqlText.h"
#include "tests/support/TestDatabase.h"

#include <QSet>

#include <QThread>
#include <atomic>
#include <mutex>

#include <memory>

#include <gtest/gtest.h>

using namespace crm;
using namespace crm::db;

namespace {

class KeyAllocatorTest : public test::DbTest
{
protected:
    qint64 addCustomer(Connection& c, const QString& company)
    {
        Transaction t(c);
        const qint64 code = insertWithNewKey(c, KeySpace::customerCode(), [&](qint64 key) {
            c.exec(QString("insert into Custom (CustCode, Company) values (%1, %2)")
                       .arg(QString::number(key), sql::q(company)));
        });
        t.commit();
        return code;
    }
    qint64 maxCode()
    {
        return conn().scalar("select coalesce(max(CustCode),0) from Custom").toLongLong();
    }
};

TEST_P(KeyAllocatorTest, AllocatesPastTheHighestCodeAndNeverReusesOne)
{
    const qint64 top = maxCode();
    const qint64 a = addCustomer(conn(), "A");
    EXPECT_EQ(a, top + 1);
    const qint64 b = addCustomer(conn(), "B");
    EXPECT_EQ(b, a + 1);
    // The newest customer goes; its code stays spent.
    conn().exec(QString("delete from Custom where CustCode=%1").arg(b));
    EXPECT_EQ(addCustomer(conn(), "C"), b + 1);
    // A code written without the allocator is stepped over.
    conn().exec(
        QString("insert into Custom (CustCode, Company) values (%1, 'by hand')").arg(b + 10));
    EXPECT_EQ(addCustomer(conn(), "D"), b + 11);

    // A block of codes, as a bulk import reserves them.
    {
        Transaction t(conn());
        const qint64 first = allocateKey(conn(), KeySpace::customerCode(), 5);
        EXPECT_EQ(first, b + 12);
        t.commit();
    }
    EXPECT_EQ(addCustomer(conn(), "E"), b + 17);
}

TEST_P(KeyAllocatorTest, CodeTableAndScopedSpacesCountSeparately)
{
    Transaction t(conn());
    const qint64 code = allocateKey(conn(), KeySpace::codeTable());
    EXPECT_EQ(code, conn().scalar("select max(F_Code) from T_Code").toLongLong() + 1);
    // Two scopes of one column each start from their own maximum.
    conn().exec("insert into T_Schedule (CustCode, Subject) values (1, 's')");
    conn().exec("insert into T_Schedule (CustCode, Subject) values (1, 's')");
    const KeySpace one{"T_Schedule", "F_AwokeBefore", "CustCode", 1};
    const KeySpace two{"T_Schedule", "F_AwokeBefore", "CustCode", 2};
    EXPECT_EQ(allocateKey(conn(), one), 1);
    EXPECT_EQ(allocateKey(conn(), one), 2);
    EXPECT_EQ(allocateKey(conn(), two), 1);
    t.commit();
}

TEST_P(KeyAllocatorTest, RefusesToAllocateOutsideATransaction)
{
    EXPECT_THROW(allocateKey(conn(), KeySpace::customerCode()), DbError);
}

TEST_P(KeyAllocatorTest, OtherFailuresAreNotRetried)
{
    Transaction t(conn());
    int calls = 0;
    EXPECT_THROW(insertWithNewKey(conn(), KeySpace::customerCode(),
                                  [&](qint64) {
                                      ++calls;
                                      conn().exec("insert into NoSuchTable values (1)");
                                  }),
                 DbError);
    EXPECT_EQ(calls, 1);
    // The failure was undone with its savepoint: the transaction can still commit.
    conn().exec("insert into Custom (CustCode, Company) values (99999, 'after')");
    EXPECT_NO_THROW(t.commit());
}

// A writer that bypasses the allocator takes the code after it was allocated: the insert
// collides on the unique index and is retried with the next code. SQLite writers take turns
// (begin immediate), so only PostgreSQL can interleave them like this.
TEST_P(KeyAllocatorTest, ACollisionIsRetriedWithTheNextCode)
{
    if (engine() == Engine::SQLite)
        GTEST_SKIP() << "SQLite writers cannot interleave";
    Connection other;
    ASSERT_TRUE(other.open(settings()));
    Transaction t(conn());
    int calls = 0;
    const qint64 code = insertWithNewKey(conn(), KeySpace::customerCode(), [&](qint64 key) {
        if (++calls == 1)
            other.exec(
                QString("insert into Custom (CustCode, Company) values (%1, 'other')").arg(key));
        conn().exec(QString("insert into Custom (CustCode, Company) values (%1, 'mine')").arg(key));
    });
    t.commit();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(conn().scalar(QString("select Company from Custom where CustCode=%1").arg(code)),
              "mine");
    EXPECT_EQ(conn().scalar(QString("select Company from Custom where CustCode=%1").arg(code - 1)),
              "other");
}

// Two connections adding customers at once: every add gets its own code, none is lost.
TEST_P(KeyAllocatorTest, TwoConnectionsAddingAtOnceGetDistinctCodes)
{
    constexpr int kPerWriter = 40;
    const qint64 top = maxCode();
    std::mutex lock;
    QList<qint64> codes;
    QStringList errors;
    auto writer = [&](int id) {
        Connection c;
        QString error;
        if (!c.open(settings(), &error)) {
            std::lock_guard<std::mutex> g(lock);
            errors << error;
            return;
        }
        for (int i = 0; i < kPerWriter; ++i) {
            try {
                const qint64 code =
                    addCustomer(c, QString("w%1-%2").arg(QString::number(id), QString::number(i)));
                std::lock_guard<std::mutex> g(lock);
                codes << code;
            } catch (const DbError& e) {
                std::lock_guard<std::mutex> g(lock);
                errors << e.message();
            }
        }
    };
    // Qt's own threads: database connections made in adopted threads can hang the exit.
    std::unique_ptr<QThread> a(QThread::create(writer, 1)), b(QThread::create(writer, 2));
    a->start();
    b->start();
    a->wait();
    b->wait();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').left(500).toStdString();
    EXPECT_EQ(codes.size(), 2 * kPerWriter);
    EXPECT_EQ(QSet<qint64>(codes.begin(), codes.end()).size(), 2 * kPerWriter);
    EXPECT_EQ(
        conn().scalar(QString("select count(*) from Custom where CustCode>%1").arg(top)).toInt(),
        2 * kPerWriter);
    EXPECT_EQ(maxCode(), top + 2 * kPerWriter); // no code skipped without cause either
}

CRM_ON_BOTH_ENGINES(KeyAllocatorTest);

} // namespace
