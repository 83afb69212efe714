/*
 * Supplies SQLite with the chr and datediff functions, RemoveKeyWords and the zh collation, so
 * that statements in the shared dialect run on SQLite. Each SQLite callback reads its arguments
 * through textArg and answers NULL for a NULL input. datediff parses both dates with
 * parseSqlDateTime and then counts with dateDiff, which tests can call directly.
 * registerCrmSqliteFunctions has to be called on each connection. After the zh collation registers
 * successfully, SQLite owns its ZhCollation and frees it through zhDestroy.
 */
#include "common/db/SqliteFunctions.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>
#include <QStringList>

#include <vector>

#include <sqlite3.h>

namespace crm::db {

// Accepts "yyyy-MM-dd", optionally followed by one separator character and "hh:mm" or "hh:mm:ss"
// with an optional fraction. Anything else gives an invalid QDateTime, which datediffFunc turns
// into NULL.
QDateTime parseSqlDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 10)
        return {};
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return {};
    QTime tm(0, 0);
    if (t.size() > 10) {
        QString rest = t.mid(11);
        const int dot = int(rest.indexOf(QLatin1Char('.')));
        int ms = 0;
        if (dot >= 0) {
            // At most three fraction digits count, padded on the right. For example, ".5" becomes
            // "500", which is 500 ms, and ".123456" becomes 123 ms.
            ms = rest.mid(dot + 1, 3).leftJustified(3, QLatin1Char('0')).toInt();
            rest = rest.left(dot);
        }
        tm = QTime::fromString(rest, rest.size() == 5 ? QStringLiteral("hh:mm")
                                                      : QStringLiteral("hh:mm:ss"));
        if (!tm.isValid())
            return {};
        tm = tm.addMSecs(ms);
    }
    return QDateTime(d, tm);
}

