#include "platform/data/RowStore.h"

#include "platform/data/DataRow.h"
#include "platform/data/Format.h"
#include "platform/data/Statement.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SelectText.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/SqlText.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QScopeGuard>
#include <QThreadPool>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zx {

// ---------------------------------------------------------------- cells

QVariant Cell::toVariant() const
{
    switch (m_kind) {
    case Null: return {};
    case Int: return QVariant(qlonglong(m_u.i));
    case Real: return QVariant(m_u.d);
    case Text: return QVariant(*m_u.s);
    case Bytes: return QVariant(*m_u.b);
    case Other: return *m_u.v;
    }
    return {};
}

int Cell::compare(const FieldDef& def, const Cell& a, const Cell& b)
{
    if (a.m_kind == Null || b.m_kind == Null)
        return a.m_kind == b.m_kind ? 0 : (a.m_kind == Null ? -1 : 1);
    const bool numeric = isNumericType(def.type);
    if (a.m_kind == Text && b.m_kind == Text) {
        if (a.m_u.s == b.m_u.s)
            return 0;
        const QString& x = *a.m_u.s;
        const QString& y = *b.m_u.s;
        const bool stamp = def.type == FieldType::Date || def.type == FieldType::DateTime;
        if (!stamp || (x.size() == y.size() && Field::isStoredStamp(x) && Field::isStoredStamp(y)))
            return Field::order(QString::compare(x, y, Qt::CaseSensitive), 0);
    } else if (numeric && a.m_kind == Int && b.m_kind == Int) {
        return Field::order(a.m_u.i, b.m_u.i);
    } else if (numeric && (a.m_kind == Int || a.m_kind == Real) && (b.m_kind == Int || b.m_kind == Real)) {
        return Field::order(a.m_kind == Int ? double(a.m_u.i) : a.m_u.d, b.m_kind == Int ? double(b.m_u.i) : b.m_u.d);
    }
    return Field::compare(def, a.toVariant(), b.toVariant());
}

bool Cell::same(const Cell& a, const Cell& b)
{
    if (a.m_kind == Null || b.m_kind == Null)
        return a.m_kind == b.m_kind;
    if (a.m_kind == Int && b.m_kind == Int)
        return a.m_u.i == b.m_u.i;
    if (a.m_kind == Text && b.m_kind == Text)
        return a.m_u.s == b.m_u.s || *a.m_u.s == *b.m_u.s;
    return Field::same(a.toVariant(), b.toVariant());
}

Cell CellPool::integer(qint64 v)
{
    Cell c;
    c.m_kind = Cell::Int;
    c.m_u.i = v;
    return c;
}

Cell CellPool::real(double v)
{
    Cell c;
    c.m_kind = Cell::Real;
    c.m_u.d = v;
    return c;
}

Cell CellPool::text(const QString& s)
{
    m_texts.push_back(s);
    Cell c;
    c.m_kind = Cell::Text;
    c.m_u.s = &m_texts.back();
    return c;
}

Cell CellPool::textAt(const QString* pooled)
{
    Cell c;
    c.m_kind = Cell::Text;
    c.m_u.s = pooled;
    return c;
}

Cell CellPool::bytes(const QByteArray& b)
{
    m_bytes.push_back(b);
    Cell c;
    c.m_kind = Cell::Bytes;
    c.m_u.b = &m_bytes.back();
    return c;
}

Cell CellPool::make(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (fmt::isIntegerValue(v))
        return integer(v.toLongLong());
    switch (v.typeId()) {
    case QMetaType::Double: return real(v.toDouble());
    case QMetaType::QString: return text(v.toString());
    case QMetaType::QByteArray: return bytes(v.toByteArray());
    default: break;
    }
    m_others.push_back(v);
    Cell c;
    c.m_kind = Cell::Other;
    c.m_u.v = &m_others.back();
    return c;
}

// ---------------------------------------------------------------- reading rows

