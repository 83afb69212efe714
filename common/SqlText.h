#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// Every value reaches SQL text through these helpers, so that whatever a user types the
// statement stays valid and the text is stored verbatim on both engines.
namespace crm::sql {

QString q(const QString& text);          // 'text' with ' doubled; NUL characters dropped
QString num(qint64 value);
QString num(double value);               // shortest exact decimal form, '.' as separator
QString date(const QDate& d);            // 'yyyy-MM-dd', NULL when invalid
QString dateTime(const QDateTime& dt);   // 'yyyy-MM-dd hh:mm:ss', NULL when invalid
QString boolean(bool b);                 // 1 or 0
QString likeContains(const QString& text); // '%text%'
// A literal for any value read from a dataset or an editor; blobs are engine-specific and
// go through Connection::literal.
QString literal(const QVariant& value);

} // namespace crm::sql
