// Many clients on one console: each client (its own connection and thread) logs in, sends a
// heartbeat every 5 s, allocates a few customer codes through the key allocator and logs out,
// again and again, while the console beats and counts the users online. Prints the clients'
// heartbeat time under that load against a single client measured alone in the same run, and
// checks that the console's count equals the live clients at every sample, that no session is
// lost or doubled and that no customer code is handed out twice.
// Usage: bench_sessions --pg-database NAME | --sqlite FILE [--pg-server HOST[:PORT]]
//        [--pg-user U] [--pg-password P] [--clients N] [--seconds S]
// The database is a `crmdb demo` one; the customers the run adds are removed at its end.

#include "bench/BenchSupport.h"
#include "common/OnlineSessions.h"
#include "common/SqlText.h"
#include "common/db/KeyAllocator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <vector>

using namespace crm;
using namespace crm::db;
using Clock = std::chrono::steady_clock;

namespace {

const char* kCompany = "bench_sessions";
constexpr int kBeatSecs = 5;

struct Shared
{
    ConnectionSettings settings;
    QString serverTable;
    Clock::time_point end;
    // Clients log in and out under the shared side; a console sample takes the exclusive side,
    // so the live count it compares with cannot move while it counts.
    std::shared_mutex sampleLock;
    int live = 0;
    std::mutex lock;
    std::vector<double> beatMs;
    QList<qint64> codes;
    QStringList errors;
    std::atomic<int> lost{0};
    std::atomic<int> doubled{0};
    std::atomic<int> sessions{0};
};

void fail(Shared& s, const QString& what)
{
    std::lock_guard<std::mutex> g(s.lock);
    if (s.errors.size() < 20)
        s.errors << what;
}

sessions::ProcessId clientId(int n)
{
    return {QStringLiteral("bench-host-%1").arg(n), 100000 + n};
}

QString userName(int n)
{
    return QStringLiteral("bench%1").arg(n, 3, 10, QLatin1Char('0'));
}

// One heartbeat as the client sends it; returns its time in ms and checks it found the session.
double heartbeat(Connection& conn, Shared& s, int n)
{
    QElapsedTimer t;
    t.start();
    const int r = sessions::checkServerUsers(conn, s.serverTable, userName(n), {}, clientId(n));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (r != 2) {
        ++s.lost;
        fail(s, QStringLiteral("%1: heartbeat answered %2").arg(userName(n), QString::number(r)));
    }
    return ms;
}

qint64 addCustomer(Connection& conn, int n)
{
    Transaction t(conn);
    const qint64 code = insertWithNewKey(conn, KeySpace::customerCode(), [&](qint64 key) {
        conn.exec(QStringLiteral("insert into Custom (CustCode, Company, F_InputName, Trash) "
                                 "values (%1, %2, %3, 1)")
                      .arg(sql::num(key), sql::q(QLatin1String(kCompany)), sql::q(userName(n))));
    });
    t.commit();
    return code;
}

void client(Shared& s, int n, int clients)
{
    Connection conn;
    QString error;
    if (!conn.open(s.settings, &error)) {
        fail(s, error);
        return;
    }
    std::mt19937 rng(unsigned(n) * 7919u + 1);
    // Starts spread over one beat, so that the beats do not all fall together.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBeatSecs * 1000 * n / clients));
    std::vector<double> mine;
    QList<qint64> codes;
    try {
        while (Clock::now() + std::chrono::seconds(kBeatSecs) < s.end) {
            {
                std::shared_lock<std::shared_mutex> g(s.sampleLock);
                const int r =
                    sessions::checkServerUsers(conn, s.serverTable, userName(n), {}, clientId(n));
                if (r != 1) {
                    ++s.doubled;
                    fail(s, QStringLiteral("%1: login answered %2")
                                .arg(userName(n), QString::number(r)));
                    break;
                }
                std::lock_guard<std::mutex> l(s.lock);
                ++s.live;
            }
            ++s.sessions;
            const int beats = std::uniform_int_distribution<int>(2, 6)(rng);
            const int addAt = std::uniform_int_distribution<int>(0, beats - 1)(rng);
            auto next = Clock::now();
            for (int b = 0; b < beats && next + std::chrono::seconds(kBeatSecs) < s.end; ++b) {
                next += std::chrono::seconds(kBeatSecs);
                std::this_thread::sleep_until(next);
                mine.push_back(heartbeat(conn, s, n));
                if (b == addAt)
                    for (int k = std::uniform_int_distribution<int>(1, 3)(rng); k > 0; --k)
                        codes << addCustomer(conn, n);
            }
            {
                std::shared_lock<std::shared_mutex> g(s.sampleLock);
                sessions::logoutUser(conn, userName(n));
                std::lock_guard<std::mutex> l(s.lock);
                --s.live;
            }
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 2000)(rng)));
        }
    } catch (const DbError& e) {
        fail(s, userName(n) + QStringLiteral(": ") + e.message());
    }
    std::lock_guard<std::mutex> g(s.lock);
    s.beatMs.insert(s.beatMs.end(), mine.begin(), mine.end());
    s.codes << codes;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void check(const char* what, const QString& detail, bool ok)
{
    printf("%-7s %s  %s\n", what, qPrintable(detail), ok ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    bench::parseOptions(cli, app,
                        {{"clients", "Simulated clients (200 on PostgreSQL, 20 on SQLite).", "n"},
                         {"seconds", "How long the clients run.", "s", "120"}});

    Shared s;
    if (!bench::connectionFromOptions(cli, s.settings))
        cli.showHelp(2);
    const int clients =
        std::max(1, cli.isSet("clients") ? cli.value("clients").toInt()
                                         : (s.settings.engine == Engine::SQLite ? 20 : 200));
    const int seconds = std::max(2 * kBeatSecs, cli.value("seconds").toInt());

    Connection conn;
    QString error;
    if (!conn.open(s.settings, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    s.serverTable = sessions::serverTableName(QStringLiteral("BENCH"), QStringLiteral("V3"));
    conn.exec(QStringLiteral("delete from T_OnlineUsers where F_User like 'bench%'"));
    sessions::ConsoleSession console(conn, s.serverTable);
    console.start();
    const int others = console.countOnlineUsers(); // sessions that are not this run's

    // The baseline: one client alone, beating back to back with short pauses.
    std::vector<double> alone;
    {
        Connection one;
        if (!one.open(s.settings, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const int n = clients; // a user no load client has
        if (sessions::checkServerUsers(one, s.serverTable, userName(n), {}, clientId(n)) != 1) {
            fprintf(stderr, "the baseline client could not log in\n");
            return 1;
        }
        for (int i = 0; i < 200; ++i) {
            alone.push_back(heartbeat(one, s, n));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        sessions::logoutUser(one, userName(n));
    }

    s.end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    threads.reserve(size_t(clients));
    for (int n = 0; n < clients; ++n)
        threads.emplace_back(client, std::ref(s), n, clients);

    // The console: a beat every kConsoleBeatSecs, a sample of the count every 5 s.
    int samples = 0, mismatches = 0, peak = 0;
    auto nextBeat = Clock::now();
    auto nextSample = Clock::now() + std::chrono::seconds(kBeatSecs);
    while (Clock::now() < s.end + std::chrono::seconds(2)) {
        try {
            if (Clock::now() >= nextBeat) {
                console.beat();
                nextBeat += std::chrono::seconds(sessions::kConsoleBeatSecs);
            }
            if (Clock::now() >= nextSample) {
                std::unique_lock<std::shared_mutex> g(s.sampleLock);
                const int counted = console.countOnlineUsers() - others;
                int live = 0;
                {
                    std::lock_guard<std::mutex> l(s.lock);
                    live = s.live;
                }
                ++samples;
                peak = std::max(peak, live);
                if (counted != live) {
                    ++mismatches;
                    fail(s, QStringLiteral("console counted %1, %2 live")
                                .arg(QString::number(counted), QString::number(live)));
                }
                nextSample += std::chrono::seconds(kBeatSecs);
            }
        } catch (const DbError& e) {
            fail(s, QStringLiteral("console: ") + e.message());
        }
        std::this_thread::sleep_until(std::min(nextBeat, nextSample));
    }
    for (std::thread& t : threads)
        t.join();
    const int leftOnline = console.countOnlineUsers() - others;
    console.stop();

    const QSet<qint64> distinct(s.codes.begin(), s.codes.end());
    const int stored = conn.scalar(QStringLiteral("select count(*) from Custom where Company=%1")
                                       .arg(sql::q(QLatin1String(kCompany))))
                           .toInt();
    const int storedDistinct =
        conn.scalar(QStringLiteral("select count(distinct CustCode) from Custom where Company=%1")
                        .arg(sql::q(QLatin1String(kCompany))))
            .toInt();
    // The bench's customers go; their codes stay spent.
    conn.exec(
        QStringLiteral("delete from Custom where Company=%1").arg(sql::q(QLatin1String(kCompany))));

    printf("%d clients for %d s on %s: %d sessions, %zu heartbeats, %lld codes, peak %d online\n",
           clients, seconds, qPrintable(engineName(s.settings.engine)), s.sessions.load(),
           s.beatMs.size(), qint64(s.codes.size()), peak);
    bench::report("hb p50", percentile(s.beatMs, 0.50), percentile(alone, 0.50), 2, "ms", 2);
    bench::report("hb p99", percentile(s.beatMs, 0.99), percentile(alone, 0.99), 2, "ms", 2);
    const bool countOk = samples > 0 && mismatches == 0 && leftOnline == 0;
    check("online",
          QStringLiteral("%1 samples, %2 not equal to the live clients, %3 left at end")
              .arg(QString::number(samples), QString::number(mismatches),
                   QString::number(leftOnline)),
          countOk);
    const bool sessionsOk = s.lost == 0 && s.doubled == 0;
    check("session",
          QStringLiteral("%1 lost, %2 doubled")
              .arg(QString::number(s.lost.load()), QString::number(s.doubled.load())),
          sessionsOk);
    const bool codesOk =
        distinct.size() == s.codes.size() && stored == s.codes.size() && storedDistinct == stored;
    check("codes",
          QStringLiteral("%1 handed out, %2 twice, %3 stored")
              .arg(QString::number(s.codes.size()),
                   QString::number(s.codes.size() - distinct.size()), QString::number(stored)),
          codesOk);
    for (const QString& e : std::as_const(s.errors))
        fprintf(stderr, "%s\n", qPrintable(e));
    return countOk && sessionsOk && codesOk && s.errors.isEmpty() ? 0 : 1;
}
