#include "database/Schema.h"

#include "common/Clock.h"
#include "common/SqlText.h"
#include "database/SchemaDefinition.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

namespace crm::database {

namespace {

// The number lives beside the connection, which the programs (not linked with this library)
// use to refuse a database of another version.
constexpr int kCurrentVersion = db::kSchemaVersion;

// The key name: every stop word removed, longest first so that "有限责任公司" goes before
// "公司" can split it, then blanks trimmed. Matches the function the SQLite connection
// registers, so both engines give the same key names.
const char* const kRemoveKeyWordsPg = R"SQL(
create or replace function RemoveKeyWords(company text) returns text
language plpgsql stable as $fn$
declare
    w text;
    r text := company;
begin
    if r is null then
        return null;
    end if;
    for w in select F_Name::text from T_KeyWords where coalesce(F_Name, '') <> ''
             order by length(F_Name::text) desc, F_ID loop
        -- text, not citext: the stop words are removed case-sensitively on both engines
        r := replace(r, w, '');
    end loop;
    return btrim(r, ' ');
end
$fn$)SQL";

// Boundaries of a unit crossed from a to b, counted as SQL Server counts them. Date columns
// and untyped literals reach it through the implicit casts to timestamp.
const char* const kDateDiffPg = R"SQL(
create or replace function datediff(unit text, a timestamp, b timestamp) returns bigint
language plpgsql immutable as $fn$
declare
    u text := lower(btrim(unit));
    ja bigint;
    jb bigint;
    sa numeric;
    sb numeric;
begin
    if a is null or b is null then
        return null;
    end if;
    -- Julian day numbers: week boundaries then fall on Sundays exactly as the client counts.
    ja := (a::date - date '2000-01-01') + 2451545;
    jb := (b::date - date '2000-01-01') + 2451545;
    sa := floor(extract(epoch from a));
    sb := floor(extract(epoch from b));
    if u in ('year', 'yy', 'yyyy') then
        return extract(year from b)::bigint - extract(year from a)::bigint;
    elsif u in ('quarter', 'qq', 'q') then
        return (extract(year from b)::bigint * 4 + extract(quarter from b)::bigint)
             - (extract(year from a)::bigint * 4 + extract(quarter from a)::bigint);
    elsif u in ('month', 'mm', 'm') then
        return (extract(year from b)::bigint * 12 + extract(month from b)::bigint)
             - (extract(year from a)::bigint * 12 + extract(month from a)::bigint);
    elsif u in ('week', 'wk', 'ww') then
        return (jb + 1) / 7 - (ja + 1) / 7;
    elsif u in ('day', 'dd', 'd') then
        return jb - ja;
    elsif u in ('hour', 'hh') then
        return (floor(sb / 3600) - floor(sa / 3600))::bigint;
    elsif u in ('minute', 'mi', 'n') then
        return (floor(sb / 60) - floor(sa / 60))::bigint;
    elsif u in ('second', 'ss', 's') then
        return (sb - sa)::bigint;
    end if;
    raise exception 'datediff: unknown unit %', unit;
end
$fn$)SQL";

// T_Schedule.F_AwokeDue follows F_AwokeTime and F_AwokeBefore on every insert and update,
// whoever writes: the minute of the follow-up less the minutes before (NULL when either is).
// "Due at or before now" is then the same as "minutes from now to the follow-up at most the
// minutes before", counted in minute boundaries as datediff counts them.
const char* const kAwokeDuePg = R"SQL(
create or replace function schedule_awokedue() returns trigger
language plpgsql as $fn$
begin
    new.F_AwokeDue := date_trunc('minute', new.F_AwokeTime) - make_interval(mins => new.F_AwokeBefore);
    return new;
end
$fn$)SQL";

