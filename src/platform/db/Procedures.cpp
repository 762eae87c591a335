/*
 * Runs stored procedures on SQLite. They are either built into the program as C++ bodies (two are
 * listed below, more can be registered) or read as SQL text from the _sysprocedure and
 * _sysprocedureparam tables. A call goes from call, callText or the exec text through callWith,
 * which matches the arguments to an Args. run then opens a transaction and runs a builtin body, or
 * the SQL body one statement at a time. Each statement binds its named parameters from that Args,
 * and output parameters are filled from the first row it returns. The builtin list sits behind a
 * mutex, translated bodies are cached across threads, and the call depth is counted per thread;
 * resultQuery turns a Result into a QSqlQuery.
 */
#include "platform/db/Procedures.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/SqlText.h"
#include "platform/db/TableFunctions.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sqlite3.h>

namespace zx::proc {

namespace {

// Declared here because runExecText needs it before its definition further down; both unnamed
// namespaces of this file are one and the same.
Result callWith(Connection& c, const QString& name, const QVector<sql::CallArg>& args, Args* caller, bool wantRows);

// What Connection runs for "exec name a, b".
int runExecText(Connection& c, const sql::Translated& call, QSqlQuery* rows, const QString& text)
{
    // A plain exec with no query to fill passes wantRows false, so a read-only body statement
    // stops after its first row (enough for output parameters).
    const Result r = callWith(c, call.procName, call.callArgs, nullptr, rows != nullptr);
    if (rows)
        *rows = resultQuery(c, r, text);
    // The count of rows changed on the handle during the call, nested calls included (see run).
    return r.changes;
}

// Routines and the INFORMATION_SCHEMA answer are set up on every connection, and
// Connection runs procedure calls here.
const bool s_hooked = (addConnectionHook(&installRoutines), setExecRunner(&runExecText), true);

} // namespace

// Named by the build as a symbol every program needs, so the linker keeps this file (and
// the registration above) wherever the database layer is linked: nothing calls into it.
extern "C" void zorix_procedures_linked() {}

namespace {

// Every procedure, but not a table function, gets this as its first parameter; indexOf matches it
// without regard to case, and run sets it to 0.
const QString kReturn = QStringLiteral("@RETURN_VALUE");

// Calls within calls deeper than this are refused (as the server this stands in for does).
constexpr int kMaxCallDepth = 32;

// The type's name without a size ("varchar(20)" -> "varchar"); read for every argument of
// every call, so it copies nothing.
QStringView baseType(const QString& dataType)
{
    // Example: "  varchar (20) " is trimmed, cut at the parenthesis to "varchar ", and trimmed
    // again to "varchar"; a name without a parenthesis is only trimmed.
    QStringView t = QStringView(dataType).trimmed();
    const qsizetype paren = t.indexOf(QLatin1Char('('));
    if (paren >= 0)
        t.truncate(paren);
    return t.trimmed();
}

// The size test rejects most names before the case-insensitive compare; "double precision" matches
// only with one space between its words.
template <size_t N>
bool isOneOf(QStringView type, const QLatin1StringView (&names)[N])
{
    for (const QLatin1StringView& n : names)
        if (type.size() == n.size() && type.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// "x" and " x " become "@x"; "@x" stays as it is.
QString normalName(const QString& name)
{
    QString n = name.trimmed();
    if (!n.startsWith(QLatin1Char('@')))
        n.prepend(QLatin1Char('@'));
    return n;
}

// Kept in the same form as a parameter read from _sysprocedureparam, so the return value is
// stored, found and converted like any other parameter.
Param returnParam()
{
    return Param{kReturn, QStringLiteral("int"), 0, 10, 0, Mode::Return};
}

// Owns one prepared statement for the reads in this file. A prepare that fails throws with
// SQLite's extended code and the SQL text, so no Stmt exists without a statement; the destructor
// finalizes it.
class Stmt {
public:
    Stmt(sqlite3* db, const QString& sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw DbError::refused(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)), sql);
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    // True for each row, false once the statement is done; any other result code throws with the
    // handle's message.
    bool next()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Looks in the main schema only, and matches the name without regard to case. SQLITE_STATIC has
// SQLite use the pointer as it is, so the text must outlive the statement; both callers pass
// string literals.
bool tableExists(sqlite3* db, const char* table)
{
    Stmt s(db, QStringLiteral("select 1 from main.sqlite_master where type='table' and name=?1 collate nocase"));
    sqlite3_bind_text(s.get(), 1, table, -1, SQLITE_STATIC);
    return s.next();
}

// A function-local static, so it exists before any registerBuiltin call, even from the static
// setup of another file.
QMutex& builtinMutex()
{
    static QMutex m;
    return m;
}

void getXXXX(Connection& c, Args& a);
void spNewDocCode(Connection& c, Args& a);

// Built on first use, with the return parameter put in front of each list of parameters, in the
// same way registerBuiltin does it.
QVector<Definition>& builtinList()
{
    static QVector<Definition> list = [] {
        QVector<Definition> l;
        auto add = [&l](const QString& name, QVector<Param> params, Body body) {
            Definition d;
            d.name = name;
            d.params = QVector<Param>{returnParam()} + params;
            d.builtin = std::move(body);
            l.append(d);
        };
        add(QStringLiteral("GetXXXX"), {Param{QStringLiteral("@XXXX"), QStringLiteral("varchar"), 6, 0, 0, Mode::InOut}},
            &getXXXX);
        add(QStringLiteral("sp_newdoccode"),
            {Param{QStringLiteral("@formid"), QStringLiteral("int"), 0, 10, 0, Mode::In},
             Param{QStringLiteral("@opid"), QStringLiteral("varchar"), 20, 0, 0, Mode::In, true},
             Param{QStringLiteral("@doccode"), QStringLiteral("varchar"), 16, 0, 0, Mode::InOut}},
            &spNewDocCode);
        return l;
    }();
    return list;
}

// A new row id from the same 'rowid' counter as the shell's getrowid, six characters wide.
void getXXXX(Connection& c, Args& a)
{
    // The counter is raised before it is read. Inside run's transaction the raise counts only if
    // the whole call succeeds. Fewer than one changed row means there is no 'rowid' row.
    if (c.rawExec(QStringLiteral("update _sysParameters set nodeid=nodeid+1 where nodename='rowid'")) < 1)
        throw DbError(QStringLiteral("计数器 rowid 不存在 (_sysParameters)"));
    QSqlQuery q = c.rawQuery(QStringLiteral("select nodeid from _sysParameters where nodename='rowid'"));
    // -1 stands for "no row" and falls into the range check below.
    const qint64 n = q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    // Keeping to 1..999999 means the padding below always gives exactly six characters: 42 becomes
    // "000042".
    if (n < 1 || n > 999999)
        throw DbError(QStringLiteral("计数器 rowid 的值 %1 超出六位行号的范围").arg(n));
    a.setValue(QStringLiteral("@XXXX"), QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')));
}

// The form's header table when it exists with a doccode column, else empty.
QString codeTable(Connection& c, const QVariant& formid)
{
    // An absent gform row and a blank hdtable both end as an empty name, and the form then gets no
    // check against stored codes.
    QSqlQuery q = c.rawQuery(QStringLiteral("select hdtable from gform where formid=?"), {formid});
    const QString table = q.next() ? q.value(0).toString().trimmed() : QString();
    q.finish();
    if (table.isEmpty())
        return {};
    QSqlQuery cols = c.rawQuery(QStringLiteral("select 1 from pragma_table_info(?) where name='doccode' collate nocase"),
                                {table});
    const bool has = cols.next();
    cols.finish();
    return has ? sql::identifier(table) : QString();
}

// The next document code of a form id from its gdoctype row. A counter that stands
// behind codes already stored in the form's header table (set back by hand, or data
// brought in) goes on past them, so a save never meets a code taken before.
void spNewDocCode(Connection& c, Args& a)
{
    const QVariant formid = a.value(QStringLiteral("@formid"));
    if (formid.isNull() || !formid.isValid())
        throw DbError(QStringLiteral("sp_newdoccode: 缺少表单号 @formid"));
    // The raise comes first, so a form without a gdoctype row is refused before anything is read;
    // ifnull makes a NULL curcode count as 0, so the first code issued uses 1.
    if (c.rawExec(QStringLiteral("update gdoctype set curcode=ifnull(curcode,0)+1 where formid=?"), {formid}) < 1)
        throw DbError(QStringLiteral("表单 %1 没有单据编号设置 (gdoctype)").arg(formid.toString()));
    QSqlQuery q = c.rawQuery(QStringLiteral("select codeflag,curcode from gdoctype where formid=?"), {formid});
    // The update above has just matched this formid, so a row is there to read.
    q.next();
    const QString flag = q.value(0).toString();
    const qint64 issued = q.value(1).toLongLong();
    q.finish();
    // Example: flag "SO" and curcode raised to 5 give "SO00000005". If that code is already
    // stored, 6 is tried next, then 7. When the loop gets past codes already used, curcode is
    // stored as the number actually handed out, so the next call starts after it.
    qint64 number = issued;
    QString code = formatDocCode(flag, number);
    if (const QString table = codeTable(c, formid); !table.isEmpty()) {
        const QString taken = QStringLiteral("select 1 from ") + table + QStringLiteral(" where doccode=?");
        for (;;) {
            QSqlQuery t = c.rawQuery(taken, {code});
            const bool stored = t.next();
            t.finish();
            if (!stored)
                break;
            code = formatDocCode(flag, ++number);
        }
        if (number != issued)
            c.rawExec(QStringLiteral("update gdoctype set curcode=? where formid=?"), {number, formid});
    }
    // The maxLength of @doccode, where 0 means no limit; a longer code is refused instead of being
    // cut short.
    const int room = a.params().at(a.indexOf(QStringLiteral("@doccode"))).maxLength;
    if (room > 0 && code.size() > room)
        throw DbError(QStringLiteral("单据编号 %1 超过 %2 个字符").arg(code).arg(room));
    a.setValue(QStringLiteral("@doccode"), code);
}

// Output parameters take the columns of the same name ('@' optional) of a first row.
void takeOutputs(Args& args, const QStringList& columns, const QVariantList& row)
{
    // Columns are matched through indexOf, so "x", "@x" and "@X" all reach @x. In and Return
    // parameters are never set this way, and when two columns name the same parameter the later
    // one wins.
    for (int col = 0; col < columns.size(); ++col) {
        const int i = args.indexOf(columns.at(col));
        if (i >= 0 && (args.params().at(i).mode == Mode::Out || args.params().at(i).mode == Mode::InOut))
            args.setValue(i, row.at(col));
    }
}

// A body's statements, split and translated once per text: a body runs for every row a
// posting step visits. Keyed by the text itself, so a changed definition counts at once.
struct BodyStatement {
    // Kept as written in the body, so error messages quote what the author wrote rather than the
    // translation.
    QString text; // as the body has it, for messages
    sql::Translated translated;
};
using BodyStatements = QVector<BodyStatement>;

// The lock is let go while the body is split and translated. Two threads may then translate the
// same body at once, and both results are equal. When the cache reaches 256 bodies it is emptied
// whole; the shared_ptr keeps a list alive for any body still running it.
std::shared_ptr<const BodyStatements> bodyStatements(const QString& body)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const BodyStatements>> bodies;
    QMutexLocker lock(&mutex);
    if (auto it = bodies.constFind(body); it != bodies.constEnd())
        return it.value();
    lock.unlock();
    auto list = std::make_shared<BodyStatements>();
    for (const QString& text : splitStatements(body))
        list->append({text, sql::translate(text)});
    lock.relock();
    if (bodies.size() >= 256)
        bodies.clear();
    bodies.insert(body, list);
    return list;
}

// Runs the statements in order, all on the same Args, so an output one statement sets is bound
// into the statements after it. The last statement that has columns gives the result set.
void runSqlBody(Connection& c, const Definition& def, Result& res, bool wantRows)
{
    sqlite3* db = c.handle();
    const std::shared_ptr<const BodyStatements> statements = bodyStatements(def.sql);
    for (const BodyStatement& s : *statements) {
        const sql::Translated& t = s.translated;
        if (t.isExec) {
            // The nested call gets this call's Args as its caller, so bare @names in its argument
            // list resolve against them. It always asks for all rows; this call keeps them only
            // when wantRows is true.
            const Result inner = callWith(c, t.procName, t.callArgs, &res.args, true);
            if (inner.hasResultSet) {
                if (!inner.rows.isEmpty())
                    takeOutputs(res.args, inner.columns, inner.rows.first());
                res.columns = inner.columns;
                res.rows = wantRows ? inner.rows : QVector<QVariantList>{};
                res.hasResultSet = true;
            }
            continue;
        }
        // A nonzero error() is a failed prepare, and a null statement with no error is text that
        // holds no statement.
        const Connection::Kept kept = c.keep(t.sql);
        if (kept.error())
            throw DbError::refused(kept.error(), def.name + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)), s.text);
        sqlite3_stmt* raw = kept.get();
        if (!raw)
            continue; // only a comment
        // Binds every parameter again each time the statement is reached, from the values Args
        // holds at that moment.
        bindNamed(raw, res.args, def.name);
        const int ncol = sqlite3_column_count(raw);
        // Only a read-only statement may stop after its first row when rows are not wanted; a
        // statement that writes is always stepped to its end.
        const bool readOnly = sqlite3_stmt_readonly(raw);
        QStringList columns;
        for (int i = 0; i < ncol; ++i)
            columns << QString::fromUtf8(sqlite3_column_name(raw, i));
        QVector<QVariantList> rows;
        bool first = true;
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < ncol; ++i)
                row << columnValue(raw, i);
            // Outputs come from the first row only, before any later row is read.
            if (first)
                takeOutputs(res.args, columns, row);
            first = false;
            if (wantRows)
                rows.append(row);
            else if (readOnly)
                break; // the first row is all a plain call needs
        }
        // After the early break rc is still SQLITE_ROW, so a stop made on purpose is not taken as
        // an error.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw DbError::refused(sqlite3_extended_errcode(db), def.name + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)), s.text);
        // A statement with columns replaces the result set even when it returns no rows; an update
        // or insert with no columns leaves the earlier one as it is. Example: a select followed by
        // an update returns the rows of the select.
        if (ncol > 0) {
            res.columns = columns;
            res.rows = rows;
            res.hasResultSet = true;
        }
    }
}

