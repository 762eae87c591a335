#pragma once
// The client dataset: an in-memory record set with typed fields, a cursor, edit
// states, a change log with original values, filters, a local sort, locate and
// bookmarks, and the platform's events. It is filled from SQL through a connection or
// built from field definitions, and its changes go back to one table by applyUpdates(),
// where-key-only. From SQL it reads every row at open or, with a packet size, the first
// packet at open and the rest when they are needed (see "Rows on demand"); no statement
// stays open between readings.
//
// Views (grids, editors) follow it through the Qt signals below; window code hooks
// the events through on() and onFieldChange(). Every handler runs synchronously and
// may itself edit, post, move or assign fields of this or another dataset.
#include "platform/data/ChangeLog.h"
#include "platform/data/Field.h"
#include "platform/data/GapVector.h"
#include "platform/data/RowsById.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <memory>
#include <map>
#include <set>
#include <vector>

namespace zx {

class Cell;
class CellPool;
class Connection;
class RowFetcher;
class RowReader;
struct DataRow;

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class DataSetEvent {
    AfterOpen,
    BeforeClose,
    NewRecord,     // a new record is ready for its defaults (before AfterInsert)
    AfterInsert,
    AfterEdit,
    BeforePost,    // a handler that throws stops the post
    AfterPost,
    AfterDiscardEdit, // an edit in progress was dropped
    BeforeDelete,
    AfterDelete,
    AfterScroll,
};

enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
using LocateOptions = int;

class DataSet : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(DataSet&)>;
    using FieldHandler = std::function<void(Field&)>;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // ---- Source: SQL through a connection (the provider side) ----
    void setConnection(Connection* c);           // remembered by name; nullptr detaches
    Connection* connection() const;              // nullptr when none or closed
    void setCommandText(const QString& sql);
    const QString& commandText() const { return m_commandText; }
    // Values for '?' placeholders in order, and for ':name' placeholders by name.
    void setParams(const QVariantList& values) { m_params = values; }
    void setParam(const QString& name, const QVariant& value);
    void clearParams();

    // No-op when open; reads every row, or the first packet (setPacketRecords()), and
    // finishes the statement. Fields are made afresh (their labels, formats and flags
    // start over); refresh() keeps them.
    void open();
    void close();     // drops rows and unsaved changes

    // ---- Rows on demand ----
    // Rows read per packet: -1 (the default) reads every row at open. With a packet size,
    // open() reads the first packet, and the rest come as views scroll (fetchMore), between
    // events (fetch in background), or when something needs every row: moving to the last
    // row, locate, another sort, a snapshot. Each packet re-runs the query from the last key
    // read, so no statement stays open between packets, on a snapshot of the database taken
    // at open: the packets show the rows as they stood then, whatever another program saves
    // meanwhile (refresh() reads them as they stand). Where no snapshot can be held (see
    // Connection::snapshot) open() reads every row. A filter in force passes each packet
    // as it comes (packets are read until one shows a row). Sums and totalRecordCount() ask
    // SQL for the rows not read yet; under a filter they need every row (sumIfReady() waits
    // for the rows read in the background, as it does over a view). Edits, the change log
    // and applyUpdates() need no more rows.
    void setPacketRecords(int rows);
    int packetRecords() const;
    void setFetchInBackground(bool on);
    bool canFetchMore() const;   // rows of the query not read yet
    int fetchMore();             // the next packet (until one shows a row); the rows read
    // Reads every row left, in packets, telling the progress handler between them;
    // false when the handler cancelled (the rows read so far stay).
    bool fetchAll();
    // Asked between the packets of fetchAll(): rows read so far and the rows in all
    // (-1 when unknown); returning false cancels. One handler for every dataset (the
    // widgets install a progress box); none means no progress and no cancel.
    using FetchProgress = std::function<bool(const DataSet& ds, qint64 read, qint64 total)>;
    static void setFetchProgress(FetchProgress handler);
    bool isActive() const { return m_state != DataSetState::Inactive; }
    // Re-runs the command text and keeps the cursor on the same key (else the same
    // record number). Refuses while changes are pending: apply or discard them first.
    void refresh();

