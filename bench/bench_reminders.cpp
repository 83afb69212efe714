// The reminder poll of the main window on a large database, for the salesman with the most due
// reminders, each against a baseline measured in the same run:
//   tick  a tick that finds nothing new (the tally of the due reminders) vs a bare count of
//         the same index range, the least the engine can do to look at those reminders
//   list  a tick that reads the list again (every due reminder with its minutes left) vs the
//         same rows selected without the minutes left or the order
// Usage: bench_reminders --sqlite FILE | --pg-database NAME [--pg-server HOST[:PORT]]
//        [--pg-user U] [--pg-password P] [--runs N]
#include "bench/BenchSupport.h"
#include "client/main/ReminderPoll.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using namespace crm;
using namespace crm::db;

namespace {

// Best of n runs of reading every row of the statement, in ms.
double readMs(Connection& conn, const QString& sql, int runs, int* rows)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        Dataset ds(&conn);
        ds.setSql(sql);
        ds.open();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        *rows = ds.recordCount();
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    const QCommandLineOption runs = bench::runsOption(20);
    bench::parseOptions(cli, app, {runs});
    Connection conn;
    if (!bench::openDatabase(cli, conn))
        return 1;
    const int n = bench::count(cli, runs.names().constFirst());
    const QDateTime now = QDateTime::currentDateTime();

    // The salesman the poll costs most.
    QSqlQuery most = conn.query(
        QStringLiteral("select F_User, count(*) as n from T_Schedule where awoke=1 and "
                       "f_AwokeDone=0 and F_AwokeDue<=%1 group by F_User order by n desc limit 1")
            .arg(sql::dateTime(now)));
    if (!most.next()) {
        fprintf(stderr, "no due reminders in this database (crmdb demo makes some)\n");
        return 1;
    }
    const QString user = most.value(0).toString();
    const qint64 due = most.value(1).toLongLong();
    most.finish();
    const qint64 records =
        conn.scalar(QStringLiteral("select count(*) from T_Schedule")).toLongLong();
    printf("%lld contact records; %s has %lld due reminders\n", records, qPrintable(user), due);

    const QString where = QStringLiteral(" from T_Schedule where F_User=%1 and awoke=1 and "
                                         "f_AwokeDone=0 and F_AwokeDue<=%2")
                              .arg(sql::q(user), sql::dateTime(now));
    int rows = 0;
    const double tick = readMs(conn, client::ReminderPoll::dueTallySql(user, now), n, &rows);
    const double count = readMs(conn, QStringLiteral("select count(*)") + where, n, &rows);
    bench::report("tick", tick, count, 3, "ms", 2);
    const double list = readMs(conn, client::ReminderPoll::dueReminderSql(user, now), n, &rows);
    const double plain = readMs(conn, QStringLiteral("select *") + where, n, &rows);
    bench::report("list", list, plain, 2, "ms", 2);
    return 0;
}
