#include "common/SqlText.h"

#include <QLocale>

namespace crm::sql {

QString q(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('\''));
    for (const QChar c : text) {
        if (c.unicode() == 0)
            continue; // neither engine stores NUL inside text
        if (c == QLatin1Char('\''))
            out.append(QLatin1Char('\''));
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
