// Eight copies of the program drawing codes (row ids and document codes, by turns) from one
// database at once, 10,000 draws in all: inside transactions held 20 ms each, back to back,
// and without held transactions. The program's writers wait in their line; the plain way
// waits in SQLite's busy handler (30 s). Prints, for each, the draws that failed and the
// longest wait of a draw, and the counters checked against the draws.
//
// ZX_DRAWS sets the number of draws (10000), ZX_DRAWERS the copies (8).
#include "RatioReporter.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "shell/Counters.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace zx;

namespace {

// Form id of the seeded gdoctype row. The plain update statement names it as a literal.
constexpr int kFormId = 701;
// In held runs, 10,000 draws of 20 ms each add up to at least 200 s if the transactions run one at
// a time.
constexpr int kHoldMs = 20;
// Environment variable whose presence turns a process into a drawer instead of the benchmark
// runner.
const char* const kDrawer = "ZX_BENCH_DRAWER";

// Returns the fallback when the variable is unset, not a number, zero or negative.
int envOr(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Result of one drawer. When the drawers are summed, draws and failures are added, while longestMs
// takes the maximum.
struct Outcome {
    int draws = 0;
    int failures = 0;
    double longestMs = 0;
};

// One copy of the program: `draws` draws, each in a transaction held `holdMs`.
Outcome drawWithLine(const QString& path, int draws, int holdMs)
{
    Outcome o;
    // Opened under the name "drawer" and closed by the same name once all draws are done.
    Connection* c = Connection::open(QStringLiteral("drawer"), path);
    for (int i = 0; i < draws; ++i) {
        QElapsedTimer waited;
        waited.start();
        try {
            if (holdMs > 0) {
                Transaction tx(*c);
                // In held runs, the wait counted is the time until the transaction is obtained,
                // not the 20 ms hold.
                o.longestMs = std::max(o.longestMs, waited.nsecsElapsed() / 1e6);
                // Odd draws take a document code for form 701 and even draws a row id, so 10,000
                // draws split into 5,000 of each.
                i % 2 ? svc::newdoccode(*c, kFormId) : svc::getrowid(*c);
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                tx.commit();
            } else {
                i % 2 ? svc::newdoccode(*c, kFormId) : svc::getrowid(*c);
                // Without a held transaction, the whole draw call is counted as the wait.
                o.longestMs = std::max(o.longestMs, waited.nsecsElapsed() / 1e6);
            }
            ++o.draws;
        } catch (const DbError&) {
            ++o.failures;
            o.longestMs = std::max(o.longestMs, waited.nsecsElapsed() / 1e6);
        }
    }
    Connection::close(QStringLiteral("drawer"));
    return o;
}

// The same draws on SQLite alone, waiting in its busy handler.
Outcome drawPlain(const QString& path, int draws, int holdMs)
{
    Outcome o;
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &h);
    // Busy waits give up after 30,000 ms; BEGIN then fails and the draw counts as failed.
    sqlite3_busy_timeout(h, 30000);
    // These updates raise, by 1, the same two counters that drawnSoFar adds up; the index i % 2
    // picks the same alternation as drawWithLine.
    const char* const draw[] = {"update _sysParameters set nodeid=nodeid+1 where nodename='rowid'",
                                "update gdoctype set curcode=ifnull(curcode,0)+1 where formid=701"};
    for (int i = 0; i < draws; ++i) {
        QElapsedTimer waited;
        waited.start();
        // BEGIN IMMEDIATE takes the write lock at the start, so the busy wait happens at this
        // step.
        if (sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            ++o.failures;
            o.longestMs = std::max(o.longestMs, waited.nsecsElapsed() / 1e6);
            continue;
        }
        // Same measuring points as drawWithLine: held runs count the wait up to BEGIN, unheld runs
        // count the whole draw.
        if (holdMs > 0)
            o.longestMs = std::max(o.longestMs, waited.nsecsElapsed() / 1e6);
        // The update's result is not checked; only the outcome of COMMIT decides success or
        // failure.
        sqlite3_exec(h, draw[i % 2], nullptr, nullptr, nullptr);
        if (holdMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            // Rolled back so that the next BEGIN does not fail on a transaction left open.
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            ++o.failures;
        } else {
            ++o.draws;
        }
        if (holdMs == 0)
            o.longestMs = std::max(o.longestMs, waited.nsecsElapsed() / 1e6);
    }
    sqlite3_close(h);
    return o;
}

std::unique_ptr<test::TestDb> db;

// Sum of the row-id counter and the form-701 code counter. Each plain draw raises one of them by
// 1, so the change across a run is compared with the successful draws.
qint64 drawnSoFar()
{
    return db->conn().scalar(QStringLiteral("select (select nodeid from _sysParameters where nodename='rowid')"
                                            " + (select curcode from gdoctype where formid=701)"))
        .toLongLong();
}

// Runs the drawers as programs of their own, all at once; their outcomes summed.
Outcome runDrawers(bool line, int holdMs)
{
    const int drawers = envOr("ZX_DRAWERS", 8);
    const int draws = envOr("ZX_DRAWS", 10000);
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < drawers; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each child receives path|line|count|hold. For example, 10,003 draws over 8 drawers gives
        // 1,250 each, plus one more for the first three, since 10003 % 8 = 3.
        env.insert(QString::fromLatin1(kDrawer), QStringLiteral("%1|%2|%3|%4")
                                                     .arg(db->path())
                                                     .arg(line ? 1 : 0)
                                                     .arg(draws / drawers + (i < draws % drawers ? 1 : 0))
                                                     .arg(holdMs));
        p->setProcessEnvironment(env);
        // Starts this same executable again; in the child, main sees kDrawer and draws instead of
        // benchmarking.
        p->start(QCoreApplication::applicationFilePath(), {});
        running.push_back(std::move(p));
    }
    Outcome sum;
    for (auto& p : running) {
        // Every child is started before any is waited on, so they all draw at the same time. The
        // wait has no timeout.
        p->waitForFinished(-1);
        // Only lines of the form drawn|draws|failures|longest| count; any other output is ignored.
        for (const QByteArray& l : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = l.split('|');
            if (f.size() >= 4 && f[0] == "drawn") {
                sum.draws += f[1].toInt();
                sum.failures += f[2].toInt();
                sum.longestMs = std::max(sum.longestMs, f[3].toDouble());
            }
        }
    }
    return sum;
}

