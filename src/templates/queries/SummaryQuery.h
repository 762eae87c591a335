#pragma once
// The statement of the summary window's "打开": a grouped or cross-tab SELECT over a
// table-valued function, and the result grid's columns that go with it. Pure text
// building: the window sends the two statements and lays out the columns.
//
// A cross-tab statement has per aggregated output column a total column and one
// conditional aggregate per value of the cross field. The window makes it from one pass
// over the function's rows (crossPartsQuery, crossTabOfParts); where that cannot be, it
// reads the distinct values (crossValuesQuery) and builds the statement over every row
// with them (summaryStatement).
#include "shell/QueryCondition.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zx {
class DataSet;
}

namespace zx::query {

// One argument of the function: its parameter (name without "@", type as
// INFORMATION_SCHEMA.PARAMETERS gives it) and the parameter record's value.
struct SummaryArgument {
    QString name;
    QString dataType;
    QVariant value; // a date-time for a date field, else text
};

// A value as an argument's text: a date or date-time as "yyyy-mm-dd", followed by the
// time only when it is not midnight; anything else as text.
QString argumentText(const QVariant& value);

// The function's arguments: per row of its parameter list (parameter_name without "@",
// data_type; INFORMATION_SCHEMA.PARAMETERS in declaration order), the value of the
// parameter record's field of that name (any case). A parameter without a field throws
// zx::FieldError naming it. The cursors stay where they are.
QList<SummaryArgument> summaryArguments(const zx::DataSet& parameters, const zx::DataSet& record);

// The message refusing a start after its end: a pair of arguments named "begin…" and
// "end…" with the same rest (begindate / enddate), both dates or months, the start the
// later; each named by its caption in `captions` (keyed by the lower-case name; the name
// itself where there is none). Empty when no pair is reversed or a value is empty.
QString reversedRange(const QList<SummaryArgument>& args, const QHash<QString, QString>& captions);

// FunctionName + " (" + the arguments joined by "," + ")". Exactly "varchar", "char",
// "nvarchar" and "datetime" go between quotes; every other type goes in bare, so its text
// must be a number: anything else, an empty text too, throws QueryRefused naming the
// parameter by its caption in `captions` (as reversedRange names them), and nothing is to
// be sent.
QString summaryCall(const QString& functionName, const QList<SummaryArgument>& args,
                    const QHash<QString, QString>& captions = {});

// The function's rows as a sub-select, "(body)": its body (one SELECT) with each parameter
// replaced by its argument as summaryCall writes it (an empty date as NULL, as the function
// binds it). SQLite then reads the body's tables within the summary's own statement;
// through the function every value of every row is handed over once per use (the cross
// tab uses each row's month once per column). Empty when the body is not one statement or
// names a parameter without an argument: the caller keeps the call. Throws as summaryCall.
QString inlineCall(const QString& body, const QList<SummaryArgument>& args,
                   const QHash<QString, QString>& captions = {});

// An output column of a summary definition (_sysStatisdetail) and the footer flag of its
// result field (gfield, headflag 1).
struct SummaryColumnDef {
    QString fieldid;
    // "分组", "汇总", "最大", "最小", "平均", "个数" (rows), "去重计数" (different values);
    // anything else shows an empty column
    QString statisType;
    QString caption;
    int width = 0;
    bool sumfield = false;
    QString displayFormat; // the result field's display format (gfield, headflag 1)
};

// Everything one run reads besides the cross values.
struct SummaryRun {
    QString definition;   // the definition's StatisName, for the messages that refuse it
    QString call;         // from summaryCall
    QString accessFilter; // " where 1=1 " and the record-access conditions
    QList<zx::svc::ConditionRow> conditions;
    QStringList conditionFields; // the fields a condition may name
    QString crossField;          // empty for a plain grouping
    QList<SummaryColumnDef> columns; // in Sequence order
};

// A column of the result grid: field, title ("金额|2024-01" shows 金额 above 2024-01),
// width, whether it has a sum footer, and the display format of its cells and footer.
struct SummaryColumn {
    QString fieldName;
    QString title;
    int width = 0;
    bool footer = false;
    QString displayFormat;

    bool operator==(const SummaryColumn&) const = default;
};

struct SummaryStatement {
    QString sql;
    QList<SummaryColumn> columns;
};

// Every statement of a cross-tab run reads an empty cross value, NULL or '', as one
// value '', whose columns are titled "（空）".
//
// "select distinct ifnull(" + cross field + ",'') from " + call + access filter +
// conditions + " order by " the same. Throws QueryRefused, naming the definition, for one
// without output columns or whose every column has a type not known, and the
// condition builder's FieldError for a refused condition, so that a run that cannot
// build its statement sends nothing.
QString crossValuesQuery(const SummaryRun& run);

// The statement and its columns. For a cross-tab run (cross field not empty) the values
// are the distinct values in their order (the empty one as ""). A definition without a
// "分组" column gives a totals-only statement without " group by". Throws as above.
SummaryStatement summaryStatement(const SummaryRun& run, const QStringList& crossValues = {});

// A cross-tab run in one pass over the function's rows (crossValuesQuery and the statement
// with its values each read them all, the second once per value and column): the rows
// grouped by the "分组" columns and the cross field, each group with what its cells and
// totals are made of; the cross values are the ones these rows have, and the cross tab is
// made of these rows alone (crossTabOfParts).
//
// The statement, its rows ordered by the cross value: the "分组" columns, zx__cross (the
// value), zx__col (its place among the values, from 0), zx__grp (the group's place, when
// there are "分组" columns), zx__rows (rows of the group and value), then per aggregated
// column its sum, count, maximum and minimum as its type needs them. Empty when the run
// cannot be made so: a "去重计数" total counts the values across every cross value.
// Throws as crossValuesQuery.
QString crossPartsQuery(const SummaryRun& run);

// The cross values of the rows of crossPartsQuery, each row as the query gives its columns,
// as crossValuesQuery reads them: in order, each once, the empty one as "".
QStringList crossValuesOfParts(const SummaryRun& run, const QList<QVariantList>& parts);

// The statement of the cross tab made of the rows of crossPartsQuery (their values written
// into it): the same columns and figures as summaryStatement with the values of
// crossValuesOfParts, reading none of the function's rows.
SummaryStatement crossTabOfParts(const SummaryRun& run, const QList<QVariantList>& parts);

} // namespace zx::query
