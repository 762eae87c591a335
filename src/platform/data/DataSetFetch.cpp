// The client dataset's rows on demand: reading the query's rows in packets as views
// scroll or between events, every row left when something needs them, and the sums of
// the rows not read yet.
#include "platform/data/DataSet.h"

#include "platform/data/DataRow.h"
#include "platform/data/DataSetParts.h"
#include "platform/data/RowStore.h"
#include "platform/db/Errors.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace zx {

namespace {

// A packet read between events takes about kSliceMs, so that the window keeps answering
// while rows come: it starts small (a slow first packet would delay the first paint) and
// grows or shrinks by the time the last one took.
constexpr int kSliceMs = 20;
constexpr int kFirstBackgroundRows = 1024;
constexpr int kMinBackgroundRows = 256;
constexpr int kMaxBackgroundRows = 65536;
constexpr int kBackgroundPacket = 8192;  // the most rows a filter's growing packets ask for
constexpr int kCountAfterMs = 200;       // a reading of every row this long counts the rows for its progress

// The next packet while a filter shows none of the rows read: twice as many rows, up to
// kBackgroundPacket, so that a narrow filter does not ask SQL for a few rows at a time.
int grown(int packet)
{
    return std::max(packet, std::min(packet * 2, kBackgroundPacket));
}

DataSet::FetchProgress& fetchProgress()
{
    static DataSet::FetchProgress handler;
    return handler;
}

} // namespace

void DataSet::setFetchProgress(FetchProgress handler)
{
    fetchProgress() = std::move(handler);
}

std::unique_ptr<RowReader> DataSet::startReading(std::vector<std::unique_ptr<DataRow>>& rows)
{
    std::vector<RowReader::SortTerm> order;
    for (const SortTerm& t : sortTerms(m_sortText))
        order.push_back({t.name, t.desc});
    auto pool = std::make_shared<CellPool>();
    auto reader = std::make_unique<RowReader>(requireConnection(), m_commandText, m_params, m_namedParams,
                                              std::move(order), pool);
    rows = reader->next(m_packetRecords);
    m_pool = pool;
    m_backgroundRows = 0;
    return reader;
}

void DataSet::numberRows(std::vector<std::unique_ptr<DataRow>>& rows, double from)
{
    for (auto& r : rows) {
        r->id = m_nextId++;
        r->ord = from;
        from += 1;
    }
}

void DataSet::readerDone()
{
    m_reader.reset();
    if (m_sumsAsked) {
        // The reader took the request along (or the filter's sums waited for the rows); the
        // views ask again and get every row's sums.
        m_sumsAsked = false;
        QTimer::singleShot(0, this, [this] { emit sumsReady(); });
    }
}

std::optional<double> DataSet::sumIfReady(const QString& fieldName) const
{
    const int i = fieldByName(fieldName)->index();
    if (!m_reader || m_sums.contains(i) || m_restSums.contains(i))
        return sum(fieldName);
    if (m_sumsAsked || m_reading)
        return std::nullopt;  // the views hear sumsReady() (or rowsAppended) when to ask again
    if (m_filtered) {
        // SQL's sums know nothing of the filter: they wait for the rows read between events.
        if (!m_background)
            return sum(fieldName);
        m_sumsAsked = true;
        return std::nullopt;
    }
    if (!m_written.isEmpty() || m_sumsApartFailed)
        return sum(fieldName);
    // Every numeric field at once, as sum() does; the rows read are summed now, as they stand.
    QStringList names;
    std::vector<int> indexes;
    std::vector<long double> read;
    for (Field* f : m_fields)
        if (isNumericType(f->dataType()) || f->index() == i) {
            names << f->fieldName();
            indexes.push_back(f->index());
            read.push_back(sumOfView(f->index()));
        }
    auto* self = const_cast<DataSet*>(this);
    const quint64 gen = m_sumsGen;
    const bool apart = m_reader->sumsOfRestLater(names, [self, gen, indexes, read](std::optional<std::vector<double>> rest) {
        self->m_sumsAsked = false;
        if (!rest)
            self->m_sumsApartFailed = true;  // asked on this connection from now on
        else if (gen == self->m_sumsGen)     // else edited since: asked again
            for (size_t k = 0; k < indexes.size(); ++k)
                self->m_sums.insert(indexes[k], double(read[k] + (*rest)[k]));
        emit self->sumsReady();
    });
    if (!apart)
        return sum(fieldName);
    m_sumsAsked = true;
    return std::nullopt;
}

