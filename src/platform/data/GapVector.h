#pragma once
// A sequence kept in one buffer with one run of unused slots, the gap, in it (internal to
// the data layer: the dataset's rows and its view). Between calls the elements stand in
// order in the slots before the gap and after it, and the gap's slots hold nothing that is
// read. An insert or erase first moves the gap to its place, moving only the elements in
// between (one at the end moves none), so an element keeps its slot while others come and
// go elsewhere. Every time an element is put into a slot the hook (Placed) hears it (but
// by assignPlaced()), so an element may know its slot (DataRow.h); indexOfSlot() turns a
// slot back into an index. A slot is not an index, and elements moved through the
// iterators (a sort) are told their slots again only by placeAll().
#include <algorithm>
#include <compare>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace zx {

template <class T>
class GapVector {
public:
    using Placed = std::function<void(T&, size_t slot)>;

    template <class Owner, class Ref>
    class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::remove_reference_t<Ref>*;
        using reference = Ref;

        Iter() = default;
        Iter(Owner* v, difference_type i) : m_v(v), m_i(i) {}
        reference operator*() const { return (*m_v)[size_t(m_i)]; }
        pointer operator->() const { return &(*m_v)[size_t(m_i)]; }
        reference operator[](difference_type n) const { return (*m_v)[size_t(m_i + n)]; }
        Iter& operator++() { ++m_i; return *this; }
        Iter operator++(int) { Iter t = *this; ++m_i; return t; }
        Iter& operator--() { --m_i; return *this; }
        Iter operator--(int) { Iter t = *this; --m_i; return t; }
        Iter& operator+=(difference_type n) { m_i += n; return *this; }
        Iter& operator-=(difference_type n) { m_i -= n; return *this; }
        friend Iter operator+(Iter a, difference_type n) { return a += n; }
        friend Iter operator+(difference_type n, Iter a) { return a += n; }
        friend Iter operator-(Iter a, difference_type n) { return a -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b) { return a.m_i - b.m_i; }
        friend bool operator==(const Iter& a, const Iter& b) { return a.m_i == b.m_i; }
        friend auto operator<=>(const Iter& a, const Iter& b) { return a.m_i <=> b.m_i; }
        difference_type index() const { return m_i; }

