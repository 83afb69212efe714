#include "common/SqlText.h"

#include <QLocale>

namespace crm::sql {

QString clean(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            continue; // neither engine stores NUL inside text
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate()) {
            // Half a pair is no character: SQLite would pair it with the closing quote.
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(c);
        }
    }
    return out;
}

QString q(const QString& text)
{
    const QString t = clean(text);
    QString out;
    out.reserve(t.size() + 2);
    out.append(QLatin1Char('\''));
    bool joined = false;
    for (const QChar c : t) {
        if (c == QLatin1Char('\\')) {
            // A PostgreSQL session with standard_conforming_strings=off reads a backslash in a
            // plain literal as an escape; chr(92) is one backslash on both engines either way.
            out.append(QStringLiteral("'||chr(92)||'"));
            joined = true;
            continue;
        }
        if (c == QLatin1Char('\''))
            out.append(QLatin1Char('\''));
        out.append(c);
    }
    out.append(QLatin1Char('\''));
    return joined ? QLatin1Char('(') + out + QLatin1Char(')') : out;
}

QString escapeLiteral(const QString& text)
{
    const QString t = clean(text);
    QString out;
    out.reserve(t.size() + 3);
    out.append(QStringLiteral("E'"));
    for (const QChar c : t) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            out.append(c);
        out.append(c);
    }
    out.append(QLatin1Char('\''));
    return out;
}

QString num(qint64 value)
{
    return QString::number(value);
}

QString num(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("NULL");
    // The shortest digits that read back as the same double, never an exponent: fifteen
    // significant digits cut the last decimal of large amounts, six decimals erased tiny values.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString date(const QDate& d)
{
    return d.isValid()
               ? QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'')
               : QStringLiteral("NULL");
}

QString dateTime(const QDateTime& dt)
{
    return dt.isValid() ? QLatin1Char('\'') + dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                              QLatin1Char('\'')
                        : QStringLiteral("NULL");
}

QString boolean(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString likeContains(const QString& text)
{
    return q(QLatin1Char('%') + text + QLatin1Char('%'));
}

QString likeContainsEscaped(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return likeContains(escaped) + QStringLiteral(" escape '!'");
}

QString literal(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return boolean(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long: // std::int64_t on this platform
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return num(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return num(value.toDouble());
    case QMetaType::QDate:
        return date(value.toDate());
    case QMetaType::QDateTime:
        return dateTime(value.toDateTime());
    case QMetaType::QTime:
        return q(value.toTime().toString(QStringLiteral("hh:mm:ss")));
    default:
        return q(value.toString());
    }
}

} // namespace crm::sql
