// Reading a statement's rows into the column store, per engine.

#include "common/db/Dataset.h"

#include <charconv>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>

namespace crm::db {

namespace {

// Maps a declared column type to a field kind by substring tests in a fixed order, so the first
// match wins: 'bigint' and 'boolean' give Integer, 'varchar(40)' gives Text, 'double precision'
// gives Double, 'numeric(12,2)' gives Money. An empty declaration yields no kind, which the caller
// treats as a column typed by its first value; other unmatched text becomes Text.
std::optional<FieldKind> kindFromDeclaredType(const QString& declared)
{
    const QString d = declared.toLower();
    if (d.isEmpty())
        return std::nullopt;
    if (d.contains(QLatin1String("int")) || d.contains(QLatin1String("bool")) ||
        d == QLatin1String("bit"))
        return FieldKind::Integer;
    if (d.contains(QLatin1String("char")) || d.contains(QLatin1String("text")) ||
        d.contains(QLatin1String("clob")))
        return FieldKind::Text;
    if (d.contains(QLatin1String("blob")) || d.contains(QLatin1String("bytea")))
        return FieldKind::Blob;
    if (d.contains(QLatin1String("real")) || d.contains(QLatin1String("floa")) ||
        d.contains(QLatin1String("doub")))
        return FieldKind::Double;
    if (d.contains(QLatin1String("numeric")) || d.contains(QLatin1String("decimal")) ||
        d.contains(QLatin1String("money")))
        return FieldKind::Money;
    // Tested before 'date' because 'datetime' also contains 'date'; a plain 'date' falls through
    // to Date.
    if (d.contains(QLatin1String("timestamp")) || d.contains(QLatin1String("datetime")))
        return FieldKind::DateTime;
    if (d.contains(QLatin1String("date")))
        return FieldKind::Date;
    return FieldKind::Text;
}

// PostgreSQL type ids of the values the schema uses.
FieldKind kindFromPgType(int oid)
{
    switch (oid) {
    case 16: // bool
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid
        return FieldKind::Integer;
    case 700: // float4
    case 701: // float8
        return FieldKind::Double;
    case 790:  // money
    case 1700: // numeric
        return FieldKind::Money;
    case 1082:
        return FieldKind::Date;
    case 1114:
    case 1184:
        return FieldKind::DateTime;
    case 17:
        return FieldKind::Blob;
    default:
        return FieldKind::Text;
    }
}

// 'yyyy-MM-dd[ hh:mm[:ss[.zzz]]]' without the cost of QDate::fromString per cell.
bool fastParseDateTime(const char* p, size_t n, int64_t* julianDay, int64_t* msOfDay)
{
    // Reads count decimal digits starting at position at into out, failing when they run past n or
    // a character is not a digit.
    auto digits = [&](size_t at, size_t count, int* out) {
        if (at + count > n)
            return false;
        int v = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return false;
            v = v * 10 + (p[i] - '0');
        }
        *out = v;
        return true;
    };
    int y, mo, d;
    // The date part needs at least 10 bytes with '-' at positions 4 and 7; the digit groups have
    // fixed width, so a one-digit month fails and the caller keeps the text instead.
    if (n < 10 || !digits(0, 4, &y) || p[4] != '-' || !digits(5, 2, &mo) || p[7] != '-' ||
        !digits(8, 2, &d))
        return false;
    // QDate rejects impossible dates such as month 13 or day 31 of a 30-day month, which also
    // sends the value down the text path.
    const QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    *julianDay = date.toJulianDay();
    *msOfDay = 0;
    // Anything after the date is read as a time at fixed offsets: hours at 11, minutes at 14, and
    // seconds at 17 only when at least 19 bytes are present; otherwise seconds stay 0.
    if (n > 10) {
        int h = 0, mi = 0, s = 0, ms = 0;
        if (!digits(11, 2, &h) || !digits(14, 2, &mi))
            return false;
        if (n >= 19 && !digits(17, 2, &s))
            return false;
        // Fraction digits are weighted 100, 10 and 1, and digits past the third are ignored: a
        // time of 14:30:15.25 gives ms 250 and msOfDay ((14*60+30)*60+15)*1000+250 = 52215250.
        if (n > 20 && p[19] == '.') {
            size_t k = 20;
            int scale = 100;
            while (k < n && p[k] >= '0' && p[k] <= '9' && scale > 0) {
                ms += (p[k] - '0') * scale;
                scale /= 10;
                ++k;
            }
        }
        *msOfDay = ((h * 60 + mi) * 60 + s) * 1000LL + ms;
    }
    return true;
}

// bytea's text form, hex or escape (the driver may ask for either), to bytes.
QByteArray byteaFromText(const char* p)
{
    size_t n = 0;
    // The decoded bytes live in a buffer allocated by libpq, so they are copied out and then
    // released with PQfreemem; a null result becomes an empty array.
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
    if (!raw)
        return {};
    QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
    PQfreemem(raw);
    return out;
}

// Owns one PGresult and clears it on scope exit, so each result fetched by the read loop is
// released on every path, including continue and throw.
struct PgResult
{
    PGresult* res = nullptr;
    ~PgResult() { PQclear(res); }
};

} // namespace