// Filled by BM_Draws under each run's name and printed after all runs.
std::map<std::string, Outcome> outcomes;

void BM_Draws(benchmark::State& state, bool line, int holdMs, const std::string& name)
{
    for (auto _ : state) {
        const qint64 before = drawnSoFar();
        const Outcome o = runDrawers(line, holdMs);
        // Measured in the parent around the whole run, so counters_agree is 1 only if the counters
        // moved by exactly the successful draws.
        const qint64 counted = drawnSoFar() - before;
        outcomes[name] = o;
        state.counters["failures"] = o.failures;
        state.counters["longest_wait_ms"] = o.longestMs;
        state.counters["counters_agree"] = counted == o.draws ? 1 : 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kDrawer)) {
        const QStringList a = qEnvironmentVariable(kDrawer).split(QLatin1Char('|'));
        // "1" in the second field selects the program's writers; anything else selects plain
        // SQLite.
        const Outcome o = a.at(1) == QLatin1String("1") ? drawWithLine(a.at(0), a.at(2).toInt(), a.at(3).toInt())
                                                       : drawPlain(a.at(0), a.at(2).toInt(), a.at(3).toInt());
        // Output format parsed by runDrawers.
        std::printf("drawn|%d|%d|%.1f|\n", o.draws, o.failures, o.longestMs);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchline"));
    // Seeds the row-id counter at 100000 and the form-701 code counter at 0.
    db->run(QStringLiteral("insert into _sysParameters (nodename, nodeid) values ('rowid', 100000);"
                           "insert into gdoctype (formid, codeflag, codelength, curcode, periodtype)"
                           " values (701, 'BS', 12, 0, '1');"));
    const struct {
        const char* name;
        bool line;
        int holdMs;
    } runs[] = {
        {"line/held_20ms", true, kHoldMs},
        {"plain/held_20ms", false, kHoldMs},
        {"line/not_held", true, 0},
        {"plain/not_held", false, 0},
    };
    for (const auto& r : runs) {
        const std::string name = r.name;
        // Registered at run time because each run carries its own arguments. One iteration already
        // makes every draw, and real time is used because the work happens in child processes, not
        // in this one.
        benchmark::RegisterBenchmark(("BM_Draws/" + name).c_str(),
                                     [line = r.line, hold = r.holdMs, name](benchmark::State& s) {
                                         BM_Draws(s, line, hold, name);
                                     })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
    }
    perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, o] : outcomes)
        std::printf("%-16s draws %d, failed %d, longest wait %.0f ms\n", name.c_str(), o.draws, o.failures,
                    o.longestMs);
    for (const char* held : {"held_20ms", "not_held"}) {
        const auto l = outcomes.find(std::string("line/") + held), p = outcomes.find(std::string("plain/") + held);
        // The ratio is skipped when the line's longest wait is 0, which avoids dividing by zero.
        if (l != outcomes.end() && p != outcomes.end() && l->second.longestMs > 0)
            std::printf("longest wait, plain / line (%s) = %.2f (target: line fails none, waits a few seconds at most)\n",
                        held, p->second.longestMs / l->second.longestMs);
    }
    std::fflush(stdout);
    db.reset();
    benchmark::Shutdown();
    return 0;
}
