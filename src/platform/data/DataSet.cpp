/*
 * Implements the client dataset. Rows read in packets through a RowFetcher all stand in m_all in
 * ord order, and a filtered, sorted view m_view holds pointers into them. A cursor m_cur points
 * into the view, and the states Browse, Edit and Insert govern editing, whose posts and deletes go
 * into the ChangeLog m_log. Moves and locates first post any open edit through checkBrowseMode.
 * Changes to the view go through ViewChange scopes and row signals, which disableControls turns
 * into one reset at the last enableControls. Handlers run at the events fire() names, and sums are
 * cached per field until invalidateSums.
 */
#include "platform/data/DataSet.h"

#include "platform/data/ChangeLog.h"
#include "platform/data/DataRow.h"
#include "platform/data/DataSetParts.h"
#include "platform/data/FilterExpr.h"
#include "platform/data/Format.h"
#include "platform/data/RowFetcher.h"
#include "platform/data/RowStore.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/LongStatement.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace zx {

struct DataSet::HandlerEntry {
    // event is read only for entries whose forField is false; a field handler is matched by key
    // instead.
    int id;
    bool forField;
    DataSetEvent event;
    QString key;  // lower-case field name
    Handler handler;
    FieldHandler fieldHandler;
};

namespace {

// Example: "a; ,b" gives a and b.
QStringList splitNames(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[;,]")))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

} // namespace

// A part of exactly two words whose second is asc or desc (in any case) gives a name and a
// direction. Any other part stays whole as the name: "qty desc" gives qty descending, and "a b c"
// gives the name "a b c", which parseSort then refuses.
std::vector<SortTerm> sortTerms(const QString& text)
{
    std::vector<SortTerm> terms;
    for (const QString& part : splitNames(text)) {
        const QStringList words = part.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        bool desc = false;
        QString name = part;
        if (words.size() == 2 && (words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0 ||
                                  words[1].compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0)) {
            name = words[0];
            desc = words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        }
        terms.push_back({name, desc});
    }
    return terms;
}

// The two buffer hooks keep each row's allPos and viewPos, and the slot hint kept beside its
// bookmark, current as rows move between slots. The fetcher's hooks are, in order, the test for
// when a packet may be read in the background, the sink for its rows, and the signal that its sums
// are ready.
DataSet::DataSet(QObject* parent)
    : QObject(parent),
      m_all([](std::unique_ptr<DataRow>& r, size_t slot) {
          if (r)  // a row taken out just before its slot is erased
              r->allPos = int(slot);
      }),
      m_view([this](DataRow*& r, size_t slot) {
          r->viewPos = int(slot);
          m_byId.noteSlot(r->id, r, int(slot));
      }),
      m_fetch(std::make_unique<RowFetcher>(RowFetcher::Hooks{
          this,
          [this] {
              // Nor while the connection waits for a write or holds a transaction: a packet
              // would read rows a rollback may take back, or fail on the lock being waited for.
              const Connection* c = connection();
              // This also blocks a packet while an edit is open or controls are disabled.
              return m_state == DataSetState::Browse && m_disabled == 0 && !(c && (c->waiting() || c->inTransaction()));
          },
          [this](RowFetcher::Rows rows) { appendPacket(std::move(rows)); },
          [this] { emit sumsReady(); },
      }))
{
}

DataSet::~DataSet() = default;

// ---------------------------------------------------------------- source

void DataSet::setConnection(Connection* c)
{
    // Only the name is kept, and connection() looks it up on each call, so a connection that has
    // gone by then yields null.
    m_connName = c ? c->name() : QString();
}

Connection* DataSet::connection() const
{
    return m_connName.isEmpty() ? nullptr : Connection::byName(m_connName);
}

Connection& DataSet::requireConnection() const
{
    Connection* c = connection();
    if (!c)
        throw DbError(QStringLiteral("数据集没有可用的数据库连接"));
    return *c;
}

void DataSet::setCommandText(const QString& sql)
{
    m_commandText = sql;
}

void DataSet::setParam(const QString& name, const QVariant& value)
{
    m_namedParams.insert(name, value);
}

void DataSet::clearParams()
{
    m_params.clear();
    m_namedParams.clear();
}

void DataSet::requireActive() const
{
    // Being active includes being settled: a call made from a view's signal handler while the view
    // is changing throws.
    requireSettled();
    if (m_state == DataSetState::Inactive)
        throw DbError(QStringLiteral("数据集未打开"));
}

void DataSet::requireSettled() const
{
    // m_viewChange counts the ViewChange scopes in progress.
    if (m_viewChange > 0)
        throw DbError(QStringLiteral("数据集正在更新显示，此时不能移动或修改记录"));
}

void DataSet::open()
{
    if (isActive())
        return;
    requireConnection();
    if (m_commandText.trimmed().isEmpty())
        throw DbError(QStringLiteral("数据集没有查询语句"));
    // The filter is parsed before any row is read, so a bad filter text throws with nothing read.
    ensureFilterParsed();
    std::vector<std::unique_ptr<DataRow>> rows;
    std::unique_ptr<RowReader> reader = startReading(rows);
    setFields(reader->defs(), false);
    // The reader is kept only when rows remain beyond the first packet.
    activate(std::move(rows), reader->atEnd() ? nullptr : std::move(reader));
}

void DataSet::createDataSet()
{
    if (isActive())
        close();
    if (m_defs.empty())
        throw DbError(QStringLiteral("没有字段定义"));
    ensureFilterParsed();
    const std::vector<FieldDef> defs = m_defs;
    setFields(defs, false);
    m_pool = std::make_shared<CellPool>();
    activate({}, nullptr);
}

void DataSet::close()
{
    if (!isActive())
        return;
    requireSettled();
    // A BeforeClose handler may close the dataset itself, which is why the state is checked again.
    fire(DataSetEvent::BeforeClose);
    if (!isActive())
        return;
    ViewChange vc(*this, true);
    clearRows();
    m_fields.clear();
    m_fieldByKey.clear();
    m_state = DataSetState::Inactive;
    m_cur = -1;
    m_bof = m_eof = true;
    vc.done();
    notifyState();
    notifyCurrent();
}

void DataSet::clearRows()
{
    m_fetch->clear();
    m_view.clear();
    m_all.clear();
    m_byId.clear();
    m_log.clear();
    m_topOrd = -kOrderGap;
    m_backup.clear();
    rowsChanged();
}

void DataSet::activate(std::vector<std::unique_ptr<DataRow>> rows, std::unique_ptr<RowReader> reader)
{
    requireSettled();
    const bool wasActive = isActive();
    ViewChange vc(*this, true);
    clearRows();
    m_fetch->attach(std::move(reader));
    numberRows(rows, 0);
    m_all.assign(std::move(rows));
    ++m_rowsStamp;
    m_state = DataSetState::Browse;
    try {
        m_sort = parseSort(m_sortText);
        // m_readOrder records the order of the read; orderFollowsReading judges later sorts
        // against it.
        m_readOrder = m_sort;
        rebuildView(nullptr);
    } catch (...) {
        // A sort or filter naming no field of the new rows leaves the dataset closed.
        clearRows();
        m_fields.clear();
        m_fieldByKey.clear();
        m_state = DataSetState::Inactive;
        m_cur = -1;
        m_bof = m_eof = true;
        throw;
    }
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    vc.done();
    // stateChanged goes out only when the dataset was closed before.
    if (!wasActive)
        notifyState();
    notifyCurrent();
    fire(DataSetEvent::AfterOpen);
    if (isActive() && !m_view.empty())
        fire(DataSetEvent::AfterScroll);
    m_fetch->schedule(RowFetcher::kFirstPaintMs);
}

void DataSet::refresh()
{
    requireActive();
    checkBrowseMode();
    // Pending changes block a refresh, because clearRows drops the log.
    if (changeCount() > 0)
        throw DbError(QStringLiteral("有未保存的修改，不能刷新"));
    requireConnection();
    if (m_commandText.trimmed().isEmpty())
        throw DbError(QStringLiteral("数据集没有查询语句"));

    // Remember where the cursor was: by key when the dataset has one, else by position.
    QStringList keys = m_keyFields;
    // Example: with no key fields but a rowid field, the cursor's rowid value is looked for again
    // after the read.
    if (keys.isEmpty() && hasField(QStringLiteral("rowid")))
        keys << QStringLiteral("rowid");
    QVariantList keyValues;
    const int oldIndex = m_cur;
    const size_t oldRead = m_all.size();
    if (DataRow* r = curRow()) {
        for (const QString& k : keys) {
            const int i = fieldIndex(k);
            if (i < 0) {
                // A key field missing from the current fields drops the whole key, so the cursor
                // falls back to its position.
                keys.clear();
                keyValues.clear();
                break;
            }
            keyValues << r->cur[size_t(i)].toVariant();
        }
    }

    std::vector<std::unique_ptr<DataRow>> rows;
    std::unique_ptr<RowReader> reader = startReading(rows);
    ViewChange vc(*this, true);
    setFields(reader->defs(), true);
    clearRows();
    m_fetch->attach(std::move(reader));
    numberRows(rows, 0);
    m_all.assign(std::move(rows));
    ++m_rowsStamp;
    std::vector<SortKey> sortKeys;
    try {
        // Unlike in activate, a sort text that names a field the new rows lack is dropped here
        // instead of failing the refresh; m_sortText itself is kept.
        sortKeys = parseSort(m_sortText);
    } catch (...) {
        sortKeys.clear();
    }
    m_sort = sortKeys;
    m_readOrder = m_sort;
    rebuildView(nullptr);

    // Scans the view for the first row equal to every saved key value.
    const auto findKey = [&] {
        if (keyValues.isEmpty())
            return -1;
        std::vector<int> idx;
        for (const QString& k : keys)
            idx.push_back(fieldIndex(k));
        for (int row = 0; row < int(m_view.size()); ++row) {
            bool all = true;
            for (size_t j = 0; j < idx.size() && all; ++j)
                all = idx[j] >= 0 &&
                      Field::same(m_view[size_t(row)]->cur[size_t(idx[j])].toVariant(), keyValues.at(int(j)));
            if (all)
                return row;
        }
        return -1;
    };
    int found = findKey();
    // A record beyond the first packet (the rows had been read that far): the rows are
    // read again as far as they went, so that the cursor stays on it.
    if (found < 0 && !keyValues.isEmpty() && m_fetch->more() && m_all.size() < oldRead) {
        adopt(m_fetch->next(int(oldRead - m_all.size())));
        rebuildView(nullptr);
        found = findKey();
    }
    if (found < 0 && !m_view.empty())
        found = std::clamp(oldIndex, 0, int(m_view.size()) - 1);
    m_cur = m_view.empty() ? -1 : found;
    m_bof = m_cur <= 0;
    m_eof = m_view.empty();
    vc.done();
    notifyCurrent();
    m_fetch->schedule(RowFetcher::kFirstPaintMs);
}

// ---------------------------------------------------------------- structure

void DataSet::addFieldDef(const QString& name, FieldType type, int size, bool sizeInGbkBytes)
{
    // Names are compared without case, so "Qty" and "qty" cannot both be defined. A Bcd field gets
    // scale 4.
    for (const FieldDef& d : m_defs) {
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            throw FieldError(QStringLiteral("字段 %1 重复").arg(name));
    }
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.sizeInGbkBytes = sizeInGbkBytes;
    if (type == FieldType::Bcd)
        d.scale = 4;
    m_defs.push_back(d);
}

void DataSet::clearFieldDefs()
{
    m_defs.clear();
}

// Field objects are reused from m_fieldPool by lower-case name, so a Field pointer a client holds
// stays valid across opens and refreshes; the pool grows only for new names. A reused field keeps
// its attributes only on a refresh (keepAttributes), when it was among the current fields and its
// type is unchanged, and then it also keeps its sizeInGbkBytes. Otherwise reset() gives it the new
// definition. m_keyField goes back to -1, so the key filter looks its field up again.
void DataSet::setFields(const std::vector<FieldDef>& defs, bool keepAttributes)
{
    std::vector<Field*> old = m_fields;
    m_defs = defs;
    m_keyField = -1;
    m_fields.clear();
    m_fieldByKey.clear();
    std::vector<bool> used(m_fieldPool.size(), false);
    for (size_t i = 0; i < defs.size(); ++i) {
        const QString key = defs[i].name.toLower();
        Field* f = nullptr;
        for (size_t p = 0; p < m_fieldPool.size(); ++p) {
            if (!used[p] && m_fieldPool[p]->m_key == key) {
                f = m_fieldPool[p].get();
                used[p] = true;
                break;
            }
        }
        if (!f) {
            m_fieldPool.push_back(std::unique_ptr<Field>(new Field(this, defs[i], int(i))));
            used.push_back(true);
            f = m_fieldPool.back().get();
        } else {
            const bool wasActive = std::find(old.begin(), old.end(), f) != old.end();
            if (keepAttributes && wasActive && f->m_def.type == defs[i].type) {
                const bool gbk = f->m_def.sizeInGbkBytes;
                f->m_def = defs[i];
                f->m_def.sizeInGbkBytes = gbk;
                f->m_index = int(i);
            } else {
                f->reset(defs[i], int(i));
            }
        }
        m_fields.push_back(f);
        // Two definitions with the same name each get a Field, but lookups by name find the first.
        if (!m_fieldByKey.contains(key))
            m_fieldByKey.insert(key, int(i));
    }
}

void DataSet::setCaption(const QString& fieldName, const QString& caption)
{
    const QString key = fieldName.trimmed().toLower();
    if (caption.trimmed().isEmpty())
        m_captions.remove(key);
    else
        m_captions.insert(key, caption.trimmed());
}

int DataSet::fieldIndex(const QString& name) const
{
    // Tries the exact lower-case name first, then the name trimmed.
    auto it = m_fieldByKey.constFind(name.toLower());
    if (it == m_fieldByKey.constEnd()) {
        const QString t = name.trimmed().toLower();
        it = m_fieldByKey.constFind(t);
        if (it == m_fieldByKey.constEnd())
            return -1;
    }
    return it.value();
}

Field* DataSet::findField(const QString& name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[size_t(i)];
}

Field* DataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return f;
    throw FieldError(QStringLiteral("字段 '%1' 不存在").arg(name));
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (Field* f : m_fields)
        out << f->fieldName();
    return out;
}

