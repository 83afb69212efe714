/*
 * Builds and runs insert, update and delete statements for one table from maps of column names to
 * values. Each call first reads the table's columns from the connection, matches each named column
 * against them case-insensitively and quotes it in the catalogue's spelling, and renders values
 * through conn.literal(), so statements carry literals rather than bound parameters. An unknown
 * table or column throws DbError before any statement runs. changedColumns() narrows an edit to
 * the columns whose stored text differs from what was loaded, and updateChanged() writes just
 * those.
 */
#include "common/db/RowWriter.h"

#include <QSqlQuery>
#include <QStringList>

namespace crm::db {

namespace {

// The column as the catalogue spells it, quoted: "date" and "from" are words of SQL, and a
// quoted name must match the catalogue's spelling on PostgreSQL.
QString columnOf(const QString& table, const QStringList& catalogue, const QString& column)
{
    // The first catalogue entry matching case-insensitively wins; no match throws DbError naming
    // the table and the column.
    for (const QString& c : catalogue)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return QLatin1Char('"') + c + QLatin1Char('"');
    throw DbError(QStringLiteral("表 %1 没有字段 %2").arg(table, column));
}

QStringList catalogueOf(Connection& conn, const QString& table)
{
    const QStringList columns = conn.columns(table);
    // An empty column list is taken as a missing table.
    if (columns.isEmpty())
        throw DbError(QStringLiteral("表 %1 不存在").arg(table));
    return columns;
}

QString whereClause(Connection& conn, const QString& table, const QStringList& catalogue,
                    const RowMatch& where)
{
    const QString column = columnOf(table, catalogue, where.column);
    // A null or invalid value becomes "is null", since "= null" matches no row in SQL.
    if (where.value.isNull() || !where.value.isValid())
        return column + QStringLiteral(" is null");
    return column + QLatin1Char('=') + conn.literal(where.value);
}

int affected(Connection& conn, const QString& statement)
{
    return conn.query(statement).numRowsAffected();
}

} // namespace

qint64 insertRow(Connection& conn, const QString& table, const QVariantMap& values)
{
    const QStringList catalogue = catalogueOf(conn, table);
    QStringList columns, literals;
    // QVariantMap iterates in key order and both lists are filled in the same pass, so each column
    // lines up with its literal; an unknown key throws before anything runs.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        columns << columnOf(table, catalogue, it.key());
        literals << conn.literal(it.value());
    }
    // An empty map inserts a row of defaults. The table name goes in as given, unquoted.
    const QString statement =
        columns.isEmpty()
            ? QStringLiteral("insert into ") + table + QStringLiteral(" default values")
            : QStringLiteral("insert into ") + table + QStringLiteral(" (") +
                  columns.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                  literals.join(QLatin1Char(',')) + QLatin1Char(')');
    const QString key = conn.keyColumn(table);
    // Without a key column the insert runs plainly and 0 is returned; otherwise conn.insert gets
    // the quoted key column and its result is returned.
    if (key.isEmpty()) {
        conn.exec(statement);
        return 0;
    }
    return conn.insert(statement, columnOf(table, catalogue, key));
}

int updateRows(Connection& conn, const QString& table, const RowMatch& where,
               const QVariantMap& values)
{
    // Nothing to set: returns 0 without reading the catalogue or touching the database.
    if (values.isEmpty())
        return 0;
    const QStringList catalogue = catalogueOf(conn, table);
    QStringList sets;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        sets << columnOf(table, catalogue, it.key()) + QLatin1Char('=') + conn.literal(it.value());
    return affected(conn, QStringLiteral("update ") + table + QStringLiteral(" set ") +
                              sets.join(QLatin1Char(',')) + QStringLiteral(" where ") +
                              whereClause(conn, table, catalogue, where));
}

int updateChanged(Connection& conn, const QString& table, const RowMatch& where,
                  const QVariantMap& loaded, const QVariantMap& entered)
{
    return updateRows(conn, table, where, changedColumns(loaded, entered));
}

int deleteRows(Connection& conn, const QString& table, const RowMatch& where)
{
    const QStringList catalogue = catalogueOf(conn, table);
    return affected(conn, QStringLiteral("delete from ") + table + QStringLiteral(" where ") +
                              whereClause(conn, table, catalogue, where));
}

QString storedText(const QVariant& value)
{
    // Values compare by the text they would be stored as: a QDateTime at midnight prints as its
    // date, equal to the QDate of that day, and true prints as "1", equal to an integer 1.
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        return at.time() == QTime(0, 0) ? at.date().toString(Qt::ISODate)
                                        : at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

QVariantMap changedColumns(const QVariantMap& loaded, const QVariantMap& entered)
{
    QVariantMap changed;
    // Only keys of entered are compared; a key absent from loaded reads as an invalid variant with
    // text "", so an entered null or empty text stays unchanged while any other value counts as
    // changed.
    for (auto it = entered.constBegin(); it != entered.constEnd(); ++it)
        if (storedText(it.value()) != storedText(loaded.value(it.key())))
            changed.insert(it.key(), it.value());
    return changed;
}

} // namespace crm::db
