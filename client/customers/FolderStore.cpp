/*
 * Validates and writes favourites folders (T_Stow) and their customer memberships (T_CltStow).
 * Each folder write checks the values first, then opens a transaction, takes the table's turn, and
 * checks the name clash or the folder's existence before writing. A refusal returns its message
 * before commit. Memberships carry a folder's name and user rather than its key, so a rename
 * rewrites them and a deletion removes them, matched with the same case- and blank-insensitive
 * comparison the name check uses.
 */
#include "client/customers/FolderStore.h"

#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/ui/FieldBinding.h"

#include <QSqlQuery>

#include <optional>
#include <tuple>
#include <utility>

namespace crm::client::favourites {

namespace {

// Matches a stored name the way the user reads it.
QString same(const QString& column, const QString& value)
{
    // The value is trimmed here and the column in SQL, and both sides are lowered, so a stored "
    // Abc " matches "abc".
    return QStringLiteral("lower(trim(%1))=lower(%2)").arg(column, sql::q(value.trimmed()));
}

// Returns the refusal for the first character GBK cannot hold, else for a GBK length above
// maxBytes, else empty.
QString refuseText(const QString& caption, const QString& text, int maxBytes)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one character, so the message shows it whole; a high
        // surrogate at the very end is tested alone.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (!ui::fitsGbk(text.mid(i, n)))
            return QStringLiteral("%1中有不能保存的字符“%2”").arg(caption, text.mid(i, n));
        // Skips the low surrogate just tested with its high one; the loop's ++i adds the other
        // step.
        i += n - 1;
    }
    if (gbk::byteLength(text) > maxBytes)
        return QStringLiteral("%1太长，最多%2个字节（一个汉字占两个字节）")
            .arg(caption, QString::number(maxBytes));
    return {};
}

bool nameTaken(db::Connection& conn, const FolderValues& v, qint64 except)
{
    // except leaves out the folder being rewritten; addFolder passes 0, so only a row with key 0
    // would be skipped.
    return !conn.scalar(QStringLiteral("select F_ID from T_Stow where %1 and %2 and F_ID<>%3 "
                                       "limit 1")
                            .arg(same(QStringLiteral("F_User"), v.user),
                                 same(QStringLiteral("F_Name"), v.name), sql::num(except)))
                .isNull();
}

QString duplicate(const FolderValues& v)
{
    return QStringLiteral("业务员") + v.user.trimmed() + QStringLiteral("已经有名为“") +
           v.name.trimmed() + QStringLiteral("”的收藏夹！");
}

// Name and user of the folder with the key, read to the end before anything else runs.
std::optional<std::pair<QString, QString>> folderOf(db::Connection& conn, qint64 id)
{
    QSqlQuery q = conn.query(
        QStringLiteral("select F_Name, F_User from T_Stow where F_ID=%1").arg(sql::num(id)));
    if (!q.next())
        return std::nullopt;
    return std::pair{q.value(0).toString(), q.value(1).toString()};
}

// Writers of the table take turns, so that the checks before a write see every earlier one
// (SQLite writers take turns anyway: its write transactions begin immediate).
void takeTurn(db::Connection& conn, const char* table)
{
    // On a non-SQLite connection a transaction-scoped PostgreSQL advisory lock, keyed on a hash of
    // the table name, makes writers of the table wait for each other until commit or rollback.
    if (!conn.isSqlite())
        conn.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('%1'))")
                      .arg(QLatin1String(table)));
}

QString gone()
{
    return QStringLiteral("该收藏夹已被删除，请刷新后再试！");
}

} // namespace

QString checkFolderValues(const FolderValues& v)
{
    if (v.name.trimmed().isEmpty())
        return QStringLiteral("收藏夹名称不能为空");
    if (v.user.trimmed().isEmpty())
        return QStringLiteral("业务员不能为空");
    // The name and user are checked trimmed, as they are stored, the remark as typed, as it is
    // stored; the first failing field's message is returned.
    for (const auto& [caption, text, bytes] :
         {std::tuple{QStringLiteral("收藏夹名称"), v.name.trimmed(), 50},
          std::tuple{QStringLiteral("业务员"), v.user.trimmed(), 50},
          std::tuple{QStringLiteral("备注"), v.remark, 200}})
        if (QString refused = refuseText(caption, text, bytes); !refused.isEmpty())
            return refused;
    return {};
}