QStringList awokeDueSql(db::Engine engine)
{
    if (engine == db::Engine::PostgreSQL)
        return {QString::fromUtf8(kAwokeDuePg),
                QStringLiteral("create trigger tr_schedule_awokedue before insert or update of "
                               "F_AwokeTime, F_AwokeBefore, F_AwokeDue on T_Schedule for each row "
                               "execute function schedule_awokedue()"),
                QStringLiteral("update T_Schedule set F_AwokeTime=F_AwokeTime")};
    // Recursive triggers are off: the trigger's own update does not fire it again.
    const QString due = QStringLiteral(
        "strftime('%Y-%m-%d %H:%M:00', new.F_AwokeTime, (-new.F_AwokeBefore) || ' minutes')");
    const QString set =
        QStringLiteral("update T_Schedule set F_AwokeDue=%1 where ScheduleID=new.ScheduleID;")
            .arg(due);
    return {QStringLiteral("create trigger tr_schedule_awokedue_ai after insert on T_Schedule "
                           "begin %1 end")
                .arg(set),
            QStringLiteral("create trigger tr_schedule_awokedue_au after update of F_AwokeTime, "
                           "F_AwokeBefore, F_AwokeDue on T_Schedule begin %1 end")
                .arg(set),
            QStringLiteral("update T_Schedule set F_AwokeTime=F_AwokeTime")};
}

// Exhibitions are referred to by name, so two rows of one name cannot be told apart by the
// records that name them; renaming either would be a guess. The migration stops and says which
// names to settle before the unique index can be made.
void refuseDuplicateExhibitionNames(db::Connection& conn)
{
    QSqlQuery q = conn.query(QStringLiteral("select ExhibitionName, count(*) from T_Exhibition "
                                            "where ExhibitionName is not null "
                                            "group by ExhibitionName having count(*) > 1 "
                                            "order by ExhibitionName"));
    QStringList names;
    while (q.next())
        names << QStringLiteral("“%1”（%2 条）")
                     .arg(q.value(0).toString(), QString::number(q.value(1).toInt()));
    if (!names.isEmpty())
        throw db::DbError(
            QStringLiteral("展会名称重复，数据库结构不能升级到版本 4。请先在展会管理中"
                           "把重名的展会改名或删除：%1")
                .arg(names.join(QStringLiteral("，"))));
}

void applyMigration(db::Connection& conn, int version)
{
    const db::Engine engine = conn.engine();
    if (version == 1 && engine == db::Engine::PostgreSQL)
        conn.exec(QStringLiteral("create extension if not exists citext"));

    // A version adds whole tables and columns of older tables, both read off the definition.
    for (const TableDef& t : schemaTables()) {
        if (t.sinceVersion == version) {
            conn.exec(createTableSql(t, engine));
            continue;
        }
        if (t.sinceVersion > version)
            continue;
        for (const ColumnDef& c : t.columns)
            if (c.sinceVersion == version)
                conn.exec(addColumnSql(t.name, c, engine));
    }
    if (version == 4)
        refuseDuplicateExhibitionNames(conn);
    if (version == 8)
        for (const QString& statement : awokeDueSql(engine))
            conn.exec(statement);
    for (const IndexDef& ix : schemaIndexes())
        if (ix.sinceVersion == version)
            conn.exec(createIndexSql(ix));

    if (version == 5 && engine == db::Engine::PostgreSQL)
        conn.exec(QStringLiteral("create extension if not exists pg_trgm"));
    for (const SubstringIndexDef& ix : substringIndexes())
        if (ix.sinceVersion == version)
            for (const QString& statement : createSubstringIndexSql(ix, engine))
                conn.exec(statement);
    for (const SubstringIndexDef& ix : substringIndexes())
        if (ix.bigramSinceVersion == version)
            for (const QString& statement : createBigramIndexSql(ix, engine))
                conn.exec(statement);

    // Files made before the connection stamped new ones are stamped as this system's own.
    if (version == 3 && engine == db::Engine::SQLite)
        conn.exec(QStringLiteral("pragma application_id=%1").arg(db::kSqliteApplicationId));

    // Pinyin order for "order by ... collate zh", as the client sorts texts (case-insensitive:
    // level 2). Nondeterministic: texts of one key compare equal, as on the client, and the
    // statement's own later keys decide. SQLite connections register theirs on opening.
    if (version == 9 && engine == db::Engine::PostgreSQL)
        conn.exec(QStringLiteral("create collation if not exists zh (provider = icu, "
                                 "locale = 'zh-u-co-pinyin-ks-level2', deterministic = false)"));

    if (version == 1 && engine == db::Engine::PostgreSQL) {
        conn.exec(QString::fromUtf8(kRemoveKeyWordsPg));
        conn.exec(QString::fromUtf8(kDateDiffPg));
    }

    // A database from before the line was stored: the generic console clears every service
    // module at its start, so one that has a module on has been used by the exhibition line.
    if (version == 7)
        conn.exec(QStringLiteral("update Info set F_ProductLine='EXPOKIT' where "
                                 "F_UseExhibit+F_UseHuikan+F_UseCommunion+F_UsePerson+"
                                 "F_UseExhibitTool+F_UseBuild+F_UseHotel+F_UseOtherconfirm+"
                                 "F_UseFinance>0"));

    conn.exec(QStringLiteral("insert into T_SchemaVersion (F_Version, F_AppliedAt) values (%1, %2)")
                  .arg(QString::number(version), sql::dateTime(Clock::instance().now())));
}

