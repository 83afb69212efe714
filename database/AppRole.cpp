/*
 * Sets up a PostgreSQL login role for the programs, using a connection made as the database owner.
 * createAppRole checks the engine, the name, and that the current user owns the database. It then
 * creates the role or resets its password outside any transaction, and grants membership, connect,
 * schema usage and object rights inside one transaction. Role names go into SQL through
 * quoteIdentifier, and the password through the connection's literal().
 */
#include "database/AppRole.h"

#include <QSqlQuery>

namespace crm::database {

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Example: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool canCreateRoles(db::Connection& conn)
{
    // SQLite is checked first, so the pg_roles query runs only on PostgreSQL.
    return !conn.isSqlite() &&
           conn.scalar(QStringLiteral("select rolcreaterole or rolsuper from pg_roles "
                                      "where rolname=current_user"))
               .toBool();
}

void createAppRole(db::Connection& conn, const QString& role, const QString& password)
{
    if (conn.isSqlite())
        throw db::DbError(QStringLiteral("SQLite 数据库是单机文件，没有数据库角色"));
    // A name of only spaces, or one containing a NUL character, is refused.
    if (role.trimmed().isEmpty() || role.contains(QChar(0)))
        throw db::DbError(QStringLiteral("程序用的数据库角色名不能为空"));
    const QString owner = conn.scalar(QStringLiteral("select current_user")).toString();
    // The names are compared exactly and with case; the owner itself cannot be the program role.
    if (role == owner)
        throw db::DbError(QStringLiteral("程序用的数据库角色不能是所有者 %1 本身").arg(owner));
    // The query is false when the database's owner (datdba) is not the current user, and that case
    // is refused.
    if (conn.scalar(QStringLiteral("select pg_get_userbyid(datdba)=current_user from pg_database "
                                   "where datname=current_database()"))
            .toBool() == false)
        throw db::DbError(QStringLiteral("只有数据库的所有者才能设置程序用的角色"));

    const QString r = quoteIdentifier(role);
    const QString database =
        quoteIdentifier(conn.scalar(QStringLiteral("select current_database()")).toString());
    // The existing role is looked up by its exact name, passed as a quoted literal.
    const bool exists = conn.scalar(QStringLiteral("select count(*) from pg_roles where rolname=%1")
                                        .arg(conn.literal(role)))
                            .toInt() > 0;
    const QString pw = conn.literal(password);
    // These statements run before the transaction is opened. A later failing grant therefore still
    // leaves the role and its new password in place.
    if (exists)
        conn.exec(QStringLiteral("alter role %1 login password %2").arg(r, pw));
    else
        conn.exec(QStringLiteral("create role %1 login nosuperuser nocreatedb nocreaterole "
                                 "password %2")
                      .arg(r, pw));

    db::Transaction t(conn);
    // The owner may end the programs' sessions (pg_terminate_backend) before a restore.
    conn.exec(QStringLiteral("grant %1 to current_user").arg(r));
    // Nothing may be created in the database or its schema by anyone but the owner.
    conn.exec(QStringLiteral("revoke create, temporary on database %1 from public").arg(database));
    conn.exec(QStringLiteral("grant connect on database %1 to %2").arg(database, r));
    conn.exec(QStringLiteral("revoke create on schema public from public"));
    conn.exec(QStringLiteral("grant usage on schema public to %1").arg(r));
    const struct
    {
        const char* rights;
        const char* kind;
    } grants[] = {
        {"select, insert, update, delete", "tables"},
        {"usage, select, update", "sequences"},
        {"execute", "functions"},
    };
    for (const auto& g : grants) {
        const QString rights = QLatin1String(g.rights);
        const QString kind = QLatin1String(g.kind);
        // Functions one by one: those of extensions (citext) belong to another owner, who
        // grants them to everybody already.
        if (kind != QLatin1String("functions"))
            conn.exec(
                QStringLiteral("grant %1 on all %2 in schema public to %3").arg(rights, kind, r));
        // Tables, sequences and functions a later migration creates get the same rights.
        conn.exec(QStringLiteral("alter default privileges in schema public grant %1 on %2 to %3")
                      .arg(rights, kind, r));
    }
    QStringList functions;
    // Only functions in schema public owned by the current user are listed, so functions of other
    // owners get no explicit grant. The names are collected in full before any grant is executed.
    QSqlQuery q = conn.query(QStringLiteral(
        "select p.oid::regprocedure::text from pg_proc p join pg_namespace n on "
        "n.oid=p.pronamespace where n.nspname='public' and p.proowner=(select oid from pg_roles "
        "where rolname=current_user)"));
    while (q.next())
        functions << q.value(0).toString(); // regprocedure text quotes names as needed
    for (const QString& f : std::as_const(functions))
        conn.exec(QStringLiteral("grant execute on function %1 to %2").arg(f, r));
    t.commit();
}

} // namespace crm::database
