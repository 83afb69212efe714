// The centre's customer lists on a large database, against a baseline measured in the same run:
//   root      the root preset of a salesman without "see all customers", one page of 500 rows,
//             release days included, vs the old unpaged statement of the same restrictions
//   page      the same page vs the same page without the release-days column
//   root_cli  the root list as the centre opens it (1000 rows) through a Dataset vs the same
//             text through the engine's own shell (sqlite3 / psql) writing to /dev/null
//   sort_days the first page of the root list ordered by days until release in the database vs
//             reading the whole root list
//   quickfind_company, quickfind_contact
//             the quick find by company or contact name through the trigram index vs the same
//             statement with a plain like '%text%'
//   row_move  moving the current customer of the data module's list, which re-reads the
//             thirteen related-record datasets, vs the bare detail queries read by QSqlQuery
// Usage: bench_centre [--sqlite FILE] [--pg-database NAME] [--pg-server HOST[:PORT]]
//        [--pg-user U] [--pg-password P] [--runs N] [--moves N]; with both databases named,
//        one run measures SQLite, then PostgreSQL
#include "bench/BenchSupport.h"
#include "client/centre/CustomerListComposer.h"
#include "client/core/RecordKinds.h"
#include "client/core/TFrm_Data.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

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

// A figure with an absolute limit besides its ratio.
void reportLimit(const char* what, double ours, double limit)
{
    printf("%-7s absolute ours %10.1f ms  goal <= %g ms  %s\n", what, ours, limit,
           ours <= limit ? "ok" : "MISSED");
}

// The engine's command-line shell on the bench's database.
class Shell
{
public:
    explicit Shell(const ConnectionSettings& s) : m_sqlite(s.engine == Engine::SQLite)
    {
        m_env = QProcessEnvironment::systemEnvironment();
        if (m_sqlite) {
            m_program = QStringLiteral("sqlite3");
            m_args = {QStringLiteral("-batch"), QStringLiteral("-bail"), s.database};
            return;
        }
        m_program = QStringLiteral("psql");
        QString host = s.server, port = QStringLiteral("5432");
        if (host.contains(QLatin1Char(':'))) {
            port = host.section(QLatin1Char(':'), 1);
            host = host.section(QLatin1Char(':'), 0, 0);
        }
        m_args = {"-X", "-q", "-A", "-t",   "-v", "ON_ERROR_STOP=1",
                  "-p", port, "-U", s.user, "-d", s.database};
        if (!host.isEmpty())
            m_args << QStringLiteral("-h") << host;
        m_env.insert(QStringLiteral("PGPASSWORD"), s.password);
    }

    QString name() const { return m_program; }

    // Wall time of the whole process running sql, output to /dev/null (or into out).
    double run(const QString& sql, QByteArray* out = nullptr) const
    {
        QProcess p;
        p.setProgram(m_program);
        p.setArguments(m_args +
                       (m_sqlite ? QStringList{sql} : QStringList{QStringLiteral("-c"), sql}));
        p.setProcessEnvironment(m_env);
        if (!out)
            p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start();
        const bool finished = p.waitForFinished(600000);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const QByteArray err = p.readAllStandardError();
        if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
            !err.trimmed().isEmpty())
            throw std::runtime_error(m_program.toStdString() + " failed: " + err.toStdString() +
                                     "\n" + sql.toStdString());
        if (out)
            *out = p.readAllStandardOutput().trimmed();
        return ms;
    }

    double best(const QString& sql, int runs) const
    {
        double ms = 1e18;
        for (int i = 0; i < runs; ++i)
            ms = std::min(ms, run(sql));
        return ms;
    }

private:
    bool m_sqlite;
    QString m_program;
    QStringList m_args;
    QProcessEnvironment m_env;
};

