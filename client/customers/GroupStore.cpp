/*
 * Validates and writes customer groups in the category table, whose codes encode the hierarchy two
 * digits per level: a group's descendants are the rows whose code starts with its code and is
 * longer. Each write runs the database-free checks first, then, in one transaction, takes the
 * table's turn, rechecks against the database, writes, announces the customer-group lookup and
 * commits; a refusal returns before commit. Moving a group to another project group carries its
 * descendants and all their customers along, and deletion is refused while either exists.
 */
#include "client/customers/GroupStore.h"

#include "client/core/ChangeNotices.h"
#include "client/customers/GroupTree.h"
#include "common/Gbk.h"
#include "common/SqlText.h"

#include <QSqlQuery>

namespace crm::client::groups {

namespace {

constexpr int kNameBytes = 100; // category.Name

// Empty text counts as all digits; checkGroupValues refuses an empty code before calling it.
bool allDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString unencodable(const QString& text)
{
    return gbk::firstUnfit(text);
}

// The rows of groups below the code: its children and their children.
QString belowCondition(const QString& code, const QString& column = QStringLiteral("Code"))
{
    // With code 01 this reads substr(Code,1,2)='01' and length(Code)>2, matching 0102 and 010203
    // but neither 01 itself nor 02.
    return QStringLiteral("substr(%3,1,%1)=%2 and length(%3)>%1")
        .arg(QString::number(code.size()), sql::q(code), column);
}

// The customers filed in the group or below it.
QString customersCondition(const QString& code)
{
    // For 01 it matches customers filed in 01 and in any group whose code extends 01.
    return QStringLiteral("(Category=%1 or (%2))")
        .arg(sql::q(code), belowCondition(code, QStringLiteral("Category")));
}

int limitDays(const QString& text)
{
    // Empty counts as 0; checkGroupValues has already refused text that is not an integer.
    return text.trimmed().isEmpty() ? 0 : text.trimmed().toInt();
}

// Writers of the table take turns, so that the checks before a write see every earlier one
// (SQLite writers take turns anyway: its write transactions begin immediate).
void takeTurn(db::Connection& conn, const char* table)
{
    if (!conn.isSqlite())
        conn.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('%1'))")
                      .arg(QLatin1String(table)));
}

bool exists(db::Connection& conn, const QString& sqlText)
{
    return !conn.scalar(sqlText).isNull();
}

} // namespace

QString checkGroupValues(const GroupValues& v)
{
    const QString code = v.code.trimmed();
    const QString name = v.name.trimmed();
    if (code.isEmpty() || name.isEmpty() || v.project.trimmed().isEmpty())
        return QStringLiteral("数据不完整，保存失败！");
    if (!allDigits(code))
        return QStringLiteral("编码必须是阿拉伯数字");
    // Digits alone are not enough: groupLevel gives 0 for an odd length such as 010 or for more
    // than twelve characters.
    if (groupLevel(code) == 0)
        return QStringLiteral("编码规则出错!");
    const QString bad = unencodable(name);
    if (!bad.isEmpty())
        return QStringLiteral("名称中有不能保存的字符“%1”").arg(bad);
    if (gbk::byteLength(name) > kNameBytes)
        return QStringLiteral("名称太长，最多%1个字节（一个汉字占两个字节）").arg(kNameBytes);
    const QString limit = v.limitDay.trimmed();
    // ok starts true only for empty text, otherwise toInt sets it: "-1" passes, "-2" fails the
    // range, "abc" fails ok.
    bool ok = limit.isEmpty();
    const int days = ok ? 0 : limit.toInt(&ok);
    if (!ok || days < -1)
        return QStringLiteral("联系周期必须是整数：0、-1或正数");
    return {};
}

QString addGroup(db::Connection& conn, const GroupValues& v, const QString& selectedCode)
{
    if (QString refused = checkGroupValues(v); !refused.isEmpty())
        return refused;
    const QString code = v.code.trimmed();
    const QString project = v.project.trimmed();
    db::Transaction t(conn);
    takeTurn(conn, "category");
    // The duplicate test spans every project group, since the code alone names a group.
    if (exists(conn, QStringLiteral("select Code from category where Code=%1").arg(sql::q(code))))
        return QStringLiteral("编码重复!");
    // A two-digit code has no parent. For 0102 the parent 01 must exist in the same project group
    // and be the node selected in the tree.
    if (code.size() > 2) {
        const QString parent = code.chopped(2);
        if (!exists(conn, QStringLiteral("select Code from category where Code=%1 and "
                                         "F_Project=%2")
                              .arg(sql::q(parent), sql::q(project))))
            return QStringLiteral("编码错误,父节点不存在!");
        if (selectedCode.trimmed() != parent)
            return QStringLiteral("请先选择父节点") + parent + QStringLiteral("后再添加保存!");
    }
    conn.exec(QStringLiteral("insert into category (Code, Name, F_Limitday, F_Project) "
                             "values (%1, %2, %3, %4)")
                  .arg(sql::q(code), sql::q(v.name.trimmed()),
                       sql::num(qint64(limitDays(v.limitDay))), sql::q(project)));
    announceLookup(conn, LookupList::CustomerGroups);
    t.commit();
    return {};
}

