#pragma once
// What the windowed benchmarks share: the offscreen platform unless the caller chose
// another, the signed-in main window their windows expect, and the plain view they are
// measured against.
#include "platform/db/Connection.h"
#include "shell/main.h"
#include "support/SignIn.h"

#include <QApplication>
#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTableView>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace zx::perf {

// Before the QApplication is made.
inline void offscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// benchmark::Initialize with the two sides' repetitions interleaved, so that a slower
// stretch of the machine falls on both; the command line may say otherwise.
inline void initializeInterleaved(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
}

// A user "bench" with full rights on conn; free it with `delete mainform.data()`.
inline void signInForBench(Connection* conn)
{
    test::signIn(*conn, 1, {QStringLiteral("bench"), QStringLiteral("bench")});
}

// The plain way a list window is measured against: the same SELECT in a QSqlQueryModel
// shown in a QTableView where the list shows, fetching rows as they are scrolled to, or
// every row first with `every`. The caller frees the view (outside its timing or not).
inline std::unique_ptr<QTableView> showPlainView(const QString& sql, const QSqlDatabase& db, bool every)
{
    auto view = std::make_unique<QTableView>();
    auto* model = new QSqlQueryModel(view.get());
    model->setQuery(sql, db);
    while (every && model->canFetchMore())
        model->fetchMore();
    view->setModel(model);
    view->setGeometry(120, 100, 721, 524);
    view->show();
    QApplication::processEvents();
    return view;
}

} // namespace zx::perf
