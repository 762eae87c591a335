#pragma once
// The row store of the client dataset (internal to the data layer): compact cells and
// the reading of a query's rows into them, at once or in packets.
//
// A cell is 16 bytes: numbers are kept unboxed, texts and bytes point into the store's
// pool, where equal texts read in one column are kept once. Cells stay valid while the
// pool that made them lives; datasets that share rows share the pool.
#include "platform/data/Field.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zx {

class Connection;
struct DataRow;

class Cell {
public:
    enum Kind : quint8 { Null, Int, Real, Text, Bytes, Other };

    Cell() = default;
    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Null; }
    qint64 integer() const { return m_u.i; }
    double real() const { return m_u.d; }
    const QString& text() const { return *m_u.s; }
    QVariant toVariant() const;

    // Orders two cells of a field as Field::compare orders their values (nulls first),
    // reading numbers and texts in place.
    static int compare(const FieldDef& def, const Cell& a, const Cell& b);
    // The same value (as Field::same).
    static bool same(const Cell& a, const Cell& b);

private:
    friend class CellPool;
    union {
        qint64 i;
        double d;
        const QString* s;
        const QByteArray* b;
        const QVariant* v;
    } m_u{0};
    Kind m_kind = Null;
};

using Cells = std::vector<Cell>;

// Owns what cells point to; never frees a value before the pool goes.
class CellPool {
public:
    Cell make(const QVariant& v);
    Cell integer(qint64 v);
    Cell real(double v);
    Cell text(const QString& s);
    Cell bytes(const QByteArray& b);
    Cell textAt(const QString* pooled);  // a text this pool holds already

private:
    friend class RowReader;
    std::deque<QString> m_texts;
    std::deque<QByteArray> m_bytes;
    std::deque<QVariant> m_others;
};

using CellPoolPtr = std::shared_ptr<CellPool>;

// Reads the rows of one SELECT into rows of cells. A single-table (or single-view) SELECT
// of the plain kind it reads in packets (see Source): each packet re-runs the statement
// from the last key read, so no statement stays open between packets. Where no moment
// can be held across packets (a rollback journal, a transaction open on the connection)
// the first packet reads every row. Anything else is read at once by the first packet too.
class RowReader {
public:
    struct SortTerm {
        QString name;
        bool desc = false;
    };

    // What a reading in packets reads: the one table or view that a plain SELECT ("select
    // <columns> from <name> [where <condition>]", parameters only in the condition) names
    // alone after FROM, read in one sort. What the name is (a table or a view, whether its
    // rows have row ids, whether it is this connection's own) is described once, when the
    // reader opens, from the schema (PRAGMA table_list), not from the text of its definition.
    //
    // The rows not read yet, for the next packet, the count and the sums alike: the rows of
    // this source as it stood at the first packet (every statement of the reading after it
    // runs on the snapshot taken then, or on a source nothing else changes: a temporary
    // table, a database only this connection sees, a file read as immutable) that meet
    // `where` and come after the last row read in `order`. With row ids, the row id breaks
    // ties of the sort, so "after" is after that row's sort values and row id. Without (a
    // view, a table made WITHOUT ROWID) it is the rows of later sort values and, of the rows
    // whose sort values equal the last row's, all but as many as were read already.
    struct Source {
        enum class Kind { Table, View };
        QString name;        // the table or view, without a schema or quotes
        QString from;        // the name as the SELECT writes it after FROM
        Kind kind = Kind::Table;
        bool rowIds = true;     // its rows have row ids (a table not made WITHOUT ROWID)
        bool temporary = false; // this connection's own (the temp schema)
        QString selectList;     // "select <columns> " up to FROM
        QString where;          // the SELECT's own condition; "" for none
        std::vector<SortTerm> order;
        QString orderText;      // the order in SQL, the row id last where there are row ids

        // The source of `select` (SQLite text) read in `order`; none when the SELECT is not
        // of the plain kind or a sort field is not a plain name. A name the schema does not
        // know is taken for a table with row ids: its first statement tells.
        static std::optional<Source> of(Connection& c, const QString& select, const std::vector<SortTerm>& order);
    };

    RowReader(Connection& c, const QString& sqlText, const QVariantList& params, const QVariantMap& named,
              std::vector<SortTerm> order, CellPoolPtr pool);
    ~RowReader();

    const std::vector<FieldDef>& defs() const { return m_defs; }
    // The next packet of at most `limit` rows (every row left when `limit` <= 0 or when
    // the statement cannot be read in packets). The first call reads the fields too.
    // `going`, asked now and then with the rows read so far, may stop a paged reader early
    // (the next packet goes on from there); of this reader it may use only countOfRest()
    // and countOfRestLater() (which then count from where this call began).
    using Going = std::function<bool(qint64 read)>;
    std::vector<std::unique_ptr<DataRow>> next(int limit, const Going& going = {});
    bool atEnd() const { return m_atEnd; }
    bool paged() const { return m_paged; }
    // True when the rows are read in packets of a view (or a table without row ids): SQL's
    // sums of the rows not read yet compute each of those rows as reading them would.
    bool pagedWithoutRowIds() const;
    // True when SQL gives the rows in the order asked for.
    bool ordered() const { return m_ordered; }
    // Sums of the fields over the rows not read yet, in one statement; false when the
    // statement cannot say (then the caller reads the rest).
    bool sumsOfRest(const QStringList& fields, std::vector<double>* totals);
    // The same sums read in another thread, so that a window paints before they come: on
    // the reading's snapshot when it has one, else on a reading connection of its own.
    // `done` runs later in this thread with the sums, or with nothing when they could not
    // be read so, `again` telling that a packet read meanwhile halted them (they may be
    // asked again); never once the reader is gone or has been asked again. False (and no
    // call) when the sums cannot be read so: a database only this connection sees, or a
    // transaction open on it.
    using SumsDone = std::function<void(std::optional<std::vector<double>> totals, bool again)>;
    bool sumsOfRestLater(const QStringList& fields, SumsDone done);
    // True while sums asked of sumsOfRestLater() are read on the snapshot: a packet read
    // now would halt them.
    bool summingApart() const;
    // Rows not read yet, by one count(*); -1 when the statement cannot say.
    qint64 countOfRest();
    // The same count read in another thread, as sumsOfRestLater() reads its sums, so that
    // a long reading goes on meanwhile: the value holds -2 until the count is read, then
    // the count, or -1 when the other connection could not read it. Setting `stop`
    // interrupts it. Nothing when the count cannot be read so (then countOfRest()).
    using CountLater = std::shared_ptr<std::atomic<qint64>>;
    CountLater countOfRestLater(const std::shared_ptr<std::atomic<bool>>& stop);

private:
    // The file another connection may read the rest from; none when it cannot.
    QByteArray fileReadApart() const;
    // Where the order's fields are among the columns and how SQL compares them, for a
    // source without row ids; false when one is not among them.
    bool findKeyColumns();

    struct Impl;
    std::unique_ptr<Impl> d;
    std::vector<FieldDef> m_defs;
    bool m_atEnd = false;
    bool m_paged = false;
    bool m_ordered = false;
};

} // namespace zx
