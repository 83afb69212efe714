#pragma once

#include <QString>

namespace crm::db {

// Runs visit(i) for every position of the statement at its top level: outside quotes, comments
// and parentheses (the parentheses themselves are not visited). visit returns false to stop the
// scan. Returns whether the statement ends balanced: no open quote or parenthesis.
template <typename Visit> bool scanTopLevel(const QString& sql, Visit visit)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        const QChar after = i + 1 < sql.size() ? sql[i + 1] : QChar();
        if (c == QLatin1Char('-') && after == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end;
        } else if (c == QLatin1Char('/') && after == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && !visit(i)) {
            return true;
        }
    }
    return quote.isNull() && depth == 0;
}

} // namespace crm::db
