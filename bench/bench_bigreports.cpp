// The reports on ten years of data (bench/bigdb.sql: 1,000,000 charge lines): 收费汇总
// (3007) from 2016-01-01 in each of its definitions, 收费日报 (3008) over a quarter and over
// the ten years, 收费明细 (3001) and 欠费查询 (3004), each opened in its window (a summary
// "打开": the statements built, sent, read into the result and laid out in the grid; a
// list: every row read) against the report's SQL read straight, every value of every row
// through QSqlQuery, as the sqlite3 shell reads it, in one run. The SQL of a cross tab is
// its statement with the values of the cross field written in, as one would type it into
// the shell. Prints each figure and ratio at the end.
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
#include "templates/lists/mytype1.h"
#include "templates/queries/mytype06.h"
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
    QString sql;         // the report's SQL, made once before the runs
    bool allDays = false; // 收费日报 over the ten years, not a quarter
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
    } else if (r.allDays) {
        set("begindate", QDateTime(QDate(2016, 1, 1), QTime(0, 0)));
        set("enddate", QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    } else {
        set("begindate", QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        set("enddate", QDateTime(QDate(2025, 3, 31), QTime(0, 0)));
    }
    if (!r.definition.isEmpty())
        w->data_reportlist->locate(QStringLiteral("StatisName"), QVariantList{r.definition});
    return w;
}

// The statement of a summary with the values of its cross field written in.
QString summarySql(const Report& r)
{
    Ttype38* w = openWindow(r);
    const query::SummaryRun run = w->currentRun();
    delete w;
    QStringList cross;
    if (!run.crossField.isEmpty()) {
        QSqlQuery v(cn->database());
        v.setForwardOnly(true);
        v.exec(query::crossValuesQuery(run));
        while (v.next())
            cross << v.value(0).toString();
    }
    return query::summaryStatement(run, cross).sql;
}

void windowBench(benchmark::State& state, const Report& r)
{
    int rows = 0;
    if (r.formId == 3007 || r.formId == 3008) {
        Ttype38* w = openWindow(r);
        for (auto _ : state) {
            w->BT_openClick();
            QApplication::processEvents();  // the grid painted
            rows = w->client_dttable->recordCount();
        }
        delete w;
    } else {
        for (auto _ : state) {
            ListFrame* w = nullptr;
            if (r.formId == 3001) {
                auto* list = new Ttype01;
                list->FormId = 3001;
                list->FormType = 1;
                list->setReturnVisible(false);
                w = list;
            } else {
                auto* query = new Ttype06;
                query->FormId = r.formId;
                query->FormType = 6;
                w = query;
            }
            w->Init();
            QApplication::processEvents();  // the first paint
            w->client_hdtable->fetchAll();
            rows = w->client_hdtable->rowCount();
            state.PauseTiming();
            delete w;
            state.ResumeTiming();
        }
    }
    state.counters["rows"] = rows;
}

// The report's SQL, every value of every row read.
void plainBench(benchmark::State& state, const Report& r)
{
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q(cn->database());
        q.setForwardOnly(true);
        q.exec(r.sql);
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
            out.push_back({form, d, std::string(title) + " " + d.toStdString(), QString()});
            any = true;
        }
        if (!any)
            out.push_back({form, QString(), title, QString()});
    }
    for (const Report& r : std::vector<Report>(out))
        if (r.formId == 3008)
            out.push_back({r.formId, r.definition, r.name + " 2016-01-01 至 2026-12-31", QString(), true});
    for (Report& r : out)
        r.sql = summarySql(r);
    // The lists as they read: every charge line, every customer's arrears by code.
    out.push_back({3001, QString(), "收费明细", QStringLiteral("select * from chargedoc_d where 1=1 ")});
    out.push_back({3004, QString(), "欠费查询", QStringLiteral("select * from varrears where 1=1 order by cltcode")});
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    zx::perf::initializeInterleaved(argc, argv);
    cn = bench::openBigDb();
    if (!cn)
        return 1;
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
    std::printf("\nreports over 1,000,018 charge lines, in the window / their SQL read straight:\n");
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string n = std::to_string(i);
        if (rep.time("BM_Window_" + n + "/") == 0)
            continue;  // left out by a filter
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