void Dataset::readRows(const QString& sql)
{
    // Starts from an empty store, index and deletion flags, so nothing from the previous statement
    // survives the read, whether it succeeds or fails.
    m_store.clear();
    m_deleted.clear();
    m_fieldIndex.clear();
    try {
        // SQLite is chosen only when the connection reports it and has a handle; otherwise a
        // PostgreSQL handle is required, and with neither the read throws DbError.
        if (m_conn->isSqlite() && m_conn->sqliteHandle())
            readRowsSqlite(sql);
        else if (m_conn->postgresHandle())
            readRowsPostgres(sql);
        else
            throw DbError(QStringLiteral("数据库没有连接"), sql);
    } catch (const DbError&) {
        m_conn->statementFailed(); // these reads bypass Connection::query
        throw;
    }
    // Runs only after a successful read, so field lookup and the per-row deletion flags match the
    // rows just read.
    indexColumns();
}

void Dataset::indexColumns()
{
    m_fieldIndex.clear();
    for (int c = 0; c < m_store.columnCount(); ++c) {
        const QString key = m_store.column(c).name.toLower();
        // With duplicate names (compared case-insensitively) the first column keeps the entry, so
        // fieldIndex finds the leftmost one.
        if (!m_fieldIndex.contains(key))
            m_fieldIndex.insert(key, c);
    }
    // Every freshly read row starts as not deleted; the flags are indexed by physical row.
    m_deleted.assign(size_t(m_store.rowCount()), false);
}

