/*
 * Copies all rows from one database of this system into another of the same schema version,
 * between PostgreSQL and SQLite in either direction. Column types from either catalogue are
 * classified as a ValueKind, and each value is written as an SQL literal for its target column.
 * BulkInserter batches those literals into multi-row inserts. copyDatabase checks both versions
 * and that both sides have the same tables and columns, then empties the target tables. It copies
 * table by table in key order and moves PostgreSQL sequences past the copied keys. It commits only
 * when every table's row count matches, and rolls back otherwise.
 */
#include "database/Copy.h"

#include "common/SqlText.h"
#include "database/Schema.h"
#include "database/SchemaDefinition.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace crm::database {

namespace {

ValueKind kindFromPostgres(const QString& dataType)
{
    // Timestamp is tested before time because "timestamp" starts with "time". For example,
    // "timestamp without time zone" gives Timestamp, and "time with time zone" gives Time.
    const QString t = dataType.toLower();
    if (t == QLatin1String("smallint") || t == QLatin1String("integer") ||
        t == QLatin1String("bigint"))
        return ValueKind::Integer;
    if (t == QLatin1String("numeric") || t == QLatin1String("real") ||
        t == QLatin1String("double precision") || t == QLatin1String("money"))
        return ValueKind::Numeric;
    if (t == QLatin1String("date"))
        return ValueKind::Date;
    if (t.startsWith(QLatin1String("timestamp")))
        return ValueKind::Timestamp;
    if (t.startsWith(QLatin1String("time")))
        return ValueKind::Time;
    if (t == QLatin1String("bytea"))
        return ValueKind::Blob;
    return ValueKind::Text;
}

// SQLite's own affinity rules, with the date and time names told apart because they decide
// how a QDateTime read from PostgreSQL is written.
ValueKind kindFromSqlite(const QString& declared)
{
    const QString t = declared.toLower();
    // The order of the tests decides overlapping names. For example, "varchar(20)" gives Text,
    // "bigint" gives Integer, an empty type gives Blob, "datetime" gives Timestamp, "date" gives
    // Date and "decimal(10,2)" gives Numeric.
    if (t.contains(QLatin1String("int")))
        return ValueKind::Integer;
    if (t.contains(QLatin1String("char")) || t.contains(QLatin1String("clob")) ||
        t.contains(QLatin1String("text")))
        return ValueKind::Text;
    if (t.isEmpty() || t.contains(QLatin1String("blob")))
        return ValueKind::Blob;
    if (t.contains(QLatin1String("datetime")) || t.contains(QLatin1String("timestamp")))
        return ValueKind::Timestamp;
    if (t.startsWith(QLatin1String("date")))
        return ValueKind::Date;
    if (t.startsWith(QLatin1String("time")))
        return ValueKind::Time;
    return ValueKind::Numeric;
}

QString quoteName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString dateTimeText(const QDateTime& dt)
{
    // Milliseconds are written only when non-zero: 12:30:05.250 keeps ".250", and 12:30:05.000 is
    // written as 12:30:05.
    return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                        : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool isNumberText(const QString& t)
{
    // Accepts "12", "-3.5", ".5", "2." and "1e6"; rejects "1,000", "abc" and "".
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re.match(t).hasMatch();
}

bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QString numericLiteral(const db::Connection& conn, const QVariant& v)
{
    const int id = v.metaType().id();
    // Booleans go through sql::boolean; isIntegerType does not include Bool.
    if (id == QMetaType::Bool)
        return sql::boolean(v.toBool());
    if (isIntegerType(id))
        return sql::num(v.toLongLong());
    if (id == QMetaType::Double || id == QMetaType::Float)
        return sql::num(v.toDouble());
    // Byte arrays are written through the connection's own literal().
    if (id == QMetaType::QByteArray)
        return conn.literal(v);
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return QStringLiteral("NULL");      // what an empty numeric field has always meant
    return isNumberText(t) ? t : sql::q(t); // let the engine reject what is not a number
}

QString dateLiteral(const QVariant& v, ValueKind kind)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return sql::date(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // An invalid date-time is written as NULL.
        if (!dt.isValid())
            return QStringLiteral("NULL");
        // A Time column gets only hh:mm:ss, so any date and milliseconds are dropped.
        if (kind == ValueKind::Time)
            return sql::q(dt.time().toString(QStringLiteral("hh:mm:ss")));
        // A Date column gets a date literal only at midnight. Any other time keeps the full
        // date-time text.
        if (kind == ValueKind::Date && dt.time() == QTime(0, 0))
            return sql::date(dt.date());
        return sql::q(dateTimeText(dt));
    }
    case QMetaType::QTime:
        return sql::q(v.toTime().toString(QStringLiteral("hh:mm:ss")));
    default: {
        const QString t = v.toString().trimmed();
        // A string value is trimmed, and written as NULL when it becomes empty.
        return t.isEmpty() ? QStringLiteral("NULL") : sql::q(t);
    }
    }
}

