/*
 * Decides which customers the logged-in user may change, once as a test on one customer and once
 * as an SQL condition, both built from the same EditScope, and links or detaches branch customers
 * under a parent. makeBranches and unlinkBranch each open a db::Transaction, read the parent and
 * branch rows again inside it, check the parent's edit right and (for linking) the parent chain
 * through closesCircle, update FCustCode and FCompany, write a modification-log row and announce
 * the changed customer record. A refusal throws BranchError, which leaves before t.commit() is
 * reached.
 */
#include "client/customers/BranchStore.h"

#include "client/core/ChangeNotices.h"
#include "client/customers/CustomerLog.h"
#include "common/Clock.h"
#include "common/SqlText.h"

#include <QSet>
#include <QSqlQuery>

#include <optional>

namespace crm::client::customers {

namespace {

// Whose customers a user may change; mayEditCustomer and the SQL condition both read it.
struct EditScope
{
    // editScope sets at most one of these flags; all three false means the user has the edit right
    // but may change only customers whose salesman is the user.
    bool none = false;       // no edit right
    bool everyone = false;   // an administrator role
    bool othersFree = false; // other salesmen's customers that nobody shares
};

// The checks run in order, so a missing EditCustomers right gives none even to a super
// administrator or manager; permit 1 rules out othersFree even with SeeAllCustomers.
EditScope editScope(const SessionContext& session)
{
    if (!session.right(Right::EditCustomers))
        return {.none = true};
    if (session.isSuperAdmin() || session.isManager())
        return {.everyone = true};
    // Without seeing every customer other salesmen's customers are outside the user's lists.
    return {.othersFree = session.permit != 1 && session.right(Right::SeeAllCustomers)};
}

// One Custom row as the branch code needs it; parent is FCustCode, read as 0 when the column is
// NULL through coalesce.
struct CustomerRow
{
    CustomerRef ref;
    qint64 parent = 0;
};

// nullopt when no Custom row has the code.
std::optional<CustomerRow> readCustomer(db::Connection& conn, qint64 code)
{
    QSqlQuery q = conn.query(QStringLiteral("select Company, F_User, F_User1, "
                                            "coalesce(FCustCode,0) from Custom where CustCode=%1")
                                 .arg(sql::num(code)));
    if (!q.next())
        return std::nullopt;
    return CustomerRow{{code, q.value(0).toString(), q.value(1).toString(), q.value(2).toString()},
                       q.value(3).toLongLong()};
}

} // namespace

// The salesman match ignores surrounding spaces and case, so F_User " ABC " matches the user name
// "abc"; a shared customer (non-blank F_User1) of another salesman is refused even under
// othersFree.
bool mayEditCustomer(const SessionContext& session, const CustomerRef& customer)
{
    const EditScope scope = editScope(session);
    if (scope.none)
        return false;
    if (scope.everyone)
        return true;
    if (customer.salesman.trimmed().compare(session.userName.trimmed(), Qt::CaseInsensitive) == 0)
        return true;
    return scope.othersFree && customer.sharedWith.trimmed().isEmpty();
}

// Returns " and 1=0" to empty any list for a user without the right, and an empty string, adding
// no condition, for an administrator role.
QString editableCustomersCondition(db::Connection& conn, const SessionContext& session)
{
    const EditScope scope = editScope(session);
    if (scope.none)
        return QStringLiteral(" and 1=0");
    if (scope.everyone)
        return {};
    // lower() on both sides: the comparison ignores case as mayEditCustomer does, on both engines.
    const QString own = QStringLiteral("lower(trim(F_User))=lower(%1)")
                            .arg(conn.literal(session.userName.trimmed()));
    if (!scope.othersFree)
        return QStringLiteral(" and ") + own;
    // coalesce and trim make a NULL F_User1 count as blank, as sharedWith read through toString()
    // and trimmed() does in mayEditCustomer.
    return QStringLiteral(" and (") + own + QStringLiteral(" or trim(coalesce(F_User1,''))='')");
}

// Each step up is one readCustomer query. Example: customer 5, parent 7, and 7 already has parent
// 5: the walk visits 7, reads its parent 5, and 5 equals the customer, so the result is true.
bool closesCircle(db::Connection& conn, qint64 customer, qint64 parent)
{
    if (customer == 0 || parent == 0)
        return false;
    // Up from the parent: reaching the customer means the parent hangs below it. A circle
    // already stored elsewhere ends the walk at the first customer seen twice.
    QSet<qint64> seen;
    for (qint64 code = parent; code != 0 && !seen.contains(code);) {
        if (code == customer)
            return true;
        seen.insert(code);
        const std::optional<CustomerRow> above = readCustomer(conn, code);
        // A missing row ends the walk as if the top of the chain were reached.
        code = above ? above->parent : 0;
    }
    return false;
}

QString circularParentMessage()
{
    return QStringLiteral("母公司不能是该客户本身或它的分公司！");
}

QString branchesNotEditableMessage()
{
    return QStringLiteral("您没有修改该客户的权限，不能修改分公司！");
}

// The codes are handled in list order and repeats are skipped through linked; the first refused
// code throws, so updates made for earlier codes in the loop are never committed.
void makeBranches(db::Connection& conn, const SessionContext& session, qint64 parentCode,
                  const QList<qint64>& codes)
{
    db::Transaction t(conn);
    const std::optional<CustomerRow> parent = readCustomer(conn, parentCode);
    if (!parent)
        throw BranchError(QStringLiteral("母公司已不存在，请重新选择母公司！"));
    if (!mayEditCustomer(session, parent->ref))
        throw BranchError(branchesNotEditableMessage());
    // One timestamp for every log row of this call.
    const QDateTime now = Clock::instance().now();
    QSet<qint64> linked;
    for (const qint64 code : codes) {
        if (linked.contains(code))
            continue;
        const std::optional<CustomerRow> branch = readCustomer(conn, code);
        if (!branch)
            throw BranchError(QStringLiteral("客户 %1 已不存在，请重新查询！").arg(code));
        const QString& company = branch->ref.company;
        // Called with the branch as customer: true when the parent is that code itself or lies
        // below it, i.e. the code is the parent or one of its parents up the chain.
        if (closesCircle(conn, code, parentCode))
            throw BranchError(QStringLiteral("“%1”是母公司本身或它的上级公司，不能设为它的分公司！")
                                  .arg(company));
        if (branch->parent == parentCode)
            continue; // linked already (by another user meanwhile)
        if (branch->parent != 0)
            throw BranchError(
                QStringLiteral("“%1”已是其他公司的分公司，不能再设为分公司！").arg(company));
        if (!mayEditCustomer(session, branch->ref))
            throw BranchError(
                QStringLiteral("您没有修改“%1”的权限，不能把它设为分公司！").arg(company));
        // FCompany takes the parent's company name as read at the start of the transaction.
        conn.exec(
            QStringLiteral("update Custom set FCustCode=%1, FCompany=%2 where CustCode=%3")
                .arg(sql::num(parentCode), conn.literal(parent->ref.company), sql::num(code)));
        writeLog(conn, code, session.userName, now);
        // The lists that show the branch read its row again, not their whole statement.
        announceRecord(conn, RecordKind::Customer, code, code);
        linked.insert(code);
    }
    // The parent gets one log row for the whole list, and none when every code was already linked.
    if (!linked.isEmpty())
        writeLog(conn, parentCode, session.userName, now);
    t.commit();
}

// Only the parent's edit right is tested here; a vanished parent or branch, or a branch now under
// another parent, returns false before anything is written.
bool unlinkBranch(db::Connection& conn, const SessionContext& session, qint64 parentCode,
                  qint64 branchCode)
{
    db::Transaction t(conn);
    const std::optional<CustomerRow> parent = readCustomer(conn, parentCode);
    if (!parent)
        return false;
    if (!mayEditCustomer(session, parent->ref))
        throw BranchError(branchesNotEditableMessage());
    const std::optional<CustomerRow> branch = readCustomer(conn, branchCode);
    if (!branch || branch->parent != parentCode)
        return false;
    // FCustCode becomes NULL, which readCustomer then reads as parent 0.
    conn.exec(QStringLiteral("update Custom set FCustCode=null, FCompany='' where CustCode=%1")
                  .arg(sql::num(branchCode)));
    const QDateTime now = Clock::instance().now();
    writeLog(conn, branchCode, session.userName, now);
    writeLog(conn, parentCode, session.userName, now);
    announceRecord(conn, RecordKind::Customer, branchCode, branchCode);
    t.commit();
    return true;
}

} // namespace crm::client::customers
