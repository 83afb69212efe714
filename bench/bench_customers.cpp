// Opens every live customer with the customer list's select head into a Dataset, sorts it by
// Company, and prints each measurement as a ratio against a baseline taken in the same run:
//   open   Dataset::open          vs the same query through the sqlite3 / psql shell to /dev/null
//   sort   Dataset::setSort       vs std::stable_sort of the extracted Company keys (same
//   collation) memory peak RSS growth         vs the raw size of the rows (text bytes, 8 per number
//   or date)
// Usage: bench_customers --sqlite FILE | --config Config.ini | --pg-database NAME
//        [--pg-server HOST[:PORT]] [--pg-user U] [--pg-password P] [--runs N]

#include "bench/BenchSupport.h"
#include "common/DbConfig.h"
#include "common/IniFile.h"
#include "common/db/Dataset.h"

#include <QCollator>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace crm;
using namespace crm::db;

namespace {

const char* kHead = "select *,substr(cast(F_ExhibitName as text),1,200) as F_ExhibitName_str,"
                    "substr(cast(Introduce as text),1,200) as Introduce_str,"
                    "substr(cast(F_Contact as text),1,200) as F_Contact_str from Custom "
                    "where Trash=0";

long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

double rawBytes(const Dataset& ds)
{
    const RowStore& s = ds.store();
    double total = 0;
    for (int r = 0; r < s.rowCount(); ++r)
        for (int c = 0; c < s.columnCount(); ++c) {
            if (s.isNull(r, c))
                continue;
            if (s.kind(c) == FieldKind::Text || s.kind(c) == FieldKind::Blob) {
                size_t len = 0;
                s.bytesAt(r, c, &len);
                total += double(len);
            } else {
                total += 8;
            }
        }
    return total;
}

// Best of n runs of a shell command writing the query's rows to /dev/null, in ms.
double shellMs(const QString& program, const QStringList& args, const QStringList& env, int runs)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setStandardOutputFile(QStringLiteral("/dev/null"));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(e);
        QElapsedTimer t;
        t.start();
        p.start();
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            fprintf(stderr, "baseline %s failed: %s\n", qPrintable(program),
                    p.readAllStandardError().constData());
            return -1;
        }
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    bench::parseOptions(
        cli, app, {{"config", "Config.ini with the connection.", "file"}, bench::runsOption(3)});

    ConnectionSettings s;
    if (cli.isSet("config") && !cli.isSet("sqlite")) {
        IniFile ini(cli.value("config"));
        s = settingsFromConfig(ini, QFileInfo(cli.value("config")).absolutePath());
    } else if (!bench::connectionFromOptions(cli, s)) {
        cli.showHelp(2);
    }
    const int runs = bench::count(cli, "runs");
    Connection conn;
    QString error;
    if (!conn.open(s, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString sql = QString::fromLatin1(kHead);

    // Memory first, while the process is still small: growth of the peak resident set.
    const long rssBefore = statusKb("VmRSS:");
    double openMs = 1e18;
    double raw = 0;
    int rows = 0;
    {
        Dataset ds(&conn);
        ds.setSql(sql);
        QElapsedTimer t;
        t.start();
        ds.open();
        openMs = double(t.nsecsElapsed()) / 1e6;
        const long peak = statusKb("VmHWM:");
        raw = rawBytes(ds);
        rows = ds.recordCount();
        printf("%d customers, %d columns, raw rows %.1f MB, dataset store %.1f MB (%s)\n", rows,
               ds.fieldCount(), raw / 1e6, double(ds.memoryUsed()) / 1e6,
               qPrintable(engineName(s.engine)));
        bench::report("memory", double(peak - rssBefore) / 1024.0, raw / 1048576.0, 3, "MB");
    }

    for (int i = 1; i < runs; ++i) {
        Dataset ds(&conn);
        ds.setSql(sql);
        QElapsedTimer t;
        t.start();
        ds.open();
        openMs = std::min(openMs, double(t.nsecsElapsed()) / 1e6);
    }
    double baseOpen = -1;
    if (s.engine == Engine::SQLite) {
        baseOpen = shellMs(QStringLiteral("sqlite3"), {s.database, sql}, {}, runs);
    } else {
        QString host = s.server, port = QStringLiteral("5432");
        if (host.contains(QLatin1Char(':'))) {
            port = host.section(QLatin1Char(':'), 1);
            host = host.section(QLatin1Char(':'), 0, 0);
        }
        baseOpen = shellMs(QStringLiteral("psql"),
                           {"-X", "-q", "-A", "-t", "-h", host, "-p", port, "-U", s.user, "-d",
                            s.database, "-c", sql},
                           {QStringLiteral("PGPASSWORD=") + s.password}, runs);
    }
    bench::report("open", openMs, baseOpen, 2, "ms");

    Dataset ds(&conn);
    ds.setSql(sql);
    ds.open();
    double sortMs = 1e18, baseSortMs = 1e18;
    const int company = ds.fieldIndex(QStringLiteral("Company"));
    for (int i = 0; i < runs; ++i) {
        ds.setSort(QString());
        QElapsedTimer t;
        t.start();
        ds.setSort(QStringLiteral("Company"));
        sortMs = std::min(sortMs, double(t.nsecsElapsed()) / 1e6);

        std::vector<QString> keys;
        keys.reserve(size_t(ds.recordCount()));
        for (int r = 0; r < ds.recordCount(); ++r)
            keys.push_back(ds.textAt(r, company));
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QElapsedTimer b;
        b.start();
        std::stable_sort(keys.begin(), keys.end(), [&](const QString& x, const QString& y) {
            return collator.compare(x, y) < 0;
        });
        baseSortMs = std::min(baseSortMs, double(b.nsecsElapsed()) / 1e6);
    }
    bench::report("sort", sortMs, baseSortMs, 3, "ms");
    return 0;
}
