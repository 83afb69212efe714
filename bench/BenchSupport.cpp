/*
 * Shared command-line handling and output for the benchmarks. parseOptions registers the
 * connection options and a benchmark's own options before reading the command line.
 * connectionsFromOptions turns the parsed options into connection settings, and report prints one
 * figure against its baseline with a pass mark.
 */
#include "bench/BenchSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace crm::bench {

void addConnectionOptions(QCommandLineParser& cli)
{
    cli.addOption({"sqlite", "SQLite database file.", "file"});
    // The server, user and password have defaults, so only --pg-database decides whether
    // PostgreSQL is named.
    cli.addOption({"pg-server", "PostgreSQL host[:port].", "host", "127.0.0.1"});
    cli.addOption({"pg-database", "PostgreSQL database.", "name"});
    cli.addOption({"pg-user", "PostgreSQL user.", "user", "crmtest"});
    cli.addOption({"pg-password", "PostgreSQL password.", "password", "crmtest"});
}

void parseOptions(QCommandLineParser& cli, const QCoreApplication& app,
                  const QList<QCommandLineOption>& own)
{
    // Every option must be added before process(), which reads the command line and handles --help
    // itself.
    cli.addHelpOption();
    addConnectionOptions(cli);
    cli.addOptions(own);
    cli.process(app);
}

QCommandLineOption runsOption(int defaultRuns)
{
    return {"runs", "Runs per measurement (best counts).", "n", QString::number(defaultRuns)};
}

int count(const QCommandLineParser& cli, const QString& option)
{
    // toInt gives 0 for a missing or non-numeric value, so "abc", "0" or "-3" all become 1 run.
    return std::max(1, cli.value(option).toInt());
}

namespace {

db::ConnectionSettings sqliteSettings(const QCommandLineParser& cli)
{
    db::ConnectionSettings settings;
    settings.engine = db::Engine::SQLite;
    // A relative file is resolved against the current working directory, so a later directory
    // change does not alter it.
    settings.database = QFileInfo(cli.value("sqlite")).absoluteFilePath();
    return settings;
}

db::ConnectionSettings postgresSettings(const QCommandLineParser& cli)
{
    db::ConnectionSettings settings;
    settings.engine = db::Engine::PostgreSQL;
    settings.server = cli.value("pg-server");
    settings.database = cli.value("pg-database");
    settings.user = cli.value("pg-user");
    settings.password = cli.value("pg-password");
    return settings;
}

} // namespace

bool connectionFromOptions(const QCommandLineParser& cli, db::ConnectionSettings& settings)
{
    const QList<db::ConnectionSettings> all = connectionsFromOptions(cli);
    if (all.isEmpty())
        return false;
    // When both engines are named, SQLite wins because connectionsFromOptions lists it first.
    settings = all.first();
    return true;
}

QList<db::ConnectionSettings> connectionsFromOptions(const QCommandLineParser& cli)
{
    QList<db::ConnectionSettings> all;
    if (cli.isSet("sqlite"))
        all << sqliteSettings(cli);
    if (cli.isSet("pg-database"))
        all << postgresSettings(cli);
    return all;
}

bool openDatabase(QCommandLineParser& cli, db::Connection& conn)
{
    db::ConnectionSettings settings;
    if (!connectionFromOptions(cli, settings))
        cli.showHelp(2);
    QString error;
    if (!conn.open(settings, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

void report(const char* what, double ours, double base, double goal, const char* unit, int decimals)
{
    // A baseline of zero or less gives ratio -1, which always prints MISSED. Example: ours 5, base
    // 100 gives ratio 0.05, and with goal 0.1 it prints ok.
    const double ratio = base > 0 ? ours / base : -1;
    printf("%-7s ours %10.*f %-3s baseline %10.*f %-3s ratio %5.2f  goal <= %gx  %s\n", what,
           decimals, ours, unit, decimals, base, unit, ratio, goal,
           ratio >= 0 && ratio <= goal ? "ok" : "MISSED");
}

} // namespace crm::bench
