// Main-contact linking on a large database, against a baseline measured in the same run:
//   link  linkMainContacts (set-based, ranges of customer codes, one transaction) vs the
//         customer-by-customer loop: one contact query and one update per live customer,
//         also inside one transaction
// Both start from empty names and must leave the same names behind. The database is changed.
// Usage: bench_contacts --sqlite FILE | --pg-database NAME [--pg-server HOST[:PORT]]
//        [--pg-user U] [--pg-password P]
#include "bench/BenchSupport.h"
#include "client/centre/MainContactLinking.h"
#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/db/Connection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>
#include <utility>
#include <vector>

using namespace crm;
using namespace crm::db;

namespace {

// The loop the set-based statements replace.
qint64 linkOneByOne(Connection& conn)
{
    std::vector<qint64> codes;
    {
        QSqlQuery q = conn.query(QStringLiteral("select CustCode from Custom where Trash=0"));
        while (q.next())
            codes.push_back(q.value(0).toLongLong());
    }
    Transaction t(conn);
    qint64 updated = 0;
    for (const qint64 code : codes) {
        QString name;
        bool found = false;
        {
            QSqlQuery q =
                conn.query(QStringLiteral("select Name from Contact where CustCode=") +
                           sql::num(code) + QStringLiteral(" and Main=1 order by ContactId"));
            while (q.next()) {
                name = q.value(0).toString();
                found = true;
            }
        }
        if (!found)
            continue;
        conn.exec(QStringLiteral("update Custom set Primary_Contact=") +
                  sql::q(gbk::leftBytes(name, 30)) + QStringLiteral(" where CustCode=") +
                  sql::num(code));
        ++updated;
    }
    t.commit();
    return updated;
}

QString fingerprint(Connection& conn)
{
    return conn
        .scalar(QStringLiteral("select count(*) || '/' || coalesce(sum(length(Primary_Contact)),0) "
                               "from Custom where Trash=0"))
        .toString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    bench::parseOptions(cli, app);

    Connection conn;
    if (!bench::openDatabase(cli, conn))
        return 1;

    // Both runs start from empty names, so that their results can be compared.
    conn.exec(QStringLiteral("update Custom set Primary_Contact=''"));
    QElapsedTimer t;
    t.start();
    const qint64 base = linkOneByOne(conn);
    const double baseMs = double(t.nsecsElapsed()) / 1e6;
    const QString baseResult = fingerprint(conn);
    conn.exec(QStringLiteral("update Custom set Primary_Contact=''"));
    t.restart();
    const qint64 ours = client::linkMainContacts(conn);
    const double oursMs = double(t.nsecsElapsed()) / 1e6;
    const QString oursResult = fingerprint(conn);
    printf("link: %lld customers named (loop %lld); names %s, loop %s\n", (long long)ours,
           (long long)base, qPrintable(oursResult), qPrintable(baseResult));
    if (ours != base || oursResult != baseResult) {
        fprintf(stderr, "the two runs disagree\n");
        return 1;
    }
    bench::report("link", oursMs, baseMs, 0.5);
    return 0;
}