namespace {

constexpr int kGoingRows = 4096;  // rows between two questions whether to go on

struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Keeps equal texts of one column once. Gives up on a column whose texts are mostly
// distinct (codes, row ids) or repeat only in runs (a document's lines), keeping only
// the repeat of the row before; and on that too where the row before hardly repeats.
class ColumnTexts {
public:
    const QString* find(std::string_view bytes)
    {
        if (m_off)
            return nullptr;
        if (m_last && bytes == lastBytes()) {
            ++m_lastFound;
            return m_last;
        }
        if (m_givenUp)
            return nullptr;
        auto it = m_seen.find(bytes);
        if (it == m_seen.end())
            return nullptr;
        ++m_found;
        setLast(it->second, it->first);
        return it->second;
    }
    void add(std::string_view bytes, const QString* s)
    {
        if (m_off)
            return;
        if (m_givenUp) {
            m_last = s;
            m_lastCopy.assign(bytes);
            m_lastIsCopy = true;
            // The row before repeating in fewer than one of eight rows is not worth the copy.
            m_off = m_reads - m_readsAtGiveUp >= kGiveUpAfter && m_lastFound * 8 < m_reads;
            return;
        }
        const auto it = m_seen.emplace(std::string(bytes), s).first;
        setLast(s, it->first);
        if (m_seen.size() >= kGiveUpAfter && (m_seen.size() * 2 > m_reads || m_found * 4 < m_seen.size())) {
            m_givenUp = true;
            m_readsAtGiveUp = m_reads;
            m_lastCopy.assign(bytes);
            m_lastIsCopy = true;
            m_seen = {};
        }
    }
    void count() { ++m_reads; }

    ColumnTexts() = default;
    ColumnTexts(const ColumnTexts&) = delete;  // the last text's bytes may be a key of this map
    ColumnTexts& operator=(const ColumnTexts&) = delete;

private:
    static constexpr size_t kGiveUpAfter = 4096;
    // The map's keys stay where they are while the map lives: the last text is seen there.
    void setLast(const QString* s, std::string_view keyInMap)
    {
        m_last = s;
        m_lastKey = keyInMap;
        m_lastIsCopy = false;
    }
    std::string_view lastBytes() const { return m_lastIsCopy ? std::string_view(m_lastCopy) : m_lastKey; }

    std::unordered_map<std::string, const QString*, BytesHash, std::equal_to<>> m_seen;
    const QString* m_last = nullptr;
    std::string_view m_lastKey;  // the last text's bytes as a key of the map
    std::string m_lastCopy;      // ... or as a copy, once the map is given up
    bool m_lastIsCopy = false;
    size_t m_reads = 0;
    size_t m_found = 0;      // texts found in the map (not the row before's)
    size_t m_lastFound = 0;  // texts that repeated the row before
    size_t m_readsAtGiveUp = 0;
    bool m_givenUp = false;
    bool m_off = false;      // every text kept apart
};

bool isWord(QStringView w, const char* word)
{
    return w.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// How SQL tells two texts of a sort field equal: by their bytes, by ASCII letters in either
// case (NOCASE), or without trailing spaces (RTRIM).
enum class Collation { Binary, NoCase, RTrim };

QStringView rtrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return QStringView(s).left(n);
}

bool sameText(const QString& a, const QString& b, Collation coll)
{
    switch (coll) {
    case Collation::Binary:
        return a == b;
    case Collation::RTrim:
        return rtrimmed(a) == rtrimmed(b);
    case Collation::NoCase:
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            const char16_t x = a.at(i).unicode();
            const char16_t y = b.at(i).unicode();
            const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
            if (fold(x) != fold(y))
                return false;
        }
        return true;
    }
    return false;
}

// Two values of a sort field that SQL holds equal (`a is b` on that field).
bool sameKeyValue(const Cell& a, const Cell& b, Collation coll)
{
    const auto number = [](const Cell& c) { return c.kind() == Cell::Int || c.kind() == Cell::Real; };
    if (number(a) && number(b)) {
        if (a.kind() == Cell::Int && b.kind() == Cell::Int)
            return a.integer() == b.integer();
        return (a.kind() == Cell::Int ? double(a.integer()) : a.real()) ==
               (b.kind() == Cell::Int ? double(b.integer()) : b.real());
    }
    if (a.kind() == Cell::Text && b.kind() == Cell::Text)
        return sameText(a.text(), b.text(), coll);
    if (a.kind() != b.kind())
        return false;
    return Cell::same(a, b);
}

// The collation of result column `i`: that of the table column it comes from (through
// views too), else bytes.
Collation collationOf(sqlite3* db, sqlite3_stmt* h, int i)
{
    const char* table = sqlite3_column_table_name(h, i);
    const char* column = sqlite3_column_origin_name(h, i);
    const char* schema = sqlite3_column_database_name(h, i);
    const char* coll = nullptr;
    if (!table || !column ||
        sqlite3_table_column_metadata(db, schema, table, column, nullptr, &coll, nullptr, nullptr, nullptr) != SQLITE_OK ||
        !coll)
        return Collation::Binary;
    if (sqlite3_stricmp(coll, "NOCASE") == 0)
        return Collation::NoCase;
    if (sqlite3_stricmp(coll, "RTRIM") == 0)
        return Collation::RTrim;
    return Collation::Binary;
}