QString quotedIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// PostgreSQL databases are created and dropped from the maintenance database of the same server.
void openMaintenance(db::Connection& admin, const db::ConnectionSettings& settings)
{
    db::ConnectionSettings s = settings;
    s.database = QStringLiteral("postgres");
    QString error;
    if (!admin.open(s, &error))
        throw db::DbError(error);
}

QStringList sqliteSideFiles(const QString& file)
{
    return {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
            file + QStringLiteral("-journal")};
}

bool indexExists(db::Connection& conn, const QString& name)
{
    const QString sql =
        conn.isSqlite()
            ? QStringLiteral("select count(*) from sqlite_master where type='index' and "
                             "lower(name)=%1")
            : QStringLiteral("select count(*) from pg_indexes where schemaname=current_schema() "
                             "and indexname=%1");
    return conn.scalar(sql.arg(sql::q(name.toLower()))).toInt() > 0;
}

} // namespace

int currentSchemaVersion()
{
    return kCurrentVersion;
}

int schemaVersion(db::Connection& conn)
{
    return db::storedSchemaVersion(conn);
}

void migrate(db::Connection& conn, int targetVersion)
{
    const int from = schemaVersion(conn);
    if (from > kCurrentVersion)
        throw db::DbError(db::schemaVersionProblem(from, kCurrentVersion));
    if (targetVersion < from || targetVersion > kCurrentVersion)
        throw db::DbError(QStringLiteral("不能把数据库结构从版本 %1 改为版本 %2")
                              .arg(QString::number(from), QString::number(targetVersion)));
    if (from == targetVersion)
        return;
    {
        db::Transaction t(conn);
        for (int v = from + 1; v <= targetVersion; ++v)
            applyMigration(conn, v);
        t.commit();
    }
    conn.forgetCatalogue();
}

void migrate(db::Connection& conn)
{
    migrate(conn, kCurrentVersion);
}

void createSchema(db::Connection& conn)
{
    if (schemaVersion(conn) != 0)
        throw db::DbError(QStringLiteral("数据库中已经有表结构，不能重新创建"));
    migrate(conn, kCurrentVersion);
}