    // ---- Structure ----
    // In-memory tables: definitions, then createDataSet() opens an empty dataset.
    void addFieldDef(const QString& name, FieldType type, int size = 0, bool sizeInGbkBytes = false);
    void clearFieldDefs();
    const std::vector<FieldDef>& fieldDefs() const { return m_defs; }
    void createDataSet();

    int fieldCount() const { return int(m_fields.size()); }
    Field* field(int index) const { return m_fields.at(size_t(index)); }
    // Ignoring case. fieldByName throws FieldError naming the field; findField gives nullptr.
    Field* fieldByName(const QString& name) const;
    Field* findField(const QString& name) const;
    bool hasField(const QString& name) const { return findField(name) != nullptr; }
    int fieldIndex(const QString& name) const;  // -1 when absent
    QStringList fieldNames() const;
    // A field's caption as the windows show it (a grid's column title, an editor's label),
    // by field name ignoring case, kept when the dataset is opened again: messages name a
    // field by it (Field::displayLabel). Empty: none given.
    void setCaption(const QString& fieldName, const QString& caption);
    QString caption(const QString& fieldName) const { return m_captions.value(fieldName.trimmed().toLower()); }

    // ---- Cursor ----
    void first();
    void prior();
    void next();
    void last();
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    int recNo() const;           // 1-based position in the view; 0 when empty
    void setRecNo(int recNo);    // moves like the other moves (posts first)
    int recordCount() const;     // rows in the filtered view; an unposted new row is not counted
    // recordCount() with the rows the query still holds: one SQL count for those, or,
    // where SQL cannot count them (a filter in force), reading every row first behind
    // the progress box (DbError when cancelled).
    int totalRecordCount();
    bool isEmpty() const;
    qint64 bookmark() const;     // the current row's stable id; 0 when none
    bool bookmarkValid(qint64 bm) const;
    bool gotoBookmark(qint64 bm);  // false (and no move) when the row is not in the view

    // ---- States and editing ----
    DataSetState state() const { return m_state; }
    void append();        // a new row at the end
    void insert();        // a new row before the current one
    void edit();          // no-op when editing or inserting; refuses on an empty dataset
    void post();          // no-op in browse state
    // Drops the edit in progress (AfterDiscardEdit): an edited row takes back its values, a new
    // row goes. The pending changes stay.
    void discardEdit();
    void deleteRecord();  // in insert state: discards the new row
    // Deletes the rows of the view with these bookmarks in one pass (others are passed
    // over), telling the views once, by a reset. A new row in progress is discarded first,
    // an edit in progress dropped with its row or else posted. BeforeDelete comes once
    // before (a handler that throws stops it all), AfterDelete and AfterScroll once after,
    // with the cursor on the first row left after the current one (else the last row).
    // Returns the rows deleted.
    int deleteRows(const QList<qint64>& bookmarks);
    // Appends `count` new rows in one pass, each made as append() makes one (the row before
    // posted, NewRecord and AfterInsert for its defaults, AfterScroll) and then filled by
    // `fill(i)` through the fields, the views told once, by a reset, at the end. The last row
    // is left in insert state, as append() leaves it. An error (a default, a post, a fill
    // that throws) ends it there and goes to the caller; the rows made before it stay.
    // Returns the rows made.
    int appendRows(int count, const std::function<void(int i)>& fill);
    // Drops every pending change and an edit in progress: the rows stand as they were read
    // or last merged, deleted ones back in their places.
    void discardPending();
    void checkBrowseMode();  // posts when editing or inserting
    RowStatus rowStatus() const;
    RowStatus rowStatusAt(int row) const;  // of a row of the view; Unchanged out of range
    int changeCount() const { return m_log.count(); }
    // Changes whenever rows come or go or a value changes: what a caller keeps about the
    // rows (an index of them) stands while it stays the same.
    quint64 rowsStamp() const { return m_rowsStamp; }
    bool hasPending() const { return !m_log.empty(); }

