/*
 * Holds the cells of a dataset column by column: each Column keeps one null flag per row plus one
 * vector chosen by its kind, ints for Integer, Money, Date and DateTime, doubles for Double, and
 * slices for Text and Blob, whose bytes live in the shared arena. Columns are added first, then
 * appendRow() grows every column by one NULL cell and the setters fill it, so a column's flags and
 * its kind's vector stay as long as m_rows. setValue() converts a QVariant to the column's kind
 * and, when it cannot, promotes the column to Text. value(), text() and numberAt() decode the
 * stored integers back into money, dates and times.
 */
#include "common/db/RowStore.h"

#include "common/db/SqliteFunctions.h"

#include <cmath>
#include <cstring>

namespace crm::db {

namespace {
// Money is fixed point with four decimals: 12.5 is stored as 125000.
constexpr int64_t kMoneyScale = 10000;
// The low 24 bits of a slice hold the length; this all-ones value, 16777215, marks a length kept
// in the arena instead.
constexpr uint64_t kMaxSliceLength = (uint64_t(1) << 24) - 1;
} // namespace

void RowStore::clear()
{
    // Drops the columns as well as the rows; shrink_to_fit hands the arena's memory back, since
    // clear() alone keeps its capacity.
    m_columns.clear();
    m_arena.clear();
    m_arena.shrink_to_fit();
    m_rows = 0;
}

void RowStore::addColumn(const QString& name, FieldKind kind)
{
    Column c;
    c.name = name;
    c.kind = kind;
    m_columns.push_back(std::move(c));
}

void RowStore::reserve(int rows)
{
    for (Column& c : m_columns) {
        c.nulls.reserve(size_t(rows));
        // Reserves only the vector the kind uses; Money, Date and DateTime fall to the default and
        // reserve ints like Integer.
        switch (c.kind) {
        case FieldKind::Double:
            c.doubles.reserve(size_t(rows));
            break;
        case FieldKind::Text:
        case FieldKind::Blob:
            c.slices.reserve(size_t(rows));
            break;
        default:
            c.ints.reserve(size_t(rows));
        }
    }
}

int RowStore::appendRow()
{
    // Every column grows by one NULL cell whose slot holds zero; the index returned is the row
    // count before the increment.
    for (Column& c : m_columns) {
        c.nulls.push_back(true);
        switch (c.kind) {
        case FieldKind::Double:
            c.doubles.push_back(0);
            break;
        case FieldKind::Text:
        case FieldKind::Blob:
            c.slices.push_back(0);
            break;
        default:
            c.ints.push_back(0);
        }
    }
    return m_rows++;
}

void RowStore::setNull(int row, int c)
{
    // Only the flag changes: the slot keeps its last value, which intAt(), doubleAt() and
    // numberAt() still read.
    m_columns[size_t(c)].nulls[size_t(row)] = true;
}

void RowStore::setInt(int row, int c, int64_t v)
{
    Column& col = m_columns[size_t(c)];
    col.nulls[size_t(row)] = false;
    col.ints[size_t(row)] = v;
}

void RowStore::setDouble(int row, int c, double v)
{
    Column& col = m_columns[size_t(c)];
    col.nulls[size_t(row)] = false;
    col.doubles[size_t(row)] = v;
}

void RowStore::setText(int row, int c, const char* utf8, size_t len)
{
    Column& col = m_columns[size_t(c)];
    // The bytes go to the arena's end; overwriting a cell appends anew, and the earlier bytes stay
    // in the arena until clear().
    const uint64_t offset = m_arena.size();
    uint64_t lengthField = len;
    // Lengths from 16777215 up take eight extra bytes ahead of the data holding the full length,
    // and the slice's length field is set to all ones.
    if (len >= kMaxSliceLength) {
        // Too long for the slice (a large image): the arena holds the real length first.
        const uint64_t full = len;
        const char* p = reinterpret_cast<const char*>(&full);
        m_arena.insert(m_arena.end(), p, p + sizeof full);
        lengthField = kMaxSliceLength;
    }
    m_arena.insert(m_arena.end(), utf8, utf8 + len);
    col.nulls[size_t(row)] = false;
    // The offset takes the upper 40 bits: ten bytes at offset 100 give 100 << 24 | 10.
    col.slices[size_t(row)] = offset << 24 | lengthField;
}

const char* RowStore::bytesAt(int row, int c, size_t* len) const
{
    const uint64_t s = m_columns[size_t(c)].slices[size_t(row)];
    const char* p = m_arena.data() + (s >> 24);
    // A length field below all ones is the length itself; otherwise the first eight bytes at the
    // offset are the length and the data follows them.
    if ((s & kMaxSliceLength) != kMaxSliceLength) {
        *len = size_t(s & kMaxSliceLength);
        return p;
    }
    uint64_t full = 0;
    std::memcpy(&full, p, sizeof full);
    *len = size_t(full);
    return p + sizeof full;
}

int64_t RowStore::moneyFromDouble(double v)
{
    // Rounds to the nearest ten-thousandth: 12.34567 becomes 123456.7, rounded to 123457.
    return int64_t(std::llround(v * kMoneyScale));
}

int64_t RowStore::moneyFromText(const QString& text, bool* ok)
{
    // Exact decimal parsing: "12.3456" must not pass through a binary double. Anything but
    // [sign] digits [. digits] is refused, and so is an amount the fixed point cannot hold.
    const QString t = text.trimmed();
    auto digit = [&](qsizetype i) {
        return i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9');
    };
    qsizetype i = 0;
    const bool neg = i < t.size() && t[i] == QLatin1Char('-');
    if (neg || (i < t.size() && t[i] == QLatin1Char('+')))
        ++i;
    // kMaxWhole keeps whole * 10000 within int64; the digit loop stops as soon as the whole part
    // exceeds it.
    constexpr uint64_t kMaxWhole = uint64_t(INT64_MAX) / kMoneyScale;
    uint64_t whole = 0;
    int digits = 0;
    bool valid = true;
    for (; digit(i); ++i, ++digits) {
        whole = whole * 10 + uint64_t(t[i].unicode() - '0');
        if (whole > kMaxWhole) {
            valid = false;
            break;
        }
    }
    static constexpr uint64_t kPlace[] = {10000, 1000, 100, 10, 1};
    uint64_t frac = 0; // the first five decimals, for rounding to four
    // Digits past the fifth are still consumed so that i reaches the end, but do not affect
    // rounding. Worked: "-12.34565" gives whole 12 and frac 34565, so v is 120000 + (34565 + 5) /
    // 10 = 123457, returned as -123457.
    if (valid && i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        for (int n = 0; digit(i); ++i, ++n, ++digits)
            if (n < 5)
                frac += uint64_t(t[i].unicode() - '0') * kPlace[n];
    }
    const uint64_t v = whole * kMoneyScale + (frac + 5) / 10;
    // digits counts both parts, so "." or "-" alone is refused, and i must reach the end, so
    // trailing text is refused; rounding the fraction can add up to 10000, hence the final bound.
    valid = valid && digits > 0 && i == t.size() && v <= uint64_t(INT64_MAX);
    if (ok)
        *ok = valid;
    if (!valid)
        return 0;
    return neg ? -int64_t(v) : int64_t(v);
}

int64_t RowStore::dateTimeToInt(const QDateTime& dt)
{
    // Naive date-times: the wall-clock value, independent of time zones and DST.
    return dt.date().toJulianDay() * 86400000LL + dt.time().msecsSinceStartOfDay();
}

QDateTime RowStore::intToDateTime(int64_t v)
{
    // Floor division, so values below zero land on the previous day: v = -1 gives day -1 and
    // 86399999 ms, that is 23:59:59.999.
    const int64_t day = v >= 0 ? v / 86400000LL : -((-v + 86399999LL) / 86400000LL);
    return QDateTime(QDate::fromJulianDay(day),
                     QTime::fromMSecsSinceStartOfDay(int(v - day * 86400000LL)));
}

void RowStore::setValue(int row, int c, const QVariant& v)
{
    // Invalid and null variants both clear the cell, whatever the column's kind.
    if (!v.isValid() || v.isNull()) {
        setNull(row, c);
        return;
    }
    const FieldKind k = m_columns[size_t(c)].kind;
    bool ok = true;
    switch (k) {
    case FieldKind::Integer: {
        // Text is tried as an integer, then as a number rounded to the nearest integer, so "12.6"
        // stores 13; blank text is NULL.
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) {
                setNull(row, c);
                return;
            }
            const qint64 n = s.toLongLong(&ok);
            if (!ok) {
                const double d = s.toDouble(&ok);
                if (ok)
                    setInt(row, c, int64_t(std::llround(d)));
            } else {
                setInt(row, c, n);
            }
        } else {
            setInt(row, c, v.toLongLong(&ok));
        }
        break;
    }
    case FieldKind::Double:
        if (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty()) {
            setNull(row, c);
            return;
        }
        setDouble(row, c, v.toDouble(&ok));
        break;
    case FieldKind::Money:
        // Text goes through moneyFromText, exact to four decimals; other variants pass through a
        // double and moneyFromDouble.
        if (v.metaType().id() == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty()) {
                setNull(row, c);
                return;
            }
            setInt(row, c, moneyFromText(v.toString(), &ok));
        } else {
            setInt(row, c, moneyFromDouble(v.toDouble(&ok)));
        }
        break;
    case FieldKind::Date: {
        // Texts go through parseSqlDateTime, keeping only the date part; an invalid date sets ok
        // false.
        QDate d = v.metaType().id() == QMetaType::QString ? parseSqlDateTime(v.toString()).date()
                                                          : v.toDate();
        ok = d.isValid();
        if (ok)
            setInt(row, c, d.toJulianDay());
        break;
    }
    case FieldKind::DateTime: {
        QDateTime dt = v.metaType().id() == QMetaType::QString ? parseSqlDateTime(v.toString())
                                                               : v.toDateTime();
        // A QDate that yields no valid date-time is taken as midnight of that day.
        if (!dt.isValid() && v.metaType().id() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        ok = dt.isValid();
        if (ok)
            setInt(row, c, dateTimeToInt(dt));
        break;
    }
    case FieldKind::Blob: {
        const QByteArray b = v.toByteArray();
        setText(row, c, b.constData(), size_t(b.size()));
        break;
    }
    case FieldKind::Text: {
        QString s;
        switch (v.metaType().id()) {
        case QMetaType::QDate:
            s = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            break;
        case QMetaType::QDateTime:
            s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            break;
        case QMetaType::QTime:
            // PostgreSQL's time columns arrive as QTime; the text is the one SQLite stores.
            s = v.toTime().toString(QStringLiteral("hh:mm:ss"));
            break;
        default:
            s = v.toString();
        }
        const QByteArray b = s.toUtf8();
        setText(row, c, b.constData(), size_t(b.size()));
        break;
    }
    }
    if (!ok) {
        // A value the column cannot hold: keep it as text rather than lose it.
        promoteToText(c);
        // The recursive call finds the column already Text, whose branch never clears ok, so it
        // recurses once at most and overwrites whatever was set before the failure.
        setValue(row, c, v.toString());
    }
}

