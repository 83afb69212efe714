#pragma once

#include "common/db/Connection.h"

#include <QCommandLineOption>

class QCommandLineParser;
class QCoreApplication;

// What every benchmark shares: the options naming its database and the line it prints per
// figure ("<figure> ours … baseline … ratio R goal <= Gx ok", or MISSED).
namespace crm::bench {

// --sqlite FILE, --pg-server, --pg-database, --pg-user, --pg-password.
void addConnectionOptions(QCommandLineParser& cli);

// --help, the connection options and the benchmark's own, then the command line read.
void parseOptions(QCommandLineParser& cli, const QCoreApplication& app,
                  const QList<QCommandLineOption>& own = {});
// --runs n: runs per measurement, the best counting.
QCommandLineOption runsOption(int defaultRuns);
// An option's value as a count of at least one.
int count(const QCommandLineParser& cli, const QString& option);

// The database the options name; false when they name none.
bool connectionFromOptions(const QCommandLineParser& cli, db::ConnectionSettings& settings);

// Every database the options name: the SQLite file, then the PostgreSQL database.
QList<db::ConnectionSettings> connectionsFromOptions(const QCommandLineParser& cli);

// Opens the database the options name, or shows the help (exit 2) when they name none; prints
// the reason and returns false when it cannot be opened.
bool openDatabase(QCommandLineParser& cli, db::Connection& conn);

// One figure against its baseline; the goal is the largest ratio ours/baseline that passes.
void report(const char* what, double ours, double base, double goal, const char* unit = "ms",
            int decimals = 1);

} // namespace crm::bench
