// Saving a new customer as the customer editor does (the uniqueness lookups, then one
// transaction: the row with its allocated code and key name, the first contact, the log row)
// against a bare insert of the same row with max + 1 as its code, measured in the same run on a
// large database. Each run adds customers of its own and removes them at the end.
// Usage: bench_customer_save --sqlite FILE | --pg-database NAME [--pg-server HOST[:PORT]]
//        [--pg-user U] [--pg-password P] [--saves N]
#include "bench/BenchSupport.h"
#include "client/customers/CustomerStore.h"
#include "common/SqlText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace crm;
using namespace crm::db;
namespace customers = crm::client::customers;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

QVariantMap customer(const QString& project, int i, const char* tag)
{
    const QString n = QStringLiteral("%1%2").arg(QLatin1String(tag), QString::number(i));
    return {{"Company", QStringLiteral("基准测试公司%1").arg(n)},
            {"F_Project", project},
            {"Tel", QStringLiteral("0-%1").arg(n)},
            {"Fax", QStringLiteral("1-%1").arg(n)},
            {"Email", QStringLiteral("%1@bench.example").arg(n)},
            {"Address", QStringLiteral("基准路%1号").arg(n)},
            {"F_User", QStringLiteral("Admin")},
            {"F_Custkind", 0}};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    bench::parseOptions(cli, app, {{"saves", "Customers saved each way.", "n", "30"}});
    Connection conn;
    if (!bench::openDatabase(cli, conn))
        return 1;
    const int saves = std::max(3, cli.value("saves").toInt());
    const QString project =
        conn.scalar(QStringLiteral("select F_Project from Custom where F_Project is not null "
                                   "group by F_Project order by count(*) desc limit 1"))
            .toString();
    const qint64 before = conn.scalar(QStringLiteral("select count(*) from Custom")).toLongLong();
    printf("customers %lld, project group \"%s\", %d saves each\n", before, qPrintable(project),
           saves);

    std::vector<double> ours, base;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < saves; ++i) {
        // Ours: what 保存 does for a new customer with a first contact.
        customers::AddRequest r;
        r.values = customer(project, i, "o");
        r.contact[QStringLiteral("Name")] = QStringLiteral("联系人%1").arg(i);
        r.user = QStringLiteral("Admin");
        r.now = now;
        QElapsedTimer t;
        t.start();
        if (customers::checkUnique(conn, r.values, 0, true)) {
            fprintf(stderr, "the bench customer %d is refused as a duplicate\n", i);
            return 1;
        }
        customers::addCustomer(conn, r);
        ours.push_back(double(t.nsecsElapsed()) / 1e6);

        // Baseline: the same row, a bare insert with max + 1 as its code.
        const QVariantMap v = customer(project, i, "b");
        t.restart();
        Transaction tx(conn);
        const qint64 code =
            conn.scalar(QStringLiteral("select coalesce(max(CustCode),0)+1 from Custom"))
                .toLongLong();
        QStringList cols{QStringLiteral("CustCode"), QStringLiteral("Trash")};
        QStringList vals{sql::num(code), QStringLiteral("0")};
        for (auto it = v.begin(); it != v.end(); ++it) {
            cols << it.key();
            vals << conn.literal(it.value());
        }
        conn.exec(QStringLiteral("insert into Custom (%1) values (%2)")
                      .arg(cols.join(QLatin1Char(',')), vals.join(QLatin1Char(','))));
        tx.commit();
        base.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    bench::report("save", median(ours), median(base), 5, "ms", 2);

    // The bench's own customers go again, with what the save wrote beside them.
    Transaction tx(conn);
    const QString mine =
        QStringLiteral("select CustCode from Custom where Company like '基准测试公司%'");
    for (const char* table : {"Contact", "T_Event", "T_CltStow"}) {
        const QString column =
            QLatin1String(table) == QLatin1String("Contact")   ? QStringLiteral("CustCode")
            : QLatin1String(table) == QLatin1String("T_Event") ? QStringLiteral("F_CustCode")
                                                               : QStringLiteral("F_CltCode");
        conn.exec(QStringLiteral("delete from %1 where %2 in (%3)")
                      .arg(QLatin1String(table), column, mine));
    }
    conn.exec(QStringLiteral("delete from Custom where Company like '基准测试公司%'"));
    tx.commit();
    return 0;
}