    // ---- Filter (kept apart from its on/off flag) ----
    // The text is parsed when the filter is in force; a syntax error throws and changes nothing.
    void setFilter(const QString& text);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // A further condition in code, in force together with the text while filtered. It reads
    // the record under test through the fields (fieldByName(..)->asString() and so on).
    void setFilterPredicate(std::function<bool()> predicate);
    // A further condition, cheap enough to set again on every move of a master row: the
    // field's text (as Field::asString()) equals `text`. An empty field name drops it.
    void setFilterKey(const QString& fieldName, const QString& text);

    // ---- Sort (a stable local sort; kept after edits until changed) ----
    void setIndexFieldNames(const QString& names);   // "a;b"; empty keeps the source order
    const QString& indexFieldNames() const { return m_sortText; }
    void setSort(const QString& sortText);           // "rowno ,colno desc"
    const QString& sort() const { return m_sortText; }

    // Moves to the first row of the view whose fields ("f1;f2") equal the values;
    // honours the filter; false leaves the cursor where it was.
    bool locate(const QString& fields, const QVariantList& values, LocateOptions options = 0);
    bool locate(const QString& field, const QVariant& value, LocateOptions options = 0)
    {
        return locate(field, QVariantList{value}, options);
    }

    // ---- Events ----
    int on(DataSetEvent event, Handler handler);
    // Per-field change handler, by name (kept across close and open).
    int onFieldChange(const QString& fieldName, FieldHandler handler);
    void removeHandler(int id);
    void clearHandlers();

    // Views are not told of changes while disabled (nesting); the last enable sends one reset.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }
    // True while the views are being told of a change of rows (between an about-to signal
    // and its done signal). Moving, editing or changing rows then throws: a view that
    // reacts to the change by asking for another (moving its current cell off a removed
    // row, say) must leave the cursor to the dataset, which tells it where it ends up.
    bool changingView() const { return m_viewChange > 0; }

    // Sum of a field over the rows of the current view (cached until the data changes).
    // The rows not read yet are summed by SQL or, where SQL cannot sum them (a filter in
    // force, rows written beyond the rows read), read first behind the progress box
    // (DbError when cancelled).
    double sum(const QString& fieldName);
    // The sum when it is at hand without waiting. Otherwise nothing: the sums of the rows
    // not read yet are read apart (in another thread), and sumsReady() says when they are
    // in. Where they cannot be read so, as sum().
    std::optional<double> sumIfReady(const QString& fieldName);

    // A new, independent dataset with the same fields and the rows of the current view;
    // the rows not read yet are read first, behind the progress box (DbError when cancelled).
    DataSet* snapshot(QObject* parent = nullptr);

    // ---- Row access without moving the cursor (views, exports, reports) ----
    int rowCount() const { return int(m_view.size()); }  // the view, an unposted new row included
    QVariant value(int row, int fieldIndex) const;       // typed, as Field::value()
    QString text(int row, int fieldIndex) const;         // as Field::asString()
    QString displayText(int row, int fieldIndex) const;  // as Field::displayText()
    qint64 bookmarkAt(int row) const;
    int currentRow() const { return m_cur; }             // 0-based view position; -1 when empty
    int rowOfBookmark(qint64 bm) const;                  // -1 when not in the view

    // ---- Apply updates (where-key-only, one table) ----
    // The target table; by default the first table after "from" in the command text.
    void setTableName(const QString& table) { m_tableName = table; }
    QString tableName() const;
    // The fields that identify a record in UPDATE and DELETE. Empty: the field "rowid"
    // when there is one, else every field (compared null-safe).
    void setKeyFields(const QStringList& names);
    const QStringList& keyFields() const { return m_keyFields; }
    // Groups of fields stored together, by name (a formula's result and the fields it is
    // computed from): an update that writes one of a group is refused as changed by another
    // user when the others no longer hold the values the record was read with. Kept across
    // opens; names that are no field are passed over.
    void setWrittenTogether(const QList<QStringList>& groups) { m_together = groups; }
    // The fields that name a record in a refusal (its code, as the user knows it), before
    // its key fields and the table's unique key. Kept across opens.
    void setNameFields(const QStringList& names) { m_nameFields = names; }