// The rows of a finished call, served to a QSqlQuery without going back to the database.
class MemoryResult : public QSqlResult {
public:
    // Starts active and before the first row, so QSqlQuery::next() reaches row 0 first; setSelect
    // decides whether size() reports the row count or -1.
    MemoryResult(const QSqlDriver* driver, const Result& r, const QString& text)
        : QSqlResult(driver), m_columns(r.columns), m_rows(r.rows), m_changes(r.changes)
    {
        setQuery(text);
        setSelect(r.hasResultSet);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
    }

protected:
    // An index outside the rows or columns gives an invalid QVariant instead of failing.
    QVariant data(int i) override
    {
        if (at() < 0 || at() >= m_rows.size() || i < 0 || i >= m_columns.size())
            return {};
        return m_rows.at(at()).at(i);
    }
    bool isNull(int i) override { return data(i).isNull(); }
    // The rows are fixed when the object is built, so it cannot run another query text.
    bool reset(const QString&) override { return false; }
    // Any row can be reached directly by its index. QSqlResult's default fetchNext and
    // fetchPrevious step through this, one row at a time.
    bool fetch(int i) override
    {
        if (i < 0 || i >= m_rows.size())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    // With no rows this asks for row -1 and returns false.
    bool fetchLast() override { return fetch(int(m_rows.size()) - 1); }
    int size() override { return isSelect() ? int(m_rows.size()) : -1; }
    int numRowsAffected() override { return m_changes; }
    // Each column takes the type of its first non-null value; a column that is all NULL, or has no
    // rows, is reported as QString.
    QSqlRecord record() const override
    {
        QSqlRecord rec;
        for (int col = 0; col < m_columns.size(); ++col) {
            QMetaType type = QMetaType::fromType<QString>();
            for (const QVariantList& row : m_rows)
                if (!row.at(col).isNull()) {
                    type = row.at(col).metaType();
                    break;
                }
            rec.append(QSqlField(m_columns.at(col), type));
        }
        return rec;
    }

private:
    QStringList m_columns;
    QVector<QVariantList> m_rows;
    int m_changes;
};

} // namespace

