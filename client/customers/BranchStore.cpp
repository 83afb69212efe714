#include "client/customers/BranchStore.h"

#include "common/SqlText.h"

namespace crm::client::customers {

bool mayEditCustomer(const SessionContext& session, const CustomerRef& customer)
{
    if (!session.right(3))
        return false;
    if (session.roleName == QStringLiteral("超级管理员") ||
        session.roleName == QStringLiteral("普通管理员"))
        return true;
    const QString user = session.userName.trimmed();
    if (customer.salesman.trimmed().compare(user, Qt::CaseInsensitive) == 0)
        return true;
    if (session.permit == 1)
        return false;
    return customer.sharedWith.trimmed().isEmpty();
}

bool unlinkBranch(db::Connection& conn, qint64 parentCode, qint64 branchCode)
{
    db::Transaction t(conn);
    const int found = conn.scalar(QStringLiteral("select count(*) from Custom where CustCode=%1 "
                                                 "and FCustCode=%2")
                                      .arg(sql::num(branchCode), sql::num(parentCode)))
                          .toInt();
    if (found == 0)
        return false;
    conn.exec(QStringLiteral("update Custom set FCustCode=null, FCompany='' where CustCode=%1")
                  .arg(sql::num(branchCode)));
    t.commit();
    return true;
}

} // namespace crm::client::customers
