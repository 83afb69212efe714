/*
 * Fills Custom.Primary_Contact from each live customer's main contact in one transaction. It walks
 * the span of live customer codes in fixed ranges so that progress can be reported between
 * statements. Each range gets one set-based update, followed by a pass that re-saves through
 * setPrimaryContact only the names whose GBK byte length overflows the column. The final count is
 * taken before the commit.
 */
#include "client/centre/MainContactLinking.h"

#include "client/customers/ContactStore.h"
#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/db/Connection.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

namespace crm::client {

qint64 linkMainContacts(db::Connection& conn, const LinkProgress& progress)
{
    constexpr qint64 kRange = 20000; // customer codes per statement: progress between them
    qint64 low = 0, high = -1;
    {
        QSqlQuery bounds = conn.query(
            QStringLiteral("select min(CustCode), max(CustCode) from Custom where Trash=0"));
        // With no live customer, min is NULL and low 0, high -1 are kept, so total is 0 and the
        // loop does not run; the count below still runs.
        if (bounds.next() && !bounds.value(0).isNull()) {
            low = bounds.value(0).toLongLong();
            high = bounds.value(1).toLongLong();
        }
    }
    const qint64 total = high >= low ? high - low + 1 : 0;
    db::Transaction transaction(conn);
    // The main contact with the highest ContactId names the customer.
    const QString pick = QStringLiteral(
        "(select c.Name from Contact c where c.CustCode=Custom.CustCode and c.Main=1 "
        "order by c.ContactId desc limit 1)");
    // Example: codes 1 to 45000 give the ranges 1–20000, 20001–40000 and 40001–45000, reporting
    // 20000, 40000 and 45000 of 45000; done counts codes spanned, not customers.
    for (qint64 from = low; from <= high; from += kRange) {
        const qint64 to = std::min(high, from + kRange - 1);
        const QString range = QStringLiteral("Trash=0 and CustCode between %1 and %2")
                                  .arg(sql::num(from), sql::num(to));
        conn.exec(QStringLiteral("update Custom set Primary_Contact=%1 where %2 and exists "
                                 "(select 1 from Contact c where c.CustCode=Custom.CustCode and "
                                 "c.Main=1)")
                      .arg(pick, range));
        // A name longer than the column is cut by its GBK bytes; only names of more than 15
        // characters can be too long, and they are few.
        std::vector<std::pair<qint64, QString>> longNames;
        {
            // A GBK character takes at most two bytes, so a name no longer than half the byte
            // limit cannot overflow; only longer names are fetched here and then measured exactly.
            QSqlQuery q = conn.query(
                QStringLiteral("select CustCode, Primary_Contact from Custom where %1 and "
                               "length(Primary_Contact)>%2")
                    .arg(range, sql::num(qint64(kPrimaryContactBytes / 2))));
            while (q.next())
                longNames.emplace_back(q.value(0).toLongLong(), q.value(1).toString());
        }
        for (const auto& [code, name] : longNames)
            if (gbk::byteLength(name) > kPrimaryContactBytes)
                setPrimaryContact(conn, code, name);
        if (progress)
            progress(to - low + 1, total);
    }
    const qint64 linked =
        conn.scalar(QStringLiteral("select count(*) from Custom where Trash=0 and exists (select "
                                   "1 from Contact c where c.CustCode=Custom.CustCode and "
                                   "c.Main=1)"))
            .toLongLong();
    transaction.commit();
    return linked;
}

} // namespace crm::client