// Every value becomes a quoted string. For example, the double 2.5 goes through sql::num and is
// then quoted, and bytes are read as UTF-8.
QString textLiteral(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return sql::q(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime:
        return sql::q(dateTimeText(v.toDateTime()));
    case QMetaType::QTime:
        return sql::q(v.toTime().toString(QStringLiteral("hh:mm:ss")));
    case QMetaType::Double:
    case QMetaType::Float:
        return sql::q(sql::num(v.toDouble()));
    case QMetaType::Bool:
        return sql::q(sql::boolean(v.toBool()));
    case QMetaType::QByteArray:
        return sql::q(QString::fromUtf8(v.toByteArray()));
    default:
        return sql::q(v.toString());
    }
}

void reportProgress(const ProgressFn& progress, qint64 done, qint64 total, int* last,
                    const QString& what)
{
    if (!progress)
        return;
    // A total of 0 counts as 100 percent.
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    // Reports come at most once per 5 percent step, and 100 is always reported once. Example: with
    // last at 15, percent 18 stays silent, while 23 is reported and sets last to 20.
    if (percent >= *last + 5 || (percent == 100 && *last < 100)) {
        *last = percent - percent % 5;
        progress(percent, what);
    }
}

QSqlQuery readQuery(db::Connection& conn, const QString& sql)
{
    QSqlQuery q(conn.database());
    // Forward-only, so the driver does not keep rows already read.
    q.setForwardOnly(true);
    // Exact decimals from PostgreSQL come as text, so money survives to the last digit.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql))
        throw db::DbError(q.lastError().text(), sql);
    return q;
}

qint64 countRows(db::Connection& conn, const QString& table)
{
    // The table name is inserted as given, without quoting.
    return conn.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
}

void checkVersion(db::Connection& conn, const QString& which)
{
    const int v = schemaVersion(conn);
    // The version must be exactly equal to the program's; an older or a newer schema is refused.
    if (v != currentSchemaVersion())
        throw db::DbError(
            QStringLiteral("%1（%2）的结构版本是 %3，本程序是 %4：请先运行 crmdb migrate")
                .arg(which, conn.settings().describe(), QString::number(v),
                     QString::number(currentSchemaVersion())));
}

bool sameDatabase(const db::ConnectionSettings& a, const db::ConnectionSettings& b)
{
    if (a.engine != b.engine)
        return false;
    // SQLite files compare by absolute path, so a relative and an absolute path to one file match.
    // Otherwise only the server and database name are compared, without regard to case.
    if (a.engine == db::Engine::SQLite)
        return QFileInfo(a.database).absoluteFilePath() == QFileInfo(b.database).absoluteFilePath();
    return a.server.trimmed().compare(b.server.trimmed(), Qt::CaseInsensitive) == 0 &&
           a.database.compare(b.database, Qt::CaseInsensitive) == 0;
}