void Dataset::readRowsSqlite(const QString& sql)
{
    sqlite3* db = m_conn->sqliteHandle();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    // Only the first statement in the text is compiled, since the tail pointer is not requested.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        throw DbError(msg, sql);
    }
    // Text holding no statement, such as only whitespace or comments, prepares successfully but
    // yields a null handle, so that case is rejected separately.
    if (!st)
        throw DbError(QStringLiteral("空语句"), sql);
    // Finalizes the statement on every exit from here on, including the DbError thrown when a step
    // fails.
    struct Guard
    {
        sqlite3_stmt* st;
        ~Guard() { sqlite3_finalize(st); }
    } guard{st};

    const int n = sqlite3_column_count(st);
    // Columns with no declared type, such as expressions, start as Text and are marked so their
    // kind can be set from the data.
    std::vector<bool> inferred(size_t(n), false); // kind still open: expression columns
    for (int c = 0; c < n; ++c) {
        const char* decl = sqlite3_column_decltype(st, c);
        const auto kind = kindFromDeclaredType(decl ? QString::fromUtf8(decl) : QString());
        inferred[size_t(c)] = !kind.has_value();
        m_store.addColumn(QString::fromUtf8(sqlite3_column_name(st, c)),
                          kind.value_or(FieldKind::Text));
    }
    // Records whether a column has had a non-NULL value yet; NULL cells are skipped without any
    // store call.
    std::vector<bool> seenValue(size_t(n), false);
    auto textOf = [st](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    };
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
        const int row = m_store.appendRow();
        for (int c = 0; c < n; ++c) {
            const int type = sqlite3_column_type(st, c);
            if (type == SQLITE_NULL)
                continue;
            // Only the first non-NULL value of an inferred column decides its kind; a column that
            // is NULL in every row stays Text.
            if (inferred[size_t(c)] && !seenValue[size_t(c)]) {
                // An expression column takes the kind of its first value.
                const FieldKind k = type == SQLITE_INTEGER ? FieldKind::Integer
                                    : type == SQLITE_FLOAT ? FieldKind::Double
                                    : type == SQLITE_BLOB  ? FieldKind::Blob
                                                           : FieldKind::Text;
                // Only NULLs so far, so the column changes kind without loss.
                m_store.retypeEmptyColumn(c, k);
            }
            seenValue[size_t(c)] = true;
            const FieldKind kind = m_store.kind(c);
            switch (kind) {
            case FieldKind::Integer:
                if (type == SQLITE_INTEGER)
                    m_store.setInt(row, c, sqlite3_column_int64(st, c));
                else if (type == SQLITE_FLOAT && inferred[size_t(c)]) {
                    // An inferred Integer column that later meets a float is widened to Double, so
                    // its earlier integers and this value share one kind; a declared Integer
                    // column keeps such values as text instead.
                    m_store.promoteToDouble(c);
                    m_store.setDouble(row, c, sqlite3_column_double(st, c));
                } else
                    m_store.setValue(row, c, textOf(c));
                break;
            case FieldKind::Double:
                if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
                    m_store.setDouble(row, c, sqlite3_column_double(st, c));
                else
                    m_store.setValue(row, c, textOf(c));
                break;
            case FieldKind::Money:
                // Money is stored as an integer scaled by 10000: an integer 12 becomes 120000,
                // while floats go through RowStore::moneyFromDouble.
                if (type == SQLITE_INTEGER)
                    m_store.setInt(row, c, sqlite3_column_int64(st, c) * 10000);
                else if (type == SQLITE_FLOAT)
                    m_store.setInt(row, c, RowStore::moneyFromDouble(sqlite3_column_double(st, c)));
                else
                    m_store.setValue(row, c, textOf(c));
                break;
            case FieldKind::Date:
            case FieldKind::DateTime: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                const size_t len = size_t(sqlite3_column_bytes(st, c));
                int64_t day = 0, ms = 0;
                // A Date is stored as its Julian day and a DateTime as day * 86400000 + msOfDay;
                // non-text values and text the parser rejects are kept as text.
                if (type == SQLITE_TEXT && fastParseDateTime(p, len, &day, &ms))
                    m_store.setInt(row, c, kind == FieldKind::Date ? day : day * 86400000LL + ms);
                else
                    m_store.setValue(row, c, QString::fromUtf8(p, qsizetype(len)));
                break;
            }
            case FieldKind::Blob: {
                const void* p = sqlite3_column_blob(st, c);
                // Blob bytes use the same raw-byte setter as text, with their length taken from
                // sqlite3_column_bytes.
                m_store.setText(row, c, static_cast<const char*>(p),
                                size_t(sqlite3_column_bytes(st, c)));
                break;
            }
            case FieldKind::Text: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                m_store.setText(row, c, p, size_t(sqlite3_column_bytes(st, c)));
                break;
            }
            }
        }
    }
}

