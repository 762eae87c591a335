// The client dataset's change log, on the dataset's side: the status of its rows, and its
// pending changes written to the table (asked of the log, written by a TableWriter, marked
// in the log), merged, or discarded with the rows put back as they were before them.
#include "platform/data/DataSet.h"

#include "platform/data/ChangeLog.h"
#include "platform/data/DataRow.h"
#include "platform/data/DataSetParts.h"
#include "platform/data/Provider.h"
#include "platform/data/RowFetcher.h"
#include "platform/data/RowStore.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SelectText.h"

#include <QPointer>

#include <utility>

namespace zx {

// ---------------------------------------------------------------- status

RowStatus DataSet::rowStatus() const
{
    const DataRow* r = curRow();
    return r ? r->status : RowStatus::Unchanged;
}

RowStatus DataSet::rowStatusAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_view[size_t(row)]->status : RowStatus::Unchanged;
}

// ---------------------------------------------------------------- discard

void DataSet::discardPending()
{
    requireActive();
    if (m_state == DataSetState::Edit) {
        curRow()->cur = m_backup;
        m_backup.clear();
    }
    m_state = DataSetState::Browse;
    ViewChange vc(*this, true);
    DataRow* keep = curRow();
    if (keep && keep->status == RowStatus::Inserted)
        keep = nullptr;  // new rows go
    m_view.clear();  // it points at new rows about to go
    m_cur = -1;
    // The log lays the rows out again: each row's allPos is its place in the result, and
    // only the rows that come and go change their entries by bookmark.
    ChangeLog::DiscardHooks hooks;
    hooks.dropped = [this](const DataRow* gone) { m_byId.remove(gone->id); };
    hooks.placed = [this](DataRow* r, size_t at, bool wasDeleted) {
        r->allPos = int(at);
        if (wasDeleted)
            m_byId.insert(r->id, r);
    };
    m_all.assignPlaced(m_log.discardAll(m_all.take(), hooks));
    rowsChanged();
    rebuildView(keep);
    if (m_cur < 0 && !m_view.empty())
        m_cur = 0;
    m_bof = m_cur <= 0;
    m_eof = m_view.empty();
    vc.done();
    notifyState();
    notifyCurrent();
    if (!m_view.empty())
        fire(DataSetEvent::AfterScroll);
}

// ---------------------------------------------------------------- apply updates

QString DataSet::tableName() const
{
    return m_tableName.isEmpty() ? sql::tableFromSelect(m_commandText) : m_tableName;
}

void DataSet::setKeyFields(const QStringList& names)
{
    QStringList keys;
    for (const QString& n : names) {
        const QString t = n.trimmed();
        if (t.isEmpty())
            continue;
        if (isActive())
            keys << fieldByName(t)->fieldName();
        else
            keys << t;
    }
    m_keyFields = keys;
}

struct DataSet::WrittenHere {
    RowFetcher::Written record;  // as it stood before the apply
    // A value the database gave a row: an integer key it issued, a value as stored.
    struct Given {
        qint64 row;  // by bookmark: the row may be gone by then
        int field;
        QVariant was;
        QVariant now;
    };
    std::vector<Given> given;
};