bool DataSet::canFetchMore() const
{
    return m_reader != nullptr;
}

QString DataSet::rowSignature(const DataRow* r) const
{
    QString sig;
    for (int k : m_writtenKeys)
        sig += Field::text(m_defs[size_t(k)], r->cur[size_t(k)].toVariant()) + QChar(0x1f);
    return sig;
}

void DataSet::dropWritten(std::vector<std::unique_ptr<DataRow>>& rows) const
{
    if (m_written.isEmpty())
        return;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](const std::unique_ptr<DataRow>& r) { return m_written.contains(rowSignature(r.get())); }),
               rows.end());
}

std::vector<DataRow*> DataSet::adopt(std::vector<std::unique_ptr<DataRow>> rows)
{
    dropWritten(rows);
    double from = m_all.empty() ? 0 : m_all.back()->ord + 1;
    for (const auto& d : m_deleted)
        from = std::max(from, d->ord + 1);
    numberRows(rows, from);
    std::vector<DataRow*> added;
    added.reserve(rows.size());
    for (auto& r : rows) {
        added.push_back(r.get());
        m_all.push_back(std::move(r));
    }
    ++m_rowsStamp;
    return added;
}

int DataSet::appendPacket(std::vector<std::unique_ptr<DataRow>> rows)
{
    const std::vector<DataRow*> added = adopt(std::move(rows));
    const int n = int(added.size());
    std::vector<DataRow*> shown;
    shown.reserve(added.size());
    for (DataRow* r : added)
        if (passes(r))
            shown.push_back(r);
    // A packet moves rows from the rest (summed by SQL) into the view: the sums stand.
    m_restSums.clear();
    if (int(shown.size()) != n)
        invalidateSums();
    // rowsRead() is told last, once the rows are in the views, also when none is shown.
    if (shown.empty()) {
        emit rowsRead();
        return n;
    }
    const auto less = [this](const DataRow* a, const DataRow* b) { return lessInView(a, b); };
    const bool inPlace = m_sort.empty() ||
                         ((m_view.empty() || !less(shown.front(), m_view.back())) &&
                          std::is_sorted(shown.begin(), shown.end(), less));
    if (inPlace) {
        ViewChange vc(*this, false);
        const bool tell = !viewsMuted();
        const int first = int(m_view.size());
        if (tell)
            emit aboutToAppendRows(first, first + int(shown.size()) - 1);
        m_view.insert(m_view.end(), shown.begin(), shown.end());
        if (tell)
            emit rowsAppended();
        vc.done();
        emit rowsRead();
        return n;
    }
    // Rows that belong before ones shown already (rows posted beyond the rows read, or
    // texts SQL collates otherwise): the view is sorted afresh.
    DataRow* keep = curRow();
    ViewChange vc(*this, true);
    m_view.insert(m_view.end(), shown.begin(), shown.end());
    std::sort(m_view.begin(), m_view.end(), less);
    m_cur = -1;
    for (size_t i = 0; i < m_view.size() && keep; ++i)
        if (m_view[i] == keep)
            m_cur = int(i);
    vc.done();
    notifyCurrent();
    emit rowsRead();
    return n;
}

int DataSet::fetchMore()
{
    if (!m_reader || !isActive() || m_reading)
        return 0;
    // Under a filter a packet may show no row: the next ones, growing, until one does.
    const size_t shown = m_view.size();
    int read = 0;
    for (int packet = std::max(m_packetRecords, 1); m_reader && m_view.size() == shown; packet = grown(packet)) {
        std::vector<std::unique_ptr<DataRow>> rows = m_reader->next(packet);
        if (m_reader->atEnd())
            readerDone();
        read += appendPacket(std::move(rows));
    }
    fetchInBackground();
    return read;
}