// ---------------------------------------------------------------- rows and values

DataRow* DataSet::curRow() const
{
    return m_cur >= 0 && m_cur < int(m_view.size()) ? m_view[size_t(m_cur)] : nullptr;
}

QVariant DataSet::readValue(int fieldIndex) const
{
    // While a filter predicate runs, m_evalRow is the row under test, so reads through a Field see
    // that row rather than the cursor's.
    const DataRow* r = m_evalRow ? m_evalRow : curRow();
    if (!r || fieldIndex < 0 || size_t(fieldIndex) >= r->cur.size())
        return {};
    return r->cur[size_t(fieldIndex)].toVariant();
}

void DataSet::writeValue(Field& f, const QVariant& stored)
{
    if (m_evalRow)
        throw DbError(QStringLiteral("筛选记录时不能修改字段 %1").arg(f.fieldName()));
    requireSettled();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw DbError(QStringLiteral("数据集不在编辑状态，不能修改字段 %1").arg(f.fieldName()));
    // The Field must be the one now at its index; a pooled Field left over from an earlier set of
    // fields is refused.
    if (f.m_ds != this || f.m_index < 0 || f.m_index >= fieldCount() || m_fields[size_t(f.m_index)] != &f)
        throw FieldError(QStringLiteral("字段 '%1' 不存在").arg(f.fieldName()));
    DataRow* r = curRow();
    QVariant prior = r->cur[size_t(f.m_index)].toVariant();
    const Cell was = r->cur[size_t(f.m_index)];
    r->cur[size_t(f.m_index)] = m_pool->make(stored);
    ChangeLog::assigned(r, f.m_index);
    sumsReplace(f.m_index, was, r->cur[size_t(f.m_index)]);
    rowsChangedKeepingSums();
    notifyRowChanged(m_cur);
    // The prior value is pushed only after the new value stands, so a change handler can read
    // both. Pop removes it even when a handler throws.
    m_log.pushPrior(&f, std::move(prior));
    struct Pop {
        ChangeLog& log;
        ~Pop() { log.popPrior(); }
    } pop{m_log};
    fireFieldChange(f);
}