// The one row of an aggregate query, its first `count` columns as numbers (0 each when no
// row comes). Throws Error as the statement does.
std::vector<double> totalsOf(sqlite3* db, const QString& text, const QVariantList& binds, const QVariantMap& named,
                             int count)
{
    Statement st(db, text);
    st.bindAll(binds, named);
    std::vector<double> totals(size_t(count), 0.0);
    if (st.step())
        for (int i = 0; i < count; ++i)
            totals[size_t(i)] = st.column(i).toDouble();
    return totals;
}

} // namespace

using LaterSums = std::optional<std::vector<double>>;

// Sums read in a worker thread on the reading's own snapshot, beside the packets read on
// it in this thread. A packet asked for meanwhile halts them (they are asked again after
// it): the handle serves one statement at a time, and the window's thread does not wait
// for a long aggregate.
struct SumsJob {
    std::mutex m;
    std::condition_variable cv;
    bool running = false;
    bool over = false;
    std::atomic<bool> stop{false};
    bool halted = false;  // stopped before its answer: asked again

    // Returns once the job no longer uses the handle; one not started yet never starts.
    void halt()
    {
        stop.store(true);
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return !running; });
    }
    // Reading, or about to: not once halted.
    bool busy()
    {
        std::lock_guard<std::mutex> lock(m);
        return !over && !stop.load();
    }
};

// The job the statement running in this thread belongs to, for the progress handler.
thread_local SumsJob* t_sumsJob = nullptr;

// The snapshot's progress handler: the sums' statement stops once halted; the packets'
// statements in the window's thread run on.
int haltedSums(void*)
{
    return t_sumsJob && t_sumsJob->stop.load() ? 1 : 0;
}

LaterSums readSumsOn(sqlite3* db, const QString& text, const QVariantList& binds, const QVariantMap& named, int count,
                     const std::shared_ptr<SumsJob>& job)
{
    {
        std::lock_guard<std::mutex> lock(job->m);
        if (job->stop.load()) {
            job->over = job->halted = true;
            return {};
        }
        job->running = true;
    }
    LaterSums sums;
    t_sumsJob = job.get();
    try {
        sums = totalsOf(db, text, binds, named, count);
    } catch (const Error&) {
    }
    t_sumsJob = nullptr;
    {
        std::lock_guard<std::mutex> lock(job->m);
        job->running = false;
        job->over = true;
        job->halted = !sums && job->stop.load();
    }
    job->cv.notify_all();
    return sums;
}

// One aggregate row read on a read-only connection of its own (in a worker thread);
// nothing when that connection cannot read it (a function or temporary table only the
// program's connection knows, a busy file). `stop` interrupts it.
LaterSums readSumsApart(const QByteArray& file, const QString& text, const QVariantList& binds,
                        const QVariantMap& named, int count, const std::shared_ptr<std::atomic<bool>>& stop)
{
    sqlite3* db = nullptr;
    const auto closeDb = qScopeGuard([&db] { sqlite3_close_v2(db); });
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return {};
    sqlite3_busy_timeout(db, 2000);
    sqlite3_progress_handler(
        db, 10000, [](void* p) { return static_cast<std::atomic<bool>*>(p)->load() ? 1 : 0; }, stop.get());
    try {
        return totalsOf(db, text, binds, named, count);
    } catch (const Error&) {
        return {};
    }
}

struct RowReader::Impl {
    ~Impl()
    {
        stopSums();
        snapshot.reset();  // once nothing reads on it
    }

    Connection* conn = nullptr;
    QString connName;
    // The packets of a paged reading, and the count and sums of the rows not read yet, are
    // read on one snapshot of the database taken at the first packet (see Source).
    std::unique_ptr<Snapshot> snapshot;
    QString sql;                 // translated
    QVariantList params;
    QVariantMap named;
    std::vector<SortTerm> order;
    CellPoolPtr pool;
    std::vector<ColumnTexts> texts;
    std::vector<bool> known;
    int columns = 0;             // the query's own columns (without the row id)

    // Paging: "select <list>, <rid> from <source> where (<cond>)", from the last row read.
    Source src;                     // what is read in packets, when m_paged
    QString fromTable;              // " from <source>"
    std::vector<QVariant> lastKey;  // the order's values and the row id of the last row read
    bool started = false;
    bool rowid = true;  // src.rowIds: else `ties` tells the rows of the last row's keys apart
    bool ownTable = false;  // a temporary table: this connection's alone
    bool ownView = false;   // a temporary view: readable on this connection alone
    std::vector<int> keyColumns;       // the order's fields among the columns
    std::vector<Collation> keyColls;   // how SQL tells their values equal
    Cells lastCells;                   // the order's values of the last row read
    qint64 ties = 0;