// Counts the unit boundaries crossed, not the elapsed length. For example, 2023-12-31 to
// 2024-01-01 is 1 year, and Jan 31 to Feb 1 is 1 month. ok starts true and is set false only when
// no unit matches.
qint64 dateDiff(const QString& unitText, const QDateTime& a, const QDateTime& b, bool* ok)
{
    const QString unit = unitText.trimmed().toLower();
    if (ok)
        *ok = true;
    const QDate da = a.date(), db = b.date();
    // Seconds counted from a fixed day, so hours and minutes are whole-boundary differences.
    auto secs = [](const QDateTime& x) {
        // Milliseconds are dropped by the integer division, so only whole seconds count.
        return x.date().toJulianDay() * 86400 + x.time().msecsSinceStartOfDay() / 1000;
    };
    // Rounds towards minus infinity, so a negative value lands in the lower bucket. For example,
    // floorDiv(-1, 7) is -1, not 0.
    auto floorDiv = [](qint64 v, qint64 d) { return v >= 0 ? v / d : -((-v + d - 1) / d); };
    if (unit == QLatin1String("year") || unit == QLatin1String("yy") ||
        unit == QLatin1String("yyyy"))
        return db.year() - da.year();
    if (unit == QLatin1String("quarter") || unit == QLatin1String("qq") ||
        unit == QLatin1String("q"))
        return (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
    if (unit == QLatin1String("month") || unit == QLatin1String("mm") || unit == QLatin1String("m"))
        return (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
    if (unit == QLatin1String("week") || unit == QLatin1String("wk") ||
        unit == QLatin1String("ww")) {
        // Weeks start on Sunday; Julian day 0 was a Monday, so shift by one.
        return floorDiv(db.toJulianDay() + 1, 7) - floorDiv(da.toJulianDay() + 1, 7);
    }
    if (unit == QLatin1String("day") || unit == QLatin1String("dd") || unit == QLatin1String("d"))
        return db.toJulianDay() - da.toJulianDay();
    if (unit == QLatin1String("hour") || unit == QLatin1String("hh"))
        return floorDiv(secs(b), 3600) - floorDiv(secs(a), 3600);
    if (unit == QLatin1String("minute") || unit == QLatin1String("mi") ||
        unit == QLatin1String("n"))
        return floorDiv(secs(b), 60) - floorDiv(secs(a), 60);
    if (unit == QLatin1String("second") || unit == QLatin1String("ss") ||
        unit == QLatin1String("s"))
        return secs(b) - secs(a);
    if (ok)
        *ok = false;
    return 0;
}

namespace {

// The text is fetched before its byte count, the order SQLite needs for the count to match the
// converted text. A SQL NULL gives a null QString.
QString textArg(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

// argv[0] is the unit and argv[1], argv[2] are the two dates. A NULL unit becomes empty text and
// so raises the unknown-unit error, while a NULL or unparsable date yields NULL.
void datediffFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDateTime a = parseSqlDateTime(textArg(argv[1]));
    const QDateTime b = parseSqlDateTime(textArg(argv[2]));
    if (!a.isValid() || !b.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    bool ok = false;
    const qint64 n = dateDiff(textArg(argv[0]), a, b, &ok);
    if (!ok) {
        sqlite3_result_error(ctx, "datediff: unknown unit", -1);
        return;
    }
    sqlite3_result_int64(ctx, n);
}

// Reads the keyword table on the calling connection at every call, so keyword changes apply at
// once. Words are removed longest first: with "有限公司" and "公司", the longer one goes whole instead
// of leaving "有限" behind. Removal is case-sensitive and removes every occurrence.
void removeKeyWordsFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString name = textArg(argv[0]);
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    const char* sql = "select F_Name from T_KeyWords where coalesce(F_Name,'')<>'' "
                      "order by length(F_Name) desc, F_ID";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* w = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (w)
                name.remove(QString::fromUtf8(w, sqlite3_column_bytes(st, 0)));
        }
    }
    // Finalizing is harmless when prepare failed and st is null. In that case the name comes back
    // with only its blanks trimmed.
    sqlite3_finalize(st);
    // Blanks only, as PostgreSQL's trim() does, so both engines agree.
    qsizetype from = 0, to = name.size();
    // Only spaces are trimmed; tabs and other whitespace stay.
    while (from < to && name.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && name.at(to - 1) == QLatin1Char(' '))
        --to;
    const QByteArray out = name.mid(from, to - from).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because out is destroyed when the function
    // returns.
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// PostgreSQL's chr(code): the character of a Unicode code point.
void chrFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 code = sqlite3_value_int64(argv[0]);
    // Zero, negatives, values above the Unicode range and surrogate halves all raise an error
    // rather than producing text.
    if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        sqlite3_result_error(ctx, "chr: no such character", -1);
        return;
    }
    const char32_t c = char32_t(code);
    const QByteArray out = QString::fromUcs4(&c, 1).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// The zh collation: the client's own sort rule (pinyin, case-insensitive), so that a page the
// database orders shows the rows the client would have put first. One per connection: a
// connection runs one statement at a time, so its buffers need no lock.
struct ZhCollation
{
    QCollator collator = pinyinCollator();
    QStringDecoder decoder{QStringDecoder::Utf8};
    std::vector<QChar> left, right;

    // Sizes the buffer to the decoder's upper bound and resets the state so a partial sequence
    // cannot carry over from the previous text. The view stays valid until the same buffer is
    // decoded into again, which is why left and right have separate buffers.
    QStringView decode(const void* text, int bytes, std::vector<QChar>& buffer)
    {
        const QByteArrayView in(static_cast<const char*>(text), bytes);
        buffer.resize(size_t(decoder.requiredSpace(in.size())));
        decoder.resetState();
        const QChar* end = decoder.appendToBuffer(buffer.data(), in);
        return QStringView(buffer.data(), end - buffer.data());
    }
};

int zhCompare(void* arg, int leftBytes, const void* left, int rightBytes, const void* right)
{
    auto* z = static_cast<ZhCollation*>(arg);
    const int cmp = z->collator.compare(z->decode(left, leftBytes, z->left),
                                        z->decode(right, rightBytes, z->right));
    // Reduces the collator's result to -1, 0 or 1.
    return cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
}

// SQLite calls this when the collation is replaced or the connection closes.
void zhDestroy(void* arg)
{
    delete static_cast<ZhCollation*>(arg);
}

} // namespace

QCollator pinyinCollator()
{
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

void registerCrmSqliteFunctions(sqlite3* db)
{
    // Being deterministic lets SQLite reuse results and use these functions in indexes.
    sqlite3_create_function_v2(db, "chr", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, chrFunc,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "datediff", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               datediffFunc, nullptr, nullptr, nullptr);
    // Not marked deterministic, because its result depends on the contents of T_KeyWords.
    sqlite3_create_function_v2(db, "RemoveKeyWords", 1, SQLITE_UTF8, nullptr, removeKeyWordsFunc,
                               nullptr, nullptr, nullptr);
    // Unlike the functions', a collation's destroy callback is not called when registering
    // fails: the collation is freed here then.
    auto* zh = new ZhCollation;
    if (sqlite3_create_collation_v2(db, "zh", SQLITE_UTF8, zh, zhCompare, zhDestroy) != SQLITE_OK)
        delete zh;
}

} // namespace crm::db