QString addFolder(db::Connection& conn, const FolderValues& v, qint64* id)
{
    if (QString refused = checkFolderValues(v); !refused.isEmpty())
        return refused;
    db::Transaction t(conn);
    takeTurn(conn, "T_Stow");
    // Runs after takeTurn, so two clients adding the same name cannot both pass it.
    if (nameTaken(conn, v, 0))
        return duplicate(v);
    const qint64 key =
        conn.insert(QStringLiteral("insert into T_Stow (F_Name, F_User, F_Mem) values (%1, %2, %3)")
                        .arg(sql::q(v.name.trimmed()), sql::q(v.user.trimmed()), sql::q(v.remark)),
                    QStringLiteral("F_ID"));
    t.commit();
    // *id is written only after commit; a refusal leaves it untouched.
    if (id)
        *id = key;
    return {};
}

QString updateFolder(db::Connection& conn, qint64 id, const FolderValues& v)
{
    if (QString refused = checkFolderValues(v); !refused.isEmpty())
        return refused;
    db::Transaction t(conn);
    takeTurn(conn, "T_Stow");
    // The old name and user are read before the folder row changes, since the memberships are
    // found by them.
    const auto old = folderOf(conn, id);
    if (!old)
        return gone();
    const auto& [oldName, oldUser] = *old;
    if (nameTaken(conn, v, id))
        return duplicate(v);
    // Memberships are matched on the old name and user with the loose comparison, so ones stored
    // with other case or blanks follow as well.
    conn.exec(QStringLiteral("update T_CltStow set F_Stow=%1, F_User=%2 where %3 and %4")
                  .arg(sql::q(v.name.trimmed()), sql::q(v.user.trimmed()),
                       same(QStringLiteral("F_Stow"), oldName),
                       same(QStringLiteral("F_User"), oldUser)));
    conn.exec(QStringLiteral("update T_Stow set F_Name=%1, F_User=%2, F_Mem=%3 where F_ID=%4")
                  .arg(sql::q(v.name.trimmed()), sql::q(v.user.trimmed()), sql::q(v.remark),
                       sql::num(id)));
    t.commit();
    return {};
}

QString deleteFolder(db::Connection& conn, qint64 id)
{
    db::Transaction t(conn);
    takeTurn(conn, "T_Stow");
    const auto folder = folderOf(conn, id);
    if (!folder)
        return gone();
    const auto& [name, user] = *folder;
    // The row goes first, so the twin query below finds only other folders with the same name and
    // user.
    conn.exec(QStringLiteral("delete from T_Stow where F_ID=%1").arg(sql::num(id)));
    // A twin left from before names were unique still holds the memberships.
    const bool twin = !conn.scalar(QStringLiteral("select F_ID from T_Stow where %1 and %2 limit 1")
                                       .arg(same(QStringLiteral("F_User"), user),
                                            same(QStringLiteral("F_Name"), name)))
                           .isNull();
    // Memberships are removed only when no such twin remains, because they match by name and user,
    // not by key.
    if (!twin)
        conn.exec(
            QStringLiteral("delete from T_CltStow where %1 and %2")
                .arg(same(QStringLiteral("F_Stow"), name), same(QStringLiteral("F_User"), user)));
    t.commit();
    return {};
}

namespace {

// Deletes the memberships the condition names in one transaction; returns how many there were.
int removeMemberships(db::Connection& conn, const QString& where)
{
    db::Transaction t(conn);
    // The count is taken just before the delete with the same condition, in the same transaction.
    const int n =
        conn.scalar(QStringLiteral("select count(*) from T_CltStow where ") + where).toInt();
    conn.exec(QStringLiteral("delete from T_CltStow where ") + where);
    t.commit();
    return n;
}

} // namespace

int removeCustomers(db::Connection& conn, const std::vector<qint64>& custCodes,
                    const QString& folder, const QString& user)
{
    // An empty list or folder name writes nothing and reports 0.
    if (custCodes.empty() || folder.isEmpty())
        return 0;
    QStringList codes;
    for (const qint64 c : custCodes)
        codes << sql::q(QString::number(c));
    return removeMemberships(conn,
                             QStringLiteral("F_CltCode in (%1) and F_Stow=%2 and F_User=%3")
                                 .arg(codes.join(QLatin1Char(',')), sql::q(folder), sql::q(user)));
}

int emptyFolder(db::Connection& conn, const QString& folder, const QString& user)
{
    if (folder.isEmpty())
        return 0;
    return removeMemberships(
        conn, QStringLiteral("F_Stow=%1 and F_User=%2").arg(sql::q(folder), sql::q(user)));
}

QStringList userFolders(db::Connection& conn, const QString& user)
{
    QStringList names;
    QSqlQuery q = conn.query(QStringLiteral("select F_Name from T_Stow where %1 order by F_ID")
                                 .arg(same(QStringLiteral("F_User"), user)));
    // Names are trimmed as read, matching how they are compared and stored.
    while (q.next())
        names << q.value(0).toString().trimmed();
    return names;
}

} // namespace crm::client::favourites