int DataSet::applyUpdates(int maxErrors, Merge merge)
{
    requireActive();
    checkBrowseMode();
    const std::vector<ChangeLog::Change> changes = m_log.changes();
    if (changes.empty())
        return 0;

    Connection& c = requireConnection();
    const QString table = tableName();
    if (table.isEmpty())
        throw DbError(QStringLiteral("数据集没有可更新的表"));
    QStringList labels;
    for (const Field* f : m_fields)
        labels << f->displayLabel();
    provider::TableWriter writer(c, table, m_defs, m_keyFields, labels);
    const auto indexesOf = [this](const QStringList& names) {
        std::vector<int> out;
        for (const QString& n : names)
            if (const int i = fieldIndex(n.trimmed()); i >= 0)
                out.push_back(i);
        return out;
    };
    std::vector<std::vector<int>> together;
    for (const QStringList& group : m_together)
        together.push_back(indexesOf(group));
    writer.setWrittenTogether(std::move(together));
    writer.setNameFields(indexesOf(m_nameFields));
    // A row it names that another program took away is still one of these rows (a tree's
    // parent): a refusal names it as the window shows it.
    writer.setOwnRows([this](const QStringList& columns, const QVariantList& values, const QStringList& wanted) {
        std::vector<int> at;
        for (const QString& c : columns)
            at.push_back(fieldIndex(c));
        for (const auto& row : m_all) {
            bool match = true;
            for (size_t i = 0; i < at.size() && match; ++i)
                match = at[i] >= 0 && row->cur[size_t(at[i])].toVariant().toString() == values.value(int(i)).toString();
            if (!match)
                continue;
            QStringList words;
            for (const QString& w : wanted)
                if (const int f = fieldIndex(w); f >= 0)
                    words << Field::text(m_defs[size_t(f)], row->cur[size_t(f)].toVariant());
            return words.join(QLatin1Char(' ')).trimmed();
        }
        return QString();
    });

    // Its own transaction, or a savepoint inside the caller's: too many refusals undo its
    // work alone.
    Transaction tx(c);
    using Kind = provider::TableWriter::Kind;
    std::vector<std::pair<DataRow*, qint64>> newKeys;  // integer keys the database issued
    std::vector<const Cells*> gone, stored;             // values the table holds no more, and now
    WrittenHere here;
    int errors = 0;
    try {
        for (const ChangeLog::Change& ch : changes) {
            DataRow* r = ch.row;
            const Kind kind = ch.deleted ? Kind::Delete : r->status == RowStatus::Inserted ? Kind::Insert : Kind::Update;
            const provider::TableWriter::Outcome done = writer.write(kind, r->cur, ChangeLog::original(r), r->assigned);
            if (!done.refusal.isEmpty()) {
                m_log.refused(ch, done.refusal);
                ++errors;
                if (maxErrors >= 0 && errors > maxErrors) {
                    writer.finalizeStatements();
                    tx.rollback();
                    m_log.rolledBack(true);
                    return errors;
                }
                continue;
            }
            if (done.newKey)
                newKeys.emplace_back(r, *done.newKey);
            // The row holds what the table stored (a default, a value in the column's type),
            // so that it is found by those values and shows them.
            for (const auto& [field, value] : done.stored) {
                const Cell now = m_pool->make(value);
                const Cell was = std::exchange(r->cur[size_t(field)], now);
                here.given.push_back({r->id, field, was.toVariant(), value});
                if (const int v = viewPosOf(r); v >= 0)
                    sumsReplace(field, was, now);
            }
            if (!done.stored.empty()) {
                ++m_rowsStamp;
                if (const int v = viewPosOf(r); v >= 0)
                    notifyRowChanged(v);
            }
            gone.push_back(&ChangeLog::original(r));
            if (!ch.deleted)
                stored.push_back(&r->cur);
            m_log.written(ch);
        }
        writer.finalizeStatements();

        // The rows show the keys the database issued, and rows written beyond the rows read
        // are not taken again from a later packet, as long as the transaction holds; when it
        // is rolled back, what was written is not the table's, and the rows say so again.
        here.record = m_fetch->written();
        if (!newKeys.empty())
            ++m_rowsStamp;
        const int k = writer.integerKeyField();
        for (auto& [row, key] : newKeys) {
            const Cell was = row->cur[size_t(k)];
            row->cur[size_t(k)] = m_pool->integer(key);
            here.given.push_back({row->id, k, was.toVariant(), QVariant(qlonglong(key))});
            const int v = viewPosOf(row);
            if (v >= 0) {
                sumsReplace(k, was, row->cur[size_t(k)]);
                notifyRowChanged(v);
            }
        }
        if (m_fetch->more())
            m_fetch->noteWritten(writer.keys(), m_defs, gone, stored);
        c.onEnd([self = QPointer<DataSet>(this), here = std::move(here)](bool committed) mutable {
            if (!committed && self)
                self->rolledBack(here);
        });
        tx.commit();
    } catch (...) {
        writer.finalizeStatements();
        m_log.rolledBack(false);
        throw; // the transaction, or the savepoint, rolls back as it goes
    }
    if (merge == Merge::Now)
        mergeApplied();
    return errors;
}

void DataSet::rolledBack(WrittenHere& here)
{
    m_log.rolledBack(true);
    m_fetch->putBack(std::move(here.record));
    // Newest first: a field given twice comes back to the value the client had.
    for (auto it = here.given.rbegin(); it != here.given.rend(); ++it) {
        const WrittenHere::Given& issued = *it;
        DataRow* r = m_byId.value(issued.row);
        if (!r || size_t(issued.field) >= r->cur.size())
            continue;
        Cell& cell = r->cur[size_t(issued.field)];
        if (!Field::same(cell.toVariant(), issued.now))
            continue; // given another value since
        const Cell now = m_pool->make(issued.was);
        const Cell was = std::exchange(cell, now);
        if (m_state == DataSetState::Edit && r == curRow() && size_t(issued.field) < m_backup.size())
            m_backup[size_t(issued.field)] = now;
        ++m_rowsStamp;
        const int v = viewPosOf(r);
        if (v >= 0) {
            sumsReplace(issued.field, was, now);
            notifyRowChanged(v);
        }
    }
}

void DataSet::mergeApplied()
{
    m_log.mergeWritten();
}

void DataSet::mergeChangeLog()
{
    checkBrowseMode();
    m_log.mergeAll();
}

} // namespace zx
