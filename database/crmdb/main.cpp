// crmdb: creates, checks, migrates, fills with demo data and copies the CRM database.
#include "common/AppFolders.h"
#include "common/DatabaseLine.h"
#include "common/DbConfig.h"
#include "common/IniFile.h"
#include "common/db/Connection.h"
#include "database/AppRole.h"
#include "database/Copy.h"
#include "database/Demo.h"
#include "database/Schema.h"
#include "database/Seed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>

#include <optional>

using namespace crm;

namespace {

// Function-local static, so every caller shares one stdout stream that is created on first use;
// results go here, while progress and errors go to err() on stderr.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// A mistake on the command line, as opposed to a database that failed.
struct UsageError
{
    QString message;
};

// Registers the six connection options under a prefix: empty for init, check, migrate, demo and
// line, and "from-" or "to-" for copy, so --pg-server and --to-pg-server are separate options;
// role only prefixes the help text.
void addConnectionOptions(QCommandLineParser& p, const QString& prefix, const QString& role)
{
    p.addOption({prefix + QStringLiteral("config"),
                 role + QStringLiteral("Config.ini（读取或写入其中的 DBConn 节）"),
                 QStringLiteral("file")});
    p.addOption({prefix + QStringLiteral("sqlite"), role + QStringLiteral("SQLite 数据库文件"),
                 QStringLiteral("file")});
    p.addOption({prefix + QStringLiteral("pg-server"),
                 role + QStringLiteral("PostgreSQL 服务器 HOST[:PORT]"), QStringLiteral("host")});
    p.addOption({prefix + QStringLiteral("pg-database"),
                 role + QStringLiteral("PostgreSQL 数据库名"), QStringLiteral("name")});
    p.addOption({prefix + QStringLiteral("pg-user"), role + QStringLiteral("PostgreSQL 用户"),
                 QStringLiteral("user")});
    p.addOption({prefix + QStringLiteral("pg-password"), role + QStringLiteral("PostgreSQL 密码"),
                 QStringLiteral("password")});
}

// Where a command works: the settings to open, plus enough about where they came from for runInit
// to decide whether to write them back to Config.ini.
struct Target
{
    db::ConnectionSettings settings;
    QString configPath;            // the Config.ini named, if any
    bool explicitSettings = false; // given by --sqlite or --pg-*, not read from the config
};

QString configDir(const QString& configPath)
{
    return QFileInfo(configPath).absolutePath();
}

// Base folder for relative SQLite paths, used both when reading settings from a config and when
// writing them back.
QString dataDirOf(const QString& configPath)
{
    return dataFolderFor(configPath);
}

// Resolves one database from the options carrying the given prefix, in this order: --sqlite, then
// --pg-*, then a Config.ini named by --config or, when defaultConfig is set, the programs' own.
// Conflicting or missing choices throw UsageError; nothing is opened here.
Target connectionFrom(const QCommandLineParser& p, const QString& prefix, bool defaultConfig)
{
    Target t;
    auto value = [&](const char* name) { return p.value(prefix + QLatin1String(name)); };
    t.configPath = value("config");
    const QString sqlite = value("sqlite");
    // Only --pg-server or --pg-database selects PostgreSQL; --pg-user or --pg-password given alone
    // are ignored and the config path below is taken.
    const bool pg = p.isSet(prefix + QStringLiteral("pg-server")) ||
                    p.isSet(prefix + QStringLiteral("pg-database"));
    if (!sqlite.isEmpty() && pg)
        throw UsageError{QStringLiteral("--%1sqlite 和 --%1pg-* 只能选一种").arg(prefix)};
    if (!sqlite.isEmpty()) {
        // A relative file lives where the programs look for it when a config is named.
        const QString base = t.configPath.isEmpty() ? QDir::currentPath() : dataDirOf(t.configPath);
        t.settings.engine = db::Engine::SQLite;
        // absoluteFilePath leaves an absolute path unchanged and resolves a relative one against
        // base; cleanPath removes . and .. segments, so "../db/crm.db" from /x/data becomes
        // /x/db/crm.db.
        t.settings.database = QDir::cleanPath(QDir(base).absoluteFilePath(sqlite));
        t.explicitSettings = true;
        return t;
    }
    if (pg) {
        t.settings.engine = db::Engine::PostgreSQL;
        t.settings.server = value("pg-server");
        t.settings.database = value("pg-database");
        t.settings.user = value("pg-user");
        t.settings.password = value("pg-password");
        // The server may be left empty; only the database name is required.
        if (t.settings.database.isEmpty())
            throw UsageError{QStringLiteral("缺少 --%1pg-database").arg(prefix)};
        t.explicitSettings = true;
        return t;
    }
    if (t.configPath.isEmpty() && defaultConfig)
        t.configPath = appFolders().configFile; // the programs' own, beside them or the user's
    if (t.configPath.isEmpty())
        throw UsageError{QStringLiteral("请用 --%1config、--%1sqlite 或 --%1pg-database 指定数据库")
                             .arg(prefix)};
    // A config that cannot be loaded is reported as a usage error, not a database error, so main
    // exits with 2.
    IniFile ini(t.configPath);
    if (!ini.load())
        throw UsageError{QStringLiteral("读不到配置文件 %1").arg(t.configPath)};
    // This replaces the settings entirely; explicitSettings stays false, which keeps runInit from
    // writing the same values back to the file they came from.
    t.settings = settingsFromConfig(ini, dataDirOf(t.configPath));
    // DBConn may hold the programs' login, which cannot change the schema: crmdb works as the
    // owner whenever Config.ini names one.
    const db::ConnectionSettings owner = ownerSettingsFromConfig(ini, t.settings);
    // An owner entry without a user name leaves the DBConn login in place.
    if (!owner.user.isEmpty())
        t.settings = owner;
    if (t.settings.database.isEmpty())
        throw UsageError{QStringLiteral("%1 的 DBConn 节没有指定数据库").arg(t.configPath)};
    return t;
}

// Turns a failed open into the same DbError that failed statements raise, so main reports both
// alike with exit code 1.
void openOrThrow(db::Connection& conn, const db::ConnectionSettings& s)
{
    QString error;
    if (!conn.open(s, &error))
        throw db::DbError(error);
}

// Prints one line on stderr per callback, e.g. "copy: 40%", with the detail in parentheses only
// when it is not empty; stdout is left for the result lines.
database::ProgressFn progressToStderr(const QString& what)
{
    return [what](int percent, const QString& detail) {
        err() << what << QStringLiteral(": ") << percent << QStringLiteral("%");
        if (!detail.isEmpty())
            err() << QStringLiteral(" (") << detail << QStringLiteral(")");
        err() << Qt::endl;
    };
}

// Creates the database, initialises it, stamps the product line, optionally adds the restricted
// app role and records the settings in Config.ini. defaultConfig is false, so init only touches a
// database named on the command line, never the programs' own config.
int runInit(const QCommandLineParser& p)
{
    const Target t = connectionFrom(p, QString(), false);
    const QString appUser = p.value(QStringLiteral("app-user"));
    const QString appPassword = p.value(QStringLiteral("app-password"));
    // All option checks run before anything is dropped or created, so a bad option leaves an
    // existing database untouched.
    if (!appUser.isEmpty() && t.settings.engine == db::Engine::SQLite)
        throw UsageError{QStringLiteral("--app-user 只用于 PostgreSQL：SQLite 数据库是单机文件")};
    if (!appUser.isEmpty() && appPassword.isEmpty())
        throw UsageError{QStringLiteral("--app-user 需要 --app-password")};
    // --line is trimmed and upper-cased, so " expokit " is accepted as EXPOKIT; without the option
    // the base kit code is used.
    const QString line = p.isSet(QStringLiteral("line"))
                             ? p.value(QStringLiteral("line")).trimmed().toUpper()
                             : baseKitCode();
    if (!isIndustryCode(line))
        throw UsageError{QStringLiteral("--line 须为 BASEKIT 或 EXPOKIT")};
    QString dropError;
    // With --force a failed drop is remembered rather than thrown: it only matters if the create
    // below then fails, and then it is added to that message.
    if (p.isSet(QStringLiteral("force"))) {
        try {
            database::dropDatabase(t.settings);
        } catch (const db::DbError& e) {
            dropError = e.message(); // nothing to drop is fine; otherwise told below
        }
    }
    // Makes the folder that will hold the SQLite file; the mkpath result is not checked, so a
    // failure shows up as an error from createEmptyDatabase.
    if (t.settings.engine == db::Engine::SQLite)
        QDir().mkpath(QFileInfo(t.settings.database).absolutePath());
    try {
        database::createEmptyDatabase(t.settings);
    } catch (const db::DbError& e) {
        // Rethrows with a hint: suggest --force when no drop was tried or the drop succeeded
        // (dropError empty), otherwise append the drop's own error.
        throw db::DbError(e.message() +
                          (dropError.isEmpty()
                               ? QStringLiteral("（已存在的数据库可加 --force 先删除）")
                               : QStringLiteral("（删除失败: %1）").arg(dropError)));
    }
    db::Connection conn;
    openOrThrow(conn, t.settings);
    // The line is set after initialize, on the same connection that initialize used.
    database::initialize(conn);
    setDatabaseLine(conn, line);
    out() << QStringLiteral("已创建并初始化 %1，结构版本 %2，产品线 %3")
                 .arg(t.settings.describe(), QString::number(database::schemaVersion(conn)), line)
          << Qt::endl;
    if (!appUser.isEmpty()) {
        database::createAppRole(conn, appUser, appPassword);
        // current_user reports the login crmdb itself connected with, which is the owner of what
        // it just created.
        out() << QStringLiteral("程序用的数据库角色 %1 只能读写数据行，所有者是 %2")
                     .arg(appUser, conn.scalar(QStringLiteral("select current_user")).toString())
              << Qt::endl;
    }
    // Config.ini is written only when one was named and there is something new to record: settings
    // given on the command line, or an app role. Settings that were just read from this same file
    // and have no role added are not rewritten.
    if (!t.configPath.isEmpty() && (t.explicitSettings || !appUser.isEmpty())) {
        QDir().mkpath(configDir(t.configPath));
        IniFile ini(t.configPath);
        ini.load(); // a new file is fine; an existing one keeps its other sections
        db::ConnectionSettings programs = t.settings;
        if (!appUser.isEmpty()) {
            // The programs log in with their own role; only the console's restore and crmdb
            // read the owner's login.
            programs.user = appUser;
            programs.password = appPassword;
        }
        writeSettingsToConfig(ini, programs, dataDirOf(t.configPath));
        if (!appUser.isEmpty()) {
            writeOwnerToConfig(ini, t.settings.user, t.settings.password);
        } else {
            ini.removeKey(QStringLiteral("DBOwner"), QStringLiteral("User"));
            ini.removeKey(QStringLiteral("DBOwner"), QStringLiteral("Password"));
        }
        if (!ini.save())
            throw db::DbError(QStringLiteral("无法写入 %1").arg(t.configPath));
        out() << QStringLiteral("已写入 %1 的 DBConn 节%2")
                     .arg(t.configPath,
                          appUser.isEmpty() ? QString() : QStringLiteral("和 DBOwner 节"))
              << Qt::endl;
    }
    return 0;
}

// Prints the schema version next to this program's, runs database::check and, on SQLite, adds
// integrity_check rows; returns 1 when any problem was found, 0 otherwise.
int runCheck(const QCommandLineParser& p)
{
    const Target t = connectionFrom(p, QString(), true);
    db::Connection conn;
    openOrThrow(conn, t.settings);
    out() << t.settings.describe() << Qt::endl;
    out() << QStringLiteral("结构版本: %1（本程序: %2）")
                 .arg(QString::number(database::schemaVersion(conn)),
                      QString::number(database::currentSchemaVersion()))
          << Qt::endl;
    QStringList problems = database::check(conn);
    if (problems.isEmpty())
        out() << QStringLiteral("产品线: %1").arg(databaseLine(conn)) << Qt::endl;
    if (conn.isSqlite()) {
        // SQLite's integrity_check returns a single row "ok" for a sound file and otherwise one
        // row per problem, so each row other than "ok" becomes a problem.
        QSqlQuery q = conn.query(QStringLiteral("pragma integrity_check"));
        while (q.next()) {
            const QString line = q.value(0).toString();
            if (line != QLatin1String("ok"))
                problems << QStringLiteral("SQLite 完整性检查: ") + line;
        }
    }
    if (problems.isEmpty()) {
        out() << QStringLiteral("没有发现问题") << Qt::endl;
        return 0;
    }
    for (const QString& problem : std::as_const(problems))
        out() << QStringLiteral("问题: ") << problem << Qt::endl;
    return 1;
}

int runMigrate(const QCommandLineParser& p)
{
    const Target t = connectionFrom(p, QString(), true);
    db::Connection conn;
    openOrThrow(conn, t.settings);
    // Read before migrating so the output shows the step, e.g. "3 → 5", or the same number twice
    // when the version did not change.
    const int before = database::schemaVersion(conn);
    database::migrate(conn);
    out() << QStringLiteral("结构版本 %1 → %2")
                 .arg(QString::number(before), QString::number(database::schemaVersion(conn)))
          << Qt::endl;
    return 0;
}

// Options are checked before connecting. --customers has no default: leaving it out gives an empty
// string, toInt fails, and the result is a usage error.
int runDemo(const QCommandLineParser& p)
{
    bool ok = false;
    const int customers = p.value(QStringLiteral("customers")).toInt(&ok);
    if (!ok || customers <= 0)
        throw UsageError{QStringLiteral("--customers 须为正整数")};
    // The seed defaults to 1; toUInt rejects negative numbers and values beyond the unsigned
    // range.
    quint32 seed = 1;
    if (p.isSet(QStringLiteral("seed"))) {
        seed = p.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            throw UsageError{QStringLiteral("--seed 须为非负整数")};
    }
    const Target t = connectionFrom(p, QString(), true);
    db::Connection conn;
    openOrThrow(conn, t.settings);
    // --if-empty looks only at the Custom table; one existing customer is enough to skip the whole
    // run with exit code 0.
    if (p.isSet(QStringLiteral("if-empty"))) {
        const qint64 existing =
            conn.scalar(QStringLiteral("select count(*) from Custom")).toLongLong();
        if (existing > 0) {
            out() << QStringLiteral("%1 已有 %2 个客户，没有再写入演示数据")
                         .arg(t.settings.describe(), QString::number(existing))
                  << Qt::endl;
            return 0;
        }
    }
    QElapsedTimer timer;
    timer.start();
    database::DemoOptions options;
    options.customers = customers;
    options.seed = seed;
    options.progress = progressToStderr(QStringLiteral("demo"));
    const database::DemoSummary s = database::createDemoData(conn, options);
    // The code range assumes the new customers got consecutive codes starting at firstCode, e.g.
    // firstCode 1001 with 50 customers prints 1001-1050.
    out() << QStringLiteral("演示数据已写入 %1（%2 秒）")
                 .arg(t.settings.describe(), QString::number(timer.elapsed() / 1000.0, 'f', 1))
          << Qt::endl
          << QStringLiteral("客户 %1 个（编号 %2-%3），联系人 %4，联系记录 %5（提醒 %6），"
                            "新展会 %7，服务记录 %8，财务记录 %9")
                 .arg(QString::number(s.customers), QString::number(s.firstCode),
                      QString::number(s.firstCode + s.customers - 1), QString::number(s.contacts),
                      QString::number(s.schedules), QString::number(s.reminders),
                      QString::number(s.exhibitions), QString::number(s.serviceRows),
                      QString::number(s.financeRows))
          << Qt::endl
          << QStringLiteral("演示业务员（普通用户，空密码）: ")
          << s.users.join(QStringLiteral("、")) << Qt::endl;
    return 0;
}

// With no code given this only reports. With a code it normalises, validates and stores it, then
// reads the line back from the database for the report.
int runLine(const QCommandLineParser& p, const QString& newLine)
{
    const Target t = connectionFrom(p, QString(), true);
    db::Connection conn;
    openOrThrow(conn, t.settings);
    if (!newLine.isEmpty()) {
        const QString line = newLine.trimmed().toUpper();
        if (!isIndustryCode(line))
            throw UsageError{QStringLiteral("产品线须为 BASEKIT 或 EXPOKIT")};
        setDatabaseLine(conn, line);
    }
    out() << QStringLiteral("%1 的产品线: %2").arg(t.settings.describe(), databaseLine(conn))
          << Qt::endl;
    return 0;
}

// Neither side falls back to the default config, so both --from-* and --to-* must name a database.
// The count table is printed whether or not the copy committed, so any mismatch can be seen.
int runCopy(const QCommandLineParser& p)
{
    const Target from = connectionFrom(p, QStringLiteral("from-"), false);
    const Target to = connectionFrom(p, QStringLiteral("to-"), false);
    QElapsedTimer timer;
    timer.start();
    const database::CopyResult r = database::copyDatabase(from.settings, to.settings,
                                                          progressToStderr(QStringLiteral("copy")));
    // The first column is as wide as the longest table name and at least 5, the width of the
    // "table" header; counts are right-aligned in 10 characters, and rows whose counts differ get
    // a trailing ≠.
    int width = 5;
    for (const database::TableCount& c : r.tables)
        width = qMax(width, int(c.table.size()));
    out() << QStringLiteral("%1 %2 %3")
                 .arg(QStringLiteral("table").leftJustified(width),
                      QStringLiteral("source").rightJustified(10),
                      QStringLiteral("target").rightJustified(10))
          << Qt::endl;
    for (const database::TableCount& c : r.tables) {
        out() << QStringLiteral("%1 %2 %3%4")
                     .arg(c.table.leftJustified(width),
                          QString::number(c.source).rightJustified(10),
                          QString::number(c.target).rightJustified(10),
                          c.source == c.target ? QString() : QStringLiteral("  ≠"))
              << Qt::endl;
    }
    if (!r.committed) {
        err() << QStringLiteral("行数不一致，复制已撤销，目标数据库没有改变") << Qt::endl;
        return 1;
    }
    // The copied heartbeat and sessions describe the source at the moment of the copy: none
    // of them runs on the target, and a console started on it would take them for a live one.
    {
        // A separate connection to the target, opened only after the copy committed; both deletes
        // run in one transaction and take effect together on commit.
        db::Connection target;
        openOrThrow(target, to.settings);
        db::Transaction t(target);
        target.exec(QStringLiteral("delete from T_ServerHeartbeat"));
        target.exec(QStringLiteral("delete from T_OnlineUsers"));
        t.commit();
    }
    out() << QStringLiteral("已从 %1 复制到 %2（%3 秒）")
                 .arg(from.settings.describe(), to.settings.describe(),
                      QString::number(timer.elapsed() / 1000.0, 'f', 1))
          << Qt::endl;
    return 0;
}

} // namespace

