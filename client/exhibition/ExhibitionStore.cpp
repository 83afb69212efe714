/*
 * Writes exhibitions to T_Exhibition and keeps the tables that name an exhibition by its text in
 * step with it. saveExhibition and deleteExhibition each work inside one db::Transaction, which
 * commits only after every step succeeded: the name check, the write, carrying a rename into the
 * referencing columns and the name-list memos, and the lookup announcement. Names are checked with
 * nameTaken before writing and checked again when a write fails, so a duplicate added meanwhile by
 * another writer still yields the user's message. joinManagers and splitManagers convert the
 * managers field between a list and text joined by the full-width comma.
 */
#include "client/exhibition/ExhibitionStore.h"

#include "client/core/ChangeNotices.h"
#include "client/core/RecordKinds.h"
#include "common/SqlText.h"
#include "common/db/DbError.h"
#include "common/db/RowWriter.h"

#include <QSqlQuery>

#include <utility>
#include <vector>

namespace crm::client::exhibition {

namespace {

const QString kComma = QStringLiteral("，");

QString storedName(db::Connection& conn, qint64 id, bool* found)
{
    // Sets *found from whether the row exists, so a caller can tell a deleted exhibition from one
    // whose name is empty.
    QSqlQuery q = conn.query(
        QStringLiteral("select ExhibitionName from T_Exhibition where F_ID=%1").arg(sql::num(id)));
    *found = q.next();
    return *found ? q.value(0).toString() : QString();
}

QString exhibitionGone()
{
    return QStringLiteral("该展会已被删除，请刷新列表后再操作");
}

// The key of a table that holds a kind of record (the customers' CustID).
QString recordKey(const char* table)
{
    for (const RecordKindInfo& k : recordKinds())
        if (k.table && QLatin1String(k.table) == QLatin1String(table))
            return QLatin1String(k.key);
    // A table that no record kind lists stops the whole rename with a DbError. saveExhibition's
    // handler rethrows it unless the name turned out to be taken.
    throw db::DbError(QStringLiteral("no record kind is kept in ") + QLatin1String(table));
}

// The customers' wanted exhibitions are memos of names, not references: the rows that may hold
// the old name are read and each is rewritten line by line, by its key.
void renameInNameLists(db::Connection& conn, const QString& oldName, const QString& newName)
{
    for (const Reference& r : exhibitionNamesAsText()) {
        const QString table = QLatin1String(r.table);
        const QString column = QLatin1String(r.column);
        const QString key = recordKey(r.table);
        // Keys and new texts are collected first and written only after the query's scope closes,
        // so no update runs while the select is still being read.
        std::vector<std::pair<qint64, QString>> changed;
        {
            // The LIKE only narrows the rows to those containing the old name anywhere.
            // renameInNameList decides which lines really are that name, and rows it leaves
            // unchanged are not written.
            QSqlQuery q =
                conn.query(QStringLiteral("select %1, %2 from %3 where %2 like %4")
                               .arg(key, column, table, sql::likeContainsEscaped(oldName)));
            while (q.next()) {
                const QString text = q.value(1).toString();
                const QString renamed = renameInNameList(text, oldName, newName);
                if (renamed != text)
                    changed.emplace_back(q.value(0).toLongLong(), renamed);
            }
        }
        for (const auto& [id, text] : changed)
            db::updateRows(conn, table, {key, id}, {{column, text}});
    }
}

} // namespace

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

QString renameInNameList(const QString& text, const QString& oldName, const QString& newName)
{
    const QString wanted = oldName.trimmed();
    // A blank or empty old name matches nothing, so the text comes back unchanged.
    if (wanted.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    // The loop also runs at start == size, so a text ending in a line break still gets its final
    // empty line. That pass copies nothing and the break below ends the loop. An empty text makes
    // one such pass.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\n') &&
               text[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        const QStringView name = line.trimmed();
        // Example: for the text "  Expo A \r\nExpo AB" with old name "expo a" and new name "Expo
        // C", the first line trims to "Expo A", which is equal ignoring case. It becomes "  Expo C
        // " with its blanks kept. "Expo AB" differs and is copied as is.
        if (!name.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0) {
            // lead is the number of blanks before the name: the distance between the trimmed view
            // and its line, both of which point into text.
            const qsizetype lead = name.data() - line.data();
            out += line.left(lead);
            out += newName.trimmed();
            out += line.mid(lead + name.size());
        } else {
            out += line;
        }
        if (end >= text.size())
            break;
        out += text[end]; // the line break as it was: "\r\n", "\n" or "\r"
        // With "\r\n" only the \r is copied here; the \n is then met as an empty line of its own
        // on the next pass and copied the same way.
        start = end + 1;
    }
    return out;
}

int referenceCount(db::Connection& conn, const QString& name)
{
    int count = 0;
    // The counts from every referencing table and column are summed into one number.
    for (const Reference& r : exhibitionNameReferences())
        count += conn.scalar(QStringLiteral("select count(*) from %1 where %2=%3")
                                 .arg(QLatin1String(r.table), QLatin1String(r.column),
                                      conn.literal(name)))
                     .toInt();
    return count;
}

qint64 saveExhibition(db::Connection& conn, qint64 id, const QVariantMap& columns)
{
    const QString table = QStringLiteral("T_Exhibition");
    const QString name = columns.value(QStringLiteral("ExhibitionName")).toString();
    try {
        db::Transaction t(conn);
        // Checked again inside the transaction, even when the caller checked beforehand, so the
        // refusal holds for any caller.
        if (nameTaken(conn, name, id))
            throw ExhibitionError(duplicateNameMessage());
        if (id == 0) {
            // The code is written after the insert because it is derived from the key the insert
            // returned. For example, key 42 gets code "000042"; a key of seven digits gets a
            // seven-digit code.
            const qint64 added = db::insertRow(conn, table, columns);
            db::updateRows(conn, table, {QStringLiteral("F_ID"), added},
                           {{QStringLiteral("ExhibitionCode"),
                             QStringLiteral("%1").arg(added, 6, 10, QLatin1Char('0'))}});
            announceLookup(conn, LookupList::Exhibitions);
            t.commit();
            return added;
        }
        bool found = false;
        // The old name is read before the update overwrites it, since it is the value the
        // referencing rows still hold.
        const QString old = storedName(conn, id, &found);
        if (!found)
            throw ExhibitionError(exhibitionGone());
        db::updateRows(conn, table, {QStringLiteral("F_ID"), id}, columns);
        // Compared exactly: a change of letter case is carried to the records too.
        if (old != name) {
            // Each referencing column is rewritten where it equals the old name exactly.
            for (const Reference& r : exhibitionNameReferences())
                db::updateRows(conn, QLatin1String(r.table), {QLatin1String(r.column), old},
                               {{QLatin1String(r.column), name}});
            renameInNameLists(conn, old, name);
        }
        announceLookup(conn, LookupList::Exhibitions);
        t.commit();
        return id;
    } catch (const db::DbError&) {
        // A writer that added the same name between our check and our insert: the unique
        // index refused ours.
        if (nameTaken(conn, name, id))
            throw ExhibitionError(duplicateNameMessage());
        // Any other database failure reaches the caller unchanged.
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
    // Refused before anything is deleted when records still name the exhibition; their number goes
    // into the message.
    if (const int n = referenceCount(conn, name); n > 0)
        throw ExhibitionError(QStringLiteral("展会“%1”已有 %2 条服务记录或图片，不能删除")
                                  .arg(name, QString::number(n)));
    conn.exec(QStringLiteral("delete from T_Exhibition where F_ID=%1").arg(sql::num(id)));
    announceLookup(conn, LookupList::Exhibitions);
    t.commit();
}

QString joinManagers(const QStringList& names)
{
    return names.join(kComma);
}

QStringList splitManagers(const QString& text)
{
    QStringList names;
    // Blank items, such as those from doubled or trailing commas, are dropped, and each name loses
    // its surrounding blanks. An empty text gives an empty list.
    for (const QString& n : text.split(kComma))
        if (!n.trimmed().isEmpty())
            names << n.trimmed();
    return names;
}

} // namespace crm::client::exhibition