QStringList check(db::Connection& conn)
{
    conn.forgetCatalogue();
    QStringList problems;
    const int version = schemaVersion(conn);
    if (version != kCurrentVersion)
        problems << QStringLiteral("数据库结构版本是 %1，本程序需要版本 %2")
                        .arg(QString::number(version), QString::number(kCurrentVersion));

    for (const TableDef& t : schemaTables()) {
        const QStringList have = conn.columns(t.name);
        if (have.isEmpty()) {
            problems << QStringLiteral("缺少表 %1").arg(t.name);
            continue;
        }
        QSet<QString> lower;
        for (const QString& c : have)
            lower.insert(c.toLower());
        for (const ColumnDef& c : t.columns)
            if (!lower.contains(c.name.toLower()))
                problems << QStringLiteral("表 %1 缺少列 %2").arg(t.name, c.name);
    }
    for (const IndexDef& ix : schemaIndexes())
        if (conn.tableExists(ix.table) && !indexExists(conn, ix.name))
            problems << QStringLiteral("表 %1 缺少索引 %2").arg(ix.table, ix.name);

    for (const SubstringIndexDef& ix : substringIndexes()) {
        const bool present =
            conn.isSqlite() ? conn.tableExists(ix.ftsTable) : indexExists(conn, ix.pgIndex);
        if (conn.tableExists(ix.table) && !present)
            problems << QStringLiteral("表 %1 缺少检索索引 %2")
                            .arg(ix.table, conn.isSqlite() ? ix.ftsTable : ix.pgIndex);
        if (conn.tableExists(ix.table) && !conn.tableExists(ix.bigramTable))
            problems << QStringLiteral("表 %1 缺少检索索引 %2").arg(ix.table, ix.bigramTable);
    }

    // SQLite gets both functions from the connection itself; PostgreSQL keeps them in the schema.
    if (!conn.isSqlite()) {
        const QStringList functions{
            QStringLiteral("removekeywords(text)"),
            QStringLiteral("datediff(text,timestamp without time zone,timestamp without time "
                           "zone)")};
        for (const QString& f : functions)
            if (conn.scalar(QStringLiteral("select to_regprocedure(%1) is not null").arg(sql::q(f)))
                    .toInt() == 0)
                problems << QStringLiteral("缺少数据库函数 %1").arg(f);
        if (conn.scalar(QStringLiteral("select to_regcollation('zh') is not null")).toInt() == 0)
            problems << QStringLiteral("缺少排序规则 zh");
    }

    if (conn.tableExists(QStringLiteral("Custom"))) {
        QSqlQuery q = conn.query(QStringLiteral("select CustCode, count(*) from Custom where "
                                                "CustCode is not null group by CustCode "
                                                "having count(*) > 1 order by CustCode"));
        while (q.next())
            problems << QStringLiteral("客户编号 %1 重复 %2 次")
                            .arg(QString::number(q.value(0).toLongLong()),
                                 QString::number(q.value(1).toInt()));
    }
    // Statements such as "select RemoveKeyWords(...) from info" need exactly one company row.
    if (conn.tableExists(QStringLiteral("Info"))) {
        const int rows = conn.scalar(QStringLiteral("select count(*) from Info")).toInt();
        if (rows != 1)
            problems << QStringLiteral("公司信息表 Info 应当正好有一行，现有 %1 行").arg(rows);
    }
    return problems;
}

void createEmptyDatabase(const db::ConnectionSettings& settings)
{
    if (settings.engine == db::Engine::SQLite) {
        if (settings.database.isEmpty())
            throw db::DbError(QStringLiteral("没有指定数据库文件"));
        if (QFileInfo::exists(settings.database))
            throw db::DbError(QStringLiteral("数据库文件已经存在: %1").arg(settings.database));
        QDir().mkpath(QFileInfo(settings.database).absolutePath());
        db::Connection c;
        QString error;
        if (!c.openOrCreate(settings, &error))
            throw db::DbError(error);
        return;
    }

    db::Connection admin;
    openMaintenance(admin, settings);
    if (admin
            .scalar(QStringLiteral("select count(*) from pg_database where datname=%1")
                        .arg(sql::q(settings.database)))
            .toInt() > 0)
        throw db::DbError(QStringLiteral("数据库已经存在: %1").arg(settings.describe()));
    // Texts are Chinese: the database must hold Unicode whatever the cluster's default is.
    const QString encoding =
        admin
            .scalar(QStringLiteral("select pg_encoding_to_char(encoding) from pg_database "
                                   "where datname='template1'"))
            .toString();
    QString sql = QStringLiteral("create database %1").arg(quotedIdentifier(settings.database));
    if (encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0)
        sql += QStringLiteral(" template template0 encoding 'UTF8' lc_collate 'C' lc_ctype 'C'");
    admin.exec(sql);
}

void dropDatabase(const db::ConnectionSettings& settings)
{
    if (settings.engine == db::Engine::SQLite) {
        for (const QString& f : sqliteSideFiles(settings.database))
            if (QFileInfo::exists(f) && !QFile::remove(f))
                throw db::DbError(QStringLiteral("无法删除数据库文件 %1").arg(f));
        return;
    }
    db::Connection admin;
    openMaintenance(admin, settings);
    const QString name = quotedIdentifier(settings.database);
    // "with (force)" needs rights over every connected backend; an autovacuum worker can refuse
    // it to a non-superuser for a moment, so fall back to a plain drop and retry briefly.
    for (int attempt = 0;; ++attempt) {
        try {
            admin.exec(attempt == 0
                           ? QStringLiteral("drop database if exists %1 with (force)").arg(name)
                           : QStringLiteral("drop database if exists %1").arg(name));
            return;
        } catch (const db::DbError&) {
            if (attempt >= 30)
                throw;
            QThread::msleep(200);
        }
    }
}

} // namespace crm::database
