/*
 * Keeps the pending changes of a client dataset in seq order, together with the marks of the last
 * apply. The recording calls set each row's status, old values and seq, and log() moves a row's
 * single entry to the end of the Pending vector under a fresh seq. An apply calls changes(), then
 * written() or refused() for each change, then mergeWritten() after its commit or rolledBack()
 * after a failure; mergeAll and discardAll end every change at once. Deleted rows are owned in
 * m_deleted and also indexed by ord in m_deletedOrds, so that a discard can put each one back
 * among the standing rows.
 */
#include "platform/data/ChangeLog.h"

#include "platform/data/DataRow.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <unordered_set>

namespace zx {

void ChangeLog::Pending::append(qint64 seq, Entry e)
{
    m_slots.emplace_back(seq, e);
    ++m_live;
}

// A slot that is found but has a null row is a hole and counts as absent: with slots 3, 5 (hole)
// and 9, slotOf(5) returns 3, the size.
size_t ChangeLog::Pending::slotOf(qint64 seq) const
{
    const auto it = std::lower_bound(m_slots.begin(), m_slots.end(), seq,
                                     [](const auto& slot, qint64 s) { return slot.first < s; });
    return it != m_slots.end() && it->first == seq && it->second.row ? size_t(it - m_slots.begin()) : m_slots.size();
}

const ChangeLog::Entry* ChangeLog::Pending::find(qint64 seq) const
{
    const size_t at = slotOf(seq);
    return at < m_slots.size() ? &m_slots[at].second : nullptr;
}

void ChangeLog::Pending::erase(qint64 seq)
{
    const size_t at = slotOf(seq);
    if (at == m_slots.size())
        return;
    m_slots[at].second.row = nullptr;
    --m_live;
    // Holes are closed only once there are at least 64 slots and fewer than half of them are live:
    // with 64 slots and 31 live, 62 < 64, so the vector is compacted. Below that the holes stay,
    // and find and forEach skip them.
    if (m_slots.size() >= 64 && size_t(m_live) * 2 < m_slots.size())
        std::erase_if(m_slots, [](const auto& slot) { return !slot.second.row; });
}

void ChangeLog::Pending::clear()
{
    m_slots.clear();
    m_live = 0;
}

ChangeLog::ChangeLog() = default;

ChangeLog::~ChangeLog() = default;

void ChangeLog::started(DataRow* r, size_t fields)
{
    r->status = RowStatus::Inserted;
    r->unposted = true;
    r->assigned.assign(fields, false);
}

void ChangeLog::assigned(DataRow* r, int field)
{
    if (r->status == RowStatus::Inserted)
        r->assigned[size_t(field)] = true;
}

// Dropping the earlier entry keeps one entry per row, and the new seq puts the change last. For
// example, a row with seq 4 that is deleted while m_nextSeq is 10 leaves a hole at 4 and is
// applied at 10, after the changes logged in between.
void ChangeLog::log(DataRow* r, bool deleted)
{
    if (r->seq != 0)
        m_pending.erase(r->seq);
    r->seq = m_nextSeq++;
    m_pending.append(r->seq, Entry{r, deleted});
}

void ChangeLog::settle(DataRow* r)
{
    r->status = RowStatus::Unchanged;
    r->old.clear();
    r->assigned.clear();
    r->seq = 0;
}

// A row that is already Modified, or a posted new row edited again, keeps its entry and seq, and a
// modified row keeps its first old values. Only gen moves, so an apply that wrote the row before
// this edit does not merge it. `before` needs at least as many cells as cur.
void ChangeLog::posted(DataRow* r, bool wasNew, const Cells& before)
{
    if (wasNew) {
        r->unposted = false;
        log(r, false);
        ++r->gen;
        return;
    }
    bool changed = false;
    for (size_t i = 0; i < r->cur.size() && !changed; ++i)
        changed = !Cell::same(r->cur[i], before[i]);
    if (!changed)
        return;
    if (r->status == RowStatus::Unchanged) {
        r->old = before;
        r->status = RowStatus::Modified;
        log(r, false);
    }
    ++r->gen;  // an apply that wrote the values before this change leaves it pending
}

// A new row, posted or not, leaves the log and is returned to the caller. Any other row is logged
// as a delete under a new seq; a Modified row keeps old, so original() still gives the values
// read. The row is then filed by ord, owned here, and nullptr is returned.
std::unique_ptr<DataRow> ChangeLog::removed(std::unique_ptr<DataRow> r, Filed* filed)
{
    if (r->status == RowStatus::Inserted) {
        if (r->seq != 0)
            m_pending.erase(r->seq);  // a posted new row: never written, nothing to undo
        return r;
    }
    log(r.get(), true);
    ++r->gen;
    if (filed)
        *filed = std::next(m_deletedOrds.emplace_hint(*filed, r->ord, r.get()));
    else
        m_deletedOrds.emplace(r->ord, r.get());
    if (!m_deleted.empty() && r->ord < m_deleted.back()->ord)
        m_deletedInOrder = false;
    m_deleted.push_back(std::move(r));
    return nullptr;
}

void ChangeLog::clear()
{
    m_pending.clear();
    m_deleted.clear();
    m_deletedInOrder = true;
    m_deletedOrds.clear();
    m_written.clear();
    m_errors.clear();
}

const Cells& ChangeLog::original(const DataRow* r)
{
    return r->status == RowStatus::Modified ? r->old : r->cur;
}

// Slots are walked in order and holes are skipped, so the result is in ascending seq.
std::vector<ChangeLog::Change> ChangeLog::changes()
{
    m_written.clear();
    m_errors.clear();
    std::vector<Change> out;
    out.reserve(m_pending.size());
    m_pending.forEach([&out](qint64 seq, const Entry& e) { out.push_back({e.row, e.deleted, seq}); });
    return out;
}

void ChangeLog::written(const Change& c)
{
    m_written.push_back({c.seq, c.row->gen});
}

void ChangeLog::refused(const Change& c, const QString& why)
{
    m_errors.push_back({c.row->id, why});
}

void ChangeLog::rolledBack(bool keepErrors)
{
    m_written.clear();
    if (!keepErrors)
        m_errors.clear();
}

std::vector<const DataRow*> ChangeLog::writtenRows() const
{
    std::vector<const DataRow*> rows;
    rows.reserve(m_written.size());
    for (const Mark& m : m_written) {
        const Entry* e = m_pending.find(m.seq);
        if (e && !e->deleted)
            rows.push_back(e->row);
    }
    return rows;
}

// Example: an apply wrote seq 3 at gen 7, and the user then edited the row, making its gen 8. That
// mark is skipped, and the row stays pending with its first old values. Rows whose delete was
// written leave m_deleted in one pass after the loop, and remove_if keeps the order of the rows
// that remain.
void ChangeLog::mergeWritten()
{
    std::unordered_set<const DataRow*> gone;
    for (const Mark& m : m_written) {
        const Entry* e = m_pending.find(m.seq);
        // Changed again since it was written (a later edit, a delete): still pending.
        if (!e || e->row->gen != m.gen)
            continue;
        if (e->deleted) {
            gone.insert(e->row);
            m_deletedOrds.erase(e->row->ord);
        } else {
            settle(e->row);
        }
        m_pending.erase(m.seq);
    }
    m_written.clear();
    if (!gone.empty())
        m_deleted.erase(std::remove_if(m_deleted.begin(), m_deleted.end(),
                                       [&gone](const std::unique_ptr<DataRow>& r) { return gone.count(r.get()) > 0; }),
                        m_deleted.end());
}

void ChangeLog::mergeAll()
{
    // Deleted rows are not settled; they are freed when m_deleted is cleared below.
    m_pending.forEach([](qint64, const Entry& e) {
        if (e.deleted)
            return;
        settle(e.row);
        ++e.row->gen;
    });
    m_pending.clear();
    m_deleted.clear();
    m_deletedInOrder = true;
    m_deletedOrds.clear();
    m_written.clear();
}

ChangeLog::Rows ChangeLog::discardAll(Rows rows, const DiscardHooks& hooks)
{
    // One pass over the rows, in their order: a new row goes, a modified one takes back the
    // values it had before its first pending change, and each deleted row comes back before
    // the first kept row of a higher order (the rows kept are in order, and so are the
    // deleted ones once sorted).
    const auto undo = [](DataRow* r) {
        if (r->status == RowStatus::Modified)
            r->cur.swap(r->old);  // the values read come back; the two buffers trade places unread
        settle(r);
        ++r->gen;
    };
    if (!m_deletedInOrder)
        std::sort(m_deleted.begin(), m_deleted.end(), [](const auto& a, const auto& b) { return a->ord < b->ord; });
    Rows merged;
    merged.reserve(rows.size() + m_deleted.size());
    const auto place = [&](std::unique_ptr<DataRow>& r, bool wasDeleted) {
        if (hooks.placed)
            hooks.placed(r.get(), merged.size(), wasDeleted);
        merged.push_back(std::move(r));
    };
    auto back = m_deleted.begin();
    const auto putBackBefore = [&](double ord) {
        for (; back != m_deleted.end() && (*back)->ord < ord; ++back) {
            undo(back->get());
            place(*back, true);
        }
    };
    // Example: standing rows with ord 10, 30 (Modified) and 40 (Inserted), and deleted rows 20 and
    // 50, give 10, 20, 30 (with its read values back), then 50. The new row goes only to `dropped`
    // and is freed along with `rows` at return.
    for (auto& r : rows) {
        if (r->status == RowStatus::Inserted) {
            if (hooks.dropped)
                hooks.dropped(r.get());
            continue;
        }
        putBackBefore(r->ord);
        if (r->status == RowStatus::Modified)
            undo(r.get());
        place(r, false);
    }
    putBackBefore(std::numeric_limits<double>::infinity());
    m_pending.clear();
    m_deleted.clear();
    m_deletedInOrder = true;
    m_deletedOrds.clear();
    m_written.clear();
    return merged;
}

// The newest entry wins, so a handler that assigns the same field again reads the innermost prior.
// The result is null when no assignment of f is in progress.
const QVariant* ChangeLog::priorOf(const Field* f) const
{
    for (auto it = m_priors.rbegin(); it != m_priors.rend(); ++it)
        if (it->first == f)
            return &it->second;
    return nullptr;
}

} // namespace zx
