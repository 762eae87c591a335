// The client dataset's view: which rows it shows (a filter text, a predicate, a key
// filter) and in which order (index fields), kept apart from the rows it draws on.
#include "platform/data/DataSet.h"

#include "platform/data/DataRow.h"
#include "platform/data/DataSetParts.h"
#include "platform/data/FilterExpr.h"
#include "platform/data/Format.h"
#include "platform/data/RowFetcher.h"
#include "platform/data/RowStore.h"
#include "platform/db/Errors.h"
#include "platform/db/LongStatement.h"

#include <algorithm>

namespace zx {

// Held through a shared pointer so that setFilter and setFiltered can keep the previous parse and
// put it back when refiltering throws.
struct DataSet::ParsedFilter {
    FilterExpr expr;
};

namespace {

// Restores the row a filter predicate reads, also when the predicate throws.
class EvalGuard {
public:
    // Saves the row the slot points at and points the slot at row. The destructor restores the
    // saved row, so nested evaluations and exceptions leave m_evalRow as it was.
    EvalGuard(const DataRow*& slot, const DataRow* row) : m_slot(slot), m_prev(slot) { m_slot = row; }
    ~EvalGuard() { m_slot = m_prev; }

private:
    const DataRow*& m_slot;
    const DataRow* m_prev;
};

} // namespace

// Parses m_filterText only when filtering is on and no parse is held yet. A parse error leaves
// m_filter empty.
void DataSet::ensureFilterParsed()
{
    if (m_filtered && !m_filter)
        m_filter = std::make_shared<ParsedFilter>(ParsedFilter{FilterExpr::parse(m_filterText)});
}

// A row passes only when all three tests hold, in this order: the filter expression, the key
// filter, then the predicate. With filtering off every row passes, even when a key or a predicate
// is set.
bool DataSet::passes(const DataRow* r) const
{
    if (!m_filtered)
        return true;
    if (m_filter && !m_filter->expr.isEmpty()) {
        // Resolves a field name for the expression. An unknown name throws FieldError, and a null
        // cell reads as an invalid QVariant. Any other value is typed by its field definition.
        const auto valueOf = [this, r](const QString& name) -> QVariant {
            const int i = fieldIndex(name);
            if (i < 0)
                throw FieldError(QStringLiteral("字段 '%1' 不存在").arg(name));
            const FieldDef& d = m_defs[size_t(i)];
            const QVariant raw = r->cur[size_t(i)].toVariant();
            if (!raw.isValid() || raw.isNull())
                return {};
            const QVariant v = Field::typedValue(d, raw);
            // A Date value is widened to a midnight QDateTime, so the expression compares dates
            // and date-times in one type.
            if (v.typeId() == QMetaType::QDate)
                return QVariant(QDateTime(v.toDate(), QTime(0, 0)));
            return v;
        };
        if (!m_filter->expr.matches(valueOf))
            return false;
    }
    if (!m_keyName.isEmpty() && !keyPasses(r))
        return false;
    // The predicate takes no argument and reads the tested row through m_evalRow, as
    // Field::oldValue does. The guard points m_evalRow at r and restores it even when the
    // predicate throws; the const_cast is needed because passes is const.
    if (m_predicate) {
        EvalGuard g(const_cast<DataSet*>(this)->m_evalRow, r);
        if (!m_predicate())
            return false;
    }
    return true;
}

bool DataSet::keyPasses(const DataRow* r) const
{
    // Exact, case-sensitive text equality with the key text set by setFilterKey.
    return keyTextOf(r) == m_keyText;
}

QString DataSet::keyTextOf(const DataRow* r) const
{
    // The field index is resolved once and cached; setFilterKey resets it to -1 so that a new name
    // is looked up again.
    if (m_keyField < 0) {
        m_keyField = fieldIndex(m_keyName);
        if (m_keyField < 0)
            throw FieldError(QStringLiteral("字段 '%1' 不存在").arg(m_keyName));
    }
    const FieldDef& d = m_defs[size_t(m_keyField)];
    const Cell& c = r->cur[size_t(m_keyField)];
    // A String field's text cell is taken as it is. Any other value is formatted by Field::text,
    // so an Integer 7 matches the key text "7".
    if (c.kind() == Cell::Text && d.type == FieldType::String)
        return c.text();
    return Field::text(d, c.toVariant());
}

const std::vector<DataRow*>& DataSet::rowsOfKey() const
{
    // Groups every row by its key text in m_keyRows and returns the group for m_keyText. The
    // grouping is rebuilt only when the row stamp or the key field changed, or when the map is
    // empty, so later master moves cost one lookup. With no rows, or no row with the key, a static
    // empty vector is returned.
    static const std::vector<DataRow*> none;
    if (m_all.empty())
        return none;
    // Called for its side effect: it resolves m_keyField, throwing for an unknown field, before
    // m_keyField is compared with m_keyRowsField.
    keyTextOf(m_all.front().get());  // looks the field up
    if (m_keyRowsStamp != m_rowsStamp || m_keyRowsField != m_keyField || m_keyRows.isEmpty()) {
        m_keyRows.clear();
        for (const auto& r : m_all)
            m_keyRows[keyTextOf(r.get())].push_back(r.get());
        m_keyRowsStamp = m_rowsStamp;
        m_keyRowsField = m_keyField;
    }
    const auto it = m_keyRows.constFind(m_keyText);
    return it == m_keyRows.cend() ? none : *it;
}

bool DataSet::lessInView(const DataRow* a, const DataRow* b) const
{
    // Compares by each sort key in turn. Rows equal on every key fall back to ord, so the order is
    // total and equal rows keep their reading order.
    for (const SortKey& k : m_sort) {
        const int c = Cell::compare(m_defs[size_t(k.field)], a->cur[size_t(k.field)], b->cur[size_t(k.field)]);
        if (c != 0)
            return k.desc ? c > 0 : c < 0;
    }
    return a->ord < b->ord;
}

// Rebuilds m_view from m_all under the filter and the sort. m_cur is set to keep's position if
// keep is in the view, else -1; keep itself is added even when it fails the filter.
void DataSet::rebuildView(const DataRow* keep)
{
    // An order the packets do not come in needs every row.
    if (m_fetch->more() && !orderFollowsReading())
        fetchRest();
    std::vector<DataRow*> view;
    // With a row to keep, the full scan below is used instead, so keep is added whatever its key
    // is.
    if (m_filtered && !m_keyName.isEmpty() && !keep) {
        // Only the rows of the key (as on every move of a master row) are tested.
        const std::vector<DataRow*>& rows = rowsOfKey();
        view.reserve(rows.size());
        for (DataRow* r : rows)
            if (passes(r))
                view.push_back(r);
    } else {
        view.reserve(m_all.size());
        for (auto& r : m_all) {
            if (r.get() == keep || passes(r.get()))
                view.push_back(r.get());
        }
    }
    readUntilOneShows(view);
    // Rows that SQL read in this order already need no sort.
    const auto less = [this](const DataRow* a, const DataRow* b) { return lessInView(a, b); };
    // is_sorted costs one pass, so a view already in order skips the n log n sort.
    if (!m_sort.empty() && !std::is_sorted(view.begin(), view.end(), less)) {
        if (m_fetch->more()) {
            // SQL collates otherwise than the view (case, types): every row, sorted here
            fetchRest();
            // fetchRest added rows to m_all, so the view is rebuilt with the same rule for keep
            // before it is sorted.
            view.clear();
            for (auto& r : m_all)
                if (r.get() == keep || passes(r.get()))
                    view.push_back(r.get());
        }
        // A million rows take seconds: the box tells the user the window is not stuck.
        LongWork work;
        std::sort(view.begin(), view.end(), [&](const DataRow* a, const DataRow* b) {
            work.step();
            return lessInView(a, b);
        });
    }
    m_view.assign(std::move(view));
    // Sums depend on which rows are in view, so they are dropped.
    invalidateSums();
    m_cur = -1;
    if (keep) {
        for (size_t i = 0; i < m_view.size(); ++i) {
            if (m_view[i] == keep) {
                m_cur = int(i);
                break;
            }
        }
    }
}

// Maps each term to a field index. An unknown name throws FieldError before any state changes,
// which applySortText relies on.
std::vector<DataSet::SortKey> DataSet::parseSort(const QString& text) const
{
    std::vector<SortKey> keys;
    for (const SortTerm& t : sortTerms(text)) {
        const int i = fieldIndex(t.name);
        if (i < 0)
            throw FieldError(QStringLiteral("字段 '%1' 不存在").arg(t.name));
        keys.push_back({i, t.desc});
    }
    return keys;
}

// True when the rows still to fetch can arrive without breaking the requested order. For ordered
// reading, m_sort must be a prefix of m_readOrder with the same directions: read by (a, b desc), a
// sort by (a) follows, and a sort by (b) does not.
bool DataSet::orderFollowsReading() const
{
    // The packets come in the order read at open; a sort on its first keys keeps them in place.
    if (!m_fetch->ordered())
        return !m_fetch->more() || m_sort.empty();
    if (m_sort.size() > m_readOrder.size())
        return false;
    for (size_t i = 0; i < m_sort.size(); ++i)
        if (m_sort[i].field != m_readOrder[i].field || m_sort[i].desc != m_readOrder[i].desc)
            return false;
    return true;
}

void DataSet::applySortText(const QString& text)
{
    // An inactive dataset only stores the text. An active one parses it first, so a bad name
    // throws before anything changes.
    if (!isActive()) {
        m_sortText = text;
        return;
    }
    requireSettled();
    std::vector<SortKey> keys = parseSort(text);
    const bool same = keys.size() == m_sort.size() &&
                      std::equal(keys.begin(), keys.end(), m_sort.begin(), [](const SortKey& a, const SortKey& b) {
                          return a.field == b.field && a.desc == b.desc;
                      });
    // The order in force needs no second sort, unless rows entered since stand out of place.
    const auto less = [this](const DataRow* a, const DataRow* b) { return lessInView(a, b); };
    if (same && std::is_sorted(m_view.begin(), m_view.end(), less)) {
        m_sortText = text;
        return;
    }
    checkBrowseMode();
    if (m_fetch->more()) {
        // orderFollowsReading reads m_sort, so the new keys are swapped in only for that call and
        // the order in force stays in m_sort while requireAllRows runs.
        const std::vector<SortKey> before = m_sort;
        m_sort = keys;
        const bool follows = orderFollowsReading();
        m_sort = before;
        if (!follows)
            requireAllRows();
    }
    ViewChange vc(*this, true);
    m_sortText = text;
    m_sort = keys;
    // The current row stays current if it is still in view; otherwise the view moves to its first
    // row.
    DataRow* keep = curRow();
    rebuildView(keep);
    if (m_cur < 0 && !m_view.empty())
        m_cur = 0;
    vc.done();
    notifyCurrent();
}

void DataSet::setIndexFieldNames(const QString& names)
{
    applySortText(names);
}

void DataSet::setSort(const QString& sortText)
{
    applySortText(sortText);
}

void DataSet::refilter()
{
    if (!isActive())
        return;
    // Rebuilds with no row kept and moves to the first row. BOF is set, EOF only when the view is
    // empty, and AfterScroll fires only when a row is current.
    requireSettled();
    ViewChange vc(*this, true);
    rebuildView(nullptr);
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    vc.done();
    notifyCurrent();
    if (!m_view.empty())
        fire(DataSetEvent::AfterScroll);
}

void DataSet::setFilter(const QString& text)
{
    // With filtering off, only the text is stored and any parse is dropped; ensureFilterParsed
    // parses it later. With filtering on, the text is parsed before any state changes, so a syntax
    // error leaves the old filter in force.
    if (!m_filtered) {
        m_filterText = text;
        m_filter.reset();
        return;
    }
    auto parsed = std::make_shared<ParsedFilter>(ParsedFilter{FilterExpr::parse(text)});
    if (isActive())
        checkBrowseMode();
    const QString oldText = m_filterText;
    auto oldFilter = m_filter;
    m_filterText = text;
    m_filter = parsed;
    try {
        refilter();
    } catch (...) {
        m_filterText = oldText;
        m_filter = oldFilter;
        refilter();
        throw;
    }
}

void DataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    std::shared_ptr<ParsedFilter> parsed;
    // Turning filtering on parses m_filterText before any state changes.
    if (on)
        parsed = std::make_shared<ParsedFilter>(ParsedFilter{FilterExpr::parse(m_filterText)});
    if (isActive())
        checkBrowseMode();
    m_filtered = on;
    m_filter = parsed;
    try {
        refilter();
    } catch (...) {
        // On an error the dataset falls back to filtering off, whichever way it was switched, and
        // rethrows.
        m_filtered = false;
        m_filter.reset();
        refilter();
        throw;
    }
}

void DataSet::setFilterPredicate(std::function<bool()> predicate)
{
    if (isActive())
        checkBrowseMode();
    m_predicate = std::move(predicate);
    // When filtering is off the predicate is only stored, and it takes effect on
    // setFiltered(true).
    if (m_filtered)
        refilter();
}

void DataSet::setFilterKey(const QString& fieldName, const QString& text)
{
    // An empty field name turns the key filter off. On an active dataset an unknown name throws
    // before anything changes.
    if (isActive()) {
        if (!fieldName.isEmpty() && fieldIndex(fieldName) < 0)
            throw FieldError(QStringLiteral("字段 '%1' 不存在").arg(fieldName));
        checkBrowseMode();
    }
    m_keyName = fieldName;
    m_keyText = text;
    m_keyField = -1;
    if (m_filtered)
        refilter();
}

} // namespace zx
