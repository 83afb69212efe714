#include "client/customers/CustomerStore.h"

#include "client/customers/CustomerLog.h"
#include "client/customers/DuplicateChecks.h"
#include "common/SqlText.h"
#include "common/db/KeyAllocator.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace crm::client::customers {

namespace {

// Tables that belong to a customer by F_CustCode (besides Contact and T_Schedule by CustCode).
const char* const kByFCustCode[] = {"T_Event",     "T_Exhibit",      "T_HuiKan",      "T_Person",
                                    "T_PersonDtl", "T_Communion",    "T_ExhibitTool", "T_Build",
                                    "T_Hotel",     "T_OtherConfirm", "T_Finance"};

// Dates and times that the editor sets itself; they never make a conflict.
bool isStamp(const QString& column)
{
    static const QStringList stamps{"date", "F_Time", "F_Date1", "F_Time1"};
    return stamps.contains(column, Qt::CaseInsensitive);
}

// One spelling for a value read back from either engine and for one the editor holds.
QString normal(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().date().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        return v.toString();
    }
}

// "date" and "from" are words of SQL.
QString columnName(const QString& column)
{
    if (column == QLatin1String("date") || column == QLatin1String("from"))
        return QLatin1Char('"') + column + QLatin1Char('"');
    return column;
}

QString text(const QVariantMap& values, const char* column)
{
    return values.value(QString::fromLatin1(column)).toString().trimmed();
}

bool exists(db::Connection& conn, const QString& sqlText)
{
    QSqlQuery q = conn.query(sqlText);
    return q.next();
}

} // namespace

const QStringList& editorColumns()
{
    static const QStringList columns{
        "FCustCode",  "Company", "FCompany",    "CustType",      "Country",  "Category",
        "Province",   "City",    "Address",     "F_EngAddress",  "PostCode", "Tel",
        "Fax",        "Income",  "Email",       "Url",           "from",     "Introduce",
        "F_User",     "F_User1", "F_InputName", "F_ExhibitName", "date",     "F_Time",
        "F_Time1",    "F_Date1", "F_Name1",     "F_Project",     "F_Good",   "F_MarketArea",
        "F_Custkind", "F_Mem",   "F_Flag"};
    return columns;
}

