#include "server/ReleaseJob.h"

#include "common/Clock.h"
#include "common/SqlText.h"

#include <QMap>
#include <QSqlQuery>

namespace crm::server {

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
    db::Transaction t(conn);
    const int defaultDays = conn.scalar(QStringLiteral("select F_Day from Info")).toInt();

    // Categories of one cycle share a cut-off, so each distinct cycle is one statement: the
    // scan of the contact records is paid once per cycle, not once per category.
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
        QSqlQuery q = conn.query(
            QStringLiteral("update Custom set F_User1='所有业务员' where Trash=0 and Category in "
                           "(%1) and coalesce(F_User1,'')<>'所有业务员' and CustCode in (select "
                           "CustCode from T_Schedule a where ScheduleID="
                           "(select max(ScheduleID) from T_Schedule b where b.CustCode=a.CustCode) "
                           "and StartDate<%2)")
                .arg(it.value().join(QLatin1Char(',')),
                     sql::date(releaseCutoff(now, it.key()))));
        released += qMax(0, q.numRowsAffected());
    }
    t.commit();
    return released;
}

} // namespace crm::server
