// The centre's customer lists on a large database, against a baseline measured in the same run:
//   root   the root preset of a salesman without "see all customers", one page of 500 rows,
//          release days included, vs the old unpaged statement of the same restrictions
//   page   the same page vs the same page without the release-days column
// Usage: bench_centre --sqlite FILE | --pg-database NAME [--pg-server HOST[:PORT]]
//        [--pg-user U] [--pg-password P] [--runs N]
#include "bench/BenchSupport.h"
#include "client/centre/CustomerListComposer.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using namespace crm;
using namespace crm::db;
namespace centre = crm::client::centre;

namespace {

double openMs(Connection& conn, const QString& sql, int runs, int* rows)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        Dataset ds(&conn);
        ds.setSql(sql);
        QElapsedTimer t;
        t.start();
        try {
            ds.open();
        } catch (const std::exception& e) {
            fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(sql));
            throw;
        }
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
    cli.addHelpOption();
    bench::addConnectionOptions(cli);
    cli.addOption({"runs", "Runs per measurement (best counts).", "n", "3"});
    cli.process(app);

    const int runs = std::max(1, cli.value("runs").toInt());
    Connection conn;
    if (!bench::openDatabase(cli, conn))
        return 1;

    // The salesman with the most customers, allowed every category there is.
    client::SessionContext session;
    session.roleName = QStringLiteral("业务员");
    session.userName = conn.scalar(QStringLiteral("select F_User from Custom group by F_User "
                                                  "order by count(*) desc limit 1"))
                           .toString();
    QStringList codes;
    {
        QSqlQuery q = conn.query(QStringLiteral("select distinct Category from Custom"));
        while (q.next())
            codes << q.value(0).toString();
    }
    session.operableCategories = codes.join(QLatin1Char(','));
    const centre::CustomerListComposer composer(session, QDate::currentDate());
    const QString page = composer.root(centre::CustomerList::Main, 500);

    const QString oldHead =
        QStringLiteral("select *,substr(cast(F_ExhibitName as text),1,200) as F_ExhibitName_str,"
                       "substr(cast(Introduce as text),1,200) as Introduce_str,"
                       "substr(cast(F_Contact as text),1,200) as F_Contact_str from Custom");
    const QString marker = QStringLiteral(" as F_ReleaseDays from Custom");
    const QString where = page.mid(page.indexOf(marker) + marker.size());
    const QString old = oldHead + where.left(where.indexOf(QStringLiteral(" order by ")));
    const QString plainPage = oldHead + where;

    int ours = 0, base = 0;
    const double rootOurs = openMs(conn, page, runs, &ours);
    const double rootBase = openMs(conn, old, runs, &base);
    printf("root of %s: %d rows listed of %d\n", qPrintable(session.userName), ours, base);
    bench::report("root", rootOurs, rootBase, 0.1);
    const double plain = openMs(conn, plainPage, runs, &base);
    bench::report("page", rootOurs, plain, 5);
    return 0;
}
