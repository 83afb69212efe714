#include "client/exhibition/ExhibitionStore.h"

#include "common/SqlText.h"
#include "common/db/DbError.h"

#include <QSqlQuery>

namespace crm::client::exhibition {

namespace {

const QString kComma = QStringLiteral("，");

QString storedName(db::Connection& conn, qint64 id, bool* found)
{
    QSqlQuery q = conn.query(
        QStringLiteral("select ExhibitionName from T_Exhibition where F_ID=%1").arg(sql::num(id)));
    *found = q.next();
    return *found ? q.value(0).toString() : QString();
}

QString exhibitionGone()
{
    return QStringLiteral("该展会已被删除，请刷新列表后再操作");
}

} // namespace

const QStringList& referringTables()
{
    static const QStringList tables{
        QStringLiteral("T_Exhibit"),      QStringLiteral("T_HuiKan"),
        QStringLiteral("T_Person"),       QStringLiteral("T_PersonDtl"),
        QStringLiteral("T_Communion"),    QStringLiteral("T_ExhibitTool"),
        QStringLiteral("T_Build"),        QStringLiteral("T_Hotel"),
        QStringLiteral("T_OtherConfirm"), QStringLiteral("T_Finance"),
        QStringLiteral("T_Image")};
    return tables;
}

QString duplicateNameMessage()
{
    return QStringLiteral("展会名称重复,请您换一个展会名称!");
}

bool nameTaken(db::Connection& conn, const QString& name, qint64 id)
{
    return conn.scalar(QStringLiteral("select count(*) from T_Exhibition where "
                                      "ExhibitionName=%1 and F_ID<>%2")
                           .arg(conn.literal(name), sql::num(id)))
               .toInt() > 0;
}

int referenceCount(db::Connection& conn, const QString& name)
{
    int count = 0;
    for (const QString& table : referringTables())
        count += conn.scalar(QStringLiteral("select count(*) from %1 where F_ExhibitName=%2")
                                 .arg(table, conn.literal(name)))
                     .toInt();
    return count;
}

qint64 saveExhibition(db::Connection& conn, const ExhibitionValues& v)
{
    const QString columns =
        QStringLiteral(
            "ExhibitionName=%1, YearMonth=%2, ProjectName=%3, StartDate=%4, EndDate=%5, F_Date=%6, "
            "F_Type=%7, F_Managers=%8")
            .arg(conn.literal(v.name), conn.literal(v.yearMonth), conn.literal(v.project),
                 sql::date(v.start), sql::date(v.end), sql::date(v.signedOn), conn.literal(v.type),
                 conn.literal(v.managers));
    try {
        db::Transaction t(conn);
        qint64 id = v.id;
        if (nameTaken(conn, v.name, id))
            throw ExhibitionError(duplicateNameMessage());
        if (id == 0) {
            id = conn.insert(QStringLiteral("insert into T_Exhibition (ExhibitionName) values (%1)")
                                 .arg(conn.literal(v.name)),
                             QStringLiteral("F_ID"));
            conn.exec(QStringLiteral("update T_Exhibition set ExhibitionCode=%1, %2 where F_ID=%3")
                          .arg(sql::q(QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'))),
                               columns, sql::num(id)));
        } else {
            bool found = false;
            const QString old = storedName(conn, id, &found);
            if (!found)
                throw ExhibitionError(exhibitionGone());
            conn.exec(QStringLiteral("update T_Exhibition set %1 where F_ID=%2")
                          .arg(columns, sql::num(id)));
            // Compared exactly: a change of letter case is carried to the records too.
            if (old != v.name)
                for (const QString& table : referringTables())
                    conn.exec(QStringLiteral("update %1 set F_ExhibitName=%2 where "
                                             "F_ExhibitName=%3")
                                  .arg(table, conn.literal(v.name), conn.literal(old)));
        }
        t.commit();
        return id;
    } catch (const db::DbError&) {
        // A writer that added the same name between our check and our insert: the unique
        // index refused ours.
        if (nameTaken(conn, v.name, v.id))
            throw ExhibitionError(duplicateNameMessage());
        throw;
    }
}

void deleteExhibition(db::Connection& conn, qint64 id)
{
    db::Transaction t(conn);
    bool found = false;
    const QString name = storedName(conn, id, &found);
    if (!found)
        throw ExhibitionError(exhibitionGone());
    if (const int n = referenceCount(conn, name); n > 0)
        throw ExhibitionError(QStringLiteral("展会“%1”已有 %2 条服务记录或图片，不能删除")
                                  .arg(name, QString::number(n)));
    conn.exec(QStringLiteral("delete from T_Exhibition where F_ID=%1").arg(sql::num(id)));
    t.commit();
}

QString joinManagers(const QStringList& names)
{
    return names.join(kComma);
}

QStringList splitManagers(const QString& text)
{
    QStringList names;
    for (const QString& n : text.split(kComma))
        if (!n.trimmed().isEmpty())
            names << n.trimmed();
    return names;
}

} // namespace crm::client::exhibition