QString groupProject(db::Connection& conn, const QString& groupCode)
{
    QSqlQuery q = conn.query(QStringLiteral("select F_Project from category where Code=%1")
                                 .arg(conn.literal(groupCode.trimmed())));
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

qint64 previewCode(db::Connection& conn)
{
    const qint64 highest =
        conn.scalar(QStringLiteral("select coalesce(max(CustCode),0) from Custom")).toLongLong();
    const qint64 mark = conn.scalar(QStringLiteral("select coalesce(max(F_Last),0) from "
                                                   "T_KeyHighWater where F_Table='Custom' and "
                                                   "F_Column='CustCode'"))
                            .toLongLong();
    return std::max(highest, mark) + 1;
}

Refusal checkUnique(db::Connection& conn, const QVariantMap& values, qint64 code, bool adding)
{
    const QString project = conn.literal(text(values, "F_Project"));
    const QString scope = QStringLiteral(" and Trash=0 and CustCode<>%1 and F_Project=%2")
                              .arg(sql::num(code), project);
    const DuplicateScope lookups{text(values, "F_Project"), code};
    for (const UniqueField& f : uniqueContactFields())
        if (contactValueTaken(conn, f.column, values.value(f.column).toString(), lookups))
            return {f.message, f.control, false, {}};

    const QString name = text(values, "Company");
    if (name.isEmpty())
        return {};
    QList<qint64> clash;
    // An empty key name (a name made only of stop words) matches nothing.
    const QString key = keyNameOf(conn, name);
    if (!key.trimmed().isEmpty())
        clash = codes(conn, QStringLiteral("select CustCode from Custom where F_Keyname=%1 and "
                                           "coalesce(F_Keyname,'')<>''")
                                    .arg(conn.literal(key)) +
                                scope + QStringLiteral(" order by CustCode"));
    if (clash.isEmpty()) {
        // An edit compares the exact name with the recycle bin as well.
        clash = codes(conn, QStringLiteral("select CustCode from Custom where Company=%1 and "
                                           "CustCode<>%2 and F_Project=%3%4 order by CustCode")
                                .arg(conn.literal(name), sql::num(code), project,
                                     adding ? QStringLiteral(" and Trash=0") : QString()));
    }
    if (clash.isEmpty())
        return {};
    return {QStringLiteral("公司名称重复,不能保存！你要查看原有客户信息吗！"),
            QStringLiteral("Edit_Com"), true, clash};
}

void fileInFolder(db::Connection& conn, qint64 code, const QString& folder, const QString& user)
{
    const QString name = folder.trimmed();
    if (name.isEmpty())
        return;
    if (exists(conn, QStringLiteral("select F_ID from T_CltStow where F_CltCode=%1 and "
                                    "F_User=%2 and lower(trim(F_Stow))=lower(trim(%3))")
                         .arg(sql::num(code), conn.literal(user), conn.literal(name))))
        return;
    conn.exec(QStringLiteral("insert into T_CltStow (F_CltCode, F_Stow, F_User) values (%1, %2, "
                             "%3)")
                  .arg(sql::num(code), conn.literal(name), conn.literal(user)));
}

qint64 addCustomer(db::Connection& conn, const AddRequest& r)
{
    QVariantMap values = r.values;
    values[QStringLiteral("F_Flag")] = 2;
    const QString contactName = r.contact.name.trimmed();
    db::Transaction t(conn);
    const qint64 code = db::insertWithNewKey(conn, db::KeySpace::customerCode(), [&](qint64 key) {
        QStringList cols{"CustCode", "F_Keyname", "Primary_Contact", "Trash"};
        QStringList vals{sql::num(key),
                         "RemoveKeyWords(" + conn.literal(text(values, "Company")) + ")",
                         conn.literal(contactName), QStringLiteral("0")};
        for (const QString& c : editorColumns()) {
            cols << columnName(c);
            vals << conn.literal(values.value(c));
        }
        conn.exec(QStringLiteral("insert into Custom (%1) values (%2)")
                      .arg(cols.join(','), vals.join(',')));
    });
    if (!contactName.isEmpty()) {
        const FirstContact& c = r.contact;
        conn.exec(QStringLiteral("insert into Contact (CustCode, Company, Name, Main, Position, "
                                 "Department, Email, Tel, Mobile, HomeTel, Fax, F_User) values "
                                 "(%1, %2, %3, 1, %4, %5, %6, %7, %8, %9, %10, %11)")
                      .arg(sql::num(code), conn.literal(text(values, "Company")),
                           conn.literal(contactName), conn.literal(c.position.trimmed()),
                           conn.literal(c.department.trimmed()), conn.literal(c.email.trimmed()),
                           conn.literal(c.tel.trimmed()), conn.literal(c.mobile.trimmed()),
                           conn.literal(c.homeTel.trimmed()), conn.literal(c.fax.trimmed()),
                           conn.literal(r.user)));
    }
    fileInFolder(conn, code, r.folder, r.user);
    writeLog(conn, code, r.user, r.now);
    t.commit();
    return code;
}

Whereabouts whereabouts(db::Connection& conn, qint64 id, qint64 code)
{
    if (id == 0)
        return exists(conn, QStringLiteral("select CustCode from Custom where CustCode=%1")
                                .arg(sql::num(code)))
                   ? Whereabouts::Here
                   : Whereabouts::Gone;
    const QVariant now = conn.scalar(
        QStringLiteral("select CustCode from Custom where CustID=%1").arg(sql::num(id)));
    if (now.isNull())
        return Whereabouts::Gone;
    return now.toLongLong() == code ? Whereabouts::Here : Whereabouts::Renumbered;
}

EditResult editCustomer(db::Connection& conn, const EditRequest& r)
{
    db::Transaction t(conn);
    QVariantMap current;
    {
        // Found by its identity, so that a code changed meanwhile is not taken for a deletion.
        // PostgreSQL: locked until the commit, so that a second save of the same row waits and
        // then compares with this one's values (a plain read would see the row as it was before
        // either save). SQLite's writers already take turns (begin immediate).
        const QString where = r.id != 0 ? QStringLiteral("CustID=%1").arg(sql::num(r.id))
                                        : QStringLiteral("CustCode=%1").arg(sql::num(r.code));
        QSqlQuery q = conn.query(
            QStringLiteral("select * from Custom where %1%2")
                .arg(where, conn.isSqlite() ? QString() : QStringLiteral(" for update")));
        if (!q.next())
            return {EditOutcome::Gone, {}};
        if (q.value(QStringLiteral("CustCode")).toLongLong() != r.code)
            return {EditOutcome::CodeChanged, {}};
        const QSqlRecord rec = q.record();
        for (const QString& c : editorColumns())
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i).compare(c, Qt::CaseInsensitive) == 0)
                    current[c] = q.value(i);
    }

    QStringList changed, conflicts;
    for (const QString& c : editorColumns()) {
        const QString mine = normal(r.values.value(c));
        const QString seen = normal(r.loaded.value(c));
        if (mine == seen)
            continue;
        changed << c;
        const QString now = normal(current.value(c));
        if (!isStamp(c) && now != seen && now != mine)
            conflicts << c;
    }
    if (!conflicts.isEmpty())
        return {EditOutcome::Conflict, conflicts};

    qint64 code = r.code;
    if (r.newCode != r.code) {
        if (exists(conn,
                   QStringLiteral("select CustCode from Custom where CustCode=%1").arg(r.newCode)))
            return {EditOutcome::CodeTaken, {}};
        const QString from = sql::num(r.code), to = sql::num(r.newCode);
        conn.exec("update Custom set CustCode=" + to + " where CustCode=" + from);
        for (const char* table : {"Contact", "T_Schedule"})
            conn.exec(QStringLiteral("update %1 set CustCode=%2 where CustCode=%3")
                          .arg(QString::fromLatin1(table), to, from));
        for (const char* table : kByFCustCode)
            conn.exec(QStringLiteral("update %1 set F_CustCode=%2 where F_CustCode=%3")
                          .arg(QString::fromLatin1(table), to, from));
        conn.exec("update T_CltStow set F_CltCode=" + to + " where F_CltCode=" + from);
        conn.exec("update Custom set FCustCode=" + to + " where FCustCode=" + from);
        code = r.newCode;
    }

    QStringList sets;
    for (const QString& c : changed) {
        if (c == QLatin1String("F_Date1") || c == QLatin1String("F_Time1"))
            continue;
        sets << columnName(c) + QLatin1Char('=') + conn.literal(r.values.value(c));
    }
    const QString name = text(r.values, "Company");
    const bool renamed = changed.contains(QStringLiteral("Company"));
    if (renamed)
        sets << "F_Keyname=RemoveKeyWords(" + conn.literal(name) + ")";
    sets << "F_Date1=" + sql::date(r.now.date())
         << "F_Time1=" + conn.literal(r.now.time().toString(QStringLiteral("hh:mm:ss")));
    conn.exec(QStringLiteral("update Custom set %1 where CustCode=%2")
                  .arg(sets.join(','), sql::num(code)));
    if (renamed) {
        const QString n = conn.literal(name), c = sql::num(code);
        conn.exec("update Contact set Company=" + n + " where CustCode=" + c);
        conn.exec("update T_Schedule set Company=" + n + " where CustCode=" + c);
        conn.exec("update Custom set FCompany=" + n + " where FCustCode=" + c);
    }
    fileInFolder(conn, code, r.folder, r.user);
    writeLog(conn, code, r.user, r.now);
    t.commit();
    return {};
}

bool setAuditState(db::Connection& conn, qint64 code, int state)
{
    QSqlQuery q = conn.query(QStringLiteral("update Custom set F_Flag=%1 where CustCode=%2")
                                 .arg(sql::num(qint64(state)), sql::num(code)));
    return q.numRowsAffected() > 0;
}

} // namespace crm::client::customers