    // The rows read that the next statement passes over: " limit .. offset n" or "".
    QString tiesOffset(int limit) const
    {
        if (rowid || !started || ties == 0)
            return limit > 0 ? QStringLiteral(" limit %1").arg(limit) : QString();
        return QStringLiteral(" limit %1 offset %2").arg(limit > 0 ? limit : -1).arg(ties);
    }
    QString orderClause() const
    {
        return src.orderText.isEmpty() ? QString() : QStringLiteral("\norder by ") + src.orderText;
    }
    bool sameKey(const Cells& keyed, const DataRow& row, bool keyedIsRow) const;

    // sums read apart: the request in flight, and its job when it reads on the snapshot
    std::unique_ptr<QFutureWatcher<LaterSums>> sumsWatcher;
    std::shared_ptr<std::atomic<bool>> sumsStop;
    std::shared_ptr<SumsJob> sumsJob;

    void stopSums()
    {
        if (sumsStop)
            sumsStop->store(true);
        if (sumsJob)
            sumsJob->halt();
        sumsStop.reset();
        sumsJob.reset();
        sumsWatcher.reset();  // its result is never delivered
    }
    // Before a statement of this thread on the snapshot: sums read there meanwhile stop,
    // their answer telling that they were halted.
    void haltSums()
    {
        if (sumsJob)
            sumsJob->halt();
    }

    // Where the packets are read so that together they show the source as of one moment:
    // as it stands where nothing else changes it (a temporary table, a database only this
    // connection sees, a file read as one nothing changes), else on a snapshot taken now.
    // False where no moment can be held across packets (see Connection::snapshot).
    bool holdMoment(Connection& c)
    {
        if (ownTable || c.immutable())
            return true;
        const char* file = sqlite3_db_filename(c.handle(), "main");
        if (!file || !*file)
            return true;
        if (ownView)
            return false;
        snapshot = c.snapshot();
        if (!snapshot)
            return false;
        sqlite3_progress_handler(snapshot->handle(), 10000, haltedSums, nullptr);
        return true;
    }

    // A statement of the reading: on its snapshot when it has one, else on the connection.
    std::unique_ptr<Statement> statement(const QString& text)
    {
        if (snapshot)
            return std::make_unique<Statement>(snapshot->handle(), text);
        return std::make_unique<Statement>(connection(), text);
    }

    // "select total(a), ... from t where <the rows not read yet>" with its values.
    QString sumsText(const QStringList& fields, QVariantList& binds) const
    {
        QStringList terms;
        for (const QString& f : fields)
            terms << QStringLiteral("total(") + sql::quotedName(f) + QStringLiteral(")");
        QVariantList keyBinds;
        QString text;
        if (rowid || ties == 0) {
            text = QStringLiteral("select ") + terms.join(QLatin1Char(',')) + fromTable + pagedWhere(keyBinds);
        } else {
            // Past the rows of equal keys read already, which only the order tells apart.
            text = QStringLiteral("select ") + terms.join(QLatin1Char(',')) + QStringLiteral(" from (") + src.selectList +
                   fromTable + pagedWhere(keyBinds) + orderClause() + tiesOffset(-1) + QStringLiteral(")");
        }
        binds = params + keyBinds;
        return text;
    }

    Connection& connection()
    {
        Connection* c = Connection::byName(connName);
        if (!c)
            throw DbError(QStringLiteral("数据集没有可用的数据库连接"));
        return *c;
    }

