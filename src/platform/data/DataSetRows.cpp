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
    if (r->viewPos < 0)
        return -1;
    const size_t slot = size_t(r->viewPos);
    const std::ptrdiff_t at = m_view.indexOfSlot(slot);
    return at >= 0 && m_view.inSlot(slot) == r ? int(at) : -1;
}

// ---------------------------------------------------------------- orders

size_t DataSet::posInAll(const DataRow* r) const
{
    // Its slot first: a binary search by order reads rows all over a long list.
    if (r->allPos >= 0) {
        const size_t slot = size_t(r->allPos);
        const std::ptrdiff_t at = m_all.indexOfSlot(slot);
        if (at >= 0 && m_all.inSlot(slot).get() == r)
            return size_t(at);
    }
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
        // A deleted row keeps its place too, for discardPending() to put it back.
        const auto below = m_log.deletedByOrder().lower_bound(hi);
        if (below != m_log.deletedByOrder().begin())
            lo = std::max(lo, std::prev(below)->first);
        const double mid = lo + (hi - lo) / 2;
        if ((mid > lo && mid < hi) || round > 0)
            return mid;
        spreadAround(pos);  // no room left between the two: wide gaps about them again
    }
}

void DataSet::renumber()
{
    // Both lists in order, merged: the deleted rows keep their places among the others.
    std::vector<DataRow*> gone;
    gone.reserve(m_log.deleted().size());
    for (const auto& r : m_log.deleted())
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
    ChangeLog::ByOrder& deletedOrds = m_log.deletedByOrder();
    deletedOrds.clear();
    for (DataRow* r : gone)
        deletedOrds.emplace_hint(deletedOrds.end(), r->ord, r);
}

void DataSet::spreadAround(size_t pos)
{
    // A window of rows about the place, doubled until its orders leave each of its rows
    // (the deleted ones among them too) a gap that many inserts can halve again; the rows
    // outside keep their orders, so that many inserts at one place cost the same whatever
    // the rows after it. A window as wide as the rows: every row numbered again.
    const size_t n = m_all.size();
    for (size_t half = 16;; half *= 2) {
        const size_t a = pos > half ? pos - half : 0;
        const size_t b = std::min(n, pos + half);
        if (a == 0 && b == n) {
            renumber();
            return;
        }
        const double lo = a > 0 ? m_all[a - 1]->ord : m_all[0]->ord - kOrderGap * double(b - a + 1);
        const double hi = b < n ? m_all[b]->ord : m_all[n - 1]->ord + kOrderGap * double(b - a + 1);
        ChangeLog::ByOrder& deletedOrds = m_log.deletedByOrder();
        const auto from = deletedOrds.upper_bound(lo);
        const auto to = deletedOrds.lower_bound(hi);
        const size_t count = (b - a) + size_t(std::distance(from, to));
        const double step = (hi - lo) / double(count + 1);
        // At least 2^-30 of the orders' size (some twenty halvings before the next spread)
        // in the narrowest window, and more room the wider the window, up to eight times
        // that in a window of every row: a window spread leaves its narrower windows room
        // to spare, so that rows piling up at one place are not spread again and again
        // over all of them (which grew with the square of the rows inserted there).
        const double levels = std::max(1.0, std::log2(double(std::max<size_t>(n, 32)) / 16));
        const double wider = std::min(1.0, std::log2(double(half) / 16) / levels);
        if (step < std::max({std::fabs(lo), std::fabs(hi), 1.0}) * 0x1p-30 * (1 + 7 * wider))
            continue;
        // The window's rows and the deleted rows among them, in order, spread evenly.
        std::vector<DataRow*> gone;
        for (auto it = from; it != to; ++it)
            gone.push_back(it->second);
        deletedOrds.erase(from, to);
        double ord = lo;
        size_t g = 0;
        for (size_t i = a; i < b; ++i) {
            DataRow* r = m_all[i].get();
            for (; g < gone.size() && gone[g]->ord < r->ord; ++g) {
                ord += step;
                gone[g]->ord = ord;
            }
            ord += step;
            r->ord = ord;
        }
        for (; g < gone.size(); ++g) {
            ord += step;
            gone[g]->ord = ord;
        }
        for (DataRow* r : gone)
            deletedOrds.emplace(r->ord, r);
        m_topOrd = std::max(m_topOrd, ord);
        return;
    }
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
        discardEdit();
    if (m_state == DataSetState::Edit) {
        // An edit in progress is dropped with its record, or kept when its record stays.
        if (bookmarks.contains(bookmark()))
            discardEdit();
        else
            post();
    }
    fire(DataSetEvent::BeforeDelete);
    requireActive();
    if (m_state == DataSetState::Insert)
        discardEdit();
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
    // The rows go in their order: each deleted one is filed just after the one before.
    auto filed = m_log.deletedByOrder().end();
    {
        ViewChange vc(*this, true);
        std::vector<DataRow*> view = m_view.take();
        view.erase(std::remove_if(view.begin() + std::ptrdiff_t(first), view.end(),
                                  [](const DataRow* r) { return r->marked; }),
                   view.end());
        m_view.assign(std::move(view));
        std::vector<std::unique_ptr<DataRow>> all = m_all.take();
        auto keep = all.begin();
        for (auto& p : all) {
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
            if (auto back = m_log.removed(std::move(p), &filed))
                dropped.push_back(std::move(back));  // a new row: it was never written
        }
        all.erase(keep, all.end());
        m_all.assign(std::move(all));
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

// ---------------------------------------------------------------- appending many rows

int DataSet::appendRows(int count, const std::function<void(int i)>& fill)
{
    requireActive();
    checkBrowseMode();
    disableControls();
    struct Enable {
        DataSet* ds;
        ~Enable() { ds->enableControls(); }
    } enable{this};
    int made = 0;
    for (int i = 0; i < count; ++i) {
        startNew(true);
        ++made;
        if (fill)
            fill(i);
    }
    return made;
}

} // namespace zx

