// The client dataset's rows on demand, on the dataset's side: taking the packets its
// fetcher reads into the rows and the views, reading until a filter shows a row, every
// row left when something needs them, and the sums of the rows not read yet.
#include "platform/data/DataSet.h"

#include "platform/data/DataRow.h"
#include "platform/data/DataSetParts.h"
#include "platform/data/RowFetcher.h"
#include "platform/data/RowStore.h"
#include "platform/db/Errors.h"

#include <algorithm>

namespace zx {

namespace {

constexpr int kFilterPacket = 8192;  // the most rows a filter's growing packets ask for

// The next packet while a filter shows none of the rows read: twice as many rows, up to
// kFilterPacket, so that a narrow filter does not ask SQL for a few rows at a time.
int grown(int packet)
{
    return std::max(packet, std::min(packet * 2, kFilterPacket));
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

void DataSet::setPacketRecords(int rows)
{
    m_fetch->setPacketRecords(rows);
}

int DataSet::packetRecords() const
{
    return m_fetch->packetRecords();
}

void DataSet::setFetchInBackground(bool on)
{
    m_fetch->setInBackground(on);
}

bool DataSet::canFetchMore() const
{
    return m_fetch->more();
}

std::unique_ptr<RowReader> DataSet::startReading(std::vector<std::unique_ptr<DataRow>>& rows)
{
    std::vector<RowReader::SortTerm> order;
    for (const SortTerm& t : sortTerms(m_sortText))
        order.push_back({t.name, t.desc});
    auto pool = std::make_shared<CellPool>();
    auto reader = std::make_unique<RowReader>(requireConnection(), m_commandText, m_params, m_namedParams,
                                              std::move(order), pool);
    rows = reader->next(m_fetch->packetRecords());
    m_pool = pool;
    return reader;
}

void DataSet::numberRows(std::vector<std::unique_ptr<DataRow>>& rows, double from)
{
    for (auto& r : rows) {
        r->id = m_nextId++;
        r->ord = from;
        m_topOrd = from;
        from += kOrderGap;
        m_byId.insert(r->id, r.get());
    }
}

std::optional<double> DataSet::sumIfReady(const QString& fieldName)
{
    const int i = fieldByName(fieldName)->index();
    if (!m_fetch->more() || m_sums.contains(i) || m_fetch->hasSumOfRest(i))
        return sum(fieldName);
    if (m_fetch->sumsAsked() || m_fetch->reading())
        return std::nullopt;  // the views hear sumsReady() (or rowsAppended) when to ask again
    if (m_filtered) {
        // SQL's sums know nothing of the filter: they wait for the rows read between events.
        if (!m_fetch->inBackground())
            return sum(fieldName);
        m_fetch->sumsWhenRead();
        return std::nullopt;
    }
    if (m_fetch->wroteAny() || m_fetch->sumsApartFailed())
        return sum(fieldName);
    if (m_fetch->overView() && m_fetch->inBackground()) {
        // A view's sums apart would compute every row not read yet a second time, beside
        // the packets reading them now: they wait for the rows instead.
        m_fetch->sumsWhenRead();
        return std::nullopt;
    }
    // Every numeric field at once, as sum() does; the rows read are summed now, as they stand.
    QStringList names;
    const std::vector<int> indexes = summedWith(i, &names);
    std::vector<Sum> read;
    for (int k : indexes)
        read.push_back(sumOfView(k));
    const quint64 gen = m_sumsGen;
    const bool apart = m_fetch->sumsOfRestLater(names, [this, gen, indexes, read](std::optional<std::vector<double>> rest) {
        if (rest && gen == m_sumsGen)  // else edited since: asked again
            for (size_t k = 0; k < indexes.size(); ++k) {
                Sum s = read[k];
                s.rest = (*rest)[k];
                m_sums.insert(indexes[k], s);
            }
        emit sumsReady();
    });
    if (!apart)
        return sum(fieldName);
    return std::nullopt;
}

std::vector<DataRow*> DataSet::adopt(std::vector<std::unique_ptr<DataRow>> rows)
{
    numberRows(rows, m_topOrd + kOrderGap);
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
    // The packet moved rows from the rest (summed by SQL) into the view: the sums stand,
    // unless the view leaves some out.
    if (int(shown.size()) != n)
        invalidateSums();
    // rowsRead() is told last, once the rows are in the views, also when none is shown.
    if (shown.empty()) {
        emit rowsRead();
        return n;
    }
    const auto less = [this](const DataRow* a, const DataRow* b) { return lessInView(a, b); };
    // A row entered and not saved yet keeps its place, and the cursor with it, until the
    // rows are read again: the packet is placed by the rows read, never sorted among them.
    const auto entered = [](const DataRow* r) { return r->unposted || r->status == RowStatus::Inserted; };
    const DataRow* lastRead = nullptr;
    for (size_t i = m_view.size(); i-- > 0 && !lastRead;)
        if (!entered(m_view[i]))
            lastRead = m_view[i];
    const bool inPlace = m_sort.empty() ||
                         ((!lastRead || !less(shown.front(), lastRead)) &&
                          std::is_sorted(shown.begin(), shown.end(), less));
    if (inPlace) {
        ViewChange vc(*this, false);
        const bool tell = !viewsMuted();
        const int first = int(m_view.size());
        if (tell)
            emit aboutToAppendRows(first, first + int(shown.size()) - 1);
        m_view.insert(m_view.size(), shown.begin(), shown.end());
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
    std::vector<DataRow*> view;
    std::vector<std::pair<size_t, DataRow*>> kept;  // the rows entered, at their places
    const std::vector<DataRow*> before = m_view.take();
    view.reserve(before.size() + shown.size());
    for (size_t i = 0; i < before.size(); ++i) {
        if (entered(before[i]))
            kept.emplace_back(i, before[i]);
        else
            view.push_back(before[i]);
    }
    view.insert(view.end(), shown.begin(), shown.end());
    std::sort(view.begin(), view.end(), less);
    for (const auto& [at, r] : kept)
        view.insert(view.begin() + std::ptrdiff_t(std::min(at, view.size())), r);
    m_view.assign(std::move(view));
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
    if (!m_fetch->more() || !isActive() || m_fetch->reading())
        return 0;
    // Under a filter a packet may show no row: the next ones, growing, until one does.
    const size_t shown = m_view.size();
    int read = 0;
    for (int packet = std::max(m_fetch->packetRecords(), 1); m_fetch->more() && m_view.size() == shown;
         packet = grown(packet))
        read += appendPacket(m_fetch->next(packet));
    m_fetch->schedule();
    return read;
}

std::vector<DataRow*> DataSet::readQuietly(int limit)
{
    std::vector<DataRow*> added = adopt(m_fetch->next(limit));
    rowsChanged();
    return added;
}

bool DataSet::fetchRest()
{
    if (!m_fetch->more() || m_fetch->reading())
        return false;
    readQuietly(-1);
    return true;
}

void DataSet::readUntilOneShows(std::vector<DataRow*>& view)
{
    for (int packet = std::max(m_fetch->packetRecords(), 1);
         view.empty() && m_filtered && m_fetch->more() && !m_fetch->reading(); packet = grown(packet))
        for (DataRow* r : readQuietly(packet))
            if (passes(r))
                view.push_back(r);
}

bool DataSet::fetchAll()
{
    if (!m_fetch->more() || !isActive())
        return true;
    const FetchProgress progress = fetchProgress();
    if (!progress) {
        appendPacket(m_fetch->next(-1));
        return true;
    }
    if (m_fetch->reading())
        return false;  // asked while the progress box lets events through: the reading goes on
    const qint64 before = qint64(m_all.size());
    if (!progress(*this, before, -1))
        return false;
    appendPacket(m_fetch->readRest(before, [&](qint64 read, qint64 total) { return progress(*this, read, total); }));
    if (m_fetch->more())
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

} // namespace zx