// The same upper-case words find() reads back from the mode column.
QString modeName(Mode mode)
{
    switch (mode) {
    case Mode::In: return QStringLiteral("IN");
    case Mode::Out: return QStringLiteral("OUT");
    case Mode::InOut: return QStringLiteral("INOUT");
    case Mode::Return: return QStringLiteral("RETURN");
    }
    return {};
}

// Also serves convert(), which turns values for these types into whole numbers.
bool isIntegerType(const QString& dataType)
{
    static const QLatin1StringView names[]{QLatin1StringView("int"),      QLatin1StringView("integer"),
                                           QLatin1StringView("bigint"),   QLatin1StringView("smallint"),
                                           QLatin1StringView("tinyint"),  QLatin1StringView("bit")};
    return isOneOf(baseType(dataType), names);
}

// Any integer type counts as numeric as well.
bool isNumericType(const QString& dataType)
{
    // With the standard's other names for them (dec, double precision), which a procedure's
    // declaration may use as well.
    static const QLatin1StringView names[]{QLatin1StringView("money"),   QLatin1StringView("smallmoney"),
                                           QLatin1StringView("decimal"), QLatin1StringView("dec"),
                                           QLatin1StringView("numeric"), QLatin1StringView("float"),
                                           QLatin1StringView("real"),    QLatin1StringView("double precision")};
    return isIntegerType(dataType) || isOneOf(baseType(dataType), names);
}

