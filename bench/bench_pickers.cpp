// The customer picker's searches on a large database, each against a baseline measured in the
// same run:
//   empty  an empty search (capped, plus the "more rows" probe) vs the same statement uncapped
//   name   a fuzzy name search that matches nothing (escaped pattern, capped) vs the plain
//          "Company like '%name%'" statement uncapped
// Usage: bench_pickers --sqlite FILE | --pg-database NAME [--pg-server HOST[:PORT]]
//        [--pg-user U] [--pg-password P] [--runs N]
#include "bench/BenchSupport.h"
#include "client/core/SessionContext.h"
#include "client/customers/CustomerSearch.h"
#include "common/db/Dataset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

using namespace crm;
using namespace crm::db;
namespace customers = crm::client::customers;

namespace {

// Best of n runs of opening the statement (and the probe, when given), in ms.
double openMs(Connection& conn, const QString& sql, const QString& probe, int runs, int* rows)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        Dataset ds(&conn);
        ds.setSql(sql);
        QElapsedTimer t;
        t.start();
        ds.open();
        if (!probe.isEmpty())
            conn.scalar(probe);
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        *rows = ds.recordCount();
    }
    return best;
}

QString uncapped(const QString& sql)
{
    return sql.left(sql.lastIndexOf(QStringLiteral(" limit ")));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    bench::parseOptions(cli, app, {bench::runsOption(3)});
    const int runs = bench::count(cli, "runs");
    Connection conn;
    if (!bench::openDatabase(cli, conn))
        return 1;
    client::SessionContext session;
    session.roleName = QStringLiteral("超级管理员");

    int ours = 0;
    int base = 0;
    const customers::CustomerQuery empty = customers::customerSearchSql({}, session);
    const double emptyOurs = openMs(conn, empty.sql, empty.more, runs, &ours);
    const double emptyBase = openMs(conn, uncapped(empty.sql), {}, runs, &base);
    printf("empty search: %d rows listed of %d\n", ours, base);
    bench::report("empty", emptyOurs, emptyBase, 0.1);

    customers::CustomerSearch byName;
    byName.names = QStringLiteral("没有这家公司");
    const customers::CustomerQuery name = customers::customerSearchSql(byName, session);
    const QString plain =
        QStringLiteral("select CustCode,Company,F_User,Category,F_Project,\"date\",FCustCode,"
                       "FCompany from Custom where Trash=0 and (Company like '%没有这家公司%') "
                       "order by CustCode");
    const double nameOurs = openMs(conn, name.sql, {}, runs, &ours);
    const double nameBase = openMs(conn, plain, {}, runs, &base);
    bench::report("name", nameOurs, nameBase, 1.5);
    return 0;
}