void RowStore::promoteToText(int c)
{
    Column& col = m_columns[size_t(c)];
    if (col.kind == FieldKind::Text)
        return;
    // Values are rendered by text() under the old kind before the storage is swapped, since text()
    // decodes by kind; NULL rows stay NULL and the nulls vector is kept.
    std::vector<QString> texts(static_cast<size_t>(m_rows));
    for (int r = 0; r < m_rows; ++r)
        texts[size_t(r)] = col.nulls[size_t(r)] ? QString() : text(r, c);
    col.kind = FieldKind::Text;
    col.ints.clear();
    col.ints.shrink_to_fit();
    col.doubles.clear();
    col.doubles.shrink_to_fit();
    // Every slice is reset and each value is written again at the arena's end; the bytes the
    // column held before remain in the arena.
    col.slices.assign(size_t(m_rows), 0);
    for (int r = 0; r < m_rows; ++r) {
        if (!col.nulls[size_t(r)]) {
            const QByteArray b = texts[size_t(r)].toUtf8();
            setText(r, c, b.constData(), size_t(b.size()));
        }
    }
}

void RowStore::promoteToDouble(int c)
{
    Column& col = m_columns[size_t(c)];
    // Only Integer columns are converted; each slot, including those of NULL rows, is carried over
    // as a double.
    if (col.kind != FieldKind::Integer)
        return;
    col.doubles.resize(col.ints.size());
    for (size_t r = 0; r < col.ints.size(); ++r)
        col.doubles[r] = double(col.ints[r]);
    col.ints.clear();
    col.ints.shrink_to_fit();
    col.kind = FieldKind::Double;
}

