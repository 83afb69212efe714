/*
 * Writes customers: adding, editing with conflict detection and renumbering, purging and audit
 * flags, together with the checks the editor runs before it saves. Each multi-step write runs
 * inside one db::Transaction and commits only as its last step, after writing the T_Event row and
 * announcing the change; an early return or a throw leaves it uncommitted. editCustomer compares
 * three versions of each changed column: what the editor loaded, what it now saves and what the
 * row holds when read at save time.
 */
#include "client/customers/CustomerStore.h"

#include "client/core/ChangeNotices.h"
#include "client/core/RecordKinds.h"
#include "client/customers/CustomerLog.h"
#include "client/customers/DuplicateChecks.h"
#include "common/SqlText.h"
#include "common/db/KeyAllocator.h"
#include "common/db/RowWriter.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <stdexcept>

namespace crm::client::customers {

namespace {

// Dates and times that the editor sets itself; they never make a conflict.
bool isStamp(const QString& column)
{
    static const QStringList stamps{"date", "F_Time", "F_Date1", "F_Time1"};
    // Matched without regard to case, so "Date" and "DATE" count as stamps too.
    return stamps.contains(column, Qt::CaseInsensitive);
}

// The columns the store writes itself; an editor's values never carry them.
void refuseOwnColumns(const QVariantMap& values)
{
    // A caller supplying any of these columns is a programming error and throws before anything is
    // written.
    for (const char* own : {"CustID", "CustCode", "F_Keyname", "Primary_Contact", "Trash"})
        if (values.contains(QString::fromLatin1(own)))
            throw std::invalid_argument(std::string("the customer store writes ") + own);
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

QString groupProject(db::Connection& conn, const QString& groupCode)
{
    QSqlQuery q = conn.query(QStringLiteral("select F_Project from category where Code=%1")
                                 .arg(conn.literal(groupCode.trimmed())));
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

qint64 previewCode(db::Connection& conn)
{
    // The next code is one above both the highest code in use and the recorded high-water mark:
    // with 120 in use and a mark of 150 it gives 151. It is only a preview; the code itself is
    // allocated when the row is inserted.
    const qint64 highest =
        conn.scalar(QStringLiteral("select coalesce(max(CustCode),0) from Custom")).toLongLong();
    const qint64 mark = conn.scalar(QStringLiteral("select coalesce(max(F_Last),0) from "
                                                   "T_KeyHighWater where F_Table='Custom' and "
                                                   "F_Column='CustCode'"))
                            .toLongLong();
    return std::max(highest, mark) + 1;
}

Refusal checkUnique(db::Connection& conn, const QVariantMap& values, qint64 code, bool adding,
                    const QVariantMap& loaded)
{
    const QString project = conn.literal(text(values, "F_Project"));
    // Other live customers of the same project: the customer itself is excluded by its code.
    const QString scope = QStringLiteral(" and Trash=0 and CustCode<>%1 and F_Project=%2")
                              .arg(sql::num(code), project);
    const DuplicateScope lookups{text(values, "F_Project"), code};
    // Only an edit within the same project may skip checks; a change of project rechecks every
    // field.
    const bool sameGroup =
        !loaded.isEmpty() && text(loaded, "F_Project") == text(values, "F_Project");
    // A column whose trimmed value is unchanged since loading is not checked again, so an old
    // duplicate does not block an unrelated save.
    const auto kept = [&](const QString& column) {
        return sameGroup && loaded.value(column).toString().trimmed() ==
                                values.value(column).toString().trimmed();
    };
    // The first contact field that is already taken refuses the save with its own message and
    // control, without the view flag or any codes.
    for (const UniqueField& f : uniqueContactFields())
        if (!kept(f.column) &&
            contactValueTaken(conn, f.column, values.value(f.column).toString(), lookups))
            return {f.message, f.control, false, {}};

    const QString name = text(values, "Company");
    if (name.isEmpty() || kept(QStringLiteral("Company")))
        return {};
    QList<qint64> clash;
    // An empty key name (a name made only of stop words) matches nothing.
    const QString key = keyNameOf(conn, name);
    // The key name is tried first; it matches only live rows of the same project.
    if (!key.trimmed().isEmpty())
        clash = codes(conn, QStringLiteral("select CustCode from Custom where F_Keyname=%1 and "
                                           "coalesce(F_Keyname,'')<>''")
                                    .arg(conn.literal(key)) +
                                scope + QStringLiteral(" order by CustCode"));
    // When no key name clashes, the exact name is tried. An add ignores the recycle bin, while an
    // edit also meets deleted customers.
    if (clash.isEmpty()) {
        // An edit compares the exact name with the recycle bin as well.
        clash = codes(conn, QStringLiteral("select CustCode from Custom where Company=%1 and "
                                           "CustCode<>%2 and F_Project=%3%4 order by CustCode")
                                .arg(conn.literal(name), sql::num(code), project,
                                     adding ? QStringLiteral(" and Trash=0") : QString()));
    }
    if (clash.isEmpty())
        return {};
    // Only a name clash sets the flag and returns the clashing codes, in code order, so the editor
    // can offer to show them.
    return {QStringLiteral("公司名称重复,不能保存！你要查看原有客户信息吗！"),
            QStringLiteral("Edit_Com"), true, clash};
}

void fileInFolder(db::Connection& conn, qint64 code, const QString& folder, const QString& user)
{
    const QString name = folder.trimmed();
    if (name.isEmpty())
        return;
    // The folder name is compared trimmed and without regard to case, per user, so filing twice
    // adds no second row.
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
    refuseOwnColumns(r.values);
    QVariantMap row = r.values;
    row[QStringLiteral("F_Flag")] = 2;
    const QString company = text(row, "Company");
    const QString contactName = r.contact.value(QStringLiteral("Name")).toString().trimmed();
    // The key name and primary contact are derived here, which is why refuseOwnColumns keeps
    // callers from passing them.
    row[QStringLiteral("F_Keyname")] = keyNameOf(conn, company);
    row[QStringLiteral("Primary_Contact")] = contactName;
    row[QStringLiteral("Trash")] = 0;
    db::Transaction t(conn);
    // The key allocator calls the lambda with the new code; the row is written inside it, and its
    // key is the code returned.
    const qint64 code = db::insertWithNewKey(conn, db::KeySpace::customerCode(), [&](qint64 key) {
        row[QStringLiteral("CustCode")] = key;
        db::insertRow(conn, QStringLiteral("Custom"), row);
    });
    // A contact row is only written when a contact name was given; it becomes the customer's main
    // contact and copies the company name.
    if (!contactName.isEmpty()) {
        QVariantMap contact = r.contact;
        contact[QStringLiteral("CustCode")] = code;
        contact[QStringLiteral("Company")] = company;
        contact[QStringLiteral("Main")] = 1;
        contact[QStringLiteral("F_User")] = r.user;
        db::insertRow(conn, QStringLiteral("Contact"), contact);
    }
    fileInFolder(conn, code, r.folder, r.user);
    writeLog(conn, code, r.user, r.now);
    announceRecord(conn, RecordKind::Customer, code, code);
    t.commit();
    return code;
}

Whereabouts whereabouts(db::Connection& conn, qint64 id, qint64 code)
{
    // Without an identity only existence by code can be told, so Renumbered is never returned on
    // this path.
    if (id == 0)
        return exists(conn, QStringLiteral("select CustCode from Custom where CustCode=%1")
                                .arg(sql::num(code)))
                   ? Whereabouts::Here
                   : Whereabouts::Gone;
    const QVariant now = conn.scalar(
        QStringLiteral("select CustCode from Custom where CustID=%1").arg(sql::num(id)));
    if (now.isNull())
        return Whereabouts::Gone;
    // The identity still exists but under another code: someone renumbered the customer.
    return now.toLongLong() == code ? Whereabouts::Here : Whereabouts::Renumbered;
}

EditResult editCustomer(db::Connection& conn, const EditRequest& r)
{
    refuseOwnColumns(r.values);
    db::Transaction t(conn);
    QVariantMap current;
    {
        // Found by its identity, so that a code changed meanwhile is not taken for a deletion.
        // PostgreSQL: locked until the commit, so that a second save of the same row waits and
        // then compares with this one's values (a plain read would see the row as it was before
        // either save). SQLite's writers already take turns (begin immediate).
        const QString where = r.id != 0 ? QStringLiteral("CustID=%1").arg(sql::num(r.id))
                                        : QStringLiteral("CustCode=%1").arg(sql::num(r.code));
        // Outside SQLite the row is locked with for update until the commit.
        QSqlQuery q = conn.query(
            QStringLiteral("select * from Custom where %1%2")
                .arg(where, conn.isSqlite() ? QString() : QStringLiteral(" for update")));
        if (!q.next())
            return {EditOutcome::Gone, {}};
        if (q.value(QStringLiteral("CustCode")).toLongLong() != r.code)
            return {EditOutcome::CodeChanged, {}};
        const QSqlRecord rec = q.record();
        // Only the columns being saved are read back, keyed by the caller's spelling, since field
        // names are matched without regard to case.
        for (auto it = r.values.constBegin(); it != r.values.constEnd(); ++it)
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i).compare(it.key(), Qt::CaseInsensitive) == 0)
                    current[it.key()] = q.value(i);
    }

    // Only what this user changed is written, and only when nobody else changed it meanwhile.
    QVariantMap changed = db::changedColumns(r.loaded, r.values);
    QStringList conflicts;
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it) {
        const QString now = db::storedText(current.value(it.key()));
        // A column conflicts only when the stored value differs both from what was loaded and from
        // what is being saved. Loaded "1", saved "2", stored "3" conflicts; stored "2" does not,
        // since it is the same change.
        if (!isStamp(it.key()) && now != db::storedText(r.loaded.value(it.key())) &&
            now != db::storedText(it.value()))
            conflicts << it.key();
    }
    if (!conflicts.isEmpty())
        return {EditOutcome::Conflict, conflicts};

