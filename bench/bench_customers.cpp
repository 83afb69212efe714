// Opens every live customer with the customer list's select head into a Dataset, sorts it by
// Company, and prints each measurement as a ratio against a baseline taken in the same run:
//   open   Dataset::open          vs the same query through the sqlite3 / psql shell to /dev/null
//   sort   Dataset::setSort       vs std::stable_sort of the extracted Company keys (same
//   collation) memory peak RSS growth         vs the raw size of the rows (text bytes, 8 per number
//   or date)
// and, on PostgreSQL, the centre's capped list of a super administrator (1000 rows of the
// whole register), each against the same statements through psql to /dev/null:
//   sort_company      a title sort on 公司名称: the page read again in that order (PagedList)
//                     and sorted on the screen (Dataset::setSort)
//   quickfind_2       a quick find by company with two characters (too short for the trigram
//                     index), as the centre reads it: the page and the look past it
//   quickfind_sorted  the same while the list is sorted by 公司名称
// (a sort on 公司名称 orders the page in pinyin, "collate zh", in ours and in psql's alike), and
// on SQLite, against the same page statement in the engine's own order on this connection:
//   sort_pinyin       the title sort on 公司名称 as sort_company
// and on both engines, a quick find by company with two characters through the table of
// two-character runs, against the same statement with the plain like it replaces:
//   quickfind_2_rare  the rarest two-character run of the company names
//   quickfind_2_none  two characters no company name holds
// (and, printed without a goal, quickfind_2_common: the most common run besides legal forms)
// Usage: bench_customers --sqlite FILE | --config Config.ini | --pg-database NAME
//        [--pg-server HOST[:PORT]] [--pg-user U] [--pg-password P] [--runs N]

#include "bench/BenchSupport.h"
#include "client/centre/CustomerListComposer.h"
#include "common/DbConfig.h"
#include "common/IniFile.h"
#include "common/db/Dataset.h"
#include "common/db/PagedList.h"

#include <QCollator>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>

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

// The two-character run found in the most company names, leaving out the legal forms that
// nearly every name has.
QString commonPair(Connection& conn)
{
    QHash<QString, int> seen;
    QSqlQuery q =
        conn.query(QStringLiteral("select Company from Custom order by CustCode limit 2000"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        QSet<QString> once;
        for (qsizetype i = 0; i + 2 <= name.size(); ++i)
            once.insert(name.mid(i, 2));
        for (const QString& pair : once)
            if (!QStringLiteral("股份有限公司有限责任公司集团").contains(pair))
                ++seen[pair];
    }
    QString best;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (best.isEmpty() || it.value() > seen.value(best))
            best = it.key();
    return best;
}

// The centre's capped list against psql running the same page and look past it.
void centreFigures(Connection& conn, const ConnectionSettings& s, int runs)
{
    client::SessionContext admin;
    admin.userName = QStringLiteral("Admin");
    admin.roleName = QStringLiteral("超级管理员");
    admin.rights.fill(true);
    const QDate today = QDate::currentDate();
    client::centre::CustomerListComposer composer(admin, today);
    composer.useSubstringIndex(conn);
    const QString root = composer.root(client::centre::CustomerList::Main);
    const QString pair = commonPair(conn);
    const QString found =
        composer.quickFind(client::centre::CustomerList::Main, QStringLiteral("Company"), pair);

    QString host = s.server, port = QStringLiteral("5432");
    if (host.contains(QLatin1Char(':'))) {
        port = host.section(QLatin1Char(':'), 1);
        host = host.section(QLatin1Char(':'), 0, 0);
    }
    const auto psqlMs = [&](const db::PageQuery& q) {
        return shellMs(QStringLiteral("psql"),
                       {"-X", "-q", "-A", "-t", "-h", host, "-p", port, "-U", s.user, "-d",
                        s.database, "-c", q.page, "-c", q.more},
                       {QStringLiteral("PGPASSWORD=") + s.password}, runs);
    };
    const QString company = QStringLiteral("Company");
    printf("psql start-up (select 1, in every baseline): %.1f ms\n",
           psqlMs({QStringLiteral("select 1"), QStringLiteral("select 1"), {}, 0}));

    // A title sort while the list shows the first page of the register.
    db::PagedList pages = client::centre::CustomerListComposer::pagedList(1000);
    Dataset ds(&conn);
    pages.open(ds, root);
    double sortMs = 1e18;
    for (int i = 0; i < runs; ++i) {
        pages.setOrder(ds, QString());
        ds.setSort(QString());
        QElapsedTimer t;
        t.start();
        pages.setOrder(ds, company);
        ds.setSort(company);
        sortMs = std::min(sortMs, double(t.nsecsElapsed()) / 1e6);
    }
    printf("sort_company: %d rows, more: %s, first %s\n", ds.recordCount(),
           pages.hasMore() ? "yes" : "no", qPrintable(ds.textAt(0, ds.fieldIndex(company))));
    bench::report("sort_company", sortMs, psqlMs(pages.query()), 1.5, "ms");

    // The quick find, in the statement's order and sorted by company.
    for (const bool sorted : {false, true}) {
        db::PagedList find = client::centre::CustomerListComposer::pagedList(1000);
        find.setFilter(QString());
        Dataset list(&conn);
        find.open(list, root);
        find.setOrder(list, sorted ? company : QString());
        double findMs = 1e18;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            find.open(list, found);
            if (sorted)
                list.setSort(company);
            findMs = std::min(findMs, double(t.nsecsElapsed()) / 1e6);
        }
        const char* what = sorted ? "quickfind_sorted" : "quickfind_2";
        printf("%s: '%s', %d rows, more: %s\n", what, qPrintable(pair), list.recordCount(),
               find.hasMore() ? "yes" : "no");
        bench::report(what, findMs, psqlMs(find.query()), 1.5, "ms");
    }
}

