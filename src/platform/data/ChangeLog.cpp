#include "platform/data/ChangeLog.h"

#include "platform/data/DataRow.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace zx {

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

void ChangeLog::log(DataRow* r, bool deleted)
{
    if (r->seq != 0)
        m_pending.erase(r->seq);
    r->seq = m_nextSeq++;
    m_pending.emplace_hint(m_pending.end(), r->seq, Entry{r, deleted});
}

void ChangeLog::settle(DataRow* r)
{
    r->status = RowStatus::Unchanged;
    r->old.clear();
    r->assigned.clear();
    r->seq = 0;
}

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
    m_deleted.push_back(std::move(r));
    return nullptr;
}

void ChangeLog::clear()
{
    m_pending.clear();
    m_deleted.clear();
    m_deletedOrds.clear();
    m_written.clear();
    m_errors.clear();
}

const Cells& ChangeLog::original(const DataRow* r)
{
    return r->status == RowStatus::Modified ? r->old : r->cur;
}

std::vector<ChangeLog::Change> ChangeLog::changes()
{
    m_written.clear();
    m_errors.clear();
    std::vector<Change> out;
    out.reserve(m_pending.size());
    for (const auto& [seq, e] : m_pending)
        out.push_back({e.row, e.deleted, seq});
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
        const auto it = m_pending.find(m.seq);
        if (it != m_pending.end() && !it->second.deleted)
            rows.push_back(it->second.row);
    }
    return rows;
}

void ChangeLog::mergeWritten()
{
    std::unordered_set<const DataRow*> gone;
    for (const Mark& m : m_written) {
        const auto it = m_pending.find(m.seq);
        // Changed again since it was written (a later edit, a delete): still pending.
        if (it == m_pending.end() || it->second.row->gen != m.gen)
            continue;
        if (it->second.deleted) {
            gone.insert(it->second.row);
            m_deletedOrds.erase(it->second.row->ord);
        } else {
            settle(it->second.row);
        }
        m_pending.erase(it);
    }
    m_written.clear();
    if (!gone.empty())
        m_deleted.erase(std::remove_if(m_deleted.begin(), m_deleted.end(),
                                       [&gone](const std::unique_ptr<DataRow>& r) { return gone.count(r.get()) > 0; }),
                        m_deleted.end());
}

void ChangeLog::mergeAll()
{
    for (const auto& [seq, e] : m_pending) {
        if (e.deleted)
            continue;
        settle(e.row);
        ++e.row->gen;
    }
    m_pending.clear();
    m_deleted.clear();
    m_deletedOrds.clear();
    m_written.clear();
}

ChangeLog::Rows ChangeLog::restore(Rows rows)
{
    for (const auto& [seq, e] : m_pending) {
        DataRow* r = e.row;
        if (r->status == RowStatus::Inserted)
            continue;  // goes below
        if (r->status == RowStatus::Modified)
            r->cur = r->old;
        settle(r);
        ++r->gen;
    }
    m_pending.clear();
    // The rows kept are in order, and so are the deleted ones once sorted: one merge puts
    // the deleted rows back in their places.
    Rows kept;
    kept.reserve(rows.size());
    for (auto& r : rows)
        if (r->status != RowStatus::Inserted)
            kept.push_back(std::move(r));
    const auto byOrder = [](const auto& a, const auto& b) { return a->ord < b->ord; };
    if (!std::is_sorted(m_deleted.begin(), m_deleted.end(), byOrder))  // filed in order as a rule
        std::sort(m_deleted.begin(), m_deleted.end(), byOrder);
    Rows merged;
    merged.reserve(kept.size() + m_deleted.size());
    std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
               std::make_move_iterator(m_deleted.begin()), std::make_move_iterator(m_deleted.end()),
               std::back_inserter(merged), byOrder);
    m_deleted.clear();
    m_deletedOrds.clear();
    m_written.clear();
    return merged;
}

const QVariant* ChangeLog::priorOf(const Field* f) const
{
    for (auto it = m_priors.rbegin(); it != m_priors.rend(); ++it)
        if (it->first == f)
            return &it->second;
    return nullptr;
}

} // namespace zx
