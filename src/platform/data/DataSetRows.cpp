// The client dataset's bookkeeping of its rows, kept as they come and go so that no row
// operation looks at every row: a row's place in the view by its bookmark, the orders
// that keep the source order, the footer sums taken by the change, and the deletion of
// many rows in one pass.
#include "platform/data/DataSet.h"

#include "platform/data/DataRow.h"
#include "platform/data/DataSetParts.h"
#include "platform/data/RowFetcher.h"
#include "platform/data/RowStore.h"
#include "platform/db/Errors.h"

#include <algorithm>
#include <cmath>

namespace zx {

// ---------------------------------------------------------------- places in the view

int DataSet::viewPosOf(const DataRow* r) const
{
    const auto placed = [this, r] {
        const size_t at = size_t(r->viewPos);
        return r->viewPos >= 0 && at < m_placedFrom && at < m_view.size() && m_view[at] == r;
    };
    if (placed())
        return r->viewPos;
    if (m_placedFrom >= m_view.size())
        return -1;  // every row of the view is counted: it is not in it
    for (size_t i = m_placedFrom; i < m_view.size(); ++i)
        m_view[i]->viewPos = int(i);
    m_placedFrom = m_view.size();
    return placed() ? r->viewPos : -1;
}

// ---------------------------------------------------------------- orders

size_t DataSet::posInAll(const DataRow* r) const
{
    const auto it = std::lower_bound(m_all.begin(), m_all.end(), r->ord,
                                     [](const std::unique_ptr<DataRow>& a, double ord) { return a->ord < ord; });
    if (it != m_all.end() && it->get() == r)
        return size_t(it - m_all.begin());
    const auto found = std::find_if(m_all.begin(), m_all.end(), [r](const auto& p) { return p.get() == r; });
    if (found == m_all.end())
        throw DbError(QStringLiteral("数据集的记录不在其中"));
    return size_t(found - m_all.begin());
}

double DataSet::orderBefore(size_t pos)
{
    for (int round = 0;; ++round) {
        const double hi = m_all[pos]->ord;
        double lo = pos > 0 ? m_all[pos - 1]->ord : hi - kOrderGap;
        // A deleted row keeps its place too, for cancelUpdates() to put it back.
        const auto below = m_deletedOrds.lower_bound(hi);
        if (below != m_deletedOrds.begin())
            lo = std::max(lo, *std::prev(below));
        const double mid = lo + (hi - lo) / 2;
        if ((mid > lo && mid < hi) || round > 0)
            return mid;
        renumber();  // no room left between the two: wide gaps everywhere again
    }
}

void DataSet::renumber()
{
    // Both lists in order, merged: the deleted rows keep their places among the others.
    std::vector<DataRow*> gone;
    gone.reserve(m_deleted.size());
    for (const auto& r : m_deleted)
        gone.push_back(r.get());
    std::sort(gone.begin(), gone.end(), [](const DataRow* a, const DataRow* b) { return a->ord < b->ord; });
    double ord = 0;
    size_t g = 0;
    for (const auto& r : m_all) {
        for (; g < gone.size() && gone[g]->ord < r->ord; ++g, ord += kOrderGap)
            gone[g]->ord = ord;
        r->ord = ord;
        ord += kOrderGap;
    }
    for (; g < gone.size(); ++g, ord += kOrderGap)
        gone[g]->ord = ord;
    m_topOrd = ord - kOrderGap;
    m_deletedOrds.clear();
    for (const DataRow* r : gone)
        m_deletedOrds.insert(m_deletedOrds.end(), r->ord);
}

void DataSet::forgetRow(DataRow* r)
{
    m_byId.remove(r->id);
}

// ---------------------------------------------------------------- sums

namespace {

// Amounts up to this many ten-thousandths are counted exactly.
constexpr double kExactLimit = 9.0e14;

} // namespace

void DataSet::Sum::add(const FieldDef& def, const Cell& c, int sign)
{
    double v = 0;
    switch (c.kind()) {
    case Cell::Null:
        return;
    case Cell::Int:
        units += __int128(c.integer()) * 10000 * sign;
        return;
    case Cell::Real:
        v = c.real();
        break;
    default:
        try {
            v = Field::toDouble(def, c.toVariant());
        } catch (const Error&) {
            return;  // text that is no number adds nothing to a footer
        }
        break;
    }
    const double scaled = std::nearbyint(v * 10000);
    if (std::isfinite(v) && std::fabs(scaled) < kExactLimit && scaled / 10000 == v)
        units += __int128(scaled) * sign;
    else
        loose += sign > 0 ? (long double)v : -(long double)v;
}

double DataSet::Sum::value() const
{
    return double(rest + loose + (long double)(units) / 10000);
}

void DataSet::sumsTake(const DataRow* r, int sign)
{
    for (auto it = m_sums.begin(); it != m_sums.end(); ++it)
        it.value().add(m_defs[size_t(it.key())], r->cur[size_t(it.key())], sign);
    ++m_sumsGen;
}

void DataSet::sumsReplace(int fieldIndex, const Cell& was, const Cell& now)
{
    const auto it = m_sums.find(fieldIndex);
    if (it != m_sums.end()) {
        it.value().add(m_defs[size_t(fieldIndex)], was, -1);
        it.value().add(m_defs[size_t(fieldIndex)], now, 1);
    }
    ++m_sumsGen;
}

// ---------------------------------------------------------------- deleting many rows

int DataSet::deleteRows(const QList<qint64>& bookmarks)
{
    requireActive();
    if (m_state == DataSetState::Insert)
        cancel();
    if (m_state == DataSetState::Edit) {
        // An edit in progress is dropped with its record, or kept when its record stays.
        if (bookmarks.contains(bookmark()))
            cancel();
        else
            post();
    }
    fire(DataSetEvent::BeforeDelete);
    requireActive();
    if (m_state == DataSetState::Insert)
        cancel();
    checkBrowseMode();

    // The rows asked for that the view shows, each once.
    size_t first = m_view.size();
    int marked = 0;
    for (qint64 bm : bookmarks) {
        DataRow* r = m_byId.value(bm);
        const int at = r ? viewPosOf(r) : -1;
        if (at < 0 || r->marked)
            continue;
        r->marked = true;
        first = std::min(first, size_t(at));
        ++marked;
    }
    if (marked == 0)
        return 0;
    // The cursor goes to the first row left after the current one, else the last row left.
    DataRow* stay = nullptr;
    for (size_t i = size_t(std::max(m_cur, 0)); i < m_view.size() && !stay; ++i)
        if (!m_view[i]->marked)
            stay = m_view[i];
    for (size_t i = std::min(size_t(std::max(m_cur, 0)), m_view.size()); i-- > 0 && !stay;)
        if (!m_view[i]->marked)
            stay = m_view[i];

    std::vector<std::unique_ptr<DataRow>> dropped;  // new rows, freed once the views have heard
    {
        ViewChange vc(*this, true);
        m_view.erase(std::remove_if(m_view.begin() + std::ptrdiff_t(first), m_view.end(),
                                    [](const DataRow* r) { return r->marked; }),
                     m_view.end());
        viewChangedFrom(first);
        auto keep = m_all.begin();
        for (auto& p : m_all) {
            if (!p->marked) {
                if (keep->get() != p.get())
                    *keep = std::move(p);
                ++keep;
                continue;
            }
            DataRow* r = p.get();
            r->marked = false;
            sumsTake(r, -1);
            forgetRow(r);
            if (r->status != RowStatus::Inserted) {
                if (r->status == RowStatus::Unchanged)
                    ++m_changes;
                r->seq = m_nextSeq++;
                ++r->gen;
                m_deletedOrds.insert(r->ord);
                m_deleted.push_back(std::move(p));
            } else {
                --m_changes;  // a posted new row: it was never written
                dropped.push_back(std::move(p));
            }
        }
        m_all.erase(keep, m_all.end());
        m_cur = stay ? viewPosOf(stay) : -1;
        if (!m_view.empty() && m_cur < 0)
            m_cur = 0;
        m_bof = m_view.empty();
        m_eof = m_view.empty() || m_cur == int(m_view.size()) - 1;
        rowsChangedKeepingSums();
        vc.done();
    }
    notifyCurrent();
    fire(DataSetEvent::AfterDelete);
    fire(DataSetEvent::AfterScroll);
    return marked;
}

} // namespace zx