// The quick find by company with two characters: the run table names the rows, against the
// same statement with like alone (no index serves two characters without the table), both on
// this connection. Each list must be the same.
void twoCharacterFigures(Connection& conn, int runs)
{
    client::SessionContext admin;
    admin.userName = QStringLiteral("Admin");
    admin.roleName = QStringLiteral("超级管理员");
    admin.rights.fill(true);
    client::centre::CustomerListComposer indexed(admin, QDate::currentDate());
    indexed.useSubstringIndex(conn);
    const client::centre::CustomerListComposer plain(admin, QDate::currentDate());

    QHash<QString, int> seen;
    { // finished before the lists are read: one statement at a time on a connection
        QSqlQuery q = conn.query(QStringLiteral("select Company from Custom"));
        while (q.next()) {
            const QList<uint> name = q.value(0).toString().toUcs4();
            QSet<QString> once;
            for (qsizetype i = 0; i + 2 <= name.size(); ++i)
                once.insert(
                    QString::fromUcs4(reinterpret_cast<const char32_t*>(name.constData() + i), 2));
            for (const QString& pair : once)
                if (pair.trimmed().size() == 2)
                    ++seen[pair];
        }
    }
    QString rare;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (rare.isEmpty() || it.value() < seen.value(rare) ||
            (it.value() == seen.value(rare) && it.key() < rare))
            rare = it.key();
    QString none = QStringLiteral("龘龘");
    for (char16_t c = u'\u9F98'; seen.contains(none); --c) // rare characters first
        none = QString(2, QChar(c));

    const auto listMs = [&](const QString& sql, int* rows) {
        Dataset ds(&conn);
        double best = 1e18;
        for (int i = 0; i < runs; ++i) {
            ds.close();
            ds.setSql(sql);
            QElapsedTimer t;
            t.start();
            ds.open();
            best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        }
        *rows = ds.recordCount();
        return best;
    };
    // The most common run besides the legal forms: the run table lists every row holding it,
    // where like in the list's order stops at the page's last row. Printed, not judged.
    QString common;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (!QStringLiteral("股份有限公司有限责任公司集团").contains(it.key()) &&
            (common.isEmpty() || it.value() > seen.value(common)))
            common = it.key();
    const struct
    {
        const char* what;
        QString text;
        double goal; // 0: printed only
    } finds[] = {{"quickfind_2_rare", rare, 0.05},
                 {"quickfind_2_none", none, 0.05},
                 {"quickfind_2_common", common, 0}};
    for (const auto& [what, text, goal] : finds) {
        const QString company = QStringLiteral("Company");
        int oursRows = 0, baseRows = 0;
        const double ours = listMs(
            indexed.quickFind(client::centre::CustomerList::Main, company, text, false, 1000),
            &oursRows);
        const double base =
            listMs(plain.quickFind(client::centre::CustomerList::Main, company, text, false, 1000),
                   &baseRows);
        printf("%s: '%s' is in %d company names; %d customers listed (plain like: %d)\n", what,
               qPrintable(text), seen.value(text), oursRows, baseRows);
        if (oursRows != baseRows) {
            fprintf(stderr, "%s: the two statements list different rows\n", what);
            return;
        }
        if (goal > 0)
            bench::report(what, ours, base, goal, "ms");
        else
            printf("%s ours %10.1f ms  plain like %10.1f ms  (not judged)\n", what, ours, base);
    }
}

// SQLite: a title sort on 公司名称 of the centre's capped list, the page read again in pinyin
// (collate zh, the collation the connection registers), against the same page statement in
// the engine's own order of the column (collate nocase), both on this connection: the sqlite3
// shell knows neither the collation nor the list's functions.
void pinyinPageFigure(Connection& conn, int runs)
{
    client::SessionContext admin;
    admin.userName = QStringLiteral("Admin");
    admin.roleName = QStringLiteral("超级管理员");
    admin.rights.fill(true);
    client::centre::CustomerListComposer composer(admin, QDate::currentDate());
    const QString root = composer.root(client::centre::CustomerList::Main);
    const QString company = QStringLiteral("Company");

    db::PagedList pages = client::centre::CustomerListComposer::pagedList(1000);
    Dataset ds(&conn);
    pages.open(ds, root);
    double pinyinMs = 1e18;
    for (int i = 0; i < runs; ++i) {
        pages.setOrder(ds, QString());
        ds.setSort(QString());
        QElapsedTimer t;
        t.start();
        pages.setOrder(ds, company);
        ds.setSort(company);
        pinyinMs = std::min(pinyinMs, double(t.nsecsElapsed()) / 1e6);
    }
    printf("sort_pinyin: %d rows, more: %s, first %s\n", ds.recordCount(),
           pages.hasMore() ? "yes" : "no", qPrintable(ds.textAt(0, ds.fieldIndex(company))));

    QString native = pages.query().page;
    native.replace(QStringLiteral("collate zh"), QStringLiteral("collate nocase"));
    double nativeMs = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        Dataset page(&conn);
        page.setSql(native);
        page.open();
        nativeMs = std::min(nativeMs, double(t.nsecsElapsed()) / 1e6);
    }
    bench::report("sort_pinyin", pinyinMs, nativeMs, 3, "ms");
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

    if (s.engine == Engine::PostgreSQL) {
        centreFigures(conn, s, runs);
    } else {
        printf("sort_company, quickfind_2, quickfind_sorted: PostgreSQL only\n");
        pinyinPageFigure(conn, runs);
    }
    twoCharacterFigures(conn, runs * 10); // a millisecond or so: the best of more runs
    return 0;
}