    // The condition "after the last key" with its values in order.
    QString afterLast(QVariantList& binds) const
    {
        std::vector<std::pair<QString, bool>> keys;
        for (const SortTerm& t : order)
            keys.emplace_back(sql::quotedName(t.name), t.desc);
        if (rowid)
            keys.emplace_back(QStringLiteral("_rowid_"), false);
        else if (keys.empty())
            return {};  // no order: the offset alone
        QStringList alternatives;
        for (size_t j = 0; j < keys.size(); ++j) {
            const QVariant& v = lastKey[j];
            const bool null = !v.isValid() || v.isNull();
            // Descending, nulls come last: nothing is after a null here. Skipped before the
            // equal terms bind their values, or every value after would bind one place off.
            if (keys[j].second && null)
                continue;
            QStringList parts;
            for (size_t k = 0; k < j; ++k) {
                parts << keys[k].first + QStringLiteral(" is ?");
                binds << lastKey[k];
            }
            if (keys[j].second) {
                parts << QStringLiteral("(%1 < ? or %1 is null)").arg(keys[j].first);
                binds << v;
            } else if (null) {
                parts << keys[j].first + QStringLiteral(" is not null");
            } else {
                parts << keys[j].first + QStringLiteral(" > ?");
                binds << v;
            }
            alternatives << QStringLiteral("(") + parts.join(QStringLiteral(" and ")) + QStringLiteral(")");
        }
        if (!rowid) {
            // The rows of the last row's keys, of which the offset passes over the ones read.
            QStringList parts;
            for (size_t k = 0; k < keys.size(); ++k) {
                parts << keys[k].first + QStringLiteral(" is ?");
                binds << lastKey[k];
            }
            alternatives << QStringLiteral("(") + parts.join(QStringLiteral(" and ")) + QStringLiteral(")");
        }
        QString cond = alternatives.isEmpty() ? QStringLiteral("0") : alternatives.join(QStringLiteral(" or "));
        // A bound on the first key lets SQLite start its index there.
        if (!order.empty() && !order.front().desc && lastKey[0].isValid() && !lastKey[0].isNull()) {
            QVariantList lead{lastKey[0]};
            lead << binds;
            binds = lead;
            cond = keys[0].first + QStringLiteral(" >= ? and (") + cond + QStringLiteral(")");
        }
        return cond;
    }

    // "select count(*) from t where <the rows not read yet>" with its values.
    QString countText(QVariantList& binds) const
    {
        QVariantList keyBinds;
        const QString counted = rowid || ties == 0 ? QStringLiteral("count(*)")
                                                   : QStringLiteral("max(count(*) - %1, 0)").arg(ties);
        const QString text = QStringLiteral("select ") + counted + fromTable + pagedWhere(keyBinds);
        binds = params + keyBinds;
        return text;
    }

    QString pagedWhere(QVariantList& binds) const
    {
        QString w = src.where.isEmpty() ? QString() : QStringLiteral("(") + src.where + QStringLiteral("\n)");
        if (started) {
            const QString after = afterLast(binds);
            if (!after.isEmpty())
                w = w.isEmpty() ? after : w + QStringLiteral(" and (") + after + QStringLiteral(")");
        }
        return w.isEmpty() ? QString() : QStringLiteral(" where ") + w;
    }
};

bool RowReader::Impl::sameKey(const Cells& keyed, const DataRow& row, bool keyedIsRow) const
{
    for (size_t k = 0; k < keyColumns.size(); ++k) {
        const Cell& a = keyedIsRow ? keyed[size_t(keyColumns[k])] : keyed[k];
        if (!sameKeyValue(a, row.cur[size_t(keyColumns[k])], keyColls[k]))
            return false;
    }
    return true;
}

RowReader::RowReader(Connection& c, const QString& sqlText, const QVariantList& params, const QVariantMap& named,
                     std::vector<SortTerm> order, CellPoolPtr pool)
    : d(std::make_unique<Impl>())
{
    const sql::Translated t = sql::translate(sqlText);
    if (t.isExec)
        throw DbError(QStringLiteral("过程调用不返回记录: %1").arg(sqlText));
    d->connName = c.name();
    d->sql = t.sql;
    while (!d->sql.isEmpty() && (d->sql.back().isSpace() || d->sql.back() == QLatin1Char(';')))
        d->sql.chop(1);
    d->params = params;
    d->named = named;
    d->order = std::move(order);
    d->pool = std::move(pool);

    if (std::optional<Source> src = Source::of(c, d->sql, d->order)) {
        d->src = std::move(*src);
        d->fromTable = QStringLiteral(" from ") + d->src.from;
        d->rowid = d->src.rowIds;
        d->ownTable = d->src.temporary && d->src.kind == Source::Kind::Table;
        d->ownView = d->src.temporary && d->src.kind == Source::Kind::View;
        m_paged = true;
    }
}

