/*
 * Reads the shared lookup lists as trimmed first-column strings in a fixed key order. It refills
 * combos with those lists while keeping the text the user saw.
 */
#include "client/core/Lookups.h"

#include "common/SqlText.h"

#include <QComboBox>
#include <QSqlQuery>

namespace crm::client::lookups {

namespace {

QStringList firstColumn(db::Connection& conn, const QString& statement)
{
    QStringList out;
    QSqlQuery q = conn.query(statement);
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

} // namespace

QStringList projectGroups(db::Connection& conn)
{
    return firstColumn(conn, QStringLiteral("select F_Name from T_Project order by F_ID"));
}

QStringList activeUsers(db::Connection& conn)
{
    return firstColumn(conn,
                       QStringLiteral("select UserName from admin where IsUser=1 order by UserID"));
}

QStringList codeNames(db::Connection& conn, CodeKind kind)
{
    return firstColumn(conn, QStringLiteral("select F_Name from T_Code where F_Item=") +
                                 sql::num(qint64(codeItem(kind))) +
                                 QStringLiteral(" order by F_Code"));
}

void fill(QComboBox& combo, const QStringList& entries)
{
    const QString shown = combo.currentText();
    combo.clear();
    combo.addItems(entries);
    // findText gives -1 when the old text is no longer listed, which leaves no item selected. An
    // editable combo then gets its old text back in the edit field.
    combo.setCurrentIndex(combo.findText(shown));
    if (combo.isEditable())
        combo.setEditText(shown);
}

} // namespace crm::client::lookups
