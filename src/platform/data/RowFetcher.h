#pragma once
// The reading of a client dataset's rows on demand (internal to the data layer): every
// piece of state about the rows of its query not read yet, in one place beside the reader
// that holds the query's place.
//
// It reads; the dataset takes what it reads. Packets it reads when asked go back to the
// caller; of its own accord it tells the dataset two things, through the hooks it was
// made with: a packet read between events, and sums of the rows not read yet that came in.
#include "platform/data/Field.h"
#include "platform/data/RowStore.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace zx {

class RowReader;
struct DataRow;

class RowFetcher {
public:
    using Rows = std::vector<std::unique_ptr<DataRow>>;
    struct Hooks {
        QObject* context = nullptr;          // packets and sums come in its thread, never after it is gone
        std::function<bool()> mayRead;       // false: packets read between events wait (a row is edited)
        std::function<void(Rows)> packetRead;  // a packet read between events, for the dataset's views
        std::function<void()> sumsReady;     // sums asked of sumsOfRestLater() came in, or must be asked again
    };

    // After open, the views paint the first rows before more are read between events.
    static constexpr int kFirstPaintMs = 50;

    explicit RowFetcher(Hooks hooks);
    ~RowFetcher();
    RowFetcher(const RowFetcher&) = delete;
    RowFetcher& operator=(const RowFetcher&) = delete;

    // Settings kept across openings: rows per packet (-1: every row at open) and reading
    // between events.
    void setPacketRecords(int rows) { m_packetRecords = rows; }
    int packetRecords() const { return m_packetRecords; }
    void setInBackground(bool on);
    bool inBackground() const { return m_background; }

    // The reader of a query just opened (its first packet read), kept while its query
    // holds rows not read yet.
    void attach(std::unique_ptr<RowReader> reader);
    // The dataset's rows went: the reader, the rows it wrote and the sums of the rest with them.
    void clear();
    bool more() const { return m_reader != nullptr; }  // the query holds rows not read yet
    bool ordered() const;  // the rows come in the order asked for (see RowReader)
    bool overView() const;  // the rows not read yet come from a view (see RowReader)
    // True while readRest() is in its statement, its progress handler letting events through.
    bool reading() const { return m_reading; }

    // The next packet of at most `limit` rows (every row left when `limit` <= 0), without
    // the rows the dataset wrote.
    Rows next(int limit);
    // Every row left (those read before a cancel), in one statement, asking
    // `going(rows read in all, rows in all or -1 when not known yet)` now and then; the
    // dataset had read `before` rows. A reading that takes a while counts the rows in all.
    Rows readRest(qint64 before, const std::function<bool(qint64 read, qint64 total)>& going);
    // Reads a packet between events, after `delayMs`, and goes on until every row is read.
    void schedule(int delayMs = 0);

    // Rows not read yet by one SQL count; -1 when SQL cannot say.
    qint64 countOfRest();
    // The sum of `field` over the rows not read yet: read by one SQL aggregate for all of
    // `fields` (the dataset's indexes, `names` their names) and kept until the rest
    // changes; nothing when SQL cannot say.
    bool hasSumOfRest(int field) const { return m_restSums.contains(field); }
    std::optional<double> sumOfRest(int field, const std::vector<int>& fields, const QStringList& names);
    void forgetSumsOfRest() { m_restSums.clear(); }
    // The same sums read in another thread (see RowReader::sumsOfRestLater); `done` runs
    // with them, or with nothing when they could not be read so (later sums are then
    // read on the dataset's connection). False (and no call) when they cannot be read so.
    using SumsDone = std::function<void(std::optional<std::vector<double>> totals)>;
    bool sumsOfRestLater(const QStringList& names, SumsDone done);
    // Sums that wait for every row read between events: sumsReady once the last is in.
    void sumsWhenRead() { m_sumsAsked = true; }
    bool sumsAsked() const { return m_sumsAsked; }       // asked and not in yet
    bool sumsApartFailed() const { return m_sumsApartFailed; }

    // Rows the dataset wrote while rows were still to read (`keys`: the key fields that
    // name a row): a later packet would bring them again, and SQL's sums of the rest count
    // them. `stored`: the values of the rows written, as the table holds them now; `gone`:
    // values the table holds no more (a deleted row's, a row's before its key changed),
    // under which another program's row is its own and comes with its packet.
    void noteWritten(const std::vector<int>& keys, const std::vector<FieldDef>& defs,
                     const std::vector<const Cells*>& gone, const std::vector<const Cells*>& stored);
    bool wroteAny() const { return !m_written.isEmpty(); }
    // The record of rows written as it stands, put back when what was written since is
    // rolled back; not once the rows have been read anew.
    struct Written {
        quint64 reading = 0;
        QSet<QString> rows;
    };
    Written written() const { return {m_readings, m_written}; }
    void putBack(Written w);

private:
    void settle(Rows& rows);  // after a read: the rest changed
    void done();              // every row read
    QString signature(const Cells& values) const;

    Hooks m_hooks;
    std::unique_ptr<RowReader> m_reader;  // while the query holds rows not read yet
    int m_packetRecords = -1;
    bool m_background = false;
    bool m_backgroundQueued = false;
    int m_backgroundRows = 0;  // rows of the next packet read between events (0: the first size)
    bool m_reading = false;
    std::vector<std::pair<int, FieldDef>> m_writtenKeys;  // the key fields of the rows below
    QSet<QString> m_written;
    quint64 m_readings = 0;  // counts the readings of the rows anew (clear())
    QHash<int, double> m_restSums;  // by field index
    bool m_sumsAsked = false;
    bool m_sumsApartFailed = false;  // sums are read on the dataset's connection from now on
};

} // namespace zx
