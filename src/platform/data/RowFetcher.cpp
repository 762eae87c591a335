#include "platform/data/RowFetcher.h"

#include "platform/data/DataRow.h"
#include "platform/data/RowStore.h"
#include "platform/db/Errors.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace zx {

namespace {

// A packet read between events takes about kSliceMs, so that the window keeps answering
// while rows come: it starts small (a slow first packet would delay the first paint) and
// grows or shrinks by the time the last one took.
constexpr int kSliceMs = 20;
constexpr int kFirstBackgroundRows = 1024;
constexpr int kMinBackgroundRows = 256;
constexpr int kMaxBackgroundRows = 65536;
constexpr int kBusyRetryMs = 200;   // packets waiting for an edit to end look again this often
constexpr int kCountAfterMs = 200;  // a reading of every row this long counts the rows for its progress

} // namespace

RowFetcher::RowFetcher(Hooks hooks) : m_hooks(std::move(hooks)) {}

RowFetcher::~RowFetcher() = default;

void RowFetcher::setInBackground(bool on)
{
    m_background = on;
    schedule();
}

void RowFetcher::attach(std::unique_ptr<RowReader> reader)
{
    m_reader = reader && !reader->atEnd() ? std::move(reader) : nullptr;
    m_backgroundRows = 0;
}

void RowFetcher::clear()
{
    m_reader.reset();
    m_sumsAsked = false;  // the reader took its request along
    m_sumsApartFailed = false;
    m_written.clear();
    ++m_readings;
    m_restSums.clear();
}

bool RowFetcher::ordered() const
{
    return m_reader && m_reader->ordered();
}

bool RowFetcher::overView() const
{
    return m_reader && m_reader->pagedWithoutRowIds();
}

RowFetcher::Rows RowFetcher::next(int limit)
{
    Rows rows = m_reader->next(limit);
    settle(rows);
    return rows;
}

void RowFetcher::settle(Rows& rows)
{
    if (m_reader->atEnd())
        done();
    // A packet moves rows from the rest (summed by SQL) into the dataset.
    m_restSums.clear();
    if (m_written.isEmpty())
        return;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](const std::unique_ptr<DataRow>& r) { return m_written.contains(signature(r->cur)); }),
               rows.end());
}

void RowFetcher::done()
{
    m_reader.reset();
    if (m_sumsAsked) {
        // The reader took the request along (or the filter's sums waited for the rows); the
        // views ask again and get every row's sums.
        m_sumsAsked = false;
        QTimer::singleShot(0, m_hooks.context, [this] { m_hooks.sumsReady(); });
    }
}

RowFetcher::Rows RowFetcher::readRest(qint64 before, const std::function<bool(qint64 read, qint64 total)>& going)
{
    // One statement for the rest (a single sort where no index gives the order), asking
    // between its rows; a cancel keeps the rows read and the next packet goes on after them.
    // A reading that takes a while counts the rows in all for the progress; a short one is
    // spared the count. The count is read apart where it can be, so the reading does not
    // wait for it.
    Rows rows;
    {
        m_reading = true;
        auto stopCount = std::make_shared<std::atomic<bool>>(false);
        const auto finished = qScopeGuard([this, stopCount] {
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
            return going(before + read, total);
        });
    }
    settle(rows);
    return rows;
}

void RowFetcher::schedule(int delayMs)
{
    if (!m_background || !m_reader || m_backgroundQueued)
        return;
    m_backgroundQueued = true;
    // Between events; while a row is being edited the packets wait, and while sums of the
    // rest are read on the same snapshot (a packet would halt them).
    const auto busy = [this] { return !m_hooks.mayRead() || m_reading || m_reader->summingApart(); };
    QTimer::singleShot(busy() ? kBusyRetryMs : delayMs, m_hooks.context, [this, busy] {
        m_backgroundQueued = false;
        if (!m_reader || !m_background)
            return;
        if (busy()) {
            schedule();
            return;
        }
        if (m_backgroundRows <= 0)
            m_backgroundRows = kFirstBackgroundRows;
        QElapsedTimer clock;
        clock.start();
        m_hooks.packetRead(next(m_backgroundRows));
        const qint64 took = clock.elapsed();
        if (took * 2 < kSliceMs)
            m_backgroundRows = std::min(m_backgroundRows * 2, kMaxBackgroundRows);
        else if (took > kSliceMs * 2)
            m_backgroundRows = std::max(m_backgroundRows / 2, kMinBackgroundRows);
        schedule();
    });
}

qint64 RowFetcher::countOfRest()
{
    try {
        return m_reader->countOfRest();
    } catch (const Error&) {
        return -1;
    }
}

std::optional<double> RowFetcher::sumOfRest(int field, const std::vector<int>& fields, const QStringList& names)
{
    const auto it = m_restSums.constFind(field);
    if (it != m_restSums.constEnd())
        return it.value();
    std::vector<double> rest;
    bool known = false;
    try {
        known = m_reader->sumsOfRest(names, &rest);
    } catch (const Error&) {
        known = false;
    }
    if (!known)
        return std::nullopt;
    for (size_t k = 0; k < fields.size(); ++k)
        m_restSums.insert(fields[k], rest[k]);
    return m_restSums.value(field);
}

bool RowFetcher::sumsOfRestLater(const QStringList& names, SumsDone done)
{
    const bool apart = m_reader->sumsOfRestLater(names, [this, done = std::move(done)](std::optional<std::vector<double>> rest,
                                                                                       bool again) {
        m_sumsAsked = false;
        if (!rest && !again)
            m_sumsApartFailed = true;
        done(std::move(rest));
    });
    if (apart)
        m_sumsAsked = true;
    return apart;
}

void RowFetcher::noteWritten(const std::vector<int>& keys, const std::vector<FieldDef>& defs,
                             const std::vector<const Cells*>& gone, const std::vector<const Cells*>& stored)
{
    m_writtenKeys.clear();
    for (int k : keys)
        m_writtenKeys.emplace_back(k, defs[size_t(k)]);
    for (const Cells* values : gone)
        m_written.remove(signature(*values));
    for (const Cells* values : stored)
        m_written.insert(signature(*values));
}

void RowFetcher::putBack(Written w)
{
    if (w.reading == m_readings)
        m_written = std::move(w.rows);
}

QString RowFetcher::signature(const Cells& values) const
{
    QString sig;
    for (const auto& [k, def] : m_writtenKeys)
        sig += Field::text(def, values[size_t(k)].toVariant()) + QChar(0x1f);
    return sig;
}

} // namespace zx
