#include "server/ReleaseJob.h"

#include "common/Clock.h"
#include "common/SqlText.h"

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

    struct Cycle
    {
        QString code;
        int days;
    };
    QList<Cycle> cycles;
    {
        QSqlQuery q = conn.query(QStringLiteral("select Code, F_Limitday from category"));
        while (q.next()) {
            const int own = q.value(1).toInt();
            cycles << Cycle{q.value(0).toString(), own == 0 ? defaultDays : own};
        }
    }

    int released = 0;
    for (const Cycle& c : cycles) {
        if (c.days <= 0)
            continue;
        QSqlQuery q = conn.query(
            QStringLiteral("update Custom set F_User1='所有业务员' where Trash=0 and Category=%1 "
                           "and coalesce(F_User1,'')<>'所有业务员' and CustCode in (select "
                           "CustCode from T_Schedule a where ScheduleID="
                           "(select max(ScheduleID) from T_Schedule b where b.CustCode=a.CustCode) "
                           "and StartDate<%2)")
                .arg(sql::q(c.code), sql::date(releaseCutoff(now, c.days))));
        released += qMax(0, q.numRowsAffected());
    }
    t.commit();
    return released;
}

} // namespace crm::server