// Rows come straight from libpq in single-row mode: text values are copied into the store
// without a QVariant or QString per cell, and libpq never holds the whole result at once.
void Dataset::readRowsPostgres(const QString& sql)
{
    PGconn* pg = m_conn->postgresHandle();
    const QByteArray text = sql.toUtf8();
    // Single-row mode must be set right after PQsendQuery, before any result is fetched; each row
    // then arrives as its own PGRES_SINGLE_TUPLE result, and a final PGRES_TUPLES_OK ends the set.
    if (!PQsendQuery(pg, text.constData()) || !PQsetSingleRowMode(pg))
        throw DbError(QString::fromUtf8(PQerrorMessage(pg)).trimmed(), sql);
    QString error;
    bool columnsKnown = false;
    for (;;) {
        // PQgetResult returns null once every result of the query has been consumed, which ends
        // the loop.
        PgResult r{PQgetResult(pg)};
        if (!r.res)
            break;
        const ExecStatusType status = PQresultStatus(r.res);
        // Any other status is an error; only the first message is kept, and the remaining results
        // are still drained.
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK &&
            status != PGRES_COMMAND_OK) {
            if (error.isEmpty())
                error = QString::fromUtf8(PQresultErrorMessage(r.res)).trimmed();
            continue; // libpq must be read to the end before the connection serves again
        }
        // Once an error is recorded, later rows are not stored; COMMAND_OK results carry no rows
        // and add nothing.
        if (!error.isEmpty() || status == PGRES_COMMAND_OK)
            continue;
        const int n = PQnfields(r.res);
        // Columns are created from the first row-bearing result only; later results reuse those
        // columns by position.
        if (!columnsKnown) {
            for (int c = 0; c < n; ++c)
                m_store.addColumn(QString::fromUtf8(PQfname(r.res, c)),
                                  kindFromPgType(int(PQftype(r.res, c))));
            columnsKnown = true;
        }
        // In single-row mode this loop runs once per result, and the closing TUPLES_OK result has
        // zero tuples.
        for (int tuple = 0; tuple < PQntuples(r.res); ++tuple) {
            const int row = m_store.appendRow();
            for (int c = 0; c < n; ++c) {
                if (PQgetisnull(r.res, tuple, c))
                    continue;
                const char* p = PQgetvalue(r.res, tuple, c);
                const size_t len = size_t(PQgetlength(r.res, tuple, c));
                const FieldKind kind = m_store.kind(c);
                switch (kind) {
                case FieldKind::Integer: {
                    // bool values arrive in text form as 't' or 'f' and are stored as 1 or 0.
                    if (PQftype(r.res, c) == 16) { // bool: t or f
                        m_store.setInt(row, c, p[0] == 't' ? 1 : 0);
                        break;
                    }
                    int64_t v = 0;
                    // from_chars parses the text form independently of locale; text it cannot
                    // parse is kept as a string value.
                    if (std::from_chars(p, p + len, v).ec == std::errc())
                        m_store.setInt(row, c, v);
                    else
                        m_store.setValue(row, c, QString::fromUtf8(p, qsizetype(len)));
                    break;
                }
                case FieldKind::Double: {
                    double v = 0;
                    if (std::from_chars(p, p + len, v).ec == std::errc())
                        m_store.setDouble(row, c, v);
                    else
                        m_store.setValue(row, c, QString::fromUtf8(p, qsizetype(len)));
                    break;
                }
                case FieldKind::Money:
                    // Money and numeric values are kept as their text rather than as integers
                    // scaled by 10000 as on the SQLite path.
                    m_store.setValue(row, c, QString::fromLatin1(p, qsizetype(len)));
                    break;
                case FieldKind::Date:
                case FieldKind::DateTime: {
                    int64_t day = 0, ms = 0;
                    // Same encoding as the SQLite path: a Julian day for Date, and day * 86400000
                    // + msOfDay for DateTime.
                    if (fastParseDateTime(p, len, &day, &ms))
                        m_store.setInt(row, c,
                                       kind == FieldKind::Date ? day : day * 86400000LL + ms);
                    else
                        m_store.setValue(row, c, QString::fromUtf8(p, qsizetype(len)));
                    break;
                }
                case FieldKind::Blob: {
                    // bytea arrives in text form and is decoded to bytes before storing; when
                    // decoding fails, an empty value is stored.
                    const QByteArray b = byteaFromText(p);
                    m_store.setText(row, c, b.constData(), size_t(b.size()));
                    break;
                }
                case FieldKind::Text:
                    m_store.setText(row, c, p, len);
                    break;
                }
            }
        }
    }
    // The error is thrown only after every result has been read, so libpq has finished with the
    // query before control returns to the caller.
    if (!error.isEmpty())
        throw DbError(error, sql);
}

} // namespace crm::db
