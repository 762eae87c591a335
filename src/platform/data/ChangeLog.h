#pragma once
// The change log of a client dataset (internal to the data layer, beside RowFetcher): the
// pending changes, that is the rows inserted, modified and deleted since the rows were read
// or last merged, and the marks of the last apply. Between calls:
// - a row has a pending change exactly when its seq is not 0, and the changes are kept in
//   ascending seq, the order they are applied in (DataRow.h says what seq and gen mean);
// - a modified row holds the values it had before its first pending change (`old`), an
//   inserted one which fields the client wrote (`assigned`);
// - the log owns the deleted rows whose delete is pending, each with its ord among the
//   dataset's rows (a new row deleted is no change: it was never written);
// - the marks of the last apply say which changes it wrote (with the gen of the moment)
//   and which rows it could not write, and why.
// It neither reads nor writes the database, and it does not hold the rows that stand (the
// dataset does). A change stays pending until it is merged, so that a caller whose own
// transaction rolls back still has it.
#include "platform/data/RowStore.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <utility>
#include <vector>

namespace zx {

class Field;
struct DataRow;

enum class RowStatus { Unchanged, Modified, Inserted };

struct ApplyError {
    qint64 bookmark = 0;  // the record's bookmark (a deleted record's too)
    QString message;
};

class ChangeLog {
public:
    using Rows = std::vector<std::unique_ptr<DataRow>>;

    // One pending change: a row inserted or modified (it stands among the dataset's rows)
    // or deleted (the log holds it).
    struct Change {
        DataRow* row;
        bool deleted;
        qint64 seq;  // its place in the log
    };

    ChangeLog();
    ~ChangeLog();
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;

    // ---- Recording
    // A new row of `fields` fields in progress: inserted, but no change until it is posted.
    static void started(DataRow* r, size_t fields);
    // The client wrote a field of the row: a new row's insert writes it.
    static void assigned(DataRow* r, int field);
    // A row posted: a new row becomes a pending insert; an edited row whose values differ
    // from `before` (the values it had when the edit began) a pending update, which keeps
    // the values of its first change's `before`. An edit that changed nothing is no change.
    void posted(DataRow* r, bool wasNew, const Cells& before);
    // The deleted rows by order (its nodes from a pool of the log's own).
    using ByOrder = std::pmr::map<double, DataRow*>;
    // A row left the dataset's rows. A row of the table is kept, for its DELETE (by the
    // values it was read with) and for a discard; a new row is a change no more and comes
    // back, for the caller to free once its views have heard it is gone. Rows leaving in
    // their order (a batch) pass `filed`, from deletedByOrder().end(): each is filed just
    // after the one before instead of searched for.
    using Filed = ByOrder::iterator;
    std::unique_ptr<DataRow> removed(std::unique_ptr<DataRow> r, Filed* filed = nullptr);
    // The rows went (close, open, refresh): nothing is pending, nothing applied.
    void clear();

    int count() const { return int(m_pending.size()); }
    bool empty() const { return m_pending.empty(); }

    // The values that pick a row's record in the table: the values before its pending
    // changes (a modified row's first `before`), else the values it stands with.
    static const Cells& original(const DataRow* r);

    // ---- Deleted rows, in their places: they keep their orders among the dataset's
    // rows, and new rows are given orders around them, so that a discard puts them back.
    const Rows& deleted() const { return m_deleted; }
    ByOrder& deletedByOrder() { return m_deletedOrds; }

    // ---- Applying
    // The pending changes in the order they were made. Starts an apply: the marks of the
    // last one go.
    std::vector<Change> changes();
    void written(const Change& c);                     // the table has it now
    void refused(const Change& c, const QString& why); // it stays pending, with `why`
    // The apply rolled back: nothing it marked written was, and with `keepErrors` false
    // its refusals go too (an error that ended it is the caller's).
    void rolledBack(bool keepErrors);
    const std::vector<ApplyError>& errors() const { return m_errors; }
    // The rows (not deleted ones) the last apply wrote, while they stand.
    std::vector<const DataRow*> writtenRows() const;
    // The changes the last apply wrote are pending no more; a row changed again since
    // stays pending with its later change.
    void mergeWritten();
    // Every pending change becomes the original state.
    void mergeAll();
    // Every pending change undone: the dataset's rows `rows` (in their order) come back
    // without the new rows and with the deleted ones in their places, each with the values
    // it was read with. The hooks hear each new row before it is freed, and each row that
    // stands with its place in the result (a deleted one that came back says so), in the
    // one pass that reads every row.
    struct DiscardHooks {
        std::function<void(const DataRow*)> dropped;
        std::function<void(DataRow*, size_t at, bool wasDeleted)> placed;
    };
    Rows discardAll(Rows rows, const DiscardHooks& hooks = {});

    // ---- The values assignments replaced, while their change handlers run (innermost
    // last): a handler asks for the value its field had before the assignment.
    void pushPrior(const Field* f, QVariant value) { m_priors.emplace_back(f, std::move(value)); }
    void popPrior() { m_priors.pop_back(); }
    const QVariant* priorOf(const Field* f) const;

private:
    struct Entry {
        DataRow* row;
        bool deleted;
    };
    // The pending changes in ascending seq, in one vector: a new seq is higher than every
    // other, so a change goes at the end; one that leaves the log leaves a hole (no row),
    // closed up once holes are half the vector.
    class Pending {
    public:
        void append(qint64 seq, Entry e);
        const Entry* find(qint64 seq) const;
        void erase(qint64 seq);
        void clear();
        int size() const { return m_live; }
        bool empty() const { return m_live == 0; }
        template <class F>
        void forEach(F f) const
        {
            for (const auto& [seq, e] : m_slots)
                if (e.row)
                    f(seq, e);
        }

    private:
        size_t slotOf(qint64 seq) const;  // m_slots.size() when not pending
        std::vector<std::pair<qint64, Entry>> m_slots;  // in order of place; a hole has no row
        int m_live = 0;
    };
    struct Mark {
        qint64 seq;
        quint32 gen;
    };
    void log(DataRow* r, bool deleted);   // a new place in the log
    static void settle(DataRow* r);       // no change pending

    Pending m_pending;
    qint64 m_nextSeq = 1;
    Rows m_deleted;                           // deleted rows awaiting apply
    bool m_deletedInOrder = true;             // m_deleted is in order of the rows' orders
    std::pmr::unsynchronized_pool_resource m_ordNodes;  // before the map that draws on it
    ByOrder m_deletedOrds{&m_ordNodes};       // the same by order
    std::vector<Mark> m_written;              // what the last apply wrote
    std::vector<ApplyError> m_errors;         // what it could not
    std::vector<std::pair<const Field*, QVariant>> m_priors;
};

} // namespace zx
