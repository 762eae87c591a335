#pragma once
// The rows of a dataset by bookmark (internal to the data layer). Bookmarks are issued in
// sequence, so the rows sit in a vector by bookmark: a lookup is one read, no hashing, and
// rows read or made together have their entries side by side (a hash table scatters them,
// and every lookup in a long list missed the cache). A bookmark that leaves keeps its
// empty entry until clear(): the vector holds one entry per bookmark issued since.
// Beside each row sits a hint of its slot in the view, so that finding a row's place reads
// this vector and the view's, not the row itself (a long list's rows are spread over the
// heap, and reading each missed the cache). The caller checks the hint against the view.
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zx {

template <class Row>
class RowsById {
public:
    // The row with this bookmark; nullptr when none.
    Row* value(qint64 id) const
    {
        const qint64 at = id - m_base;
        return at >= 0 && at < qint64(m_slots.size()) ? m_slots[size_t(at)].row : nullptr;
    }
    // The row's view slot as last noted; -1 when none.
    int slotHint(qint64 id) const
    {
        const qint64 at = id - m_base;
        return at >= 0 && at < qint64(m_slots.size()) ? m_slots[size_t(at)].slot : -1;
    }
    // Notes the view slot of a row held here (of any other, nothing).
    void noteSlot(qint64 id, const Row* r, int slot)
    {
        const qint64 at = id - m_base;
        if (at >= 0 && at < qint64(m_slots.size()) && m_slots[size_t(at)].row == r)
            m_slots[size_t(at)].slot = slot;
    }
    bool contains(qint64 id) const { return value(id) != nullptr; }

    void insert(qint64 id, Row* r)
    {
        if (m_slots.empty())
            m_base = id;
        if (id < m_base) {
            // Bookmarks coming back out of their order (rows put back after a clear): room
            // below for at least as many again, so that a run of falling ones stays linear.
            const qint64 below = std::max(m_base - id, qint64(m_slots.size()));
            m_slots.insert(m_slots.begin(), size_t(below), Entry{});
            m_base -= below;
        }
        const size_t at = size_t(id - m_base);
        if (at >= m_slots.size())
            m_slots.resize(at + 1);
        m_slots[at] = Entry{r, -1};
    }

    void remove(qint64 id)
    {
        const qint64 at = id - m_base;
        if (at >= 0 && at < qint64(m_slots.size()))
            m_slots[size_t(at)] = Entry{};
        while (!m_slots.empty() && !m_slots.back().row)
            m_slots.pop_back();
    }

    void clear() { m_slots.clear(); }

private:
    struct Entry {
        Row* row = nullptr;
        int slot = -1;  // its view slot as last noted
    };
    std::vector<Entry> m_slots;  // m_slots[i]: the row with bookmark m_base + i
    qint64 m_base = 0;
};

} // namespace zx