    qint64 code = r.code;
    if (r.newCode != r.code) {
        // Renumbering is refused if the new code already belongs to a row, trashed ones included.
        if (exists(conn, QStringLiteral("select CustCode from Custom where CustCode=%1")
                             .arg(sql::num(r.newCode))))
            return {EditOutcome::CodeTaken, {}};
        const QString from = sql::num(r.code), to = sql::num(r.newCode);
        // The customer row moves first, then every referring table is moved from the old code to
        // the new one.
        conn.exec("update Custom set CustCode=" + to + " where CustCode=" + from);
        // Every row that refers to the customer follows it, branches and favourites included.
        for (const Reference& ref : customerCodeReferences())
            conn.exec(QStringLiteral("update %1 set %2=%3 where %2=%4")
                          .arg(QString::fromLatin1(ref.table), QString::fromLatin1(ref.column), to,
                               from));
        code = r.newCode;
    }

    const QString name = text(r.values, "Company");
    const bool renamed = changed.contains(QStringLiteral("Company"));
    // A renamed company gets a new key name in the same update.
    if (renamed)
        changed[QStringLiteral("F_Keyname")] = keyNameOf(conn, name);
    // The time of this change, whatever the fields showed.
    changed[QStringLiteral("F_Date1")] = r.now.date();
    changed[QStringLiteral("F_Time1")] = r.now.time().toString(QStringLiteral("hh:mm:ss"));
    // The update targets the new code, because the row has already been renumbered above.
    db::updateRows(conn, QStringLiteral("Custom"), {QStringLiteral("CustCode"), code}, changed);
    if (renamed) {
        // Other tables hold copies of the company name, so a rename rewrites them: contacts,
        // schedules and the FCompany of the customer's branches.
        const QString n = conn.literal(name), c = sql::num(code);
        conn.exec("update Contact set Company=" + n + " where CustCode=" + c);
        conn.exec("update T_Schedule set Company=" + n + " where CustCode=" + c);
        conn.exec("update Custom set FCompany=" + n + " where FCustCode=" + c);
    }
    fileInFolder(conn, code, r.folder, r.user);
    writeLog(conn, code, r.user, r.now);
    announceRecord(conn, RecordKind::Customer, code, code);
    t.commit();
    return {};
}

bool purgeCustomer(db::Connection& conn, qint64 custId)
{
    db::Transaction t(conn);
    const QVariant code = conn.scalar(
        QStringLiteral("select CustCode from Custom where CustID=%1").arg(sql::num(custId)));
    // A null code means no row has that identity, and nothing is deleted.
    if (code.isNull())
        return false;
    db::deleteRows(conn, QStringLiteral("Custom"), {QStringLiteral("CustID"), custId});
    // Only the referring tables marked purged lose their rows; the code is read before the delete
    // so it can be used here.
    for (const Reference& r : customerCodeReferences())
        if (r.purged)
            db::deleteRows(conn, QString::fromLatin1(r.table),
                           {QString::fromLatin1(r.column), code.toLongLong()});
    announceRecord(conn, RecordKind::Customer, code.toLongLong(), code.toLongLong());
    t.commit();
    return true;
}

bool setAuditState(db::Connection& conn, qint64 code, int state)
{
    // A single flag update without a transaction, log or announcement; it returns whether any row
    // had that code.
    QSqlQuery q = conn.query(QStringLiteral("update Custom set F_Flag=%1 where CustCode=%2")
                                 .arg(sql::num(qint64(state)), sql::num(code)));
    return q.numRowsAffected() > 0;
}

void setAuditStates(db::Connection& conn, const QList<qint64>& codes, int state)
{
    db::Transaction t(conn);
    // All updates run before any announcement, and all of it is committed at once, so a failure
    // part way leaves nothing committed.
    for (const qint64 code : codes)
        db::updateRows(conn, QStringLiteral("Custom"), {QStringLiteral("CustCode"), code},
                       {{QStringLiteral("F_Flag"), state}});
    for (const qint64 code : codes)
        announceRecord(conn, RecordKind::Customer, code, code);
    t.commit();
}

} // namespace crm::client::customers
