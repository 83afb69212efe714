/*
 * Reads and writes the shown flag of a grid's T_FieldShow rows. Every statement goes through
 * tableCondition, so a grid's rows are found by its table key in any case, while updates name the
 * rows by their ids, never by caption. saveFieldVisibility hides first, then shows, then checks
 * inside the same transaction that a shown row still exists, so that a failure rolls back both
 * updates.
 */
#include "client/centre/FieldShowStore.h"

#include "common/SqlText.h"
#include "common/db/DbError.h"

#include <QSqlQuery>
#include <QStringList>

namespace crm::client::centre {

namespace {

// lower() on both sides: the key compares without regard to case whatever the column's type
// and however the literal is read.
QString tableCondition(const QString& tableKey)
{
    return QStringLiteral("lower(TableName)=") + sql::q(tableKey.trimmed().toLower());
}

// Ids go in as numeric literals joined by commas, so {3, 7} gives 3,7; an empty list would give an
// empty text, which setShown avoids by returning early.
QString idList(const QList<qint64>& ids)
{
    QStringList out;
    for (const qint64 id : ids)
        out << sql::num(id);
    return out.join(QLatin1Char(','));
}

void setShown(db::Connection& conn, const QString& tableKey, const QList<qint64>& ids, bool show)
{
    if (ids.isEmpty())
        return;
    conn.exec(QStringLiteral("update T_FieldShow set show=%1 where %2 and id in (%3)")
                  .arg(sql::boolean(show), tableCondition(tableKey), idList(ids)));
}

} // namespace

std::vector<FieldShowEntry> readFieldShow(db::Connection& conn, const QString& tableKey, bool shown)
{
    std::vector<FieldShowEntry> rows;
    // A NULL show counts as hidden: coalesce makes it 0, so such a row falls in the <>1 list
    // instead of in neither list.
    QSqlQuery q = conn.query(
        QStringLiteral("select id,Name from T_FieldShow where %1 and coalesce(show,0)%2 "
                       "order by ShowID,id")
            .arg(tableCondition(tableKey), shown ? QStringLiteral("=1") : QStringLiteral("<>1")));
    while (q.next())
        rows.push_back({q.value(0).toLongLong(), q.value(1).toString()});
    return rows;
}

void saveFieldVisibility(db::Connection& conn, const QString& tableKey, const QList<qint64>& shown,
                         const QList<qint64>& hidden)
{
    if (shown.isEmpty())
        throw db::DbError(QStringLiteral("至少要显示一个字段！"));
    db::Transaction t(conn);
    setShown(conn, tableKey, hidden, false);
    setShown(conn, tableKey, shown, true);
    const QVariant count = conn.scalar(
        QStringLiteral("select count(*) from T_FieldShow where %1 and show=1 and id in (%2)")
            .arg(tableCondition(tableKey), idList(shown)));
    // The rows chosen to show were removed meanwhile: the grid would have no column.
    if (count.toLongLong() == 0)
        throw db::DbError(QStringLiteral("要显示的字段已不存在，请重新打开设置列显示。"));
    t.commit();
}

} // namespace crm::client::centre