std::optional<RowReader::Source> RowReader::Source::of(Connection& c, const QString& s,
                                                       const std::vector<SortTerm>& order)
{
    const auto forbidden = [](QStringView w) {
        for (const char* k : {"group", "having", "limit", "offset", "union", "except", "intersect", "distinct",
                              "window", "order", "join", "values", "with"})
            if (isWord(w, k))
                return true;
        return false;
    };
    const QString table = sql::tableFromSelect(s);
    const int fromEnd = sql::findOuterWord(s, [](QStringView w) { return isWord(w, "from"); });
    if (table.isEmpty() || fromEnd <= 0 || sql::findOuterWord(s, forbidden) >= 0 ||
        !s.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
        return std::nullopt;
    const int whereEnd = sql::findOuterWord(s, [](QStringView w) { return isWord(w, "where"); });
    const QString between = s.mid(fromEnd, (whereEnd < 0 ? int(s.size()) : whereEnd - 5) - fromEnd).trimmed();
    // Only the table's name between FROM and WHERE: no alias, no second table.
    if (between.contains(QLatin1Char(',')) || between.contains(QLatin1Char(' ')))
        return std::nullopt;
    Source src;
    try {
        if (sql::quotedName(table).size() <= 2)
            return std::nullopt;
    } catch (const Error&) {
        return std::nullopt;
    }
    src.name = table;
    src.from = between;
    src.selectList = s.left(fromEnd - 4);
    src.where = whereEnd < 0 ? QString() : s.mid(whereEnd);
    src.order = order;
    // A view's `_rowid_` names no row (it reads null yet passes "is not null"), and a table
    // made WITHOUT ROWID has none; a temporary table or view shadows one of the database of
    // the same name.
    try {
        Statement st(c, QStringLiteral("select type, wr, schema = 'temp' from pragma_table_list(?1) "
                                       "where schema in ('temp', 'main') order by schema = 'temp' desc"));
        st.bind(1, table);
        if (st.step()) {
            src.kind = st.column(0).toString() == QLatin1String("view") ? Kind::View : Kind::Table;
            src.rowIds = src.kind == Kind::Table && st.column(1).toInt() == 0;
            src.temporary = st.column(2).toInt() == 1;
        }
    } catch (const Error&) {
    }
    QStringList terms;
    try {
        for (const SortTerm& t : order)
            terms << sql::quotedName(t.name) + (t.desc ? QStringLiteral(" desc") : QString());
    } catch (const Error&) {
        return std::nullopt;
    }
    if (src.rowIds)
        terms << QStringLiteral("_rowid_");
    src.orderText = terms.join(QStringLiteral(", "));
    return src;
}

RowReader::~RowReader() = default;

bool RowReader::pagedWithoutRowIds() const
{
    return m_paged && !d->rowid;
}

std::vector<std::unique_ptr<DataRow>> RowReader::next(int limit, const Going& going)
{
    std::vector<std::unique_ptr<DataRow>> rows;
    if (m_atEnd)
        return rows;
    Connection& c = d->connection();
    const bool first = !d->started;

    // The statement: a packet from the last key, or the whole query (ordered when it can be).
    std::unique_ptr<Statement> st;
    QVariantList keyBinds;
    // After the first packet a paged reader goes on from the last key also for the rest.
    bool paging = m_paged && (limit > 0 || d->started);
    if (paging && first && !d->holdMoment(c)) {
        m_paged = false;  // no moment can be held across packets: every row now, in one statement
        paging = false;
    }
    if (paging && first && !d->rowid && !findKeyColumns()) {
        m_paged = false;  // rows of equal keys could not be told apart
        paging = false;
    }
    if (paging) {
        const QString text = d->src.selectList + (d->rowid ? QStringLiteral(", _rowid_ as zx__rid") : QString()) +
                             d->fromTable + d->pagedWhere(keyBinds) + d->orderClause() + d->tiesOffset(limit);
        d->haltSums();
        try {
            st = d->statement(text);
        } catch (const DbError&) {
            if (!first)
                throw;
            m_paged = false;  // a view, a table without row ids, a name SQL does not know
            paging = false;
        }
    }
    if (!paging)
        d->snapshot.reset();
    if (!st) {
        QStringList terms;
        try {
            for (const SortTerm& t : d->order)
                terms << sql::quotedName(t.name) + (t.desc ? QStringLiteral(" desc") : QString());
        } catch (const Error&) {
            terms.clear();
        }
        const QString ordered = terms.isEmpty() ? QString() : sql::withOrder(d->sql, terms.join(QStringLiteral(", ")));
        if (!ordered.isEmpty()) {
            try {
                st = std::make_unique<Statement>(c, ordered);
                m_ordered = true;
            } catch (const DbError&) {
                // not a plain SELECT of those columns: the rows come unordered and are sorted here
            }
        }
        if (!st)
            st = std::make_unique<Statement>(c, d->sql);
    } else {
        m_ordered = true;
    }
    st->bindAll(d->params + keyBinds, d->named);  // the key's values follow the query's own
    sqlite3_stmt* h = st->handle();

    if (first) {
        d->columns = st->columnCount() - (paging && d->rowid ? 1 : 0);
        const int n = d->columns;
        d->known.assign(size_t(n), false);
        d->texts = std::vector<ColumnTexts>(size_t(n));
        m_defs.clear();
        for (int i = 0; i < n; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(h, i));
            const char* decl = sqlite3_column_decltype(h, i);
            bool k = false;
            m_defs.push_back(fieldDefFromDeclared(name, decl ? QString::fromUtf8(decl) : QString(), &k));
            d->known[size_t(i)] = k;
        }
    }
    const int n = d->columns;
    int unknown = 0;
    for (bool k : d->known)
        unknown += k ? 0 : 1;
    CellPool& pool = *d->pool;

    int read = 0;
    bool stopped = false;
    const bool countTies = paging && !d->rowid;
    qint64 ties = d->ties;
    while (st->step()) {
        auto row = std::make_unique<DataRow>();
        row->cur.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            Cell& cell = row->cur[size_t(i)];
            switch (sqlite3_column_type(h, i)) {
            case SQLITE_INTEGER:
                cell = pool.integer(sqlite3_column_int64(h, i));
                break;
            case SQLITE_FLOAT:
                cell = pool.real(sqlite3_column_double(h, i));
                break;
            case SQLITE_TEXT: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(h, i));
                const std::string_view bytes(p, size_t(sqlite3_column_bytes(h, i)));
                ColumnTexts& texts = d->texts[size_t(i)];
                texts.count();
                if (const QString* s = texts.find(bytes)) {
                    cell = pool.textAt(s);
                } else {
                    cell = pool.text(QString::fromUtf8(p, qsizetype(bytes.size())));
                    texts.add(bytes, &cell.text());
                }
                break;
            }
            case SQLITE_BLOB: {
                const auto* p = static_cast<const char*>(sqlite3_column_blob(h, i));
                cell = pool.bytes(QByteArray(p, sqlite3_column_bytes(h, i)));
                break;
            }
            default:
                break;
            }
        }
        if (unknown > 0) {
            // An expression column takes the type of its first value.
            for (int i = 0; i < n; ++i) {
                if (d->known[size_t(i)])
                    continue;
                const int ty = sqlite3_column_type(h, i);
                if (ty == SQLITE_NULL)
                    continue;
                m_defs[size_t(i)].type = ty == SQLITE_INTEGER ? FieldType::Integer
                                       : ty == SQLITE_FLOAT   ? FieldType::Double
                                       : ty == SQLITE_BLOB    ? FieldType::Blob
                                                              : FieldType::String;
                d->known[size_t(i)] = true;
                --unknown;
            }
        }
        if (countTies) {
            const bool tie = rows.empty() ? d->started && d->sameKey(d->lastCells, *row, false)
                                          : d->sameKey(rows.back()->cur, *row, true);
            ties = tie ? ties + 1 : 1;
        }
        rows.push_back(std::move(row));
        ++read;
        const bool full = limit > 0 && read == limit;
        if (paging && (full || (going && read % kGoingRows == 0 && !going(read)))) {
            // the last key read, for the next packet
            d->lastKey.clear();
            for (const SortTerm& t : d->order) {
                int col = -1;
                for (int i = 0; i < n && col < 0; ++i)
                    if (m_defs[size_t(i)].name.compare(t.name, Qt::CaseInsensitive) == 0)
                        col = i;
                d->lastKey.push_back(col < 0 ? QVariant() : st->column(col));
            }
            if (d->rowid) {
                d->lastKey.push_back(st->column(n));
            } else {
                d->lastCells.clear();
                for (int col : d->keyColumns)
                    d->lastCells.push_back(rows.back()->cur[size_t(col)]);
                d->ties = ties;
            }
            stopped = true;
            break;
        }
    }
    d->started = true;
    if (!stopped)
        m_atEnd = true;
    return rows;
}