QString moveRefusal(db::Connection& conn, const GroupValues& v)
{
    const QString code = v.code.trimmed();
    const QString project = v.project.trimmed();
    // A vanished row refuses; the parent test applies only when the project group changes and the
    // code has a parent.
    const QVariant old = conn.scalar(
        QStringLiteral("select F_Project from category where Code=%1").arg(sql::q(code)));
    if (old.isNull())
        return QStringLiteral("客户分组") + code + QStringLiteral("已不存在，保存失败！");
    // Only the direct parent is tested: moving 010203 to project group B needs 0102 already in B.
    if (old.toString().trimmed() != project && code.size() > 2 &&
        !exists(conn, QStringLiteral("select Code from category where Code=%1 and F_Project=%2")
                          .arg(sql::q(code.chopped(2)), sql::q(project))))
        return QStringLiteral("请先把上级分组") + code.chopped(2) + QStringLiteral("移到项目组") +
               project + QStringLiteral("！");
    return {};
}

GroupMove groupMove(db::Connection& conn, const QString& rawCode)
{
    const QString code = rawCode.trimmed();
    // childGroups leaves out the group itself; customers includes those filed directly in it.
    return {
        conn.scalar(
                QStringLiteral("select count(*) from category where %1").arg(belowCondition(code)))
            .toInt(),
        conn.scalar(QStringLiteral("select count(*) from Custom where %1")
                        .arg(customersCondition(code)))
            .toInt()};
}

QString updateGroup(db::Connection& conn, const GroupValues& v)
{
    if (QString refused = checkGroupValues(v); !refused.isEmpty())
        return refused;
    const QString code = v.code.trimmed();
    const QString project = v.project.trimmed();
    db::Transaction t(conn);
    takeTurn(conn, "category");
    // Runs after takeTurn, so the parent test sees every earlier committed write.
    if (QString refused = moveRefusal(conn, v); !refused.isEmpty())
        return refused;
    // Read before the update below overwrites F_Project; moveRefusal has already found the row.
    const bool moved =
        conn.scalar(
                QStringLiteral("select F_Project from category where Code=%1").arg(sql::q(code)))
            .toString()
            .trimmed() != project;
    conn.exec(QStringLiteral("update category set Name=%1, F_Limitday=%2, F_Project=%3 "
                             "where Code=%4")
                  .arg(sql::q(v.name.trimmed()), sql::num(qint64(limitDays(v.limitDay))),
                       sql::q(project), sql::q(code)));
    if (moved) {
        // Every descendant moves by the code prefix, not only direct children.
        conn.exec(QStringLiteral("update category set F_Project=%1 where %2")
                      .arg(sql::q(project), belowCondition(code)));
        // A customer's project group is its group's: left behind, it could not be saved again.
        conn.exec(QStringLiteral("update Custom set F_Project=%1 where %2")
                      .arg(sql::q(project), customersCondition(code)));
    }
    announceLookup(conn, LookupList::CustomerGroups);
    t.commit();
    return {};
}

DeleteOutcome deleteGroup(db::Connection& conn, const QString& rawCode)
{
    const QString code = rawCode.trimmed();
    if (code.isEmpty())
        return DeleteOutcome::NotFound;
    db::Transaction t(conn);
    takeTurn(conn, "category");
    // Any descendant blocks the deletion, not just a direct child.
    if (exists(
            conn,
            QStringLiteral("select Code from category where %1 limit 1").arg(belowCondition(code))))
        return DeleteOutcome::HasChildren;
    // Only customers filed directly in the group are tested; descendant groups were already
    // refused above.
    if (exists(conn, QStringLiteral("select CustCode from Custom where Category=%1 limit 1")
                         .arg(sql::q(code))))
        return DeleteOutcome::HasCustomers;
    // A code with no row gives 0 and NotFound; the announcement and commit run either way.
    const int deleted =
        conn.query(QStringLiteral("delete from category where Code=%1").arg(sql::q(code)))
            .numRowsAffected();
    announceLookup(conn, LookupList::CustomerGroups);
    t.commit();
    return deleted > 0 ? DeleteOutcome::Deleted : DeleteOutcome::NotFound;
}

QString deleteRefusal(DeleteOutcome outcome)
{
    switch (outcome) {
    case DeleteOutcome::HasChildren:
        return QStringLiteral("不能删除有子目录的目录，请先删除子目录！");
    case DeleteOutcome::HasCustomers:
        return QStringLiteral(
            "该分组下还有客户（含回收站中的客户），不能删除！请先把客户转到其他分组。");
    case DeleteOutcome::NotFound:
        return QStringLiteral("该分组已不存在，没有删除任何分组。");
    case DeleteOutcome::Deleted:
        // Deleted has no refusal and falls through to the empty result.
        break;
    }
    return {};
}

} // namespace crm::client::groups
