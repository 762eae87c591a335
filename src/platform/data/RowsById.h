#pragma once
// The rows of a dataset by bookmark (internal to the data layer), in a vector indexed by
// bookmark less a base. Between calls: entry i holds the row with bookmark base + i, or
// nothing when no such row is held (it left, or was never inserted); the entries start at
// or below the lowest bookmark inserted since clear() and end at the highest one held.
// Beside each row sits the slot of the view last noted for it (the number DataRow::viewPos
// holds), a hint that the caller checks against the view. It owns no row, and it is no
// map: a bookmark far from the others costs an entry for every bookmark in between.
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
            // Below the base: room below for at least as many entries again as there are.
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