    enum class Merge { Now, Later };
    // Writes the pending changes in the order they were made, in one transaction (a savepoint
    // inside the caller's). maxErrors -1 applies everything it can; N >= 0 rolls everything back
    // once more than N records fail. Rejected records stay pending (see lastErrors()).
    // Merge::Later keeps even the applied changes pending until mergeApplied(), so that a caller
    // whose own transaction rolls back still has them (and not the keys the database issued).
    int applyUpdates(int maxErrors = -1, Merge merge = Merge::Now);
    const std::vector<ApplyError>& lastErrors() const { return m_log.errors(); }
    void mergeApplied();     // the changes the last Merge::Later call wrote
    void mergeChangeLog();   // every pending change becomes the original state

signals:
    // Rows, cursor and state are consistent again when a done signal (reset, rowInserted,
    // rowRemoved) arrives; currentChanged and stateChanged follow it.
    void aboutToReset();
    void reset();                  // fields or the whole view changed
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);      // values of one row changed
    void aboutToAppendRows(int first, int last);  // a packet of rows at the end of the view
    void rowsAppended();
    void rowsRead();               // a packet was read, shown or not (canFetchMore() may have changed)
    void currentChanged(int row);  // the cursor moved (-1: no row)
    void sumsReady();              // sums asked of sumIfReady() are in (or must be asked again)
    void stateChanged();

