/*
 * Turns the routines stored in _sysprocedure with kind 'function' into SQLite eponymous
 * virtual-table modules, and serves INFORMATION_SCHEMA.PARAMETERS through a second module. For a
 * function, fnConnect reads the definition, prepares the translated body once to learn its result
 * columns, and declares them followed by one HIDDEN column per parameter. fnBestIndex maps
 * equality constraints on the hidden columns to filter arguments, and fnFilter prepares the body
 * again for each scan, binds the arguments by name and steps it. A mutex-guarded map from handle
 * to lower-cased name tracks each handle's registrations, so registerFunctions can drop removed
 * functions and destroyAux can forget its own entry. The parameters cursor builds all its rows in
 * parFilter, then walks them.
 */
#include "platform/db/TableFunctions.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "platform/db/SqlDialect.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <sqlite3.h>

namespace zx {

namespace {

using proc::Args;
using proc::Param;

// SQLite calls back through C frames: errors become messages, never exceptions.
char* errorText(const QString& message)
{
    // The text is copied into SQLite-allocated memory because SQLite later frees zErrMsg and pzErr
    // with sqlite3_free. Passing the message as a "%s" argument keeps any percent sign in it
    // literal.
    return sqlite3_mprintf("%s", message.toUtf8().constData());
}

void setError(sqlite3_vtab* vt, const QString& message)
{
    // Any earlier message is freed before it is replaced; sqlite3_free of null does nothing.
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = errorText(message);
}

QString quotedName(const QString& name)
{
    QString n = name;
    // Embedded quotes are doubled, so a name a"b becomes "a""b" in the CREATE TABLE text.
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Null or invalid values become NULL, integers and bool become int64 (true reads as 1), doubles
// become real, byte arrays become blobs, and anything else becomes its string form as UTF-8 text.
// SQLITE_TRANSIENT makes SQLite copy the bytes, which matters because the local QByteArray is gone
// once this returns.
void resultVariant(sqlite3_context* ctx, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_result_blob64(ctx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_result_text64(ctx, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    }
}

// ---- table-valued functions ------------------------------------------------------

struct FnAux {
    // The name keeps the case of its definition. The registry key is its lower-cased form.
    QString name;
    sqlite3* db;
};

// The functions registered on each handle, so that a reload can drop the removed ones.
QMutex& registryMutex()
{
    static QMutex m;
    return m;
}

QHash<sqlite3*, QHash<QString, FnAux*>>& registered()
{
    static QHash<sqlite3*, QHash<QString, FnAux*>> r;
    return r;
}

// Runs when SQLite drops a module, either because it was replaced by a re-registration or because
// the handle closed. The entry is removed only if it still points to this aux. registerFunctions
// stores the new aux under the same key before the call that destroys the old one, so without this
// check the fresh entry would be erased.
void destroyAux(void* p)
{
    auto* aux = static_cast<FnAux*>(p);
    {
        QMutexLocker lock(&registryMutex());
        auto it = registered().find(aux->db);
        if (it != registered().end()) {
            const QString key = aux->name.toLower();
            if (it->value(key) == aux)
                it->remove(key);
            // Removing an emptied inner map keeps a closed handle from lingering as a key.
            if (it->isEmpty())
                registered().erase(it);
        }
    }
    delete aux;
}

// columns is the body's result-column count, so any column index at or past it is hidden parameter
// column index minus columns.
struct FnTab : sqlite3_vtab {
    sqlite3* db = nullptr;
    QString name;
    QString sql;            // the body after the dialect adapter
    QVector<Param> params;
    int columns = 0;
};

// row counts the rows stepped in the current scan and serves as rowid. args holds the values bound
// for this scan and is read back for the hidden columns.
struct FnCursor : sqlite3_vtab_cursor {
    sqlite3_stmt* stmt = nullptr;
    Args args;
    bool eof = true;
    sqlite3_int64 row = 0;

    // Finalizing null is a no-op, so this may run any number of times.
    void finish()
    {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        eof = true;
        row = 0;
    }
};

// Reads the definition and prepares the body once, for its result columns.
int fnConnect(sqlite3* db, void* pAux, int, const char* const*, sqlite3_vtab** ppVtab, char** pzErr)
{
    const auto* aux = static_cast<FnAux*>(pAux);
    try {
        const std::optional<proc::Definition> def = proc::find(db, aux->name);
        if (!def || !def->isFunction)
            throw DbError(QStringLiteral("表函数 %1 没有定义").arg(aux->name));
        // The limit exists because fnBestIndex records each supplied parameter as one bit of the
        // int idxNum.
        if (def->params.size() > 30)
            throw DbError(QStringLiteral("表函数 %1 的参数太多").arg(def->name));
        const QStringList statements = proc::splitStatements(def->sql);
        if (statements.size() != 1)
            throw DbError(QStringLiteral("表函数 %1 的定义须是一条查询语句").arg(def->name));
        // The body must be a single statement that is still a query after translation; otherwise
        // there is no fixed column list to declare.
        const sql::Translated t = sql::translate(statements.first());
        if (t.isExec)
            throw DbError(QStringLiteral("表函数 %1 的定义须是一条查询语句").arg(def->name));

        const QByteArray text = t.sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("表函数 %1: %2").arg(def->name, QString::fromUtf8(sqlite3_errmsg(db))));
        // stmt stays null when the text holds only whitespace or comments. That gives ncol 0 and
        // the error below.
        const int ncol = stmt ? sqlite3_column_count(stmt) : 0;
        QStringList decl;
        for (int i = 0; i < ncol; ++i) {
            // A column read straight from a table carries its declared type; an expression column
            // gets none.
            const char* type = sqlite3_column_decltype(stmt, i);
            decl << quotedName(QString::fromUtf8(sqlite3_column_name(stmt, i)))
                    + (type ? QLatin1Char(' ') + QString::fromUtf8(type) : QString());
        }
        sqlite3_finalize(stmt);
        if (ncol == 0)
            throw DbError(QStringLiteral("表函数 %1 的定义不返回记录").arg(def->name));
        // Hidden columns follow the result columns in parameter order, so with two result columns
        // and parameters a and b, column 2 is a and column 3 is b.
        for (const Param& p : def->params)
            decl << quotedName(p.name) + QStringLiteral(" HIDDEN");
        const QByteArray create = (QStringLiteral("CREATE TABLE x(") + decl.join(QLatin1Char(',')) + QLatin1Char(')')).toUtf8();
        if (sqlite3_declare_vtab(db, create.constData()) != SQLITE_OK)
            throw DbError(QStringLiteral("表函数 %1: %2").arg(def->name, QString::fromUtf8(sqlite3_errmsg(db))));

        // Only the translated text is kept. fnFilter prepares it again and compares its column
        // count against this one.
        auto* tab = new FnTab;
        tab->db = db;
        tab->name = def->name;
        tab->sql = t.sql;
        tab->params = def->params;
        tab->columns = ncol;
        *ppVtab = tab;
        return SQLITE_OK;
    } catch (const Error& e) {
        *pzErr = errorText(e.message());
    } catch (const std::exception& e) {
        *pzErr = sqlite3_mprintf("%s", e.what());
    }
    // Both catch blocks fall through to here with *pzErr already set.
    return SQLITE_ERROR;
}

int fnDisconnect(sqlite3_vtab* vt)
{
    delete static_cast<FnTab*>(vt);
    return SQLITE_OK;
}

// The arguments arrive as equality constraints on the hidden columns; each one
// given is passed to the filter in parameter order, a missing one is NULL.
int fnBestIndex(sqlite3_vtab* vt, sqlite3_index_info* info)
{
    const auto* tab = static_cast<FnTab*>(vt);
    const int nparam = int(tab->params.size());
    QVector<int> chosen(nparam, -1);
    QVector<bool> unusable(nparam, false);
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // Constraints on result columns, or with an operator other than equality, are left for
        // SQLite to evaluate against the returned rows.
        const int p = c.iColumn - tab->columns;
        if (p < 0 || p >= nparam || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        // The first usable constraint wins. A parameter whose equality constraints are all
        // unusable makes this plan fail, so the planner picks an order in which the argument is
        // already known.
        if (!c.usable)
            unusable[p] = true;
        else if (chosen[p] < 0)
            chosen[p] = i;
    }
    int argv = 0;
    int mask = 0;
    for (int p = 0; p < nparam; ++p) {
        if (chosen[p] >= 0) {
            // argvIndex values are handed out in parameter order, not constraint order, so
            // fnFilter can walk the mask bits and consume argv in sequence. omit is safe because
            // the cursor reports the bound value back in that hidden column.
            info->aConstraintUsage[chosen[p]].argvIndex = ++argv;
            info->aConstraintUsage[chosen[p]].omit = 1;
            mask |= 1 << p;
        } else if (unusable[p]) {
            return SQLITE_CONSTRAINT; // the planner must supply this argument first
        }
    }
    info->idxNum = mask;
    // Each missing argument adds 1e6 to the cost, so plans that supply more arguments win. For
    // example, with 3 parameters and 2 supplied the cost is 1001000.
    info->estimatedCost = 1000.0 + 1e6 * (nparam - argv);
    info->estimatedRows = 1000;
    return SQLITE_OK;
}

int fnOpen(sqlite3_vtab* vt, sqlite3_vtab_cursor** pp)
{
    auto* cur = new FnCursor;
    // The cursor starts with the parameter list and no values; fnFilter fills them.
    cur->args = Args(static_cast<FnTab*>(vt)->params);
    *pp = cur;
    return SQLITE_OK;
}

int fnClose(sqlite3_vtab_cursor* c)
{
    auto* cur = static_cast<FnCursor*>(c);
    cur->finish();
    delete cur;
    return SQLITE_OK;
}

// A row bumps the counter. DONE only sets eof. Any other code sets eof as well, puts the handle's
// message into the table's zErrMsg, and is returned to SQLite.
int fnStep(FnCursor* cur)
{
    auto* tab = static_cast<FnTab*>(cur->pVtab);
    const int rc = sqlite3_step(cur->stmt);
    if (rc == SQLITE_ROW) {
        ++cur->row;
        return SQLITE_OK;
    }
    cur->eof = true;
    if (rc == SQLITE_DONE)
        return SQLITE_OK;
    setError(tab, QStringLiteral("表函数 %1: %2").arg(tab->name, QString::fromUtf8(sqlite3_errmsg(tab->db))));
    return rc;
}

int fnFilter(sqlite3_vtab_cursor* c, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* cur = static_cast<FnCursor*>(c);
    auto* tab = static_cast<FnTab*>(cur->pVtab);
    // SQLite may filter the same cursor again, so any statement from an earlier scan is finalized
    // first.
    cur->finish();
    try {
        // Args is rebuilt so values from an earlier scan do not carry over. Parameters not
        // supplied this time stay NULL.
        cur->args = Args(tab->params);
        int k = 0;
        // With mask 0b101 and argc 2, argv[0] goes to parameter 0 and argv[1] to parameter 2,
        // matching the argvIndex order fnBestIndex assigned.
        for (int p = 0; p < tab->params.size() && k < argc; ++p)
            if (idxNum & (1 << p))
                cur->args.setValue(p, proc::fromValue(argv[k++]));
        const QByteArray text = tab->sql.toUtf8();
        if (sqlite3_prepare_v2(tab->db, text.constData(), int(text.size()), &cur->stmt, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("表函数 %1: %2").arg(tab->name, QString::fromUtf8(sqlite3_errmsg(tab->db))));
        // The declared schema cannot change after connect. A body now returning a different column
        // count therefore fails every scan until the functions are reloaded.
        if (!cur->stmt || sqlite3_column_count(cur->stmt) != tab->columns)
            throw DbError(QStringLiteral("表函数 %1 的定义已改变，请重新载入").arg(tab->name));
        proc::bindNamed(cur->stmt, cur->args, tab->name);
    } catch (const Error& e) {
        cur->finish();
        setError(tab, e.message());
        return SQLITE_ERROR;
    }
    // eof is cleared so the first step decides it. The first row is already current when filter
    // returns.
    cur->eof = false;
    return fnStep(cur);
}

int fnNext(sqlite3_vtab_cursor* c)
{
    return fnStep(static_cast<FnCursor*>(c));
}

int fnEof(sqlite3_vtab_cursor* c)
{
    return static_cast<FnCursor*>(c)->eof ? 1 : 0;
}

// Result columns come from the body's current row. A hidden column returns the argument bound for
// this scan, or NULL if it was not supplied.
int fnColumn(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i)
{
    auto* cur = static_cast<FnCursor*>(c);
    const int ncol = static_cast<FnTab*>(cur->pVtab)->columns;
    if (i < ncol)
        sqlite3_result_value(ctx, sqlite3_column_value(cur->stmt, i));
    else
        resultVariant(ctx, cur->args.value(i - ncol));
    return SQLITE_OK;
}

int fnRowid(sqlite3_vtab_cursor* c, sqlite_int64* rowid)
{
    *rowid = static_cast<FnCursor*>(c)->row;
    return SQLITE_OK;
}

// A null xCreate makes the module eponymous-only: the table exists under the module's name without
// CREATE VIRTUAL TABLE. xDestroy reuses disconnect because the table keeps nothing outside memory.
const sqlite3_module& functionModule()
{
    static const sqlite3_module m = [] {
        sqlite3_module x{};
        x.iVersion = 0;
        x.xCreate = nullptr; // eponymous only: the function's own name is the table
        x.xConnect = fnConnect;
        x.xBestIndex = fnBestIndex;
        x.xDisconnect = fnDisconnect;
        x.xDestroy = fnDisconnect;
        x.xOpen = fnOpen;
        x.xClose = fnClose;
        x.xFilter = fnFilter;
        x.xNext = fnNext;
        x.xEof = fnEof;
        x.xColumn = fnColumn;
        x.xRowid = fnRowid;
        return x;
    }();
    return m;
}

// A database without _sysprocedure yields an empty list and registers no functions. Names are
// trimmed, and the kind comparison ignores case.
QStringList definedFunctions(sqlite3* db)
{
    QStringList names;
    sqlite3_stmt* stmt = nullptr;
    const char* exists = "select 1 from main.sqlite_master where type='table' and name='_sysprocedure' collate nocase";
    if (sqlite3_prepare_v2(db, exists, -1, &stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    const bool has = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (!has)
        return names;
    const char* list = "select name from main._sysprocedure where kind='function' collate nocase";
    if (sqlite3_prepare_v2(db, list, -1, &stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names << proc::columnValue(stmt, 0).toString().trimmed();
    sqlite3_finalize(stmt);
    return names;
}

void registerFunctions(sqlite3* db)
{
    const QStringList names = definedFunctions(db);
    QStringList gone;
    {
        QMutexLocker lock(&registryMutex());
        // The inner map is copied under the lock, so the comparison below does not hold iterators
        // into shared state.
        const QHash<QString, FnAux*> current = registered().value(db);
        for (auto it = current.begin(); it != current.end(); ++it) {
            bool kept = false;
            for (const QString& n : names)
                kept = kept || n.compare(it.key(), Qt::CaseInsensitive) == 0;
            // Names are compared without case, so a function whose name changed only in case is
            // kept and then re-registered under the new spelling.
            if (!kept)
                gone << it.value()->name;
        }
    }
    // Module calls run outside the lock: replacing a module runs destroyAux.
    for (const QString& n : gone)
        sqlite3_create_module_v2(db, n.toUtf8().constData(), nullptr, nullptr, nullptr);
    // Every defined function is registered again, including unchanged ones. Each gets a fresh aux,
    // and the cached connected table is dropped, so the next statement reconnects and reads the
    // current definition.
    for (const QString& n : names) {
        auto* aux = new FnAux{n, db};
        {
            QMutexLocker lock(&registryMutex());
            registered()[db][n.toLower()] = aux;
        }
        // A module of the same name is replaced, its cached table dropped.
        if (sqlite3_create_module_v2(db, n.toUtf8().constData(), &functionModule(), aux, &destroyAux) != SQLITE_OK)
            throw DbError(QStringLiteral("无法注册表函数 %1: %2").arg(n, QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

// ---- INFORMATION_SCHEMA.PARAMETERS ------------------------------------------------

struct ParamTab : sqlite3_vtab {
    // The handle is all a scan needs, since every filter queries the catalog afresh.
    sqlite3* db = nullptr;
};

// rows is filled by parFilter; pos indexes the current row and ends at rows.size().
struct ParamCursor : sqlite3_vtab_cursor {
    QVector<QVariantList> rows;
    int pos = 0;
};

// The same function serves as create and connect. Text columns use NOCASE, so a filter on
// specific_name matches any case.
int parConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** ppVtab, char** pzErr)
{
    const int rc = sqlite3_declare_vtab(
        db, "CREATE TABLE x(specific_name TEXT COLLATE NOCASE, parameter_name TEXT COLLATE NOCASE, "
            "data_type TEXT COLLATE NOCASE, character_maximum_length INTEGER, numeric_precision INTEGER, "
            "numeric_scale INTEGER, parameter_mode TEXT COLLATE NOCASE, ordinal_position INTEGER)");
    if (rc != SQLITE_OK) {
        *pzErr = sqlite3_mprintf("%s", sqlite3_errmsg(db));
        return rc;
    }
    auto* tab = new ParamTab;
    tab->db = db;
    *ppVtab = tab;
    return SQLITE_OK;
}

int parDisconnect(sqlite3_vtab* vt)
{
    delete static_cast<ParamTab*>(vt);
    return SQLITE_OK;
}

// No constraint is consumed, so every scan reads all rows and SQLite applies the WHERE clause
// itself.
int parBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 1000.0;
    return SQLITE_OK;
}

int parOpen(sqlite3_vtab*, sqlite3_vtab_cursor** pp)
{
    *pp = new ParamCursor;
    return SQLITE_OK;
}

int parClose(sqlite3_vtab_cursor* c)
{
    delete static_cast<ParamCursor*>(c);
    return SQLITE_OK;
}

// Zero and NULL both read as NULL, meaning not applicable, while 10 stays 10.
QVariant positive(const QVariant& v)
{
    return v.isNull() || v.toLongLong() == 0 ? QVariant() : v;
}

// One row per parameter, the return value left out, positions counted from 1 in
// declaration order: built-in procedures first, then the defined routines by name.
int parFilter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**)
{
    auto* cur = static_cast<ParamCursor*>(c);
    auto* tab = static_cast<ParamTab*>(cur->pVtab);
    // Rows are rebuilt on each filter, so a read sees the definitions as they are at that moment.
    cur->rows.clear();
    cur->pos = 0;
    QStringList builtinNames;
    for (const proc::Definition& d : proc::builtins()) {
        // Built-in names are lower-cased so that a stored entry of the same name in any case is
        // skipped below.
        builtinNames << d.name.toLower();
        int ordinal = 0;
        for (const Param& p : d.params) {
            if (p.mode == proc::Mode::Return)
                continue;
            // Scale is reported only when precision is nonzero; otherwise it is NULL.
            cur->rows.append({d.name, p.name, p.dataType, positive(p.maxLength), positive(p.precision),
                              p.precision ? QVariant(p.scale) : QVariant(), proc::modeName(p.mode), ++ordinal});
        }
    }
    sqlite3_stmt* stmt = nullptr;
    const char* exists = "select 1 from main.sqlite_master where type='table' and name='_sysprocedureparam' collate nocase";
    if (sqlite3_prepare_v2(tab->db, exists, -1, &stmt, nullptr) != SQLITE_OK) {
        setError(tab, QString::fromUtf8(sqlite3_errmsg(tab->db)));
        return SQLITE_ERROR;
    }
    const bool has = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    // Without _sysprocedureparam, only the built-ins are listed.
    if (!has)
        return SQLITE_OK;
    const char* list = "select procname,paramname,data_type,maxlength,numprecision,numscale,mode "
                       "from main._sysprocedureparam order by procname collate nocase,ordinal";
    if (sqlite3_prepare_v2(tab->db, list, -1, &stmt, nullptr) != SQLITE_OK) {
        setError(tab, QString::fromUtf8(sqlite3_errmsg(tab->db)));
        return SQLITE_ERROR;
    }
    QString last;
    int ordinal = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString procname = proc::columnValue(stmt, 0).toString().trimmed();
        if (builtinNames.contains(procname.toLower()))
            continue; // a built-in's own parameters are the ones that count
        // The sort ignores case, so all spellings of one name arrive together and count as one
        // procedure. Stored ordinals 3 and 5 come out as positions 1 and 2.
        if (procname.compare(last, Qt::CaseInsensitive) != 0) {
            last = procname;
            ordinal = 0;
        }
        QString pname = proc::columnValue(stmt, 1).toString().trimmed();
        // A name stored without '@' gets one prefixed.
        if (!pname.startsWith(QLatin1Char('@')))
            pname.prepend(QLatin1Char('@'));
        cur->rows.append({procname, pname, proc::columnValue(stmt, 2).toString().trimmed().toLower(),
                          proc::columnValue(stmt, 3), proc::columnValue(stmt, 4), proc::columnValue(stmt, 5),
                          proc::columnValue(stmt, 6).toString().trimmed().toUpper(), ++ordinal});
    }
    sqlite3_finalize(stmt);
    // The loop stops on any code that is not a row, and only DONE counts as success.
    if (rc != SQLITE_DONE) {
        setError(tab, QString::fromUtf8(sqlite3_errmsg(tab->db)));
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int parNext(sqlite3_vtab_cursor* c)
{
    ++static_cast<ParamCursor*>(c)->pos;
    return SQLITE_OK;
}

int parEof(sqlite3_vtab_cursor* c)
{
    const auto* cur = static_cast<ParamCursor*>(c);
    // An empty row list is at eof at once.
    return cur->pos >= cur->rows.size() ? 1 : 0;
}

int parColumn(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i)
{
    const auto* cur = static_cast<ParamCursor*>(c);
    // i runs from 0 to 7 in the declared column order, and every row was built with exactly eight
    // values.
    resultVariant(ctx, cur->rows.at(cur->pos).at(i));
    return SQLITE_OK;
}

int parRowid(sqlite3_vtab_cursor* c, sqlite_int64* rowid)
{
    *rowid = static_cast<ParamCursor*>(c)->pos + 1;
    return SQLITE_OK;
}

const sqlite3_module& parametersModule()
{
    static const sqlite3_module m = [] {
        sqlite3_module x{};
        x.iVersion = 0;
        x.xCreate = parConnect;
        x.xConnect = parConnect;
        x.xBestIndex = parBestIndex;
        x.xDisconnect = parDisconnect;
        x.xDestroy = parDisconnect;
        x.xOpen = parOpen;
        x.xClose = parClose;
        x.xFilter = parFilter;
        x.xNext = parNext;
        x.xEof = parEof;
        x.xColumn = parColumn;
        x.xRowid = parRowid;
        return x;
    }();
    return m;
}

void execOn(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // "?" stands in when SQLite gives no message; the DbError carries the SQL as well.
        const QString msg = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw DbError(msg, QString::fromUtf8(sql));
    }
}

} // namespace

void installRoutines(Connection&, sqlite3* db)
{
    // This module is registered with no aux and no destructor.
    if (sqlite3_create_module_v2(db, "zx_parameters", &parametersModule(), nullptr, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    // sqlite3_db_filename returns null for a schema name that is not attached, so the in-memory
    // schema is attached only once per handle.
    if (!sqlite3_db_filename(db, "INFORMATION_SCHEMA"))
        execOn(db, "ATTACH DATABASE ':memory:' AS INFORMATION_SCHEMA");
    // The table stores nothing, since its rows come from parFilter, and IF NOT EXISTS makes a
    // repeated install harmless.
    execOn(db, "CREATE VIRTUAL TABLE IF NOT EXISTS INFORMATION_SCHEMA.PARAMETERS USING zx_parameters");
    registerFunctions(db);
}

void reloadRoutines(Connection& c)
{
    // The connection's current handle is the one whose registrations are refreshed.
    registerFunctions(c.handle());
}

} // namespace zx