// Used by convert() to choose between date-only and date-and-time text, and to turn blank text
// into NULL.
bool isDateType(const QString& dataType)
{
    static const QLatin1StringView names[]{QLatin1StringView("datetime"),  QLatin1StringView("smalldatetime"),
                                           QLatin1StringView("date"),      QLatin1StringView("datetime2"),
                                           QLatin1StringView("datetimeoffset"), QLatin1StringView("time")};
    return isOneOf(baseType(dataType), names);
}

// One value per parameter, at the same index, and all start as null; a parameter that is never set
// is bound as NULL.
Args::Args(QVector<Param> params) : m_params(std::move(params))
{
    for (int i = 0; i < m_params.size(); ++i)
        m_values.append(QVariant());
}

// Example: "x", "@x" and " @X " all find a parameter named "@x". A parameter whose own name lacks
// the '@' is never found, which is why normalName puts one on every name read from the tables.
int Args::indexOf(const QString& name) const
{
    // As normalName(name) compared with each name, without building it for every lookup.
    QStringView n = QStringView(name).trimmed();
    if (n.startsWith(QLatin1Char('@')))
        n = n.mid(1);
    for (int i = 0; i < m_params.size(); ++i) {
        const QString& p = m_params.at(i).name;
        if (p.size() == n.size() + 1 && p.startsWith(QLatin1Char('@'))
            && QStringView(p).mid(1).compare(n, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// An unknown name throws instead of giving null, so a misspelled parameter in a body is reported.
QVariant Args::value(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw DbError(QStringLiteral("参数不存在: %1").arg(name));
    return m_values.at(i);
}

// The value is converted to the parameter's declared type before it is stored; the index is not
// checked here.
void Args::setValue(int i, const QVariant& v)
{
    m_values[i] = convert(m_params.at(i), v);
}

void Args::setValue(const QString& name, const QVariant& v)
{
    const int i = indexOf(name);
    if (i < 0)
        throw DbError(QStringLiteral("参数不存在: %1").arg(name));
    setValue(i, v);
}

// Removes the trailing numbered-procedure suffix: "sp_x;1" and "sp_x ; 2 " both become "sp_x".
QString canonicalName(const QString& name)
{
    static const QRegularExpression suffix(QStringLiteral(";\\s*\\d+\\s*$"));
    QString n = name.trimmed();
    n.remove(suffix);
    return n.trimmed();
}

// Under the mutex, a builtin with the same name (ignoring case) is replaced where it stands,
// keeping its place in the list; any other name is added at the end.
void registerBuiltin(const QString& name, const QVector<Param>& params, Body body)
{
    QMutexLocker lock(&builtinMutex());
    Definition d;
    d.name = canonicalName(name);
    d.params = QVector<Param>{returnParam()} + params;
    d.builtin = std::move(body);
    for (Definition& old : builtinList())
        if (old.name.compare(d.name, Qt::CaseInsensitive) == 0) {
            old = d;
            return;
        }
    builtinList().append(d);
}

// Returns a copy taken under the lock, so callers go through it without holding the mutex.
QVector<Definition> builtins()
{
    QMutexLocker lock(&builtinMutex());
    return builtinList();
}

bool isBuiltin(const QString& name)
{
    const QString n = canonicalName(name);
    for (const Definition& d : builtins())
        if (d.name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Builtins are looked up first, so a stored procedure with the same name as a builtin is never
// reached. A missing _sysprocedure table, or no row with that name, means unknown.
std::optional<Definition> find(sqlite3* db, const QString& rawName)
{
    const QString name = canonicalName(rawName);
    for (const Definition& d : builtins())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    if (name.isEmpty() || !tableExists(db, "_sysprocedure"))
        return std::nullopt;
    Definition def;
    {
        // Inside its own block so this statement is finalized before the parameter table is read.
        Stmt s(db, QStringLiteral("select name,kind,body from main._sysprocedure where name=?1"));
        bindValue(s.get(), 1, name);
        if (!s.next())
            return std::nullopt;
        def.name = columnValue(s.get(), 0).toString();
        def.isFunction = columnValue(s.get(), 1).toString().compare(QLatin1String("function"), Qt::CaseInsensitive) == 0;
        def.sql = columnValue(s.get(), 2).toString();
    }
    // Table functions get no return parameter, and run refuses them.
    if (!def.isFunction)
        def.params.append(returnParam());
    if (tableExists(db, "_sysprocedureparam")) {
        Stmt s(db, QStringLiteral("select paramname,data_type,maxlength,numprecision,numscale,mode "
                                  "from main._sysprocedureparam where procname=?1 order by ordinal"));
        bindValue(s.get(), 1, name);
        while (s.next()) {
            Param p;
            p.name = normalName(columnValue(s.get(), 0).toString());
            p.dataType = columnValue(s.get(), 1).toString().trimmed().toLower();
            p.maxLength = columnValue(s.get(), 2).toInt();
            p.precision = columnValue(s.get(), 3).toInt();
            p.scale = columnValue(s.get(), 4).toInt();
            const QString mode = columnValue(s.get(), 5).toString().trimmed().toUpper();
            // Example: " inout " is read as INOUT. Anything other than OUT or INOUT, NULL
            // included, is read as In, and Return is never read from the table.
            p.mode = mode == QLatin1String("OUT") ? Mode::Out : mode == QLatin1String("INOUT") ? Mode::InOut : Mode::In;
            def.params.append(p);
        }
    }
    return def;
}

std::optional<Definition> find(Connection& c, const QString& name)
{
    return find(c.handle(), name);
}

// Args is taken by value; the caller gets the final values back in Result::args.
Result run(Connection& c, const Definition& def, Args args, bool wantRows)
{
    if (def.isFunction)
        throw DbError(QStringLiteral("%1 是表函数，不能作为过程执行").arg(def.name));
    // A procedure that calls itself, directly or through others, stops here with a
    // message instead of running the program out of stack.
    thread_local int depth = 0;
    // The count is per thread, and the scope guard below lowers it again even when the body
    // throws.
    if (depth >= kMaxCallDepth)
        throw DbError(QStringLiteral("过程 %1 的嵌套调用超过 %2 层").arg(def.name).arg(kMaxCallDepth));
    ++depth;
    const auto leave = qScopeGuard([] { --depth; });
    sqlite3* db = c.handle();
    Result res;
    res.args = std::move(args);
    Transaction tx(c); // inside the caller's, a failing call undoes only its own work
    // The difference taken after the body counts every row changed on this handle in between,
    // those of nested calls included.
    const sqlite3_int64 before = sqlite3_total_changes64(db);
    if (def.builtin)
        def.builtin(c, res.args);
    else
        runSqlBody(c, def, res, wantRows);
    // The return value is set to 0 after the body, whatever the body left there; the mode check
    // leaves alone a parameter that only shares the name.
    const int ret = res.args.indexOf(kReturn);
    if (ret >= 0 && res.args.params().at(ret).mode == Mode::Return)
        res.args.setValue(ret, 0);
    res.changes = int(sqlite3_total_changes64(db) - before);
    tx.commit();
    return res;
}

Result call(Connection& c, const QString& name, const QList<std::pair<QString, QVariant>>& inputs, bool wantRows)
{
    const std::optional<Definition> def = find(c, name);
    if (!def)
        throw DbError(QStringLiteral("未知的过程: %1").arg(canonicalName(name)));
    return call(c, *def, inputs, wantRows);
}

// Inputs are given by name only. A name the procedure lacks is refused, but a value for an output
// is dropped without a word, and a name given twice keeps the last value. Only non-optional In
// parameters must be present, while InOut ones may be left out.
Result call(Connection& c, const Definition& def, const QList<std::pair<QString, QVariant>>& inputs, bool wantRows)
{
    Args a(def.params);
    QVector<bool> given(a.size(), false);
    for (const auto& [pname, value] : inputs) {
        const int i = a.indexOf(pname);
        if (i < 0)
            throw DbError(QStringLiteral("过程 %1 没有参数 %2").arg(def.name, pname));
        if (a.params().at(i).isInput()) {
            a.setValue(i, value);
            given[i] = true;
        }
    }
    for (int i = 0; i < a.size(); ++i)
        if (a.params().at(i).mode == Mode::In && !a.params().at(i).optional && !given.at(i))
            throw DbError(QStringLiteral("过程 %1 缺少参数 %2").arg(def.name, a.params().at(i).name));
    return run(c, def, a, wantRows);
}

// Every value is passed in order, with no name. No caller is passed, so an argument that refers to
// a variable fails in callWith.
Result callText(Connection& c, const QString& name, const QStringList& args, bool wantRows)
{
    QVector<sql::CallArg> values;
    values.reserve(args.size());
    for (const QString& v : args)
        values.append(sql::CallArg{QString(), v, true});
    return callWith(c, name, values, nullptr, wantRows);
}

namespace {

// A call's arguments matched to the procedure's inputs: by name where the text names the
// parameter, the rest in order. A bare "@x" passes the caller's parameter @x, and an
// output parameter given that way hands its value back to the caller after the call.
Result callWith(Connection& c, const QString& name, const QVector<sql::CallArg>& args, Args* caller, bool wantRows)
{
    const std::optional<Definition> def = find(c, name);
    if (!def)
        throw DbError(QStringLiteral("未知的过程: %1").arg(canonicalName(name)));
    Args a(def->params);
    QVector<bool> given(a.size(), false);
    // Output parameters that were passed as the caller's own @names, collected while matching and
    // written back after the call succeeds.
    QVector<std::pair<int, int>> handBack; // (parameter here, parameter of the caller)
    const auto valueOf = [&](const sql::CallArg& arg, int target) -> QVariant {
        if (!arg.isReference())
            return arg.value;
        // A reference with no calling procedure (a top-level exec) cannot resolve, and throws.
        const int k = caller ? caller->indexOf(arg.value) : -1;
        if (k < 0)
            throw DbError(QStringLiteral("过程 %1 的参数 %2 取自未定义的变量 %3")
                              .arg(def->name, a.params().at(target).name, arg.value));
        if (a.params().at(target).isOutput())
            handBack.append({target, k});
        return caller->value(k);
    };
    // A cursor over the parameters for arguments without a name. It skips outputs, the return
    // value, and parameters already given by name. Example: params (@RETURN_VALUE, @a In, @b Out,
    // @c In) with "@c=3, 1" puts 1 into @a; a third value would find no input left and is refused.
    int next = 0;
    for (const sql::CallArg& arg : args) {
        int i = -1;
        if (!arg.name.isEmpty()) {
            i = a.indexOf(arg.name);
            // Naming the return value is refused as if it did not exist.
            if (i < 0 || a.params().at(i).mode == Mode::Return)
                throw DbError(QStringLiteral("过程 %1 没有参数 %2").arg(def->name, arg.name));
        } else {
            while (next < a.size() && (!a.params().at(next).isInput() || given.at(next)))
                ++next;
            if (next >= a.size()) {
                // The message gives the count of inputs against every argument given, named ones
                // included.
                const auto inputs = std::count_if(a.params().begin(), a.params().end(),
                                                  [](const Param& p) { return p.isInput(); });
                throw DbError(QStringLiteral("过程 %1 的参数过多: 需要 %2 个, 给了 %3 个")
                                  .arg(def->name).arg(inputs).arg(args.size()));
            }
            i = next;
        }
        if (given.at(i))
            throw DbError(QStringLiteral("过程 %1 的参数 %2 给了两次").arg(def->name, a.params().at(i).name));
        const QVariant v = valueOf(arg, i);
        // A named output parameter given a plain value is marked as given, but the value is not
        // stored.
        if (a.params().at(i).isInput())
            a.setValue(i, v);
        given[i] = true;
    }
    for (int i = 0; i < a.size(); ++i)
        if (a.params().at(i).mode == Mode::In && !a.params().at(i).optional && !given.at(i))
            throw DbError(QStringLiteral("过程 %1 缺少参数 %2").arg(def->name, a.params().at(i).name));
    // If run throws, nothing is handed back, so the caller's variables keep their earlier values.
    Result r = run(c, *def, a, wantRows);
    for (const auto& [here, there] : handBack)
        caller->setValue(there, r.args.value(here));
    return r;
}

} // namespace

// The rows are served from memory through the driver of the connection's database, so no statement
// runs when the query is read.
QSqlQuery resultQuery(Connection& c, const Result& r, const QString& text)
{
    return QSqlQuery(new MemoryResult(c.database().driver(), r, text));
}

// Null or invalid input gives null. For numeric types text is trimmed and blank becomes null.
// Integer types take only whole numbers: " 42 " gives 42, while "4.0", "1e3" and values past 64
// bits are refused. A double 3.0 gives 3, and 3.5, NaN or infinity are refused.
QVariant convert(const Param& p, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    const bool isText = type == QMetaType::QString || type == QMetaType::QByteArray;
    const auto refuse = [&p, &value]() {
        return DbError(QStringLiteral("参数 %1 (%2) 不能取值: %3").arg(p.name, p.dataType, value.toString()));
    };
    if (isNumericType(p.dataType)) {
        const bool integer = isIntegerType(p.dataType);
        if (isText) {
            const QString s = value.toString().trimmed();
            if (s.isEmpty())
                return {};
            if (integer) {
                static const QRegularExpression re(QStringLiteral("^[-+]?\\d+$"));
                bool ok = false;
                const qlonglong n = re.match(s).hasMatch() ? s.toLongLong(&ok) : 0;
                if (!ok)
                    throw refuse();
                return n;
            }
            if (!sql::isNumber(s))
                throw refuse();
            return s.toDouble();
        }
        if (type == QMetaType::Double || type == QMetaType::Float) {
            const double d = value.toDouble();
            if (!integer)
                return d;
            if (!std::isfinite(d) || std::floor(d) != d)
                throw refuse();
            return qlonglong(d);
        }
        bool ok = false;
        if (integer) {
            const qlonglong n = value.toLongLong(&ok);
            if (!ok)
                throw refuse();
            return n;
        }
        const double d = value.toDouble(&ok);
        if (!ok)
            throw refuse();
        return d;
    }
    // Dates are passed on as text, in the same format bindValue binds them in.
    if (type == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (type == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // A midnight QDateTime gives date-only text only for a date-typed parameter; a varchar
        // parameter gets the full "yyyy-MM-dd hh:mm:ss" text.
        return dt.toString(isDateType(p.dataType) && dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                                               : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    if (isDateType(p.dataType)) {
        const QString s = value.toString().trimmed();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    // Bytes given to a parameter whose type contains neither "char" nor "text" stay bytes; the
    // test is case-sensitive, and find() stores types in lower case.
    if (type == QMetaType::QByteArray && !p.dataType.contains(QLatin1String("char")) && !p.dataType.contains(QLatin1String("text")))
        return value; // binary stays binary
    // Fixed notation in the shortest exact form: 0.1 becomes "0.1", never "1e-01".
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    return value.toString();
}

// Unlike convert(), blank text for a numeric type gives zero instead of null: "" gives 0 for int
// and 0.0 for money.
QVariant valueFromText(const Param& p, const QString& text)
{
    if (isNumericType(p.dataType) && text.trimmed().isEmpty())
        return isIntegerType(p.dataType) ? QVariant(qlonglong(0)) : QVariant(0.0);
    return convert(p, text);
}

// The flag and the digits are padded with zeros to ten characters: "SO" with 5 gives "SO00000005".
// When the flag and the digits are longer than that, no zeros are added and the code grows past
// ten.
QString formatDocCode(const QString& codeflag, qint64 number)
{
    const QString digits = QString::number(number);
    const qsizetype zeros = 10 - codeflag.size() - digits.size();
    return codeflag + QString(qMax<qsizetype>(zeros, 0), QLatin1Char('0')) + digits;
}

// Every text and blob is bound with SQLITE_TRANSIENT, so SQLite copies it before the temporary
// QByteArray it came from is destroyed at the end of the statement.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        // Bool is bound as 0 or 1 along with the other integral types.
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        sqlite3_bind_int64(stmt, index, sqlite3_int64(v.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate:
        sqlite3_bind_text(stmt, index, v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(), -1,
                          SQLITE_TRANSIENT);
        return;
    case QMetaType::QDateTime:
        sqlite3_bind_text(stmt, index,
                          v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8().constData(), -1,
                          SQLITE_TRANSIENT);
        return;
    default: {
        // A null QString is still text: empty, never NULL.
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int col)
{
    return fromValue(sqlite3_column_value(stmt, col));
}

// An integer is always returned as qlonglong, text is read with its byte length, and SQL NULL
// gives an invalid QVariant, which bindValue binds back as NULL.
QVariant fromValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return {};
    }
}

// Every parameter must be named: a bare "?" is refused, and "?1" reaches indexOf as "1" and is
// reported as an unknown parameter. "@x", ":x" and "$x" all bind the parameter @x, without regard
// to case.
void bindNamed(sqlite3_stmt* stmt, const Args& args, const QString& routine)
{
    const int n = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        if (!raw)
            throw DbError(QStringLiteral("%1: 语句中的参数须带名称 (@name)").arg(routine));
        const QString name = QString::fromUtf8(raw + 1); // after '@', ':' or '$'
        const int k = args.indexOf(name);
        if (k < 0)
            throw DbError(QStringLiteral("%1 没有参数 @%2").arg(routine, name));
        bindValue(stmt, i, args.value(k));
    }
}

// Text is built up one character at a time. At each ';' sqlite3_complete decides whether a
// statement ends there, so a semicolon inside a string, a comment or a trigger body does not split
// it. Example: "select 'a;b'; update t set x=1" gives two statements.
QStringList splitStatements(const QString& body)
{
    QStringList out;
    QString cur;
    const auto push = [&out](QString s) {
        s = s.trimmed();
        // Trailing semicolons and whitespace are removed, and empty pieces are dropped, so ";;"
        // adds nothing.
        while (s.endsWith(QLatin1Char(';'))) {
            s.chop(1);
            s = s.trimmed();
        }
        if (!s.isEmpty())
            out << s;
    };
    for (QChar ch : body) {
        cur += ch;
        if (ch == QLatin1Char(';') && sqlite3_complete(cur.toUtf8().constData())) {
            push(cur);
            cur.clear();
        }
    }
    // Whatever follows the last complete statement is kept too, even without a closing ';'.
    push(cur);
    return out;
}

} // namespace zx::proc
