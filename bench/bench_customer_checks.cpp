// The customer editor's duplicate lookups on a large database, each against a baseline
// measured in the same run:
//   substring  the selected-text check (trigram index) vs the same statement with a plain
//              "Company like '%x%'" scan
//   name       the leaving-the-name check (indexes of project group with company and key
//              name) vs the same lookup with the columns wrapped so that no index applies
//   tel        a save's telephone uniqueness lookup (a number nobody has) vs the same,
//              unindexed
// Usage: bench_customer_checks --sqlite FILE | --pg-database NAME [--pg-server HOST[:PORT]]
//        [--pg-user U] [--pg-password P] [--runs N]
#include "bench/BenchSupport.h"
#include "client/customers/DuplicateChecks.h"
#include "common/SqlText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace crm;
using namespace crm::db;
namespace customers = crm::client::customers;

namespace {

// Best of n runs, in ms.
double bestMs(int runs, const std::function<int()>& run, int* rows)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        *rows = run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

int count(Connection& conn, const QString& sql)
{
    QSqlQuery q = conn.query(sql);
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    bench::parseOptions(cli, app, {bench::runsOption(5)});
    const int runs = bench::count(cli, "runs");
    Connection conn;
    if (!bench::openDatabase(cli, conn))
        return 1;

    // A customer from the middle of the table gives the values a user would type.
    QSqlQuery sample = conn.query(QStringLiteral(
        "select CustCode, Company, F_Project, Tel from Custom where Trash=0 and CustCode >= "
        "(select (min(CustCode) + max(CustCode)) / 2 from Custom) order by CustCode limit 1"));
    if (!sample.next()) {
        fprintf(stderr, "no customers\n");
        return 1;
    }
    const customers::DuplicateScope scope{sample.value(2).toString(),
                                          sample.value(0).toLongLong() + 1};
    const QString company = sample.value(1).toString();
    // A save usually finds its telephone free: the lookup that reads most.
    const QString tel = sample.value(3).toString() + QStringLiteral("-0");
    sample = QSqlQuery();
    const QString part = company.mid(2, 4); // what a user selects: a word inside the name
    printf("customers %lld, selected text \"%s\" of \"%s\"\n",
           conn.scalar(QStringLiteral("select count(*) from Custom")).toLongLong(),
           qPrintable(part), qPrintable(company));

    const QString scopeSql = QStringLiteral(" and Trash=0 and F_Project=%1 and CustCode<>%2")
                                 .arg(sql::q(scope.project), sql::num(scope.ownCode));
    int ours = 0;
    int base = 0;
    const double subOurs = bestMs(
        runs, [&] { return int(customers::containingDuplicates(conn, part, scope).size()); },
        &ours);
    const double subBase = bestMs(
        runs,
        [&] {
            return count(conn, QStringLiteral("select CustCode from Custom where Company like "
                                              "%1%2 order by CustCode limit %3")
                                   .arg(sql::likeContains(part), scopeSql,
                                        QString::number(customers::kDuplicateLimit)));
        },
        &base);
    printf("substring: %d customers found, like found %d\n", ours, base);
    bench::report("substring", subOurs, subBase, 0.05, "ms", 2);

    const double nameOurs = bestMs(
        runs, [&] { return int(customers::nameDuplicates(conn, company, scope).size()); }, &ours);
    const QString key = customers::keyNameOf(conn, company);
    const double nameBase = bestMs(
        runs,
        [&] {
            return count(conn, QStringLiteral("select CustCode from Custom where "
                                              "(coalesce(Company,'')=%1 or "
                                              "coalesce(F_Keyname,'')=%2) and Trash=0 and "
                                              "coalesce(F_Project,'')=%3 and CustCode<>%4")
                                   .arg(sql::q(company), sql::q(key), sql::q(scope.project),
                                        sql::num(scope.ownCode)));
        },
        &base);
    printf("name: %d customers found, scan found %d\n", ours, base);
    bench::report("name", nameOurs, nameBase, 0.1, "ms", 2);

    const double telOurs = bestMs(
        runs, [&] { return int(customers::contactValueTaken(conn, "Tel", tel, scope)); }, &ours);
    const double telBase = bestMs(
        runs,
        [&] {
            return count(conn,
                         QStringLiteral("select CustCode from Custom where "
                                        "coalesce(Tel,'')=%1 and Trash=0 and "
                                        "coalesce(F_Project,'')=%2 and CustCode<>%3 "
                                        "limit 1")
                             .arg(sql::q(tel), sql::q(scope.project), sql::num(scope.ownCode)));
        },
        &base);
    bench::report("tel", telOurs, telBase, 0.1, "ms", 2);
    return 0;
}