    private:
        Owner* m_v = nullptr;
        difference_type m_i = 0;
    };
    using iterator = Iter<GapVector, T&>;
    using const_iterator = Iter<const GapVector, const T&>;

    GapVector() = default;
    explicit GapVector(Placed placed) : m_placed(std::move(placed)) {}
    GapVector(const GapVector&) = delete;
    GapVector& operator=(const GapVector&) = delete;

    size_t size() const { return m_buf.size() - m_gapLen; }
    bool empty() const { return size() == 0; }
    T& operator[](size_t i) { return m_buf[i < m_gap ? i : i + m_gapLen]; }
    const T& operator[](size_t i) const { return m_buf[i < m_gap ? i : i + m_gapLen]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size() - 1]; }
    const T& back() const { return (*this)[size() - 1]; }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, std::ptrdiff_t(size())}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, std::ptrdiff_t(size())}; }

    // The element in `slot` when the slot holds one: its index; else -1.
    std::ptrdiff_t indexOfSlot(size_t slot) const
    {
        if (slot >= m_buf.size() || (slot >= m_gap && slot < m_gap + m_gapLen))
            return -1;
        return std::ptrdiff_t(slot < m_gap ? slot : slot - m_gapLen);
    }
    const T& inSlot(size_t slot) const { return m_buf[slot]; }

    void clear()
    {
        m_buf.clear();
        m_gap = m_gapLen = 0;
    }
    void reserve(size_t n)
    {
        if (n > size() && m_gapLen == 0 && m_gap == m_buf.size())
            m_buf.reserve(n);
    }
    // Takes the elements of `v`, in its order.
    void assign(std::vector<T>&& v)
    {
        m_buf = std::move(v);
        m_gap = m_buf.size();
        m_gapLen = 0;
        placeAll();
    }
    // As assign(), for elements already told their slots (their places in `v`) by the one
    // who made `v`: not told again.
    void assignPlaced(std::vector<T>&& v)
    {
        m_buf = std::move(v);
        m_gap = m_buf.size();
        m_gapLen = 0;
    }
    // Gives the elements up, in order; this is left empty.
    std::vector<T> take()
    {
        moveGap(size());
        m_buf.resize(m_gap);
        std::vector<T> out = std::move(m_buf);
        clear();
        return out;
    }
    // Tells the hook every element's slot again (after elements were moved through the
    // iterators: a sort, a remove_if).
    void placeAll()
    {
        if (!m_placed)
            return;
        for (size_t s = 0; s < m_buf.size(); ++s)
            if (s < m_gap || s >= m_gap + m_gapLen)
                m_placed(m_buf[s], s);
    }

    void insert(size_t i, T v)
    {
        if (i == size() && !gapAtEnd()) {
            // At the end: added behind the last slot, the gap left where it is.
            m_buf.push_back(std::move(v));
            place(m_buf.size() - 1);
            return;
        }
        if (m_gapLen == 0)
            grow();
        moveGap(i);
        m_buf[m_gap] = std::move(v);
        place(m_gap);
        ++m_gap;
        --m_gapLen;
    }
    template <class It>
    void insert(size_t i, It first, It last)
    {
        for (; first != last; ++first)
            insert(i++, *first);
    }
    void push_back(T v) { insert(size(), std::move(v)); }

    void erase(size_t i) { erase(i, i + 1); }
    // The elements [from, to) leave: the gap takes their slots.
    void erase(size_t from, size_t to)
    {
        if (from >= to)
            return;
        if (to == size() && from >= m_gap && !gapAtEnd()) {
            m_buf.resize(m_buf.size() - (to - from));  // the last elements, the gap left where it is
            return;
        }
        moveGap(to);
        for (size_t s = m_gap - (to - from); s < m_gap; ++s)
            m_buf[s] = T();
        m_gap -= to - from;
        m_gapLen += to - from;
    }

private:
    bool gapAtEnd() const { return m_gap + m_gapLen == m_buf.size(); }
    void place(size_t slot)
    {
        if (m_placed)
            m_placed(m_buf[slot], slot);
    }
    // The gap starts before element `i`: the elements between move across it.
    void moveGap(size_t i)
    {
        if (m_gapLen == 0) {
            m_gap = i;
            return;
        }
        // Moved-from slots inside the gap are never read (an owner moved out holds nothing).
        if (i < m_gap) {
            for (size_t s = m_gap; s-- > i;) {
                m_buf[s + m_gapLen] = std::move(m_buf[s]);
                place(s + m_gapLen);
            }
        } else {
            for (size_t s = m_gap; s < i; ++s) {
                m_buf[s] = std::move(m_buf[s + m_gapLen]);
                place(s);
            }
        }
        m_gap = i;
    }
    // A gap of half the elements (at least 16), where the gap was.
    void grow()
    {
        const size_t n = size();
        const size_t add = std::max<size_t>(16, n / 2);
        std::vector<T> buf;
        buf.reserve(n + add);
        for (size_t s = 0; s < m_gap; ++s)
            buf.push_back(std::move(m_buf[s]));
        buf.resize(m_gap + add);
        for (size_t s = m_gap + m_gapLen; s < m_buf.size(); ++s)
            buf.push_back(std::move(m_buf[s]));
        m_buf = std::move(buf);
        m_gapLen = add;
        for (size_t s = m_gap + m_gapLen; s < m_buf.size(); ++s)
            place(s);
    }

    std::vector<T> m_buf;
    size_t m_gap = 0;     // the first slot of the gap
    size_t m_gapLen = 0;  // slots in the gap
    Placed m_placed;
};

} // namespace zx