std::unique_ptr<DataRow> DataSet::newRow()
{
    auto r = std::make_unique<DataRow>();
    // Bookmarks come from the dataset's counter and are never given out twice.
    r->id = m_nextId++;
    r->cur.resize(m_fields.size());
    return r;
}

QVariant DataSet::value(int row, int fieldIndex) const
{
    // A row or field out of range gives an invalid QVariant.
    if (row < 0 || row >= rowCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return Field::typedValue(m_defs[size_t(fieldIndex)], m_view[size_t(row)]->cur[size_t(fieldIndex)].toVariant());
}

QString DataSet::text(int row, int fieldIndex) const
{
    if (row < 0 || row >= rowCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    const Cell& c = m_view[size_t(row)]->cur[size_t(fieldIndex)];
    // A text cell of a string field is returned as it is, without a round trip through QVariant.
    if (c.kind() == Cell::Text && m_defs[size_t(fieldIndex)].type == FieldType::String)
        return c.text();
    return Field::text(m_defs[size_t(fieldIndex)], c.toVariant());
}

QString DataSet::displayText(int row, int fieldIndex) const
{
    if (row < 0 || row >= rowCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    const QString& mask = m_fields[size_t(fieldIndex)]->displayFormat();
    const Cell& c = m_view[size_t(row)]->cur[size_t(fieldIndex)];
    // A null value, or a field without a display format, falls back to text().
    if (mask.isEmpty() || c.isNull())
        return text(row, fieldIndex);
    const QVariant raw = c.toVariant();
    return fmt::formatValue(Field::typedValue(m_defs[size_t(fieldIndex)], raw), mask);
}

qint64 DataSet::bookmarkAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_view[size_t(row)]->id : 0;
}

int DataSet::rowOfBookmark(qint64 bm) const
{
    const DataRow* r = m_byId.value(bm);
    if (!r)
        return -1;
    // The slot noted beside it first: the row itself is not read when the view holds it there.
    const int hint = m_byId.slotHint(bm);
    if (hint >= 0) {
        const std::ptrdiff_t at = m_view.indexOfSlot(size_t(hint));
        if (at >= 0 && m_view.inSlot(size_t(hint)) == r)
            return int(at);
    }
    // When the hint misses, viewPosOf checks the row's own viewPos.
    return viewPosOf(r);
}

// ---------------------------------------------------------------- cursor

int DataSet::recNo() const
{
    return m_cur + 1;
}

int DataSet::recordCount() const
{
    const int n = int(m_view.size());
    // In Insert, the new unposted row stands in the view but is not counted.
    return m_state == DataSetState::Insert ? n - 1 : n;
}

int DataSet::totalRecordCount()
{
    // Example: 100 rows in the view and a countOfRest of 400 give 500. With a filter, every row is
    // read instead, and a negative count (unknown) also reads every row.
    qint64 rest = 0;
    if (m_fetch->more() && m_filtered)
        requireAllRows();  // SQL's count knows nothing of the filter
    if (m_fetch->more()) {
        rest = m_fetch->countOfRest();
        if (rest < 0) {
            requireAllRows();
            rest = 0;
        }
    }
    return recordCount() + int(rest);
}

bool DataSet::isEmpty() const
{
    return m_view.empty();
}

qint64 DataSet::bookmark() const
{
    const DataRow* r = curRow();
    return r ? r->id : 0;
}

bool DataSet::bookmarkValid(qint64 bm) const
{
    return bm != 0 && rowOfBookmark(bm) >= 0;
}

void DataSet::moveTo(int index, bool fireScroll)
{
    // No range check is made here: callers set m_bof and m_eof and pass an index inside the view,
    // or -1.
    m_cur = index;
    notifyCurrent();
    if (fireScroll)
        fire(DataSetEvent::AfterScroll);
}

void DataSet::first()
{
    requireActive();
    checkBrowseMode();
    m_bof = true;
    m_eof = m_view.empty();
    moveTo(m_view.empty() ? -1 : 0);
}

void DataSet::last()
{
    requireActive();
    checkBrowseMode();
    fetchAll();  // cancelled: the last row read
    m_eof = true;
    m_bof = m_view.empty();
    moveTo(int(m_view.size()) - 1);
}

void DataSet::next()
{
    requireActive();
    checkBrowseMode();
    // At the end of the view, packets are read until fetchMore returns a non-zero count or no
    // packets remain.
    if (m_cur + 1 >= int(m_view.size()))
        while (m_fetch->more() && fetchMore() == 0) {
        }
    if (m_cur >= 0 && m_cur + 1 < int(m_view.size())) {
        m_bof = m_eof = false;
        moveTo(m_cur + 1);
    } else {
        // At the last row the cursor stays where it is, m_eof is set, and AfterScroll still fires.
        m_eof = true;
        fire(DataSetEvent::AfterScroll);
    }
}

void DataSet::prior()
{
    requireActive();
    checkBrowseMode();
    if (m_cur > 0) {
        m_bof = m_eof = false;
        moveTo(m_cur - 1);
    } else {
        m_bof = true;
        fire(DataSetEvent::AfterScroll);
    }
}

void DataSet::setRecNo(int recNo)
{
    requireActive();
    checkBrowseMode();
    // recNo is 1-based. Rows are read until the view reaches it or no rows remain, and the number
    // is then clamped: 0 goes to the first row, and a number past the end goes to the last.
    while (m_fetch->more() && recNo > int(m_view.size()))
        fetchMore();
    if (m_view.empty())
        return;
    const int i = std::clamp(recNo, 1, int(m_view.size())) - 1;
    m_bof = m_eof = false;
    moveTo(i);
}

bool DataSet::gotoBookmark(qint64 bm)
{
    requireActive();
    checkBrowseMode();
    const int i = rowOfBookmark(bm);
    // A bookmark that is filtered out of the view, or whose row is gone, gives false and leaves
    // the cursor where it is.
    if (i < 0)
        return false;
    m_bof = m_eof = false;
    moveTo(i);
    return true;
}

namespace {

// A value to look for in one field, made ready once per locate: its text, its number and
// its date are worked out before the rows are read, not for each row.
class LocateKey {
public:
    // The given value's text comes from Field::text with a default definition. For a numeric
    // field, a string is trimmed and parsed while other values are converted, and m_numeric is set
    // only when that succeeds. For a date field, the value goes through storable and typedValue,
    // and a refusal sets m_dateRefused. m_def refers into m_defs and is used only while locate
    // runs.
    LocateKey(const FieldDef& def, const QVariant& given, LocateOptions opts)
        : m_def(def),
          m_givenNull(!given.isValid() || given.isNull()),
          m_cs((opts & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive),
          m_partial(opts & PartialKey)
    {
        if (m_givenNull)
            return;
        m_text = Field::text(FieldDef{}, given);
        if (isNumericType(def.type)) {
            bool ok = true;
            m_number = (given.typeId() == QMetaType::QString) ? m_text.trimmed().toDouble(&ok) : given.toDouble(&ok);
            m_numeric = ok;
        } else if (def.type == FieldType::Date || def.type == FieldType::DateTime) {
            FieldDef probe = def;
            try {
                m_date = Field::typedValue(def, Field::storable(probe, given));
            } catch (const Error&) {
                m_dateRefused = true;
            }
        }
    }

    // A null given value matches only a null cell, and a null cell matches only an empty given
    // text. Example: with PartialKey, "12" matches "123" in a string field, but in a numeric field
    // it is compared as the number 12 and the partial option plays no part. A raw value that does
    // not convert, or a date of another type, falls through to the text comparison.
    bool matches(const QVariant& raw) const
    {
        const bool rawNull = !raw.isValid() || raw.isNull();
        if (m_givenNull)
            return rawNull;
        if (rawNull)
            return m_text.isEmpty();
        if (m_numeric) {
            bool okr = true;
            const double v = Field::typedValue(m_def, raw).toDouble(&okr);
            if (okr)
                return v == m_number;
        } else if (m_dateRefused) {
            return false;
        } else if (m_date.isValid()) {
            const QVariant a = Field::typedValue(m_def, raw);
            if (a.isValid() && a.typeId() == m_date.typeId())
                return a == m_date;
        }
        const QString s = Field::text(m_def, raw);
        return m_partial ? s.startsWith(m_text, m_cs) : s.compare(m_text, m_cs) == 0;
    }

private:
    const FieldDef& m_def;
    bool m_givenNull;
    Qt::CaseSensitivity m_cs;
    bool m_partial;
    QString m_text;
    bool m_numeric = false;
    double m_number = 0;
    QVariant m_date;
    bool m_dateRefused = false;
};

} // namespace

bool DataSet::locate(const QString& fields, const QVariantList& values, LocateOptions options)
{
    requireActive();
    checkBrowseMode();
    // Field names are separated by ';' alone, and an unknown name throws from fieldByName.
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<int> idx;
    for (const QString& n : names)
        idx.push_back(fieldByName(n.trimmed())->index());
    if (idx.empty() || int(idx.size()) != values.size())
        throw DbError(QStringLiteral("定位的字段与值的个数不符: %1").arg(fields));
    // Every row is read first; when fetchAll returns false, no search is made.
    if (!fetchAll())
        return false;
    std::vector<LocateKey> keys;
    keys.reserve(idx.size());
    for (size_t j = 0; j < idx.size(); ++j)
        keys.emplace_back(m_defs[size_t(idx[j])], values.at(int(j)), options);
    // The search starts at the top of the view, not at the cursor, and stops at the first row
    // where every key matches.
    for (size_t row = 0; row < m_view.size(); ++row) {
        const DataRow* r = m_view[row];
        bool all = true;
        for (size_t j = 0; j < idx.size() && all; ++j)
            all = keys[j].matches(r->cur[size_t(idx[j])].toVariant());
        if (all) {
            m_bof = m_eof = false;
            moveTo(int(row));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- editing

void DataSet::checkBrowseMode()
{
    // A move posts any open edit first, so a refused post (for example, a required field left
    // empty) throws from the move itself.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
}

void DataSet::startNew(bool atEnd)
{
    requireActive();
    checkBrowseMode();
    auto row = newRow();
    DataRow* r = row.get();
    ChangeLog::started(r, m_fields.size());
    int viewPos;
    // For an append, or an insert into an empty view, m_topOrd moves up one gap and becomes the
    // row's ord. An insert instead takes an ord below the cursor row's (orderBefore), that row's
    // slot in m_all, and the cursor's view index.
    if (atEnd || m_cur < 0) {
        m_topOrd += kOrderGap;
        r->ord = m_topOrd;
        m_all.push_back(std::move(row));
        viewPos = int(m_view.size());
    } else {
        const size_t pos = posInAll(m_view[size_t(m_cur)]);
        r->ord = orderBefore(pos);
        m_all.insert(pos, std::move(row));
        viewPos = m_cur;
    }
    m_byId.insert(r->id, r);
    // The state is set in the settle step, between the view's insert and its rowInserted signal,
    // so views that hear of the new row already see Insert with the cursor on it.
    insertViewRow(viewPos, r, [&] {
        m_cur = viewPos;
        m_bof = m_eof = false;
        m_state = DataSetState::Insert;
        m_backup.clear();
        rowsChangedKeepingSums();  // its fields are empty: the sums stand
    });
    notifyState();
    notifyCurrent();
    try {
        fire(DataSetEvent::NewRecord);
    } catch (...) {
        // A new record whose defaults failed is not kept.
        if (m_state == DataSetState::Insert)
            dropNewRow();
        throw;
    }
    fire(DataSetEvent::AfterInsert);
    fire(DataSetEvent::AfterScroll);
}

void DataSet::append()
{
    startNew(true);
}

void DataSet::insert()
{
    startNew(false);
}

void DataSet::edit()
{
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    DataRow* r = curRow();
    if (!r)
        throw DbError(QStringLiteral("数据集没有记录，不能修改"));
    // The backup is the `before` that post hands to the change log and that discardEdit puts back.
    m_backup = r->cur;
    m_state = DataSetState::Edit;
    notifyState();
    fire(DataSetEvent::AfterEdit);
}

void DataSet::post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    requireSettled();
    // BeforePost may throw to refuse the post, leaving the state and the edit as they are.
    fire(DataSetEvent::BeforePost);
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;  // a handler posted or discarded the edit already
    DataRow* r = curRow();
    // A required field left null stops the post with the dataset still in Edit or Insert.
    for (Field* f : m_fields) {
        if (f->required()) {
            if (r->cur[size_t(f->index())].isNull())
                throw FieldError(QStringLiteral("字段 '%1' 必须有值").arg(f->displayLabel()));
        }
    }
    const bool wasNew = m_state == DataSetState::Insert;
    // The log decides whether anything changed: an edit that changed no value logs nothing.
    m_log.posted(r, wasNew, m_backup);
    m_backup.clear();
    m_state = DataSetState::Browse;
    rowsChangedKeepingSums();
    placeAfterPost(r, wasNew);
    notifyState();
    fire(DataSetEvent::AfterPost);
}

void DataSet::removeViewRow(int index, const std::function<void()>& settle)
{
    // settle runs after the erase and before rowRemoved, so the cursor and state are already valid
    // when views hear of the removal. With controls disabled, no row signal goes out.
    ViewChange vc(*this, false);
    const bool tell = !viewsMuted();
    if (tell)
        emit aboutToRemoveRow(index);
    m_view.erase(size_t(index));
    settle();
    if (tell)
        emit rowRemoved(index);
}

void DataSet::insertViewRow(int index, DataRow* r, const std::function<void()>& settle)
{
    ViewChange vc(*this, false);
    const bool tell = !viewsMuted();
    if (tell)
        emit aboutToInsertRow(index);
    m_view.insert(size_t(index), r);
    settle();
    if (tell)
        emit rowInserted(index);
}

void DataSet::placeAfterPost(DataRow* r, bool wasNew)
{
    const int idx = m_cur;
    // The cursor stays on a valid row (or none) while the posted row is out of the view.
    const auto settleAfterRemove = [this, idx] {
        if (m_view.empty()) {
            m_cur = -1;
            m_bof = m_eof = true;
        } else {
            m_cur = std::min(idx, int(m_view.size()) - 1);
        }
    };
    // A posted row that the filter no longer passes leaves the view and its share of the sums, but
    // stays in m_all and in the log.
    if (!passes(r)) {
        sumsTake(r, -1);
        removeViewRow(idx, settleAfterRemove);
        notifyCurrent();
        return;
    }
    // A new row stays where it was entered; an edited one goes to its place in the sort.
    const bool outOfPlace = !wasNew && ((idx > 0 && lessInView(r, m_view[size_t(idx - 1)])) ||
                                        (idx + 1 < int(m_view.size()) && lessInView(m_view[size_t(idx + 1)], r)));
    if (!outOfPlace) {
        notifyRowChanged(idx);
        return;
    }
    removeViewRow(idx, settleAfterRemove);
    const auto pos = std::lower_bound(m_view.begin(), m_view.end(), r,
                                      [this](const DataRow* a, const DataRow* b) { return lessInView(a, b); });
    const int to = int(pos - m_view.begin());
    insertViewRow(to, r, [this, to] {
        m_cur = to;
        m_bof = m_eof = false;
    });
    notifyCurrent();
}

void DataSet::dropNewRow()
{
    const int idx = m_cur;
    DataRow* r = curRow();
    std::unique_ptr<DataRow> owned;  // kept until the views have heard the row is gone
    sumsTake(r, -1);
    removeViewRow(idx, [&] {
        // An unposted row has no log entry, so it is just taken out of m_all and freed when owned
        // goes, after the signals.
        const size_t at = posInAll(r);
        owned = std::move(m_all[at]);
        m_all.erase(at);
        forgetRow(r);
        m_state = DataSetState::Browse;
        m_backup.clear();
        if (m_view.empty()) {
            m_cur = -1;
            m_bof = m_eof = true;
        } else {
            m_cur = std::min(idx, int(m_view.size()) - 1);
            m_bof = m_eof = false;
        }
        rowsChangedKeepingSums();
    });
    notifyState();
    notifyCurrent();
}

void DataSet::discardEdit()
{
    requireSettled();
    if (m_state == DataSetState::Insert) {
        dropNewRow();
        fire(DataSetEvent::AfterDiscardEdit);
        fire(DataSetEvent::AfterScroll);
    } else if (m_state == DataSetState::Edit) {
        DataRow* r = curRow();
        // The edited values are taken out of the sums, and the restored ones are added back.
        sumsTake(r, -1);
        r->cur = m_backup;
        sumsTake(r, 1);
        m_backup.clear();
        m_state = DataSetState::Browse;
        rowsChangedKeepingSums();
        notifyRowChanged(m_cur);
        notifyState();
        fire(DataSetEvent::AfterDiscardEdit);
    }
}

void DataSet::deleteRecord()
{
    requireActive();
    if (m_state == DataSetState::Insert) {
        discardEdit();
        return;
    }
    if (!curRow())
        throw DbError(QStringLiteral("数据集没有记录，不能删除"));
    fire(DataSetEvent::BeforeDelete);
    // A BeforeDelete handler may have changed the state, so it is checked again.
    if (m_state == DataSetState::Insert) {
        discardEdit();
        return;
    }
    DataRow* r = curRow();
    if (!r)
        return;
    sumsTake(r, -1);
    if (m_state == DataSetState::Edit) {
        // An edit in progress is dropped with the record.
        r->cur = m_backup;
        m_backup.clear();
        // The stamp moves because the row's values changed, so rowsOfKey regroups the rows.
        ++m_rowsStamp;
        m_state = DataSetState::Browse;
        notifyState();
    }
    const int idx = m_cur;
    std::unique_ptr<DataRow> owned;  // kept until the views have heard the row is gone
    removeViewRow(idx, [&] {
        const size_t at = posInAll(r);
        owned = std::move(m_all[at]);
        m_all.erase(at);
        forgetRow(r);
        owned = m_log.removed(std::move(owned));  // a new row comes back, to go below
        // The cursor stays at the same index, which now holds the next row, or moves to the last
        // row with m_eof set when the deleted row was last.
        if (m_view.empty()) {
            m_cur = -1;
            m_bof = m_eof = true;
        } else if (idx >= int(m_view.size())) {
            m_cur = int(m_view.size()) - 1;
            m_bof = false;
            m_eof = true;
        } else {
            m_cur = idx;
            m_bof = m_eof = false;
        }
        rowsChangedKeepingSums();
    });
    notifyCurrent();
    fire(DataSetEvent::AfterDelete);
    fire(DataSetEvent::AfterScroll);
}

// ---------------------------------------------------------------- events

int DataSet::on(DataSetEvent event, Handler handler)
{
    // Ids only grow, so the id of a removed handler never names a later one.
    const int id = m_nextHandlerId++;
    m_handlers.push_back({id, false, event, {}, std::move(handler), {}});
    return id;
}

int DataSet::onFieldChange(const QString& fieldName, FieldHandler handler)
{
    const int id = m_nextHandlerId++;
    m_handlers.push_back({id, true, DataSetEvent::AfterScroll, fieldName.trimmed().toLower(), {}, std::move(handler)});
    return id;
}

void DataSet::removeHandler(int id)
{
    m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(), [id](const HandlerEntry& h) { return h.id == id; }),
                     m_handlers.end());
}

void DataSet::clearHandlers()
{
    m_handlers.clear();
}

void DataSet::fire(DataSetEvent e)
{
    if (m_handlers.empty())
        return;
    // The handlers are copied before any of them runs, so a handler may add or remove handlers;
    // one removed during the call still runs this time.
    std::vector<Handler> calls;
    for (const HandlerEntry& h : m_handlers) {
        if (!h.forField && h.event == e)
            calls.push_back(h.handler);
    }
    for (const Handler& h : calls)
        h(*this);
}

void DataSet::fireFieldChange(Field& f)
{
    if (m_handlers.empty())
        return;
    std::vector<FieldHandler> calls;
    for (const HandlerEntry& h : m_handlers) {
        // Matched by the lower-case name that the Field keeps.
        if (h.forField && h.key == f.m_key)
            calls.push_back(h.fieldHandler);
    }
    for (const FieldHandler& h : calls)
        h(f);
}

// ---------------------------------------------------------------- views

bool DataSet::viewsMuted()
{
    // The first muted notification emits aboutToReset once and marks the views dirty;
    // enableControls then sends reset, stateChanged and currentChanged together.
    if (m_disabled == 0)
        return false;
    if (!m_mutedDirty) {
        m_mutedDirty = true;
        emit aboutToReset();
    }
    return true;
}

void DataSet::notifyReset()
{
    if (!viewsMuted())
        emit reset();
}

void DataSet::notifyRowChanged(int row)
{
    if (!viewsMuted())
        emit rowChanged(row);
}

void DataSet::notifyCurrent()
{
    if (!viewsMuted())
        emit currentChanged(m_cur);
}

void DataSet::notifyState()
{
    if (!viewsMuted())
        emit stateChanged();
}

void DataSet::disableControls()
{
    ++m_disabled;
}

void DataSet::enableControls()
{
    // Calls pair with disableControls: after two disables, the views hear nothing until the second
    // enable. An enable at zero does nothing.
    if (m_disabled == 0)
        return;
    if (--m_disabled > 0)
        return;
    if (m_mutedDirty) {
        m_mutedDirty = false;
        emit reset();
        emit stateChanged();
        emit currentChanged(m_cur);
    }
}

// ---------------------------------------------------------------- sums and copies

double DataSet::sum(const QString& fieldName)
{
    // Throws for an unknown field. A cached sum stands until invalidateSums.
    const int i = fieldByName(fieldName)->index();
    auto it = m_sums.constFind(i);
    if (it != m_sums.constEnd())
        return it.value().value();
    long double total = 0;
    // Rows written beyond the rows read count once; SQL's sums know nothing of the filter.
    if (m_fetch->more() && (m_fetch->wroteAny() || m_filtered))
        requireAllRows();
    if (m_fetch->more()) {
        // The rows not read yet: one SQL aggregate for every numeric field, else every row.
        QStringList names;
        // One query asks for every numeric field, plus the one asked for. A nullopt result reads
        // every row instead.
        const std::vector<int> indexes = summedWith(i, &names);
        if (const std::optional<double> rest = m_fetch->sumOfRest(i, indexes, names))
            total += *rest;
        else
            requireAllRows();
    }
    Sum s = sumOfView(i);
    // The unread rows' part is kept apart from the view's own total.
    s.rest = total;
    m_sums.insert(i, s);
    return s.value();
}

void DataSet::invalidateSums()
{
    m_sums.clear();
    m_fetch->forgetSumsOfRest();
    ++m_sumsGen;
}

std::vector<int> DataSet::summedWith(int fieldIndex, QStringList* names) const
{
    // names must not be null; the asked field is included even when it is not numeric.
    std::vector<int> indexes;
    for (Field* f : m_fields)
        if (isNumericType(f->dataType()) || f->index() == fieldIndex) {
            *names << f->fieldName();
            indexes.push_back(f->index());
        }
    return indexes;
}

DataSet::Sum DataSet::sumOfView(int i) const
{
    const FieldDef& d = m_defs[size_t(i)];
    Sum total;
    // Only rows in the view count, so filtered-out rows are not summed.
    for (const DataRow* r : m_view)
        total.add(d, r->cur[size_t(i)], 1);
    return total;
}

DataSet* DataSet::snapshot(QObject* parent)
{
    requireActive();
    // Every row is read first, so the copy holds all of the view's rows.
    requireAllRows();
    auto* copy = new DataSet(parent);
    copy->m_defs = m_defs;
    copy->m_pool = m_pool;  // the copied cells point into it
    copy->setFields(m_defs, false);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        Field* to = copy->m_fields[i];
        const Field* from = m_fields[i];
        to->m_format = from->m_format;
        to->m_readOnly = from->m_readOnly;
        to->m_visible = from->m_visible;
        to->m_required = from->m_required;
        to->m_code = from->m_code;
    }
    std::vector<std::unique_ptr<DataRow>> rows;
    rows.reserve(m_view.size());
    for (const DataRow* r : m_view) {
        // An unposted new row is left out. Other rows come with their current values, so the copy
        // starts with no pending changes and no deleted rows.
        if (r->unposted)
            continue;
        auto c = std::make_unique<DataRow>();
        c->cur = r->cur;
        rows.push_back(std::move(c));
    }
    // The copy gets no reader, so it never fetches.
    copy->activate(std::move(rows), nullptr);
    return copy;
}

// The view: which rows the dataset shows (a filter text, a predicate, a key filter) and in
// which order (index fields), kept apart from the rows it draws on.
struct DataSet::ParsedFilter {
    FilterExpr expr;
};

namespace {

// Restores the row a filter predicate reads, also when the predicate throws.
class EvalGuard {
public:
    // Points the slot at the row under test and puts the previous row back on destruction, even
    // when the predicate throws.
    EvalGuard(const DataRow*& slot, const DataRow* row) : m_slot(slot), m_prev(slot) { m_slot = row; }
    ~EvalGuard() { m_slot = m_prev; }

private:
    const DataRow*& m_slot;
    const DataRow* m_prev;
};

} // namespace

void DataSet::ensureFilterParsed()
{
    // Parses only when filtering is on and no parse is held yet.
    if (m_filtered && !m_filter)
        m_filter = std::make_shared<ParsedFilter>(ParsedFilter{FilterExpr::parse(m_filterText)});
}

bool DataSet::passes(const DataRow* r) const
{
    if (!m_filtered)
        return true;
    // The tests run in turn (the expression, the key, then the predicate), and the first to fail
    // excludes the row. A field named by the expression that is not found throws FieldError. Date
    // values are given as QDateTime at midnight so that they compare with date-time values.
    if (m_filter && !m_filter->expr.isEmpty()) {
        const auto valueOf = [this, r](const QString& name) -> QVariant {
            const int i = fieldIndex(name);
            if (i < 0)
                throw FieldError(QStringLiteral("字段 '%1' 不存在").arg(name));
            const FieldDef& d = m_defs[size_t(i)];
            const QVariant raw = r->cur[size_t(i)].toVariant();
            if (!raw.isValid() || raw.isNull())
                return {};
            const QVariant v = Field::typedValue(d, raw);
            if (v.typeId() == QMetaType::QDate)
                return QVariant(QDateTime(v.toDate(), QTime(0, 0)));
            return v;
        };
        if (!m_filter->expr.matches(valueOf))
            return false;
    }
    if (!m_keyName.isEmpty() && !keyPasses(r))
        return false;
    if (m_predicate) {
        EvalGuard g(const_cast<DataSet*>(this)->m_evalRow, r);
        if (!m_predicate())
            return false;
    }
    return true;
}

bool DataSet::keyPasses(const DataRow* r) const
{
    return keyTextOf(r) == m_keyText;
}

QString DataSet::keyTextOf(const DataRow* r) const
{
    // The key field is looked up once and cached in m_keyField until setFields or setFilterKey
    // resets it; an unknown name throws.
    if (m_keyField < 0) {
        m_keyField = fieldIndex(m_keyName);
        if (m_keyField < 0)
            throw FieldError(QStringLiteral("字段 '%1' 不存在").arg(m_keyName));
    }
    const FieldDef& d = m_defs[size_t(m_keyField)];
    const Cell& c = r->cur[size_t(m_keyField)];
    if (c.kind() == Cell::Text && d.type == FieldType::String)
        return c.text();
    return Field::text(d, c.toVariant());
}

const std::vector<DataRow*>& DataSet::rowsOfKey() const
{
    static const std::vector<DataRow*> none;
    if (m_all.empty())
        return none;
    // Called only for its lookup, so a missing key field throws before any regrouping.
    keyTextOf(m_all.front().get());  // looks the field up
    // Groups every row by its key text and rebuilds only when the rows stamp or the key field has
    // changed, or no groups exist. Each group keeps m_all's ord order, and the reference returned
    // stays valid until the next rebuild.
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
    for (const SortKey& k : m_sort) {
        const int c = Cell::compare(m_defs[size_t(k.field)], a->cur[size_t(k.field)], b->cur[size_t(k.field)]);
        if (c != 0)
            return k.desc ? c > 0 : c < 0;
    }
    // ord breaks ties, so the order is total and equal rows keep their read order.
    return a->ord < b->ord;
}

// keep is a row that stays in the view even when it fails the filter, such as the cursor's row on
// a re-sort; the key-group shortcut is taken only when there is none.
void DataSet::rebuildView(const DataRow* keep)
{
    // An order the packets do not come in needs every row.
    if (m_fetch->more() && !orderFollowsReading())
        fetchRest();
    std::vector<DataRow*> view;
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
    // is_sorted spares the sort when the rows already came in the right order.
    if (!m_sort.empty() && !std::is_sorted(view.begin(), view.end(), less)) {
        if (m_fetch->more()) {
            // SQL collates otherwise than the view (case, types): every row, sorted here
            fetchRest();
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
    invalidateSums();
    // The cursor is -1 unless keep is in the new view; each caller places it.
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

bool DataSet::orderFollowsReading() const
{
    // The packets come in the order read at open; a sort on its first keys keeps them in place.
    if (!m_fetch->ordered())
        return !m_fetch->more() || m_sort.empty();
    // Example: for a read order of a, then b desc, a sort on a, or on a then b desc, follows it; a
    // sort on b desc, or on a, b desc, c, does not.
    if (m_sort.size() > m_readOrder.size())
        return false;
    for (size_t i = 0; i < m_sort.size(); ++i)
        if (m_sort[i].field != m_readOrder[i].field || m_sort[i].desc != m_readOrder[i].desc)
            return false;
    return true;
}

void DataSet::applySortText(const QString& text)
{
    // An inactive dataset only keeps the text, and activate parses it.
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
        // orderFollowsReading reads m_sort, so the new keys are put in for the test and the old
        // ones restored after.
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
    // The current row is kept so the cursor stays on it after the re-sort; with no current row,
    // the cursor goes to the first.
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
    requireSettled();
    ViewChange vc(*this, true);
    rebuildView(nullptr);
    // After a new filter, the cursor goes to the first row.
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
    // With filtering off, the text is only stored, and it is parsed when filtering is turned on.
    if (!m_filtered) {
        m_filterText = text;
        m_filter.reset();
        return;
    }
    // The text is parsed before anything changes, so a text that fails to parse throws with the
    // filter in force untouched.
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
    // The text is parsed before the switch, and a failure while refiltering turns filtering off
    // again.
    if (on)
        parsed = std::make_shared<ParsedFilter>(ParsedFilter{FilterExpr::parse(m_filterText)});
    if (isActive())
        checkBrowseMode();
    m_filtered = on;
    m_filter = parsed;
    try {
        refilter();
    } catch (...) {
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
    // Refilters only while filtering is on.
    if (m_filtered)
        refilter();
}

void DataSet::setFilterKey(const QString& fieldName, const QString& text)
{
    if (isActive()) {
        // When the dataset is active, a non-empty field name that is not found throws before
        // anything changes; an empty name turns the key filter off.
        if (!fieldName.isEmpty() && fieldIndex(fieldName) < 0)
            throw FieldError(QStringLiteral("字段 '%1' 不存在").arg(fieldName));
        checkBrowseMode();
    }
    m_keyName = fieldName;
    m_keyText = text;
    // Set to -1 so that keyTextOf looks the field up again.
    m_keyField = -1;
    if (m_filtered)
        refilter();
}

} // namespace zx