std::vector<DataRow*> DataSet::readQuietly(int limit)
{
    std::vector<std::unique_ptr<DataRow>> rows = m_reader->next(limit);
    if (m_reader->atEnd())
        readerDone();
    std::vector<DataRow*> added = adopt(std::move(rows));
    rowsChanged();
    return added;
}

bool DataSet::fetchRest()
{
    if (!m_reader || m_reading)
        return false;
    readQuietly(-1);
    return true;
}

void DataSet::readUntilOneShows(std::vector<DataRow*>& view)
{
    for (int packet = std::max(m_packetRecords, 1); view.empty() && m_filtered && m_reader && !m_reading;
         packet = grown(packet))
        for (DataRow* r : readQuietly(packet))
            if (passes(r))
                view.push_back(r);
}

bool DataSet::fetchAll()
{
    if (!m_reader || !isActive())
        return true;
    const FetchProgress progress = fetchProgress();
    if (!progress) {
        std::vector<std::unique_ptr<DataRow>> rows = m_reader->next(-1);
        readerDone();
        appendPacket(std::move(rows));
        return true;
    }
    if (m_reading)
        return false;  // asked while the progress box lets events through: the reading goes on
    const qint64 before = qint64(m_all.size());
    if (!progress(*this, before, -1))
        return false;
    // One statement for the rest (a single sort where no index gives the order), asking
    // between its rows; a cancel keeps the rows read and the next packet goes on after them.
    // A reading that takes a while counts the rows in all for the progress box; a short
    // one is spared the count.
    // The count is read apart where it can be, so the reading does not wait for it.
    std::vector<std::unique_ptr<DataRow>> rows;
    {
        m_reading = true;
        auto stopCount = std::make_shared<std::atomic<bool>>(false);
        const auto done = qScopeGuard([this, stopCount] {
            m_reading = false;
            stopCount->store(true);
        });
        QElapsedTimer clock;
        clock.start();
        qint64 total = -1;
        bool counted = false;
        RowReader::CountLater later;
        rows = m_reader->next(-1, [&](qint64 read) {
            if (!counted && clock.elapsed() >= kCountAfterMs) {
                counted = true;
                // from where this statement began
                later = m_reader->countOfRestLater(stopCount);
                if (!later) {
                    const qint64 rest = m_reader->countOfRest();
                    total = rest < 0 ? -1 : before + rest;
                }
            }
            if (later && later->load() != -2) {
                const qint64 rest = later->load();
                total = rest < 0 ? -1 : before + rest;
                later.reset();
            }
            return progress(*this, before + read, total);
        });
    }
    if (m_reader->atEnd())
        readerDone();
    appendPacket(std::move(rows));
    if (m_reader)
        return false;
    const qint64 read = qint64(m_all.size());
    progress(*this, read, read);
    return true;
}

void DataSet::requireAllRows()
{
    if (!fetchAll())
        throw DbError(QStringLiteral("已取消读取其余的记录"));
}

void DataSet::setFetchInBackground(bool on)
{
    m_background = on;
    fetchInBackground();
}

void DataSet::fetchInBackground(int delayMs)
{
    if (!m_background || !m_reader || m_backgroundQueued)
        return;
    m_backgroundQueued = true;
    // Between events; while a row is being edited the packets wait.
    const bool busy = m_state != DataSetState::Browse || m_disabled > 0 || m_reading;
    QTimer::singleShot(busy ? 200 : delayMs, this, [this] {
        m_backgroundQueued = false;
        if (!m_reader || !m_background)
            return;
        if (m_state != DataSetState::Browse || m_disabled > 0 || m_reading) {
            fetchInBackground();
            return;
        }
        if (m_backgroundRows <= 0)
            m_backgroundRows = kFirstBackgroundRows;
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<DataRow>> rows = m_reader->next(m_backgroundRows);
        if (m_reader->atEnd())
            readerDone();
        appendPacket(std::move(rows));
        const qint64 took = clock.elapsed();
        if (took * 2 < kSliceMs)
            m_backgroundRows = std::min(m_backgroundRows * 2, kMaxBackgroundRows);
        else if (took > kSliceMs * 2)
            m_backgroundRows = std::max(m_backgroundRows / 2, kMinBackgroundRows);
        fetchInBackground();
    });
}

} // namespace zx
