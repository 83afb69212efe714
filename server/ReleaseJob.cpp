#include "server/ReleaseJob.h"

#include "common/Clock.h"
#include "common/SqlText.h"

#include <QMap>
#include <QSqlQuery>

namespace crm::server {

namespace {

// Keys per update: each chunk is one short write, so on SQLite the console's heartbeat and the
// clients' saves get their turn between chunks instead of waiting for the whole job.
constexpr int kChunk = 500;

// The customer's latest contact record (highest ScheduleID) started before the cut-off. One
// probe of ix_schedule_custcode_id per customer, read from the index alone.
QString neglectedCondition(const QString& categories, const QString& cutoff)
{
    return QStringLiteral(
               "Trash=0 and Category in (%1) and coalesce(F_User1,'')<>'所有业务员' "
               "and (select s.StartDate from T_Schedule s where s.CustCode=Custom.CustCode "
               "order by s.ScheduleID desc limit 1)<%2")
        .arg(categories, cutoff);
}

} // namespace

QDate releaseCutoff(const QDateTime& now, int days)
{
    // The last contact must lie before now minus the cycle, time of day included. Contacts
    // carry only a date (its midnight), so the cycle's own first day counts once that
    // midnight has passed.
    const QDateTime limit = now.addDays(-days);
    return limit.time() > QTime(0, 0) ? limit.date().addDays(1) : limit.date();
}

int releaseNeglectedCustomers(db::Connection& conn)
{
    const QDateTime now = Clock::instance().now();
    const int defaultDays = conn.scalar(QStringLiteral("select F_Day from Info")).toInt();

    // Categories of one cycle share a cut-off, so each distinct cycle is one statement.
    QMap<int, QStringList> categoriesByCycle;
    {
        QSqlQuery q = conn.query(QStringLiteral("select Code, F_Limitday from category"));
        while (q.next()) {
            const int own = q.value(1).toInt();
            const int days = own == 0 ? defaultDays : own;
            if (days > 0)
                categoriesByCycle[days] << sql::q(q.value(0).toString());
        }
    }

    int released = 0;
    for (auto it = categoriesByCycle.cbegin(); it != categoriesByCycle.cend(); ++it) {
        const QString condition = neglectedCondition(it.value().join(QLatin1Char(',')),
                                                     sql::date(releaseCutoff(now, it.key())));
        // Read without a write lock; each chunk checks the condition again as it writes, so a
        // customer contacted meanwhile stays with its salesman.
        QStringList codes;
        {
            QSqlQuery q =
                conn.query(QStringLiteral("select CustCode from Custom where %1 order by CustCode")
                               .arg(condition));
            while (q.next())
                codes << sql::num(q.value(0).toLongLong());
        }
        for (qsizetype from = 0; from < codes.size(); from += kChunk) {
            db::Transaction t(conn);
            QSqlQuery q = conn.query(
                QStringLiteral(
                    "update Custom set F_User1='所有业务员' where CustCode in (%1) and %2")
                    .arg(codes.mid(from, kChunk).join(QLatin1Char(',')), condition));
            released += qMax(0, q.numRowsAffected());
            t.commit();
        }
    }
    return released;
}

} // namespace crm::server