void RowStore::retypeEmptyColumn(int c, FieldKind kind)
{
    // Discards all slots and refills the new kind's vector with zeros; the nulls are left as they
    // are, so only a column holding just NULLs loses nothing.
    Column& col = m_columns[size_t(c)];
    if (col.kind == kind)
        return;
    col.kind = kind;
    col.ints.clear();
    col.doubles.clear();
    col.slices.clear();
    switch (kind) {
    case FieldKind::Double:
        col.doubles.assign(size_t(m_rows), 0);
        break;
    case FieldKind::Text:
    case FieldKind::Blob:
        col.slices.assign(size_t(m_rows), 0);
        break;
    default:
        col.ints.assign(size_t(m_rows), 0);
    }
}

QVariant RowStore::value(int row, int c) const
{
    const Column& col = m_columns[size_t(c)];
    // A NULL cell still yields a null variant of the column's type, so a reader can tell its kind;
    // Money reads as a double.
    if (col.nulls[size_t(row)]) {
        switch (col.kind) {
        case FieldKind::Integer:
            return QVariant(QMetaType::fromType<qlonglong>());
        case FieldKind::Double:
        case FieldKind::Money:
            return QVariant(QMetaType::fromType<double>());
        case FieldKind::Date:
            return QVariant(QMetaType::fromType<QDate>());
        case FieldKind::DateTime:
            return QVariant(QMetaType::fromType<QDateTime>());
        case FieldKind::Blob:
            return QVariant(QMetaType::fromType<QByteArray>());
        case FieldKind::Text:
            return QVariant(QMetaType::fromType<QString>());
        }
    }
    switch (col.kind) {
    case FieldKind::Integer:
        return QVariant(qlonglong(col.ints[size_t(row)]));
    case FieldKind::Double:
        return QVariant(col.doubles[size_t(row)]);
    case FieldKind::Money:
        // Money divides by 10000 into a double, so 123457 reads as 12.3457.
        return QVariant(double(col.ints[size_t(row)]) / kMoneyScale);
    case FieldKind::Date:
        return QVariant(QDate::fromJulianDay(col.ints[size_t(row)]));
    case FieldKind::DateTime:
        return QVariant(intToDateTime(col.ints[size_t(row)]));
    case FieldKind::Blob: {
        size_t len = 0;
        const char* p = bytesAt(row, c, &len);
        return QVariant(QByteArray(p, qsizetype(len)));
    }
    case FieldKind::Text: {
        size_t len = 0;
        const char* p = bytesAt(row, c, &len);
        return QVariant(QString::fromUtf8(p, qsizetype(len)));
    }
    }
    return {};
}