// The statement as the sqlite3 shell can run it. Our connection registers datediff, chr and
// RemoveKeyWords; the shell has none of them, so datediff('day',a,b) becomes the difference of
// the two days' Julian numbers, the same whole days. Any other of them cannot be replaced here.
QString forSqliteShell(QString sql)
{
    static const QRegularExpression dayDiff(
        QStringLiteral(R"(datediff\('day',\s*([^,()]+),\s*([^,()]+)\))"),
        QRegularExpression::CaseInsensitiveOption);
    sql.replace(dayDiff,
                QStringLiteral(R"(cast(julianday(date(\2))-julianday(date(\1)) as integer))"));
    static const QRegularExpression ours(QStringLiteral(R"(\b(datediff|chr|RemoveKeyWords)\s*\()"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (sql.contains(ours))
        throw std::runtime_error("the statement needs a function the sqlite3 shell lacks:\n" +
                                 sql.toStdString());
    return sql;
}

// "rows|sum of release days" of a list, the shell's way and ours, to tell that both ran the
// same statement.
QString checkQuery(const QString& sql)
{
    return QStringLiteral("select count(*), coalesce(sum(F_ReleaseDays),0) from (%1) t").arg(sql);
}

QString datasetCheck(const Dataset& ds)
{
    const int c = ds.fieldIndex(QStringLiteral("F_ReleaseDays"));
    qint64 sum = 0;
    for (int r = 0; r < ds.recordCount(); ++r)
        sum += ds.valueAt(r, c).toLongLong();
    return QStringLiteral("%1|%2").arg(QString::number(ds.recordCount()), QString::number(sum));
}

// The rarest run of length characters in the names, with the number of all the texts that
// contain it (0 when no name is that long).
QString rarestRun(const QStringList& names, const QStringList& all, int length, int* count)
{
    auto runs = [length](const QString& text) {
        QSet<QString> out;
        const QList<uint> chars = text.toUcs4();
        for (qsizetype from = 0; from + length <= chars.size(); ++from) {
            const QString run = QString::fromUcs4(
                reinterpret_cast<const char32_t*>(chars.constData() + from), length);
            if (run.trimmed().size() == run.size())
                out.insert(run);
        }
        return out;
    };
    QHash<QString, int> texts;
    for (const QString& t : all)
        for (const QString& run : runs(t))
            ++texts[run];
    QString best;
    *count = 0;
    for (const QString& name : names)
        for (const QString& run : runs(name)) {
            const int n = texts.value(run);
            if (n > 0 && (best.isEmpty() || n < *count || (n == *count && run < best))) {
                best = run;
                *count = n;
            }
        }
    return best;
}

QStringList column(Connection& conn, const QString& sql)
{
    QStringList out;
    QSqlQuery q = conn.query(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void quickFind(const char* what, Connection& conn, const centre::CustomerListComposer& indexed,
               const centre::CustomerListComposer& plain, const QString& field, const QString& text,
               bool contact, int matches, int runs)
{
    const QString ours = indexed.quickFind(centre::CustomerList::Main, field, text, contact, 1000);
    const QString base = plain.quickFind(centre::CustomerList::Main, field, text, contact, 1000);
    int oursRows = 0, baseRows = 0;
    const double oursMs = openMs(conn, ours, runs, &oursRows);
    const double baseMs = openMs(conn, base, runs, &baseRows);
    printf("%s: '%s' is in %d %s names; %d customers listed (plain like: %d)\n", what,
           qPrintable(text), matches, contact ? "contact" : "company", oursRows, baseRows);
    if (oursRows != baseRows)
        throw std::runtime_error(std::string(what) + ": the two statements list different rows");
    bench::report(what, oursMs, baseMs, 0.05);
    reportLimit(what, oursMs, 100);
}

// A related-record dataset of the data module: the table and the column holding the
// customer's code.
struct Detail
{
    QString dataset, table, link;
};

std::vector<Detail> details()
{
    std::vector<Detail> out;
    for (const client::RecordKindInfo& k : client::recordKinds())
        if (k.isDetail() && k.tab.centreTab)
            out.push_back({QString::fromLatin1(k.dataset), QString::fromLatin1(k.table),
                           QString::fromLatin1(k.link)});
    return out;
}

// The detail tables whose customer column leads no index of the database: each move reads
// such a table whole.
QStringList unindexedLinks(Connection& conn, const std::vector<Detail>& list)
{
    static const QRegularExpression firstColumn(QStringLiteral(R"(\(\s*"?(\w+))"));
    QStringList missing;
    for (const Detail& d : list) {
        const QStringList defs =
            conn.isSqlite()
                ? column(conn, QStringLiteral("select sql from sqlite_master where type='index' "
                                              "and lower(tbl_name)=lower(%1) and sql is not null")
                                   .arg(sql::q(d.table)))
                : column(conn, QStringLiteral("select indexdef from pg_indexes where "
                                              "schemaname=current_schema() and tablename=lower(%1)")
                                   .arg(sql::q(d.table)));
        const bool found = std::any_of(defs.begin(), defs.end(), [&](const QString& def) {
            const auto m = firstColumn.match(def);
            return m.hasMatch() && m.captured(1).compare(d.link, Qt::CaseInsensitive) == 0;
        });
        if (!found)
            missing << d.table + QLatin1Char('.') + d.link;
    }
    return missing;
}

void rowMove(Connection& conn, const QString& listSql, int moves, int runs)
{
    const std::vector<Detail> list = details();
    const QStringList missing = unindexedLinks(conn, list);
    printf("row_move: %zu related datasets; customer column without an index: %s\n", list.size(),
           missing.isEmpty() ? "none" : qPrintable(missing.join(QStringLiteral(", "))));

    // The client's own data module, widgets aside: Qry_Cust holds the list and every related
    // dataset re-reads itself, bound by :CustCode, when Qry_Cust's current row moves.
    QTemporaryDir folder;
    client::TFrm_Data data(folder.path());
    QString error;
    if (!data.connection().open(conn.settings(), &error))
        throw std::runtime_error(error.toStdString());
    Dataset& cust = data.dataset(QStringLiteral("Qry_Cust"));
    cust.setSql(listSql);
    cust.open();
    // The centre opens the contacts, the first move all the others.
    for (const Detail& d : list)
        data.dataset(d.dataset).open();

    // Customers spread over the list; the first row is where each run starts from.
    const int count = cust.recordCount();
    moves = std::min(moves, count - 1);
    if (moves < 1)
        throw std::runtime_error("row_move: the list has too few customers");
    std::vector<int> rows;
    std::vector<qint64> codes;
    const int code = cust.fieldIndex(QStringLiteral("CustCode"));
    for (int i = 0; i < moves; ++i) {
        rows.push_back(2 + int(qint64(i) * (count - 1) / moves));
        codes.push_back(cust.valueAt(rows.back() - 1, code).toLongLong());
    }

    double ours = 1e18, base = 1e18, slowestMs = 0;
    size_t slowest = 0;
    qint64 detailRows = 0, baseRows = 0;
    for (int run = 0; run < runs; ++run) {
        cust.setRecNo(1);
        detailRows = 0;
        QElapsedTimer t;
        t.start();
        for (const int r : rows) {
            cust.setRecNo(r);
            for (const Detail& d : list)
                detailRows += data.dataset(d.dataset).recordCount();
        }
        ours = std::min(ours, double(t.nsecsElapsed()) / 1e6 / double(moves));

        baseRows = 0;
        std::vector<double> tables(list.size());
        t.restart();
        for (const qint64 c : codes) {
            for (size_t k = 0; k < list.size(); ++k) {
                const Detail& d = list[k];
                const qint64 from = t.nsecsElapsed();
                QSqlQuery q = conn.query(QStringLiteral("select * from %1 where %2=%3")
                                             .arg(d.table, d.link, sql::num(c)));
                const int columns = q.record().count();
                while (q.next()) {
                    for (int i = 0; i < columns; ++i)
                        q.value(i);
                    ++baseRows;
                }
                tables[k] += double(t.nsecsElapsed() - from) / 1e6 / double(moves);
            }
        }
        const double ms = double(t.nsecsElapsed()) / 1e6 / double(moves);
        if (ms < base) {
            base = ms;
            slowest = size_t(std::max_element(tables.begin(), tables.end()) - tables.begin());
            slowestMs = tables[slowest];
        }
    }
    printf("row_move: %d moves, %.1f related rows per move (bare queries: %.1f); slowest bare "
           "query %s.%s, %.1f ms per move\n",
           moves, double(detailRows) / moves, double(baseRows) / moves,
           qPrintable(list[slowest].table), qPrintable(list[slowest].link), slowestMs);
    if (detailRows != baseRows)
        throw std::runtime_error("row_move: the datasets and the bare queries read different rows");
    bench::report("row_move", ours, base, 2);
    reportLimit("row_move", ours, 50);
}

} // namespace

namespace {
int benchmark(Connection& conn, int runs, int moves);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    bench::parseOptions(
        cli, app, {bench::runsOption(3), {"moves", "Customers the row move visits.", "n", "50"}});
    const int runs = bench::count(cli, "runs");
    const int moves = bench::count(cli, "moves");
    // Both engines in one run when both are named, SQLite first.
    const QList<ConnectionSettings> databases = bench::connectionsFromOptions(cli);
    if (databases.isEmpty())
        cli.showHelp(2);
    int failed = 0;
    for (const ConnectionSettings& settings : databases) {
        Connection conn;
        QString error;
        if (databases.size() > 1)
            printf("== %s %s\n", settings.engine == Engine::SQLite ? "SQLite" : "PostgreSQL",
                   qPrintable(settings.database));
        if (!conn.open(settings, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            ++failed;
            continue;
        }
        failed += benchmark(conn, runs, moves);
    }
    return failed == 0 ? 0 : 1;
}

namespace {

int benchmark(Connection& conn, int runs, int moves)
{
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

    try {
        int ours = 0, base = 0;
        const double rootOurs = openMs(conn, page, runs, &ours);
        const double rootBase = openMs(conn, old, runs, &base);
        printf("root of %s: %d rows listed of %d\n", qPrintable(session.userName), ours, base);
        bench::report("root", rootOurs, rootBase, 0.1);
        const double plain = openMs(conn, plainPage, runs, &base);
        bench::report("page", rootOurs, plain, 5);

        // The root list as the centre opens it, against the engine's own shell.
        const QString rootSql = composer.root(centre::CustomerList::Main, 1000);
        const QString shellSql = conn.isSqlite() ? forSqliteShell(rootSql) : rootSql;
        const Shell shell(conn.settings());
        const double cliOurs = openMs(conn, rootSql, runs, &ours);
        const double cliBase = shell.best(shellSql, runs);
        const double startUp = shell.best(QStringLiteral("select 1"), runs);
        Dataset check(&conn);
        check.setSql(rootSql);
        check.open();
        QByteArray shellCheck;
        shell.run(checkQuery(shellSql), &shellCheck);
        printf("root_cli: %d rows; rows|release days %s, %s %s; %s start-up (select 1) "
               "%.1f ms\n",
               ours, qPrintable(datasetCheck(check)), qPrintable(shell.name()),
               shellCheck.constData(), qPrintable(shell.name()), startUp);
        if (datasetCheck(check) != QString::fromUtf8(shellCheck))
            throw std::runtime_error("root_cli: the shell's list differs from ours");
        bench::report("root_cli", cliOurs, cliBase, 1.5);
        reportLimit("root_cli", cliOurs, 1000);

        // A title sort on 距释放天数 while the list shows only its first page: the database
        // orders the whole selection, against reading the whole selection (what a sort on the
        // client would need).
        const QString all = composer.root(centre::CustomerList::Main);
        const QString sorted = centre::CustomerListComposer::reordered(
            all, QStringLiteral("F_ReleaseDays asc nulls last"), 1000);
        const double sortOurs = openMs(conn, sorted, runs, &ours);
        const double sortBase = openMs(conn, all, runs, &base);
        Dataset first(&conn);
        first.setSql(sorted);
        first.open();
        const QVariant least =
            conn.scalar(QStringLiteral("select min(F_ReleaseDays) from (%1) t").arg(all));
        printf("sort_days: %d rows of %d; first %s days, least in the selection %s\n", ours, base,
               qPrintable(first.field(QStringLiteral("F_ReleaseDays")).toString()),
               qPrintable(least.toString()));
        if (first.field(QStringLiteral("F_ReleaseDays")).toString() != least.toString())
            throw std::runtime_error("sort_days: the page does not start with the least days");
        bench::report("sort_days", sortOurs, sortBase, 1.0);
        reportLimit("sort_days", sortOurs, 1000);

        // Quick find: a rare run of characters from the names in the salesman's own list; a
        // search takes a millisecond or so, so it gets ten times the runs, as the row move does.
        centre::CustomerListComposer indexed(session, QDate::currentDate());
        indexed.useSubstringIndex(conn);
        const centre::CustomerListComposer plainFind(session, QDate::currentDate());
        QStringList listCodes;
        for (int r = 0; r < check.recordCount(); ++r)
            listCodes << check.textAt(r, check.fieldIndex(QStringLiteral("CustCode")));
        const QString inList = listCodes.join(QLatin1Char(','));
        int matches = 0;
        const QString company = rarestRun(
            column(conn,
                   QStringLiteral("select Company from Custom where CustCode in (%1)").arg(inList)),
            column(conn, QStringLiteral("select Company from Custom")), 4, &matches);
        quickFind("quickfind_company", conn, indexed, plainFind, QStringLiteral("Company"), company,
                  false, matches, runs * 10);
        const QString contact = rarestRun(
            column(conn,
                   QStringLiteral("select Name from Contact where CustCode in (%1)").arg(inList)),
            column(conn, QStringLiteral("select Name from Contact")), 3, &matches);
        quickFind("quickfind_contact", conn, indexed, plainFind, QStringLiteral("Name"), contact,
                  true, matches, runs * 10);

        // A move takes a millisecond or two, mostly waiting for the server: more runs than the
        // lists get, so that the best of them is not one lucky round trip.
        rowMove(conn, rootSql, moves, runs * 10);
    } catch (const std::exception& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace
