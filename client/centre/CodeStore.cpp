/*
 * Reads and writes the code lists kept in T_Code and the name tables of the base-code window. Each
 * writer opens one db::Transaction, makes its change, announces the changed lookup list and
 * commits last, so a throw before the commit skips both the commit and the announcement. Project
 * groups get extra steps. Their writers first take a turn, and duplicate names are found by a
 * trimmed scan that ignores case. Renames and deletes look up every copy of the group's name
 * through kProjectGroupUses. namingCondition is the one place that decides which rows name a
 * group, for counting, carrying over and refusing alike.
 */
#include "client/centre/CodeStore.h"

#include "client/core/ChangeNotices.h"
#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/db/DbError.h"
#include "common/db/KeyAllocator.h"

#include <QSqlQuery>
#include <QStringList>

namespace crm::client::centre {

namespace {

// Turns this file's UTF-8 literals, the user-facing messages and titles, into QString.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Quotes a typed value as an SQL text literal by the connection's own rules, so names never reach
// a statement unquoted.
QString text(db::Connection& conn, const QString& value)
{
    return conn.literal(QVariant(value));
}

// A found row yields its key, which is never null, so the row counts as existing only when scalar
// returns a non-null value.
bool rowExists(db::Connection& conn, const QString& table, const QString& key, qint64 id)
{
    return !conn.scalar(
                    QStringLiteral("select %1 from %2 where %1=%3").arg(key, table, sql::num(id)))
                .isNull();
}

// Order matters: projectGroupUseCounts returns its counts in this order, and deleteBaseCode
// indexes this array with them to name each use in its message. Only the last entry carries a code
// kind, which limits its F_Name1 test to the rows of that one list in T_Code.
const ProjectGroupUse kProjectGroupUses[] = {
    {"Custom", "F_Project", "客户"},
    {"category", "F_Project", "客户分组"},
    {"admin", "F_Project", "操作员"},
    {"T_Exhibition", "ProjectName", "展会"},
    {"T_Code", "F_Name1", "产品类别", CodeKind::ProductCategory},
};

// The rows of a use that name the project group. Copies made before names were trimmed may
// still carry the blanks of the stored name.
QString namingCondition(db::Connection& conn, const ProjectGroupUse& use, const QString& name)
{
    const QString column = QLatin1String(use.column);
    // Example: for a stored name " A " the condition is column in (' A ','A'), so untrimmed copies
    // and trimmed ones both match; for "A" it is just column='A'.
    QString condition = name.trimmed() == name
                            ? QStringLiteral("%1=%2").arg(column, text(conn, name))
                            : QStringLiteral("%1 in (%2,%3)")
                                  .arg(column, text(conn, name), text(conn, name.trimmed()));
    // T_Code holds every list, and F_Name1 is also the attribute of other lists (a hotel address,
    // a rate), so without the item number those rows could count as uses.
    if (use.codeKind)
        condition +=
            QStringLiteral(" and F_Item=") + sql::num(qint64(client::codeItem(*use.codeKind)));
    return condition;
}

// Writers of project groups take turns, so that the duplicate check sees every earlier write
// (SQLite writers take turns anyway: its write transactions begin immediate).
void takeProjectTurn(db::Connection& conn)
{
    // The PostgreSQL transaction lock lasts until the caller's transaction ends, so the caller
    // must open the transaction first. Its key is a hash of the table name, so every writer of
    // project groups waits on the same lock.
    if (!conn.isSqlite())
        conn.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('T_Project'))"));
}

// Project groups are told apart by their names alone: a second one that differs only in blanks
// or letter case is refused. Compared here rather than by the engine, so that both engines
// fold the same letters.
// Another project group of the name, if any (trimmed).
QString namesake(db::Connection& conn, const BaseCodeTable& table, const QString& name,
                 qint64 exceptId)
{
    // Scans every row and compares in C++. Example: for the name "sales " a stored "Sales"
    // matches, and "Sales" is returned. exceptId lets a rename skip its own row; addBaseCode
    // passes 0.
    QSqlQuery q = conn.query(
        QStringLiteral("select %1,%2 from %3").arg(table.key, table.column, table.table));
    while (q.next())
        if (q.value(0).toLongLong() != exceptId &&
            q.value(1).toString().trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return q.value(1).toString().trimmed();
    return {};
}

void refuseDuplicateProject(db::Connection& conn, const BaseCodeTable& table, const QString& name,
                            qint64 exceptId)
{
    if (const QString other = namesake(conn, table, name, exceptId); !other.isEmpty())
        throw CodeRefusal(u("已经有项目组“%1”，请换一个名称！").arg(other));
}

// found tells a missing row apart from a row whose name reads as empty, since both return an empty
// string.
QString storedName(db::Connection& conn, const BaseCodeTable& table, qint64 id, bool* found)
{
    QSqlQuery q = conn.query(QStringLiteral("select %1 from %2 where %3=%4")
                                 .arg(table.column, table.table, table.key, sql::num(id)));
    *found = q.next();
    return *found ? q.value(0).toString() : QString();
}

} // namespace

std::span<const ProjectGroupUse> projectGroupUses()
{
    // The span views a static array, so it stays valid for the whole run.
    return kProjectGroupUses;
}

std::vector<int> projectGroupUseCounts(db::Connection& conn, const QString& name)
{
    std::vector<int> counts;
    // One count query per use, each built by namingCondition, so a name kept with stray blanks is
    // counted as well.
    for (const ProjectGroupUse& use : kProjectGroupUses)
        counts.push_back(
            conn.scalar(QStringLiteral("select count(*) from %1 where %2")
                            .arg(QLatin1String(use.table), namingCondition(conn, use, name)))
                .toInt());
    return counts;
}

int codeItem(const QString& kind)
{
    // Text that codeKindFromItem does not recognise gives 0, which saveCode refuses as out of
    // range.
    const std::optional<CodeKind> k = codeKindFromItem(kind);
    return k ? client::codeItem(*k) : 0;
}

QString codeItemTitle(int item)
{
    static const char* const titles[kCodeItemCount] = {
        "产品类别",     "楣板",     "付款方式",       "展会类别",        "展位类型", "宾馆名称",
        "银行名称",     "外币名称", "查询禁用关键字", "联系主题",        "联系方式", "联系记录",
        "产品销往地区", "广告类型", "会议类型",       "展会服务同行公司"};
    // Items start at 1, so item n is titles[n-1]. 0, negatives and numbers above kCodeItemCount
    // give an empty title instead of reading past the array.
    return item >= 1 && item <= kCodeItemCount ? u(titles[item - 1]) : QString();
}

QString codeAttributeTitle(int item)
{
    // The item number is read as a CodeKind value. Only three lists have an attribute column, and
    // every other item gives an empty title.
    switch (CodeKind(item)) {
    case CodeKind::ProductCategory:
        return u("所属项目组");
    case CodeKind::HotelName:
        return u("宾馆地址");
    case CodeKind::Currency:
        return u("汇率");
    default:
        return {};
    }
}

QString codeListSql(int item, const QString& projectGroup)
{
    // Rows stored without an attribute are listed too; only a project group narrows the list,
    // and then to that group exactly.
    QString sql = QStringLiteral("select F_Code,F_Name,F_Name1 from T_Code where F_Item=") +
                  sql::num(qint64(item));
    // A blank project group is the same as none. Otherwise both sides are compared trimmed, and a
    // null attribute is read as empty text.
    if (!projectGroup.trimmed().isEmpty())
        sql += QStringLiteral(" and coalesce(F_Name1,'')=") + sql::q(projectGroup.trimmed());
    return sql + QStringLiteral(" order by F_Code");
}

qint64 saveCode(db::Connection& conn, const CodeValues& v)
{
    // Checked before the transaction opens, so an unknown item writes nothing.
    if (v.item < 1 || v.item > kCodeItemCount)
        throw db::DbError(u("编码类别无效"));
    const QString name = v.name.trimmed();
    const QString attribute = v.attribute.trimmed();
    db::Transaction t(conn);
    qint64 code = v.code;
    // Code 0 means a new row. insertWithNewKey supplies the key, and the insert runs inside the
    // same transaction as the announcement.
    if (code == 0) {
        code = db::insertWithNewKey(conn, db::KeySpace::codeTable(), [&](qint64 key) {
            conn.exec(QStringLiteral("insert into T_Code (F_Code,F_Name,F_Name1,F_Item) values "
                                     "(%1,%2,%3,%4)")
                          .arg(sql::num(key), text(conn, name), text(conn, attribute),
                               sql::num(qint64(v.item))));
        });
    } else {
        // Deleted by another client meanwhile: the update would touch nothing.
        if (!rowExists(conn, QStringLiteral("T_Code"), QStringLiteral("F_Code"), code))
            throw db::DbError(u("该编码已被删除"));
        conn.exec(QStringLiteral("update T_Code set F_Name=%1,F_Name1=%2 where F_Code=%3")
                      .arg(text(conn, name), text(conn, attribute), sql::num(code)));
    }
    // The announcement comes before the commit, inside the same transaction as the write.
    announceLookup(conn, LookupList::Codes);
    t.commit();
    return code;
}

void deleteCode(db::Connection& conn, qint64 code)
{
    db::Transaction t(conn);
    // A code that is already gone deletes nothing, but the list is still announced.
    conn.exec(QStringLiteral("delete from T_Code where F_Code=") + sql::num(code));
    announceLookup(conn, LookupList::Codes);
    t.commit();
}

const std::vector<BaseCodeTable>& baseCodeTables()
{
    // Built once on the first call, as a function-local static. The vector's order is the page
    // order the header lists.
    static const std::vector<BaseCodeTable> tables = [] {
        const QString id = QStringLiteral("id");
        const QString name = QStringLiteral("name");
        const QString fid = QStringLiteral("F_ID");
        const QString fname = QStringLiteral("F_Name");
        const QString title = u("名称");
        return std::vector<BaseCodeTable>{
            {u(" 国家 "), QStringLiteral("country"), id, name, title, 50},
            {u(" 职位"), QStringLiteral("zw"), id, name, title, 50},
            {u("部门"), QStringLiteral("department"), id, name, title, 50},
            {u("客户来源"), QStringLiteral("custfrom"), id, name, title, 50},
            {u("客户类型"), QStringLiteral("type"), id, name, title, 50},
            {u("删除原因"), QStringLiteral("Dict_DelReason"), id, name, title, 50},
            {u("项目组名称"), QStringLiteral("T_Project"), fid, fname, u("项目组名称"), 50},
            {u("重复词汇"), QStringLiteral("T_KeyWords"), fid, fname, u("客户名称重复判断模糊词汇"),
             50},
        };
    }();
    return tables;
}

bool isKeyWordTable(const BaseCodeTable& table)
{
    // Matched by table name without regard to case, as is isProjectTable.
    return table.table.compare(QLatin1String("T_KeyWords"), Qt::CaseInsensitive) == 0;
}

bool isProjectTable(const BaseCodeTable& table)
{
    return table.table.compare(QLatin1String("T_Project"), Qt::CaseInsensitive) == 0;
}

std::vector<BaseCodeRow> readBaseCodes(db::Connection& conn, const BaseCodeTable& table)
{
    std::vector<BaseCodeRow> rows;
    // Ordered by key, so every read lists the rows in the same order.
    QSqlQuery q = conn.query(QStringLiteral("select %1,%2 from %3 order by %1")
                                 .arg(table.key, table.column, table.table));
    while (q.next())
        rows.push_back({q.value(0).toLongLong(), q.value(1).toString()});
    return rows;
}

qint64 addBaseCode(db::Connection& conn, const BaseCodeTable& table, const QString& name)
{
    db::Transaction t(conn);
    // The turn comes before the duplicate check. Two clients adding the same name therefore cannot
    // both pass the check before either has written.
    if (isProjectTable(table)) {
        takeProjectTurn(conn);
        refuseDuplicateProject(conn, table, name.trimmed(), 0);
    }
    // conn.insert is given table.key, and the new row's key is returned from it.
    const qint64 id = conn.insert(QStringLiteral("insert into %1 (%2) values (%3)")
                                      .arg(table.table, table.column, text(conn, name.trimmed())),
                                  table.key);
    if (isProjectTable(table))
        announceLookup(conn, LookupList::ProjectGroups);
    t.commit();
    return id;
}

void renameBaseCode(db::Connection& conn, const BaseCodeTable& table, qint64 id,
                    const QString& name)
{
    const QString renamed = name.trimmed();
    const bool project = isProjectTable(table);
    db::Transaction t(conn);
    if (project)
        takeProjectTurn(conn);
    bool found = false;
    // The old name is read after the turn is taken, so the carry-over below uses the name the row
    // has now. A row that is gone stops the rename before anything is written.
    const QString old = storedName(conn, table, id, &found);
    if (!found)
        throw db::DbError(u("该记录已被删除"));
    if (project)
        refuseDuplicateProject(conn, table, renamed, id);
    conn.exec(QStringLiteral("update %1 set %2=%3 where %4=%5")
                  .arg(table.table, table.column, text(conn, renamed), table.key, sql::num(id)));
    // Everything names its project group by the name: customers, groups, users, exhibitions
    // and product categories go along, or the customers' group checks would fail. Those of a
    // namesake left over from before names were unique stay with it.
    if (project && old != renamed && namesake(conn, table, old, id).isEmpty()) {
        // Example: renaming East to North rewrites every use row naming East, or " East " stored
        // untrimmed, to North. The step is skipped when another project group still has the old
        // name, trimmed and ignoring case, because the uses then keep pointing at that group.
        for (const ProjectGroupUse& use : kProjectGroupUses)
            conn.exec(QStringLiteral("update %1 set %2=%3 where %4")
                          .arg(QLatin1String(use.table), QLatin1String(use.column),
                               text(conn, renamed), namingCondition(conn, use, old)));
        // Every list that shows a copy of the name is announced. Codes are among them because the
        // product categories carry it.
        for (const LookupList list :
             {LookupList::ProjectGroups, LookupList::CustomerGroups, LookupList::Users,
              LookupList::Exhibitions, LookupList::Codes})
            announceLookup(conn, list);
    }
    t.commit();
}

void deleteBaseCode(db::Connection& conn, const BaseCodeTable& table, qint64 id)
{
    db::Transaction t(conn);
    if (isProjectTable(table)) {
        takeProjectTurn(conn);
        bool found = false;
        // When the row is already gone, found is false and nothing is counted, so the delete below
        // simply touches no row.
        const QString name = storedName(conn, table, id, &found);
        // A namesake left over from before names were unique keeps what the name refers to.
        const std::vector<int> counts = found && namesake(conn, table, name, id).isEmpty()
                                            ? projectGroupUseCounts(conn, name)
                                            : std::vector<int>{};
        QStringList uses;
        // Index i of counts matches kProjectGroupUses[i], since projectGroupUseCounts walks the
        // same array. Uses with a count of zero are left out of the message.
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i] > 0)
                uses << u("%1 %2 个").arg(u(kProjectGroupUses[i].what), QString::number(counts[i]));
        if (!uses.isEmpty())
            throw CodeRefusal(u("项目组“%1”还在使用，不能删除：%2（客户含回收站中的）。"
                                "请先把它们改到其他项目组，或者给这个项目组改名。")
                                  .arg(name.trimmed(), uses.join(u("、"))));
    }
    conn.exec(
        QStringLiteral("delete from %1 where %2=%3").arg(table.table, table.key, sql::num(id)));
    if (isProjectTable(table))
        announceLookup(conn, LookupList::ProjectGroups);
    t.commit();
}

void recomputeKeyNames(db::Connection& conn)
{
    db::Transaction t(conn);
    // Has no where clause, so every customer is updated, those in the recycle bin included.
    // RemoveKeyWords is called inside the statement, so it must exist as a database function.
    conn.exec(QStringLiteral("update Custom set F_Keyname=RemoveKeyWords(Company)"));
    t.commit();
}

QString textRefusal(const QString& text, const QString& caption, int maxBytes)
{
    // Characters GBK cannot hold are reported before length. A maxBytes of 0 or less skips the
    // length test. Example: 60 Chinese characters against 100 bytes come to 120 bytes and get the
    // too-long message.
    if (const QString c = gbk::firstUnfit(text); !c.isEmpty())
        return u("%1中有不能保存的字符“%2”").arg(caption, c);
    if (maxBytes > 0 && gbk::byteLength(text) > maxBytes)
        return u("%1太长，最多%2个字节（一个汉字占两个字节）")
            .arg(caption, QString::number(maxBytes));
    return {};
}

} // namespace crm::client::centre