bool RowReader::findKeyColumns()
{
    const std::unique_ptr<Statement> probe = d->statement(d->sql);
    sqlite3_stmt* h = probe->handle();
    const int n = probe->columnCount();
    d->keyColumns.clear();
    d->keyColls.clear();
    for (const SortTerm& t : d->order) {
        int col = -1;
        for (int i = 0; i < n && col < 0; ++i)
            if (QString::fromUtf8(sqlite3_column_name(h, i)).compare(t.name, Qt::CaseInsensitive) == 0)
                col = i;
        if (col < 0)
            return false;
        d->keyColumns.push_back(col);
        d->keyColls.push_back(collationOf(sqlite3_db_handle(h), h, col));
    }
    return true;
}

bool RowReader::sumsOfRest(const QStringList& fields, std::vector<double>* totals)
{
    totals->assign(size_t(fields.size()), 0.0);
    if (m_atEnd || fields.isEmpty())
        return true;
    if (!m_paged || !d->started)
        return false;
    QVariantList binds;
    const QString text = d->sumsText(fields, binds);
    d->haltSums();
    const std::unique_ptr<Statement> st = d->statement(text);
    st->bindAll(binds, d->named);
    if (st->step())
        for (int i = 0; i < fields.size(); ++i)
            (*totals)[size_t(i)] = st->column(i).toDouble();
    return true;
}