// Explicit keys leave PostgreSQL's identity sequences behind; the next insert would collide.
void moveSequencesPastKeys(db::Connection& conn, const QStringList& tables)
{
    for (const QString& table : tables) {
        QSqlQuery q =
            conn.query(QStringLiteral("select column_name from information_schema.columns "
                                      "where table_schema=current_schema() and table_name=%1 "
                                      "and (is_identity='YES' or column_default like 'nextval(%')")
                           .arg(sql::q(table.toLower())));
        QStringList cols;
        while (q.next())
            cols << q.value(0).toString();
        for (const QString& col : cols) {
            // setval with false makes the next value max+1 itself. A maximum of 41 gives 42 to the
            // next insert, and an empty table gives 1.
            conn.query(QStringLiteral("select setval(pg_get_serial_sequence(%1,%2),"
                                      "(select coalesce(max(%3),0)+1 from %4),false)")
                           .arg(sql::q(table.toLower()), sql::q(col), quoteName(col), table));
        }
    }
}

} // namespace

QList<TableColumn> tableColumns(db::Connection& conn, const QString& table)
{
    QList<TableColumn> out;
    // PostgreSQL's catalogue is searched with the lower-case name. Both queries give the columns
    // in their declared order.
    QSqlQuery q =
        conn.isSqlite()
            ? conn.query(
                  QStringLiteral("select name, type from pragma_table_info(%1)").arg(sql::q(table)))
            : conn.query(QStringLiteral("select column_name, data_type "
                                        "from information_schema.columns "
                                        "where table_schema=current_schema() and table_name=%1 "
                                        "order by ordinal_position")
                             .arg(sql::q(table.toLower())));
    while (q.next()) {
        TableColumn c;
        c.name = q.value(0).toString();
        c.quoted = quoteName(c.name);
        c.kind = conn.isSqlite() ? kindFromSqlite(q.value(1).toString())
                                 : kindFromPostgres(q.value(1).toString());
        out << c;
    }
    return out;
}

