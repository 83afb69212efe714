#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// Every value reaches SQL text through these helpers, so that whatever a user types the
// statement stays valid and the text is stored verbatim on both engines.
namespace crm::sql {

// 'text' with ' doubled, the same text on both engines. A backslash is written as chr(92)
// between literals, so that a PostgreSQL session with standard_conforming_strings=off cannot
// read it as an escape; such a value then comes out as a parenthesised text expression.
QString q(const QString& text);
// The text as both engines store it: NUL characters dropped, each lone UTF-16 surrogate
// replaced by U+FFFD. q() and escapeLiteral() quote this form.
QString clean(const QString& text);
// PostgreSQL only: E'text' with ' and \ doubled, verbatim whatever standard_conforming_strings
// says; Connection::literal uses it for text holding a backslash.
QString escapeLiteral(const QString& text);
QString num(qint64 value);
QString num(double value);                 // shortest exact decimal form, '.' as separator
QString date(const QDate& d);              // 'yyyy-MM-dd', NULL when invalid
QString dateTime(const QDateTime& dt);     // 'yyyy-MM-dd hh:mm:ss', NULL when invalid
QString boolean(bool b);                   // 1 or 0
QString likeContains(const QString& text); // '%text%'
// '%text%' escape '!' with %, _ and ! of the text escaped, so that what a user typed matches
// itself and never as a wildcard; written after "like".
QString likeContainsEscaped(const QString& text);
// A literal for any value read from a dataset or an editor; blobs are engine-specific and
// go through Connection::literal.
QString literal(const QVariant& value);

} // namespace crm::sql