namespace {

// The file a reading connection of its own may read for `c`: none for a database only
// `c` sees (in memory or temporary), nor while `c` has rows written but not committed.
QByteArray readableApart(Connection& c)
{
    sqlite3* h = c.handle();
    if (!h || !sqlite3_get_autocommit(h))
        return {};
    const char* file = sqlite3_db_filename(h, "main");
    return file ? QByteArray(file) : QByteArray();
}

} // namespace

QByteArray RowReader::fileReadApart() const
{
    if (m_atEnd || !m_paged || !d->started)
        return {};
    return readableApart(d->connection());
}

bool RowReader::sumsOfRestLater(const QStringList& fields, SumsDone done)
{
    // On the reading's snapshot, else on a connection of its own where that sees what this
    // one does.
    const bool onSnapshot = d->snapshot && !m_atEnd && m_paged && d->started;
    const QByteArray file = fields.isEmpty() || onSnapshot ? QByteArray() : fileReadApart();
    if (fields.isEmpty() || (!onSnapshot && file.isEmpty()))
        return false;
    QVariantList binds;
    QString text;
    try {
        text = d->sumsText(fields, binds);
    } catch (const Error&) {
        return false;
    }
    d->stopSums();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto job = onSnapshot ? std::make_shared<SumsJob>() : nullptr;
    auto promise = std::make_shared<QPromise<LaterSums>>();
    d->sumsStop = stop;
    d->sumsJob = job;
    d->sumsWatcher = std::make_unique<QFutureWatcher<LaterSums>>();
    QFutureWatcher<LaterSums>* watcher = d->sumsWatcher.get();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher, job, done = std::move(done)] {
        const QFuture<LaterSums> f = watcher->future();
        const LaterSums sums = f.resultCount() > 0 ? f.result() : LaterSums();
        d->sumsStop.reset();
        d->sumsJob.reset();
        d->sumsWatcher.release()->deleteLater();
        done(sums, job && job->halted);
    });
    watcher->setFuture(promise->future());
    promise->start();
    const int count = int(fields.size());
    if (onSnapshot) {
        // The handle outlives the job: the reading halts it before it lets the handle go.
        QThreadPool::globalInstance()->start([promise, job, db = d->snapshot->handle(), text, binds, named = d->named,
                                              count] {
            promise->addResult(readSumsOn(db, text, binds, named, count, job));
            promise->finish();
        });
    } else {
        QThreadPool::globalInstance()->start([promise, stop, file, text, binds, named = d->named, count] {
            promise->addResult(readSumsApart(file, text, binds, named, count, stop));
            promise->finish();
        });
    }
    return true;
}

bool RowReader::summingApart() const
{
    return d->sumsJob && d->sumsJob->busy();
}

qint64 RowReader::countOfRest()
{
    if (m_atEnd)
        return 0;
    if (!m_paged || !d->started)
        return -1;
    QVariantList binds;
    const QString text = d->countText(binds);
    d->haltSums();
    const std::unique_ptr<Statement> st = d->statement(text);
    st->bindAll(binds, d->named);
    return st->step() ? st->column(0).toLongLong() : 0;
}

RowReader::CountLater RowReader::countOfRestLater(const std::shared_ptr<std::atomic<bool>>& stop)
{
    const QByteArray file = fileReadApart();
    if (file.isEmpty())
        return nullptr;
    QVariantList binds;
    QString text;
    try {
        text = d->countText(binds);
    } catch (const Error&) {
        return nullptr;
    }
    auto count = std::make_shared<std::atomic<qint64>>(-2);
    QThreadPool::globalInstance()->start([count, stop, file, text, binds, named = d->named] {
        const LaterSums n = readSumsApart(file, text, binds, named, 1, stop);
        count->store(n ? qint64((*n)[0]) : -1);
    });
    return count;
}

} // namespace zx
