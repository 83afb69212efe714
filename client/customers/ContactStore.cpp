/*
 * Writes Contact rows and keeps Custom.Primary_Contact in step with the customer's main contact.
 * saveContact and deleteContact each open a db::Transaction, change the contact, call
 * refreshPrimaryContact to read the main contact back and rewrite the customer column through
 * setPrimaryContact, and announce the contact record before committing.
 */
#include "client/customers/ContactStore.h"

#include "client/core/ChangeNotices.h"

#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/RowWriter.h"

#include <QSqlQuery>
#include <QVariant>

#include <stdexcept>

namespace crm::client {

namespace {

// The main contact's name of one customer, cut to what the customer column holds.
QString mainContactName(db::Connection& conn, qint64 custCode)
{
    // With several Main=1 rows the highest ContactId wins; with none the null result turns into an
    // empty string, which clears the customer column.
    const QVariant name =
        conn.scalar(QStringLiteral("select Name from Contact where CustCode=%1 and Main=1 "
                                   "order by ContactId desc limit 1")
                        .arg(sql::num(custCode)));
    return gbk::leftBytes(name.toString(), kPrimaryContactBytes);
}

} // namespace

void setPrimaryContact(db::Connection& conn, qint64 custCode, const QString& name)
{
    // The name is cut here as well, so a caller passing a long name directly still fits the
    // column.
    conn.exec(QStringLiteral("update Custom set Primary_Contact=") +
              sql::q(gbk::leftBytes(name, kPrimaryContactBytes)) +
              QStringLiteral(" where CustCode=") + sql::num(custCode));
}

void refreshPrimaryContact(db::Connection& conn, qint64 custCode)
{
    setPrimaryContact(conn, custCode, mainContactName(conn, custCode));
}

qint64 saveContact(db::Connection& conn, qint64 custCode, qint64 contactId,
                   const QVariantMap& columns, const QString& userName)
{
    // Checked before anything else, also when editing, where custCode is later replaced by the
    // stored owner.
    if (custCode <= 0)
        throw db::DbError(QStringLiteral("no customer for the contact"));
    // These three columns are set only by the store; a caller supplying one gets
    // std::invalid_argument, not DbError.
    for (const char* own : {"ContactId", "CustCode", "F_User"})
        if (columns.contains(QString::fromLatin1(own)))
            throw std::invalid_argument(std::string("the contact store writes ") + own);
    const QString contact = QStringLiteral("Contact");
    // Only a Main value converting to the int 1 counts; a missing, null or other value is not
    // main.
    const bool main = columns.value(QStringLiteral("Main")).toInt() == 1;
    QVariantMap row = columns;
    db::Transaction transaction(conn);
    qint64 id = contactId;
    if (contactId == 0) {
        row[QStringLiteral("CustCode")] = custCode;
        row[QStringLiteral("F_User")] = userName;
        // A new contact that is not main stores NULL, while an edited one stores 0.
        row[QStringLiteral("Main")] = main ? QVariant(1) : QVariant();
        id = db::insertRow(conn, contact, row);
    } else {
        // The contact stays with the customer it belongs to, whatever the caller thinks.
        const QVariant owner = conn.scalar(
            QStringLiteral("select CustCode from Contact where ContactId=%1").arg(sql::num(id)));
        if (owner.isNull())
            throw db::DbError(QStringLiteral("该联系人已不存在"));
        // From here on the demotion of other main contacts and the name refresh act on the stored
        // owner.
        custCode = owner.toLongLong();
        row[QStringLiteral("Main")] = main ? 1 : 0;
        db::updateRows(conn, contact, {QStringLiteral("ContactId"), id}, row);
    }
    // Runs after the write so the saved row can be excluded by id, leaving this contact the
    // customer's only main one.
    if (main)
        conn.exec(QStringLiteral("update Contact set Main=0 where CustCode=%1 and Main=1 and "
                                 "ContactId<>%2")
                      .arg(sql::num(custCode), sql::num(id)));
    refreshPrimaryContact(conn, custCode);
    announceRecord(conn, RecordKind::Contact, id, custCode);
    transaction.commit();
    return id;
}

// The owner is read before deleting because the row is gone afterwards; a missing contact gives a
// null owner, so nothing is refreshed or announced and false is returned after an empty commit.
bool deleteContact(db::Connection& conn, qint64 contactId)
{
    db::Transaction transaction(conn);
    const QVariant owner = conn.scalar(
        QStringLiteral("select CustCode from Contact where ContactId=%1").arg(sql::num(contactId)));
    const bool deleted = db::deleteRows(conn, QStringLiteral("Contact"),
                                        {QStringLiteral("ContactId"), contactId}) > 0;
    if (!owner.isNull()) {
        refreshPrimaryContact(conn, owner.toLongLong());
        announceRecord(conn, RecordKind::Contact, contactId, owner.toLongLong());
    }
    transaction.commit();
    return deleted;
}

} // namespace crm::client