QString formatMoney(int64_t scaled)
{
    const bool neg = scaled < 0;
    // Works on the magnitude so % gives a non-negative fraction: -12500 gives whole 1 and fraction
    // "2500", trimmed to "25", so "-1.25"; 1 gives "0.0001".
    const uint64_t a = neg ? uint64_t(-scaled) : uint64_t(scaled);
    QString s = QString::number(a / kMoneyScale);
    uint64_t frac = a % kMoneyScale;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return neg ? QLatin1Char('-') + s : s;
}

QString RowStore::text(int row, int c) const
{
    const Column& col = m_columns[size_t(c)];
    if (col.nulls[size_t(row)])
        return {};
    switch (col.kind) {
    case FieldKind::Integer:
        return QString::number(col.ints[size_t(row)]);
    case FieldKind::Double:
        // Fifteen significant digits, so 0.1 prints as "0.1" rather than with binary noise.
        return QString::number(col.doubles[size_t(row)], 'g', 15);
    case FieldKind::Money:
        return formatMoney(col.ints[size_t(row)]);
    case FieldKind::Date:
        return QDate::fromJulianDay(col.ints[size_t(row)]).toString(QStringLiteral("yyyy-MM-dd"));
    case FieldKind::DateTime:
        return intToDateTime(col.ints[size_t(row)]).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case FieldKind::Blob:
        return QStringLiteral("(BLOB)");
    case FieldKind::Text: {
        size_t len = 0;
        const char* p = bytesAt(row, c, &len);
        return QString::fromUtf8(p, qsizetype(len));
    }
    }
    return {};
}

double RowStore::numberAt(int row, int c) const
{
    const Column& col = m_columns[size_t(c)];
    // Does not consult nulls. Date gives the Julian day and DateTime milliseconds; Text and Blob
    // are parsed from text(), so a Blob gives 0.
    switch (col.kind) {
    case FieldKind::Double:
        return col.doubles[size_t(row)];
    case FieldKind::Money:
        return double(col.ints[size_t(row)]) / kMoneyScale;
    case FieldKind::Integer:
    case FieldKind::Date:
    case FieldKind::DateTime:
        return double(col.ints[size_t(row)]);
    default:
        return text(row, c).toDouble();
    }
}

size_t RowStore::memoryUsed() const
{
    // An estimate from capacities: eight bytes per element of each vector, one bit per null flag,
    // plus the arena; column names are not counted.
    size_t n = m_arena.capacity();
    for (const Column& c : m_columns)
        n += c.ints.capacity() * 8 + c.doubles.capacity() * 8 + c.slices.capacity() * 8 +
             c.nulls.capacity() / 8;
    return n;
}

} // namespace crm::db
