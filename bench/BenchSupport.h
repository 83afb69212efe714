#pragma once

#include "common/db/Connection.h"

class QCommandLineParser;

// What every benchmark shares: the options naming its database and the line it prints per
// figure ("<figure> ours … baseline … ratio R goal <= Gx ok", or MISSED).
namespace crm::bench {

// --sqlite FILE, --pg-server, --pg-database, --pg-user, --pg-password.
void addConnectionOptions(QCommandLineParser& cli);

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
