#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"

#include <QHash>
#include <QList>
#include <QString>

// The customer editor's duplicate lookups, without widgets. Every lookup compares within one
// project group, among live customers (Trash=0), and never finds the edited customer itself.
namespace crm::client::customers {

// The most customers a duplicate list shows.
inline constexpr int kDuplicateLimit = 500;

struct DuplicateScope
{
    QString project;    // F_Project of the editor
    qint64 ownCode = 0; // the edited customer's code; a new customer's code is not stored yet
};

// The first column of every row of the statement, as customer codes.
QList<qint64> codes(db::Connection& conn, const QString& statement);

// The key name of a company name (RemoveKeyWords), as the database computes it when it stores
// a customer.
QString keyNameOf(db::Connection& conn, const QString& name);

// Customers named like this one: the same trimmed company name, or the same key name. An
// empty key name (a name made only of stop words) matches nothing. Ordered by code.
QList<qint64> nameDuplicates(db::Connection& conn, const QString& name, const DuplicateScope& scope,
                             int limit = kDuplicateLimit);

// Customers whose company name contains the text anywhere, ordered by code.
QList<qint64> containingDuplicates(db::Connection& conn, const QString& text,
                                   const DuplicateScope& scope, int limit = kDuplicateLimit);

// Whether the customer list would show the user this live customer, so that a duplicate list
// may open it: every customer with the right to see all, else the user's own and those shared
// with him or with all salesmen; the main window's exhibitor/visitor choice applies either way.
bool customerVisible(db::Connection& conn, const SessionContext& session, qint64 code);

// A selection is worth a lookup from four GBK bytes on: two Chinese characters or four
// Latin letters. Shorter ones find too much to be a hint.
bool selectionWorthChecking(const QString& selection);

// The contact data a project group holds only once, with the message that refuses a second.
struct UniqueField
{
    QString column;
    QString message;
    QString control; // the editor's field, focused when the value is refused
};
const QList<UniqueField>& uniqueContactFields(); // Tel, Fax, Address, Url, Email
// Whether another live customer of the scope has this value in the column (one of
// uniqueContactFields). An empty value is never taken.
bool contactValueTaken(db::Connection& conn, const QString& column, const QString& value,
                       const DuplicateScope& scope);

// A text column searched for any part of its text. The search gives exactly the rows of
// "column like '%text%'" (with % and _ of the text matching themselves), through the trigram
// index where the text has at least three characters and through the table of two-character
// runs where it has two.
struct SubstringColumn
{
    QString table;
    QString key; // integer key, the rowid of the SQLite index
    QString column;
    QString ftsTable;    // SQLite index table
    QString bigramTable; // F_Token (two characters, lower-cased), F_Key; both engines
};
const SubstringColumn& companyNames(); // Custom.Company
const SubstringColumn& contactNames(); // Contact.Name
// A condition on the column's table (unqualified names) for a where clause.
QString substringCondition(const db::Connection& conn, const SubstringColumn& column,
                           const QString& text);

// The columns of the duplicate group the editor's labels pick values from.
const QStringList& groupColumns(); // Company, F_Name1, Address, ... F_Mem

// What defines the group of a loaded customer: its own values.
struct GroupKey
{
    bool repeat = false; // F_Repeat
    QString keyName;
    QString company;
    QString tel;
    QString fax;
    QString email;
    QString project;
};
using GroupRow = QHash<QString, QString>; // column of groupColumns() -> value
// The customers of the duplicate pool that share the key name, company name, telephone, fax
// or e-mail with the loaded one (itself included), ordered by code; nothing unless it is in
// the pool.
QList<GroupRow> duplicateGroup(db::Connection& conn, const GroupKey& key,
                               int limit = kDuplicateLimit);

// Stepping through the group's values of one column. The cursor stays where it stopped, so
// repeated calls go through the distinct values and start again from the first row after the
// last.
struct GroupCursor
{
    int row = 0;
    bool pastEnd = false;
};
// The next value differing from the field's text; the last row's value when none differs.
QString nextGroupValue(const QList<GroupRow>& group, GroupCursor& cursor, const QString& column,
                       const QString& fieldText);

} // namespace crm::client::customers
