#pragma once
// The rows of a dataset by bookmark (internal to the data layer). Bookmarks are issued in
// sequence, so the rows sit in a vector by bookmark: a lookup is one read, no hashing, and
// rows read or made together have their entries side by side (a hash table scatters them,
// and every lookup in a long list missed the cache). A bookmark that leaves keeps its
// empty entry until clear(): the vector holds one pointer per bookmark issued since.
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
        return at >= 0 && at < qint64(m_slots.size()) ? m_slots[size_t(at)] : nullptr;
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
            m_slots.insert(m_slots.begin(), size_t(below), nullptr);
            m_base -= below;
        }
        const size_t at = size_t(id - m_base);
        if (at >= m_slots.size())
            m_slots.resize(at + 1, nullptr);
        m_slots[at] = r;
    }

    void remove(qint64 id)
    {
        const qint64 at = id - m_base;
        if (at >= 0 && at < qint64(m_slots.size()))
            m_slots[size_t(at)] = nullptr;
        while (!m_slots.empty() && !m_slots.back())
            m_slots.pop_back();
    }

    void clear() { m_slots.clear(); }

private:
    std::vector<Row*> m_slots;  // m_slots[i]: the row with bookmark m_base + i
    qint64 m_base = 0;
};

} // namespace zx
