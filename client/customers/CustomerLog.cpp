/*
 * Appends one T_Event row holding the customer code, the user and the time, using the caller's
 * connection.
 */
#include "client/customers/CustomerLog.h"

#include "common/SqlText.h"

namespace crm::client::customers {

void writeLog(db::Connection& conn, qint64 code, const QString& user, const QDateTime& now)
{
    conn.exec(QStringLiteral("insert into T_Event (F_CustCode, F_User, F_Date) values (%1, %2, %3)")
                  .arg(sql::num(code), conn.literal(user), sql::dateTime(now)));
}

} // namespace crm::client::customers
