#include "client/customers/ContactStore.h"

#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace crm::client {

namespace {

QString dateOrNull(const std::optional<QDate>& d)
{
    return d && d->isValid() ? sql::date(*d) : QStringLiteral("NULL");
}

// The main contact's name of one customer, cut to what the customer column holds.
QString mainContactName(db::Connection& conn, qint64 custCode)
{
    const QVariant name =
        conn.scalar(QStringLiteral("select Name from Contact where CustCode=%1 and Main=1 "
                                   "order by ContactId desc limit 1")
                        .arg(sql::num(custCode)));
    return gbk::leftBytes(name.toString(), kPrimaryContactBytes);
}

} // namespace

void setPrimaryContact(db::Connection& conn, qint64 custCode, const QString& name)
{
    conn.exec(QStringLiteral("update Custom set Primary_Contact=") +
              sql::q(gbk::leftBytes(name, kPrimaryContactBytes)) +
              QStringLiteral(" where CustCode=") + sql::num(custCode));
}

void refreshPrimaryContact(db::Connection& conn, qint64 custCode)
{
    setPrimaryContact(conn, custCode, mainContactName(conn, custCode));
}

qint64 saveContact(db::Connection& conn, qint64 custCode, qint64 contactId, const ContactValues& v,
                   const QString& userName)
{
    if (custCode <= 0)
        throw db::DbError(QStringLiteral("no customer for the contact"));
    db::Transaction transaction(conn);
    // Built by concatenation: a typed "%1" must never meet a later arg() pass.
    const std::vector<std::pair<QString, QString>> fields = {
        {QStringLiteral("Name"), sql::q(v.name)},
        {QStringLiteral("Company"), sql::q(v.company)},
        {QStringLiteral("Position"), sql::q(v.position)},
        {QStringLiteral("Department"), sql::q(v.department)},
        {QStringLiteral("Tel"), sql::q(v.tel)},
        {QStringLiteral("Mobile"), sql::q(v.mobile)},
        {QStringLiteral("HomeTel"), sql::q(v.homeTel)},
        {QStringLiteral("Fax"), sql::q(v.fax)},
        {QStringLiteral("Email"), sql::q(v.email)},
        {QStringLiteral("Address"), sql::q(v.address)},
        {QStringLiteral("PostCode"), sql::q(v.postCode)},
        {QStringLiteral("Introduce"), sql::q(v.introduce)},
        {QStringLiteral("Birthday"), dateOrNull(v.birthday)},
    };
    qint64 id = contactId;
    if (contactId == 0) {
        QStringList columns{QStringLiteral("CustCode"), QStringLiteral("Main"),
                            QStringLiteral("F_User")};
        QStringList values{sql::num(custCode),
                           v.main ? QStringLiteral("1") : QStringLiteral("NULL"), sql::q(userName)};
        for (const auto& [column, value] : fields) {
            columns << column;
            values << value;
        }
        id =
            conn.insert(QStringLiteral("insert into Contact (") + columns.join(u", ") +
                            QStringLiteral(") values (") + values.join(u", ") + QStringLiteral(")"),
                        QStringLiteral("ContactId"));
    } else {
        // The contact stays with the customer it belongs to, whatever the caller thinks.
        const QVariant owner = conn.scalar(
            QStringLiteral("select CustCode from Contact where ContactId=%1").arg(sql::num(id)));
        if (owner.isNull())
            throw db::DbError(QStringLiteral("该联系人已不存在"));
        custCode = owner.toLongLong();
        QStringList sets;
        for (const auto& [column, value] : fields)
            sets << column + QLatin1Char('=') + value;
        sets << (v.main ? QStringLiteral("Main=1") : QStringLiteral("Main=0"));
        conn.exec(QStringLiteral("update Contact set ") + sets.join(u", ") +
                  QStringLiteral(" where ContactId=") + sql::num(id));
    }
    if (v.main)
        conn.exec(QStringLiteral("update Contact set Main=0 where CustCode=%1 and Main=1 and "
                                 "ContactId<>%2")
                      .arg(sql::num(custCode), sql::num(id)));
    refreshPrimaryContact(conn, custCode);
    transaction.commit();
    return id;
}

void deleteContact(db::Connection& conn, qint64 contactId)
{
    db::Transaction transaction(conn);
    const QVariant owner = conn.scalar(
        QStringLiteral("select CustCode from Contact where ContactId=%1").arg(sql::num(contactId)));
    conn.exec(QStringLiteral("delete from Contact where ContactId=%1").arg(sql::num(contactId)));
    if (!owner.isNull())
        refreshPrimaryContact(conn, owner.toLongLong());
    transaction.commit();
}

} // namespace crm::client