QStringList tableNames(db::Connection& conn)
{
    QSqlQuery q =
        conn.isSqlite()
            ? conn.query(QStringLiteral("select name from sqlite_master where type='table' "
                                        "and name not like 'sqlite\\_%' escape '\\' "
                                        // the trigram indexes, kept by their triggers
                                        "and name not like 'fts\\_%' escape '\\'"))
            : conn.query(QStringLiteral("select table_name from information_schema.tables "
                                        "where table_schema=current_schema() "
                                        "and table_type='BASE TABLE'"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    // The two-character tables are filled by the triggers of the tables they index.
    for (const SubstringIndexDef& ix : substringIndexes())
        names.removeIf(
            [&](const QString& n) { return n.compare(ix.bigramTable, Qt::CaseInsensitive) == 0; });
    // Sorted without regard to case, so both engines list the tables in the same order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString columnLiteral(const db::Connection& conn, ValueKind kind, const QVariant& value)
{
    // Null or invalid values are NULL whatever the column kind.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (kind) {
    case ValueKind::Integer:
    case ValueKind::Numeric:
        return numericLiteral(conn, value);
    case ValueKind::Date:
    case ValueKind::Timestamp:
    case ValueKind::Time:
        return dateLiteral(value, kind);
    case ValueKind::Blob:
        // A non-byte value in a Blob column is stored as the UTF-8 bytes of its text.
        return value.metaType().id() == QMetaType::QByteArray
                   ? conn.literal(value)
                   : conn.literal(QVariant(value.toString().toUtf8()));
    case ValueKind::Text:
        break;
    }
    return textLiteral(value);
}

QList<TableColumn> namedColumns(db::Connection& conn, const QString& table,
                                const QStringList& columns)
{
    // Keys are lower case, so column names match without regard to case. An empty map means the
    // table has no columns, treated as no such table.
    QHash<QString, TableColumn> byName;
    for (const TableColumn& c : tableColumns(conn, table))
        byName.insert(c.name.toLower(), c);
    if (byName.isEmpty())
        throw db::DbError(QStringLiteral("数据库中没有表 %1").arg(table));
    QList<TableColumn> out;
    for (const QString& col : columns) {
        const auto it = byName.constFind(col.toLower());
        if (it == byName.constEnd())
            throw db::DbError(QStringLiteral("表 %1 没有列 %2").arg(table, col));
        // The result follows the order of the columns argument, not the table's order.
        out << *it;
    }
    return out;
}

BulkInserter::BulkInserter(db::Connection& conn, const QString& table, const QStringList& columns)
    : m_conn(conn), m_table(table)
{
    QStringList quoted;
    for (const TableColumn& c : namedColumns(conn, table, columns)) {
        quoted << c.quoted;
        m_kinds << c.kind;
    }
    // The table name goes in as given; only the column names are quoted.
    m_head =
        QStringLiteral("insert into %1 (%2) values ").arg(table, quoted.join(QLatin1Char(',')));
}

void BulkInserter::add(const QVariantList& row)
{
    // Every row must have one value per named column.
    if (row.size() != m_kinds.size())
        throw db::DbError(
            QStringLiteral("表 %1: 一行有 %2 个值，应为 %3 个")
                .arg(m_table, QString::number(row.size()), QString::number(m_kinds.size())));
    if (m_pending > 0)
        m_values.append(QLatin1Char(','));
    m_values.append(QLatin1Char('('));
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            m_values.append(QLatin1Char(','));
        m_values.append(columnLiteral(m_conn, m_kinds.at(i), row.at(i)));
    }
    m_values.append(QLatin1Char(')'));
    // A few hundred rows per statement: fewer round trips, still a modest statement.
    if (++m_pending >= 500 || m_values.size() > 256 * 1024)
        flush();
}

void BulkInserter::flush()
{
    // With nothing pending, no statement is sent.
    if (m_pending == 0)
        return;
    m_conn.exec(m_head + m_values);
    m_written += m_pending;
    m_pending = 0;
    m_values.clear();
}

void prepareCopyTarget(const db::ConnectionSettings& target, db::Connection& conn,
                       bool* createdSchema)
{
    if (createdSchema)
        *createdSchema = false;
    QString error;
    // When the first open fails, the database is created and opened once more. A failed creation
    // reports both errors together.
    if (!conn.open(target, &error)) {
        try {
            createEmptyDatabase(target);
        } catch (const db::DbError& e) {
            throw db::DbError(error + QStringLiteral("；创建失败: ") + e.message());
        }
        if (!conn.open(target, &error))
            throw db::DbError(error);
    }
    // Version 0 with no tables gets the schema created. Version 0 with any table is refused as a
    // foreign database.
    if (schemaVersion(conn) == 0) {
        if (!tableNames(conn).isEmpty())
            throw db::DbError(
                QStringLiteral("%1 不是空的，也不是本系统的数据库").arg(target.describe()));
        createSchema(conn);
        conn.forgetCatalogue();
        if (createdSchema)
            *createdSchema = true;
    }
    // Also refuses an existing database of this system at another version.
    checkVersion(conn, QStringLiteral("目标数据库"));
}

CopyResult copyDatabase(db::Connection& source, db::Connection& target, const ProgressFn& progress)
{
    if (sameDatabase(source.settings(), target.settings()))
        throw db::DbError(QStringLiteral("源数据库和目标数据库是同一个"));
    checkVersion(source, QStringLiteral("源数据库"));
    checkVersion(target, QStringLiteral("目标数据库"));

    const QStringList targetTables = tableNames(target);
    QHash<QString, QString> sourceTables;
    for (const QString& t : tableNames(source))
        sourceTables.insert(t.toLower(), t);
    // Problems are collected across all tables, so a single error lists every difference.
    QStringList problems;
    for (const QString& t : targetTables) {
        if (!sourceTables.contains(t.toLower()))
            problems << QStringLiteral("源数据库没有表 %1").arg(t);
    }
    for (const QString& t : std::as_const(sourceTables)) {
        const bool known =
            std::any_of(targetTables.begin(), targetTables.end(),
                        [&](const QString& x) { return x.compare(t, Qt::CaseInsensitive) == 0; });
        if (!known)
            problems << QStringLiteral("目标数据库没有表 %1").arg(t);
    }

    struct Plan
    {
        QString target;
        QString source;
        QStringList targetCols;
        QStringList sourceSelect;
        QString order;
        qint64 rows = 0;
    };
    QList<Plan> plans;
    qint64 total = 0;
    for (const QString& t : targetTables) {
        if (!sourceTables.contains(t.toLower()))
            continue;
        Plan p;
        p.target = t;
        p.source = sourceTables.value(t.toLower());
        QHash<QString, TableColumn> sourceCols;
        for (const TableColumn& c : tableColumns(source, p.source))
            sourceCols.insert(c.name.toLower(), c);
        // Target columns set the order. Source columns left in sourceCols after this loop exist
        // only in the source, and are reported.
        for (const TableColumn& c : tableColumns(target, t)) {
            const auto it = sourceCols.constFind(c.name.toLower());
            if (it == sourceCols.constEnd())
                continue; // a column the source lacks keeps its default
            p.targetCols << c.name;
            p.sourceSelect << it->quoted;
            sourceCols.remove(c.name.toLower());
        }
        for (const TableColumn& c : std::as_const(sourceCols))
            problems << QStringLiteral("目标表 %1 没有列 %2").arg(t, c.name);
        // Rows are read in key order when the source table has a key column, and otherwise in the
        // order the engine gives.
        const QString key = source.keyColumn(p.source);
        p.order = key.isEmpty() ? QString() : QStringLiteral(" order by ") + quoteName(key);
        // Counted before copying. The count is the progress total and the figure compared with the
        // target afterwards.
        p.rows = countRows(source, p.source);
        total += p.rows;
        plans << p;
    }
    if (!problems.isEmpty())
        throw db::DbError(QStringLiteral("两个数据库的结构不同:\n") +
                          problems.join(QLatin1Char('\n')));

    CopyResult result;
    // All deletes, inserts and sequence moves run in this one target transaction.
    db::Transaction tx(target);
    // Every planned table is emptied before any row is inserted.
    for (const Plan& p : std::as_const(plans))
        target.exec(QStringLiteral("delete from %1").arg(p.target));
    qint64 done = 0;
    // Starting at -5 makes the first call, at 0 percent, report.
    int last = -5;
    reportProgress(progress, 0, total, &last, QString());
    for (const Plan& p : std::as_const(plans)) {
        // A table without any common column is left emptied.
        if (p.targetCols.isEmpty())
            continue;
        BulkInserter out(target, p.target, p.targetCols);
        QSqlQuery in =
            readQuery(source, QStringLiteral("select %1 from %2%3")
                                  .arg(p.sourceSelect.join(QLatin1Char(',')), p.source, p.order));
        const int n = int(p.targetCols.size());
        QVariantList row;
        row.reserve(n);
        while (in.next()) {
            row.clear();
            for (int i = 0; i < n; ++i)
                row << in.value(i);
            out.add(row);
            reportProgress(progress, ++done, total, &last, p.target);
        }
        out.flush();
    }
    if (!target.isSqlite())
        moveSequencesPastKeys(target, targetTables);

    bool same = true;
    for (const Plan& p : std::as_const(plans)) {
        // PostgreSQL's catalogue folds names to lower case; SQLite keeps the schema's spelling.
        const QString shown = target.isSqlite() || !source.isSqlite() ? p.target : p.source;
        TableCount c{shown, p.rows, countRows(target, p.target)};
        same = same && c.source == c.target;
        result.tables << c;
    }
    // On a mismatch, the transaction is rolled back, but the result still lists each table's
    // counts, with committed left false.
    if (same) {
        tx.commit();
        result.committed = true;
    } else {
        tx.rollback();
    }
    return result;
}

CopyResult copyDatabase(const db::ConnectionSettings& source, const db::ConnectionSettings& target,
                        const ProgressFn& progress)
{
    // Checked before either database is opened.
    if (sameDatabase(source, target))
        throw db::DbError(QStringLiteral("源数据库和目标数据库是同一个"));
    db::Connection in;
    QString error;
    if (!in.open(source, &error))
        throw db::DbError(error);
    db::Connection out;
    bool created = false;
    // May create the target database and its schema; whether the schema was created is returned in
    // the result.
    prepareCopyTarget(target, out, &created);
    CopyResult r = copyDatabase(in, out, progress);
    r.createdSchema = created;
    return r;
}

} // namespace crm::database