private:
    friend class Field;
    struct HandlerEntry;
    class ViewChange;
    struct SortKey {
        int field;
        bool desc;
    };

    // storage
    DataRow* curRow() const;
    QVariant readValue(int fieldIndex) const;
    void writeValue(Field& f, const QVariant& stored);
    void setFields(const std::vector<FieldDef>& defs, bool keepAttributes);
    void clearRows();
    void activate(std::vector<std::unique_ptr<DataRow>> rows, std::unique_ptr<RowReader> reader);
    std::unique_ptr<RowReader> startReading(std::vector<std::unique_ptr<DataRow>>& rows);
    void numberRows(std::vector<std::unique_ptr<DataRow>>& rows, double from);
    std::vector<DataRow*> adopt(std::vector<std::unique_ptr<DataRow>> rows);  // into m_all, numbered
    int appendPacket(std::vector<std::unique_ptr<DataRow>> rows);
    std::vector<DataRow*> readQuietly(int limit);  // the next rows into m_all, views not told
    void readUntilOneShows(std::vector<DataRow*>& view);  // under a filter that shows no row yet
    bool fetchRest();          // before a view rebuild: every row, without telling views
    void requireAllRows();     // fetchAll(), throwing when cancelled
    std::unique_ptr<DataRow> newRow();
    // Orders (DataRow::ord; DataRow.h says what a row's numbers mean).
    void renumber();                          // wide gaps again, keeping the order
    void spreadAround(size_t pos);            // wide gaps again about m_all[pos]
    size_t posInAll(const DataRow* r) const;  // its index in m_all (by its slot, else its order)
    double orderBefore(size_t pos);           // a free order just before m_all[pos]
    void forgetRow(DataRow* r);               // it leaves m_all

    // What an apply changed beside the table, taken back when its transaction rolls back:
    // the keys the database issued, and the record of rows written beyond the rows read.
    struct WrittenHere;
    void rolledBack(WrittenHere& here);

    // view
    bool passes(const DataRow* r) const;
    bool keyPasses(const DataRow* r) const;
    QString keyTextOf(const DataRow* r) const;
    const std::vector<DataRow*>& rowsOfKey() const;  // the rows whose key field reads m_keyText
    bool lessInView(const DataRow* a, const DataRow* b) const;
    void rebuildView(const DataRow* keep);
    void placeAfterPost(DataRow* r, bool wasNew);
    void ensureFilterParsed();
    std::vector<SortKey> parseSort(const QString& text) const;
    bool orderFollowsReading() const;  // packets still to come fall into the view's order
    void applySortText(const QString& text);
    void refilter();
    void moveTo(int index, bool fire = true);
    // The row's place in the view (-1: not in it), by its DataRow::viewPos.
    int viewPosOf(const DataRow* r) const;
    void removeViewRow(int index, const std::function<void()>& settle);
    void insertViewRow(int index, DataRow* r, const std::function<void()>& settle);
    void startNew(bool atEnd);
    void dropNewRow();

    // events and views
    void fire(DataSetEvent e);
    void fireFieldChange(Field& f);
    void notifyReset();
    void notifyRowChanged(int row);
    void notifyCurrent();
    void notifyState();
    bool viewsMuted();
    // Rows came or went, or a value changed.
    void rowsChanged()
    {
        invalidateSums();
        ++m_rowsStamp;
    }
    void invalidateSums();
    // A sum kept by the change: amounts of at most four decimals exactly, in ten-thousandths
    // (so that taking a value out leaves what was there before it), any other number as a
    // long double, and the sum SQL gave of the rows not read yet.
    struct Sum {
        __int128 units = 0;
        long double loose = 0;
        long double rest = 0;
        void add(const FieldDef& def, const Cell& c, int sign);
        double value() const;
    };
    Sum sumOfView(int fieldIndex) const;
    // The kept sums take a row of the view in (+1) or out (-1), or one field's new value.
    void sumsTake(const DataRow* r, int sign);
    void sumsReplace(int fieldIndex, const Cell& was, const Cell& now);
    void rowsChangedKeepingSums() { ++m_rowsStamp; ++m_sumsGen; }
    // The numeric fields and the field `fieldIndex` (with their names): the sums read together.
    std::vector<int> summedWith(int fieldIndex, QStringList* names) const;

    void requireActive() const;
    void requireSettled() const;
    Connection& requireConnection() const;

    // settings
    QString m_connName;
    QString m_commandText;
    QVariantList m_params;
    QVariantMap m_namedParams;
    QString m_tableName;
    QStringList m_keyFields;
    QList<QStringList> m_together;
    QStringList m_nameFields;

    // structure
    std::vector<FieldDef> m_defs;
    std::vector<Field*> m_fields;
    std::vector<std::unique_ptr<Field>> m_fieldPool;  // Field objects stay valid until destruction
    QHash<QString, int> m_fieldByKey;                   // lower-case name -> index
    QHash<QString, QString> m_captions;                 // lower-case name -> caption

    // rows
    GapVector<std::unique_ptr<DataRow>> m_all;        // every row but the deleted ones, in ascending ord
    // What the views show: the rows of m_all that pass the filter, in the sort; a row being
    // entered or edited stays where it is until it is posted.
    GapVector<DataRow*> m_view;
    RowsById<DataRow> m_byId;                         // the rows of m_all by bookmark
    double m_topOrd = 0;                              // the highest order given since the rows were read
    ChangeLog m_log;                                  // the changes since the rows were read, deleted rows too
    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;
    qint64 m_nextId = 1;
    DataSetState m_state = DataSetState::Inactive;
    std::vector<Cell> m_backup;  // the row before the edit in progress
    std::shared_ptr<CellPool> m_pool;     // what the rows' cells point to
    std::unique_ptr<RowFetcher> m_fetch;  // the rows of the query not read yet, and their reading
    const DataRow* m_evalRow = nullptr;  // the row a filter predicate is testing

    // filter and sort
    QString m_filterText;
    bool m_filtered = false;
    struct ParsedFilter;
    std::shared_ptr<ParsedFilter> m_filter;  // parsed text, when in force
    std::function<bool()> m_predicate;
    QString m_keyName;  // setFilterKey()
    QString m_keyText;
    mutable int m_keyField = -1;  // its index; -1 until looked up for the fields in place
    quint64 m_rowsStamp = 0;      // bumped by rowsChanged()
    // The rows by the text of the key field, in source order, as they stood at m_keyRowsStamp.
    mutable QHash<QString, std::vector<DataRow*>> m_keyRows;
    mutable quint64 m_keyRowsStamp = 0;
    mutable int m_keyRowsField = -1;
    QString m_sortText;
    std::vector<SortKey> m_sort;
    std::vector<SortKey> m_readOrder;  // the order the rows were read in (SQL's)

    // handlers
    std::vector<HandlerEntry> m_handlers;
    int m_nextHandlerId = 1;

    // views
    int m_disabled = 0;
    bool m_mutedDirty = false;
    int m_viewChange = 0;

    QHash<int, Sum> m_sums;
    quint64 m_sumsGen = 0;           // bumped whenever the sums go stale
};

} // namespace zx
