// The reports on ten years of data (bench/bigdb.sql: 1,000,000 charge lines): 收费汇总
// (3007) from 2016-01-01 in each of its definitions, and 收费日报 (3008) over a quarter,
// each "打开" in its window (the statements built, sent, read into the result and laid out
// in the grid) against the same statements the window sends, run in plain SQLite through
// QSqlQuery and every value read, in one run. Prints each figure and ratio at the end.
#include "BenchWindows.h"
#include "BigDb.h"
#include "RatioMain.h"
#include "RatioReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/widgets/DataGrid.h"
#include "shell/main.h"
#include "templates/queries/SummaryQuery.h"
#include "templates/queries/mytype38.h"

#include <QApplication>
#include <QDateTime>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace zx;

namespace {

Connection* cn = nullptr;

struct Report {
    int formId;
    QString definition;  // the summary definition chosen; "" for the form's first or none
    std::string name;    // as printed
};

// The window of the form with its parameters set and `definition` chosen.
Ttype38* openWindow(const Report& r)
{
    auto* w = new Ttype38;
    w->FormId = r.formId;
    w->FormType = 38;
    w->Init();
    DataSet& p = *w->client_hdtable;
    const auto set = [&p](const char* field, const QVariant& v) {
        if (Field* f = p.findField(QString::fromLatin1(field)))
            f->setValue(v);
    };
    if (r.formId == 3007) {
        set("begindate", QDateTime(QDate(2016, 1, 1), QTime(0, 0)));
        set("flag", QStringLiteral("1"));
    } else {
        set("begindate", QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        set("enddate", QDateTime(QDate(2025, 3, 31), QTime(0, 0)));
    }
    if (!r.definition.isEmpty())
        w->data_reportlist->locate(QStringLiteral("StatisName"), QVariantList{r.definition});
    return w;
}

void windowBench(benchmark::State& state, const Report& r)
{
    Ttype38* w = openWindow(r);
    int rows = 0;
    for (auto _ : state) {
        w->BT_openClick();
        QApplication::processEvents();  // the grid painted
        rows = w->client_dttable->recordCount();
    }
    state.counters["rows"] = rows;
    delete w;
}

// The statements the window sends for the report, run plainly.
void plainBench(benchmark::State& state, const Report& r)
{
    Ttype38* w = openWindow(r);
    const query::SummaryRun run = w->currentRun();
    delete w;
    int rows = 0;
    for (auto _ : state) {
        QStringList cross;
        if (!run.crossField.isEmpty()) {
            QSqlQuery v(cn->database());
            v.setForwardOnly(true);
            v.exec(query::crossValuesQuery(run));
            while (v.next())
                cross << v.value(0).toString();
        }
        QSqlQuery q(cn->database());
        q.setForwardOnly(true);
        q.exec(query::summaryStatement(run, cross).sql);
        rows = perf::readAll(q);
    }
    state.counters["rows"] = rows;
}

std::vector<Report> reports()
{
    std::vector<Report> out;
    for (int form : {3007, 3008}) {
        const char* title = form == 3007 ? "收费汇总" : "收费日报";
        QSqlQuery q(cn->database());
        q.prepare(QStringLiteral("select StatisName from _sysStatis where formid = ? order by StatisName"));
        q.addBindValue(form);
        q.exec();
        bool any = false;
        while (q.next()) {
            const QString d = q.value(0).toString();
            out.push_back({form, d, std::string(title) + " " + d.toStdString()});
            any = true;
        }
        if (!any)
            out.push_back({form, QString(), title});
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    zx::perf::initializeInterleaved(argc, argv);
    try {
        bench::ensureBigDb();
        cn = Connection::open(QStringLiteral("CN_main"), bench::bigDbPath());
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    zx::perf::signInForBench(cn);

    const std::vector<Report> all = reports();
    for (size_t i = 0; i < all.size(); ++i) {
        const Report r = all[i];
        benchmark::RegisterBenchmark(("BM_Window_" + std::to_string(i)).c_str(),
                                     [r](benchmark::State& s) { windowBench(s, r); })
            ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
        benchmark::RegisterBenchmark(("BM_Plain_" + std::to_string(i)).c_str(),
                                     [r](benchmark::State& s) { plainBench(s, r); })
            ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    }
    zx::perf::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nreports over 1,000,018 charge lines, \"打开\" in the window / its statements in plain SQLite:\n");
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string n = std::to_string(i);
        std::printf("  %s: %.0f ms / %.0f ms = %.2f (target <= 1.5)\n", all[i].name.c_str(),
                    rep.time("BM_Window_" + n + "/"), rep.time("BM_Plain_" + n + "/"),
                    rep.ratio("BM_Window_" + n + "/", "BM_Plain_" + n + "/"));
    }
    std::fflush(stdout);
    delete mainform.data();
    Connection::close(QStringLiteral("CN_main"));
    benchmark::Shutdown();
    return 0;
}
