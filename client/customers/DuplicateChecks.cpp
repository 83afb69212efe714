#include "client/customers/DuplicateChecks.h"

#include "common/Gbk.h"
#include "common/SqlText.h"

#include <QSqlQuery>

namespace crm::client::customers {

namespace {

// " and Trash=0 and F_Project=... and CustCode<>..." of every lookup.
QString scopeCondition(const DuplicateScope& scope)
{
    return QStringLiteral(" and Trash=0 and F_Project=%1 and CustCode<>%2")
        .arg(sql::q(scope.project), sql::num(scope.ownCode));
}

} // namespace

QList<qint64> codes(db::Connection& conn, const QString& statement)
{
    QList<qint64> out;
    QSqlQuery q = conn.query(statement);
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

QString keyNameOf(db::Connection& conn, const QString& name)
{
    return conn.scalar(QStringLiteral("select RemoveKeyWords(%1)").arg(conn.literal(name)))
        .toString();
}

QList<qint64> nameDuplicates(db::Connection& conn, const QString& name, const DuplicateScope& scope,
                             int limit)
{
    const QString trimmed = name.trimmed();
    const QString key = keyNameOf(conn, trimmed);
    // One select per index (project group with company name, with key name).
    QString statement = QStringLiteral("select CustCode from Custom where Company=%1%2")
                            .arg(sql::q(trimmed), scopeCondition(scope));
    if (!key.isEmpty())
        statement += QStringLiteral(" union select CustCode from Custom where F_Keyname=%1%2")
                         .arg(sql::q(key), scopeCondition(scope));
    return codes(conn, statement + QStringLiteral(" order by 1 limit %1").arg(limit));
}

QList<qint64> containingDuplicates(db::Connection& conn, const QString& text,
                                   const DuplicateScope& scope, int limit)
{
    return codes(conn, QStringLiteral("select CustCode from Custom where %1%2 order by CustCode "
                                      "limit %3")
                           .arg(substringCondition(conn, companyNames(), text.trimmed()),
                                scopeCondition(scope), QString::number(limit)));
}

bool customerVisible(db::Connection& conn, const SessionContext& session, qint64 code)
{
    QString statement = QStringLiteral("select count(*) from Custom where CustCode=%1 and Trash=0")
                            .arg(sql::num(code));
    if (!session.right(Right::SeeAllCustomers)) {
        const QString user = conn.literal(session.userName.trimmed());
        statement += QStringLiteral(" and (F_User=%1 or F_User1=%1 or F_User1=%2)")
                         .arg(user, conn.literal(QStringLiteral("所有业务员")));
    }
    statement += customerKindCondition(session.customerKinds);
    return conn.scalar(statement).toInt() > 0;
}

bool selectionWorthChecking(const QString& selection)
{
    return gbk::byteLength(selection) > 3;
}

const QList<UniqueField>& uniqueContactFields()
{
    static const QList<UniqueField> fields{
        {QStringLiteral("Tel"), QStringLiteral("电话号码有重复，不能保存！"),
         QStringLiteral("Edit_tel")},
        {QStringLiteral("Fax"), QStringLiteral("传真号码有重复，不能保存"),
         QStringLiteral("Edit_Fax")},
        {QStringLiteral("Address"), QStringLiteral("客户地址有重复，不能保存"),
         QStringLiteral("Edit_Address")},
        {QStringLiteral("Url"), QStringLiteral("客户网址有重复，不能保存"),
         QStringLiteral("Edit_Url")},
        {QStringLiteral("Email"), QStringLiteral("客户EMail有重复，不能保存"),
         QStringLiteral("Edit_Email")},
    };
    return fields;
}

bool contactValueTaken(db::Connection& conn, const QString& column, const QString& value,
                       const DuplicateScope& scope)
{
    const bool known = std::any_of(uniqueContactFields().begin(), uniqueContactFields().end(),
                                   [&](const UniqueField& f) { return f.column == column; });
    if (!known)
        throw std::invalid_argument("contactValueTaken: not a unique contact field");
    if (value.trimmed().isEmpty())
        return false;
    return !codes(conn, QStringLiteral("select CustCode from Custom where %1=%2%3 limit 1")
                            .arg(column, sql::q(value.trimmed()), scopeCondition(scope)))
                .isEmpty();
}

const SubstringColumn& companyNames()
{
    static const SubstringColumn c{QStringLiteral("Custom"), QStringLiteral("CustID"),
                                   QStringLiteral("Company"), QStringLiteral("fts_custom_company"),
                                   QStringLiteral("T_Bigram_Custom_Company")};
    return c;
}

const SubstringColumn& contactNames()
{
    static const SubstringColumn c{QStringLiteral("Contact"), QStringLiteral("ContactId"),
                                   QStringLiteral("Name"), QStringLiteral("fts_contact_name"),
                                   QStringLiteral("T_Bigram_Contact_Name")};
    return c;
}

QString substringCondition(const db::Connection& conn, const SubstringColumn& column,
                           const QString& text)
{
    const QString like = sql::likeContainsEscaped(text);
    // citext compares "like" as ilike; the gin index is on the column as text.
    const QString plain =
        conn.isSqlite() ? QStringLiteral("%1 like %2").arg(column.column, like)
                        : QStringLiteral("cast(%1 as text) ilike %2").arg(column.column, like);
    const qsizetype length = text.toUcs4().size();
    // Two characters have no trigram: their run, folded as the table folds it, names the rows
    // that hold it. That is exactly like's answer; SQLite keeps like too, one comparison a row.
    // PostgreSQL leaves ilike out: its planner would count the run and ilike as two independent
    // filters, misjudge how few rows pass, and read the whole table for a common run. A text
    // whose lower case is not two characters (a few letters fold to two) keeps ilike alone.
    if (length == 2 && conn.isSqlite())
        return QStringLiteral("%1 in (select F_Key from %2 where F_Token=lower(%3)) and %4")
            .arg(column.key, column.bigramTable, sql::q(text), plain);
    if (length == 2 && text.toLower().toUcs4().size() == 2)
        return QStringLiteral("%1 in (select F_Key from %2 where F_Token=lower(cast(%3 as text)))")
            .arg(column.key, column.bigramTable, sql::q(text));
    // The gin index serves ilike itself; a single character has no index at all.
    if (!conn.isSqlite() || length < 3)
        return plain;
    // The index folds case more widely than like does, so it narrows the rows and like decides.
    QString phrase = text;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("%1 in (select rowid from %2 where %2 match %3) and %4")
        .arg(column.key, column.ftsTable, sql::q(QLatin1Char('"') + phrase + QLatin1Char('"')),
             plain);
}

const QStringList& groupColumns()
{
    static const QStringList columns{QStringLiteral("Company"),   QStringLiteral("F_Name1"),
                                     QStringLiteral("Address"),   QStringLiteral("F_EngAddress"),
                                     QStringLiteral("Tel"),       QStringLiteral("Fax"),
                                     QStringLiteral("Introduce"), QStringLiteral("Email"),
                                     QStringLiteral("Url"),       QStringLiteral("F_Mem")};
    return columns;
}

QList<GroupRow> duplicateGroup(db::Connection& conn, const GroupKey& key, int limit)
{
    if (!key.repeat)
        return {};
    QStringList same;
    if (!key.keyName.isEmpty())
        same << QStringLiteral("F_Keyname=%1").arg(sql::q(key.keyName));
    same << QStringLiteral("Company=%1").arg(sql::q(key.company));
    const std::pair<const char*, QString> optional[] = {
        {"Tel", key.tel}, {"Fax", key.fax}, {"Email", key.email}};
    for (const auto& [column, value] : optional)
        if (!value.isEmpty())
            same << QStringLiteral("%1=%2").arg(QLatin1String(column), sql::q(value));
    QSqlQuery q = conn.query(
        QStringLiteral("select %1 from Custom where F_Repeat=1 and Trash=0 and (%2) and "
                       "F_Project=%3 order by CustCode limit %4")
            .arg(groupColumns().join(QLatin1Char(',')), same.join(QStringLiteral(" or ")),
                 sql::q(key.project), QString::number(limit)));
    QList<GroupRow> rows;
    while (q.next()) {
        GroupRow row;
        for (int i = 0; i < groupColumns().size(); ++i)
            row.insert(groupColumns()[i], q.value(i).toString());
        rows << row;
    }
    return rows;
}

QString nextGroupValue(const QList<GroupRow>& group, GroupCursor& cursor, const QString& column,
                       const QString& fieldText)
{
    if (group.isEmpty())
        return fieldText;
    if (cursor.pastEnd || cursor.row >= group.size()) {
        cursor = {};
    }
    const QString text = fieldText.trimmed();
    // A value that differs only by blanks around it is the same value, or the cycle would stop.
    while (group[cursor.row].value(column).trimmed() == text) {
        if (cursor.row == group.size() - 1) {
            cursor.pastEnd = true;
            break;
        }
        ++cursor.row;
    }
    return group[cursor.row].value(column);
}

} // namespace crm::client::customers
