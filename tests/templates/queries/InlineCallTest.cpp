// The summary reads a function's rows as a sub-select of its body, the arguments in place of
// the parameters, where the body allows it; else it keeps the call.
#include "templates/queries/SummaryQuery.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zx::query;

// Each case gives a function body and its arguments. inlineCall must return the body in
// parentheses, with every parameter (@name or :name, in any case) replaced by its argument as a
// parenthesised literal, or an empty string when the call has to stay.
TEST(InlineCall, TheBodyWithTheArgumentsInPlaceOrNothing)
{
    // A datetime argument goes in as its date alone and an int as the bare number, as the first
    // case's expected text shows.
    const QList<SummaryArgument> feesum{{"begindate", "datetime", QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
                                        {"flag", "int", "1"}};
    const struct {
        const char* what;
        // The body the summary would otherwise call. A trailing semicolon is dropped from the
        // inlined text, as the first case shows.
        QString body;
        QList<SummaryArgument> args;
        QString inlined;
    } cases[] = {
        {"each parameter, any case and either prefix",
         "select a from t where d >= @begindate and (@FLAG = 0 or s = :flag);", feesum,
         "(select a from t where d >= ('2024-01-01') and ((1) = 0 or s = (1)))"},
        {"a parameter whose name begins another",
         "select a from t where b = @begin and c = @begindate",
         {{"begindate", "varchar", "x"}, {"begin", "varchar", "y"}},
         "(select a from t where b = ('y') and c = ('x'))"},
        {"an empty date goes as NULL, as the function binds it",
         "select a from t where d between @b and coalesce(nullif(@e, ''), @b)",
         {{"b", "datetime", "2024-01-05"}, {"e", "datetime", ""}},
         "(select a from t where d between ('2024-01-05') and coalesce(nullif((NULL), ''), ('2024-01-05')))"},
        {"a quote in a text argument", "select a from t where n = @n", {{"n", "varchar", "O'Neil"}},
         "(select a from t where n = ('O''Neil'))"},
        {"a with-query", "with x as (select 1 as a) select a from x where a = @flag", feesum,
         "(with x as (select 1 as a) select a from x where a = (1))"},
        {"two statements: the call stays", "delete from t; select a from t", feesum, ""},
        {"not a query: the call stays", "insert into t values (@flag)", feesum, ""},
        {"a parameter without an argument: the call stays", "select a from t where d = @other", feesum, ""},
    };
    // All the cases run in one test, so each failure is labelled with its case's description.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(inlineCall(c.body, c.args), c.inlined);
    }
}