// All options for every command are registered and parsed up front, then dispatch goes by the
// first positional argument. Exit codes: 0 on success, 1 for a database error, failed check or
// undone copy, and 2 for usage errors.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("crmdb"));

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("CRM 数据库工具\n"
                       "  init     创建空数据库并写入初始数据（--force 先删除已有的）\n"
                       "  check    显示结构版本并检查数据库\n"
                       "  migrate  把数据库升级到本程序的结构版本\n"
                       "  demo     写入演示数据（--customers N [--seed S] [--if-empty]）\n"
                       "  line     显示数据库所属的产品线；line BASEKIT|EXPOKIT 改为该产品线\n"
                       "  copy     把一个数据库整个复制到另一个（--from-* 与 --to-*）\n"
                       "未指定数据库时，check、migrate、demo 和 line 读取程序的 Config.ini\n"
                       "（程序目录可写时在程序旁边，否则在 ~/.config/veloran-crm/）。"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"),
                            QStringLiteral("init | check | migrate | demo | line | copy"));
    addConnectionOptions(p, QString(), QString());
    addConnectionOptions(p, QStringLiteral("from-"), QStringLiteral("源: "));
    addConnectionOptions(p, QStringLiteral("to-"), QStringLiteral("目标: "));
    p.addOption({QStringLiteral("force"), QStringLiteral("init: 先删除已有的数据库")});
    p.addOption({QStringLiteral("app-user"),
                 QStringLiteral("init (PostgreSQL): 另建程序用的登录角色，只能读写数据行"),
                 QStringLiteral("role")});
    p.addOption({QStringLiteral("app-password"), QStringLiteral("init: 程序用角色的密码"),
                 QStringLiteral("password")});
    p.addOption({QStringLiteral("line"),
                 QStringLiteral("init: 数据库所属的产品线 BASEKIT（默认）或 EXPOKIT"),
                 QStringLiteral("code")});
    p.addOption({QStringLiteral("customers"), QStringLiteral("demo: 客户数"), QStringLiteral("n")});
    p.addOption({QStringLiteral("if-empty"), QStringLiteral("demo: 只在还没有客户时写入")});
    p.addOption(
        {QStringLiteral("seed"), QStringLiteral("demo: 随机种子（默认 1）"), QStringLiteral("s")});
    p.process(app);

    const QStringList args = p.positionalArguments();
    // Only line accepts a second positional argument, the new product line code; any other count
    // is rejected before dispatch.
    const bool lineWithCode = args.size() == 2 && args.first() == QLatin1String("line");
    if (args.size() != 1 && !lineWithCode) {
        err() << QStringLiteral(
                     "请给出一个命令：init、check、migrate、demo、line 或 copy（--help 查看用法）")
              << Qt::endl;
        return 2;
    }
    const QString command = args.first();
    try {
        if (command == QLatin1String("init"))
            return runInit(p);
        if (command == QLatin1String("check"))
            return runCheck(p);
        if (command == QLatin1String("migrate"))
            return runMigrate(p);
        if (command == QLatin1String("demo"))
            return runDemo(p);
        if (command == QLatin1String("line"))
            return runLine(p, args.value(1));
        if (command == QLatin1String("copy"))
            return runCopy(p);
        err() << QStringLiteral("未知命令 %1（--help 查看用法）").arg(command) << Qt::endl;
        return 2;
    } catch (const UsageError& e) {
        err() << e.message << Qt::endl;
        return 2;
    } catch (const db::DbError& e) {
        err() << QStringLiteral("错误: ") << e.message() << Qt::endl;
        if (!e.statement().isEmpty())
            err() << QStringLiteral("语句: ") << e.statement().left(500) << Qt::endl;
        return 1;
    }
}
