#pragma once
// The built-in report functions of the function-report window: each writes its result
// into a new table named by the 'temp' counter (digits, so always used quoted) and hands
// that table back to the caller, who reads it and lets it go.
//
// Every table a function takes is a TEMP table dropped by its holder: after a run, on
// success or on error, no numbered table is left in the database.
#include <QString>

#include <optional>

namespace zx {
class Connection;
}

namespace zx::query {

// A table named by the 'temp' counter, dropped when its holder goes (or by drop()).
// Read it to the end before it goes: SQLite does not drop a table a statement still reads.
class ResultTable {
public:
    ResultTable() = default;
    ResultTable(zx::Connection& conn, const QString& number);
    ~ResultTable();
    ResultTable(ResultTable&& other) noexcept;
    ResultTable& operator=(ResultTable&& other) noexcept;
    ResultTable(const ResultTable&) = delete;
    ResultTable& operator=(const ResultTable&) = delete;

    // The counter value: the table's bare name.
    const QString& name() const { return m_name; }
    // The name as it goes into SQL ("123" between double quotes).
    QString sqlName() const;
    // "select * from " + the name: how the caller reads the result.
    QString selectAll() const;
    // Drops the table if it exists; the holder stays in charge of the name, so a table
    // made again under it is dropped too.
    void drop();

private:
    QString m_connection; // by name: a closed connection has taken its TEMP tables along
    QString m_name;
};

// A new empty TEMP table's holder, its name from Tmainform.gettable.
ResultTable takeTable(zx::Connection& conn);

// The parameters of the stock functions (fields of the parameter record of these names).
struct StockReportParams {
    QString begindate; // "yyyy-mm-dd"
    QString enddate;   // "yyyy-mm-dd"
    QString stcode;
    QString matcode;
    QString matgroup;
    QString rootgroup;
    QString cv1, cv2, cv3, cv4, cv5;
    // Condition text behind "where 1=1 " (from the condition builder); 8009 only.
    QString extraCondition;
};

// The text of a plain message when a begin or end date is empty or not "yyyy-mm-dd", or
// the begin date is after the end date; empty when both are dates in order.
QString reportDatesProblem(const QString& begindate, const QString& enddate);

// 8009: every line of a counted stock document dated in the range (both days included),
// with its header, its quantity split into indigit (form ids 2002, 2005) and outdigit.
// Throws QueryRefused for bad dates before any statement.
ResultTable F8009(zx::Connection& conn, const StockReportParams& p);

// 8010: per stock key (stock place, material, cv1..cv5), the opening stock at the begin
// date, incoming and outgoing quantity in the range, and the closing stock; each key once.
// Throws QueryRefused for bad dates before any statement.
ResultTable F8010(zx::Connection& conn, const StockReportParams& p);

// The text of a plain message when a begin or end month is empty or not "yyyy-mm", or
// the begin month is after the end month; empty when both are months in order.
QString reportMonthsProblem(const QString& beginPeriod, const QString& endPeriod);

// 3002 / 3003: the document amounts per customer / per material over a range of
// periods ("yyyy-mm", compared as text with the document's month). Throws QueryRefused
// for a month that is empty or not "yyyy-mm" before any statement.
ResultTable F3002(zx::Connection& conn, const QString& beginPeriod, const QString& endPeriod,
                  const QString& extraCondition);
ResultTable F3003(zx::Connection& conn, const QString& beginPeriod, const QString& endPeriod,
                  const QString& extraCondition);

// Runs the function of the form id (8009, 8010, 3002, 3003; the last two read the begin
// and end date and the extra condition of `p`); nullopt, with nothing run, for any other.
std::optional<ResultTable> runReportFunction(zx::Connection& conn, int formId, const StockReportParams& p);

} // namespace zx::query
