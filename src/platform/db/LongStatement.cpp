#include "platform/db/LongStatement.h"

#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <QHash>

#include <sqlite3.h>

#include <vector>

namespace zx {

namespace {

// SQLite's virtual-machine steps between two looks at the clock: a look costs next to
// nothing at this rate.
constexpr int kStepsBetweenLooks = 20000;
// While the box shows, how often it is served.
constexpr int kServeEveryMs = 40;

LongStatementWatcher*& watcher()
{
    static LongStatementWatcher* w = nullptr;
    return w;
}

// The statements running on one handle, the outermost first (a function or a table
// function may run statements of its own inside one).
struct Running {
    struct Entry {
        sqlite3_stmt* stmt;
        QElapsedTimer since;
    };
    std::vector<Entry> stack;
    qint64 lastServed = -1;
    bool reported = false;
    bool stopped = false;
};

QHash<sqlite3*, Running>& running()
{
    static QHash<sqlite3*, Running> r;
    return r;
}

int onTrace(unsigned type, void* ctx, void* p, void*)
{
    auto* db = static_cast<sqlite3*>(ctx);
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    Running& r = running()[db];
    if (type == SQLITE_TRACE_STMT) {
        // A trigger's statements come under their statement's own pointer: one entry.
        for (const Running::Entry& e : r.stack)
            if (e.stmt == stmt)
                return 0;
        r.stack.push_back({stmt, {}});
        r.stack.back().since.start();
        return 0;
    }
    // SQLITE_TRACE_PROFILE: the statement ended (finished, reset or finalised).
    for (size_t i = 0; i < r.stack.size(); ++i) {
        if (r.stack[i].stmt != stmt)
            continue;
        r.stack.resize(i);
        break;
    }
    if (r.stack.empty()) {
        if (r.reported && watcher())
            watcher()->finished();
        r.reported = r.stopped = false;
        r.lastServed = -1;
    }
    return 0;
}

int onProgress(void* ctx)
{
    auto* db = static_cast<sqlite3*>(ctx);
    LongStatementWatcher* w = watcher();
    if (!w)
        return 0;
    auto it = running().find(db);
    if (it == running().end() || it->stack.empty())
        return 0;
    Running& r = *it;
    if (r.stopped)
        return 1;
    const auto readOnly = [&r] {
        for (const Running::Entry& e : r.stack)
            if (!sqlite3_stmt_readonly(e.stmt))
                return false;
        return true;
    };
    // The work this read belongs to was stopped already (a report's second statement).
    if (w->stopped() && readOnly()) {
        r.stopped = true;
        return 1;
    }
    const qint64 ms = r.stack.front().since.elapsed();
    if (ms < longStatementAfterMs || (r.lastServed >= 0 && ms - r.lastServed < kServeEveryMs))
        return 0;
    r.lastServed = ms;
    r.reported = true;
    // Only a statement that writes nothing may stop: a write stopped inside a transaction
    // would take the whole transaction with it.
    const bool cancellable = readOnly();
    const bool go = w->going(int(ms), cancellable);
    // The watcher may have served a statement that ended meanwhile: look again.
    it = running().find(db);
    if (!go && cancellable && it != running().end()) {
        it->stopped = true;
        return 1;
    }
    return 0;
}

void hookConnection(Connection&, sqlite3* handle)
{
    watchLongStatements(handle);
}

} // namespace

LongStatementWatcher* setLongStatementWatcher(LongStatementWatcher* w)
{
    LongStatementWatcher* old = watcher();
    watcher() = w;
    addConnectionHook(&hookConnection);
    return old;
}

LongWork::LongWork()
{
    m_since.start();
}

LongWork::~LongWork()
{
    if (m_reported && watcher())
        watcher()->finished();
}

void LongWork::look()
{
    LongStatementWatcher* w = watcher();
    if (!w)
        return;
    const qint64 ms = m_since.elapsed();
    if (ms < longStatementAfterMs || (m_lastServed >= 0 && ms - m_lastServed < kServeEveryMs))
        return;
    m_lastServed = ms;
    m_reported = true;
    w->going(int(ms), false);
}

void watchLongStatements(sqlite3* handle)
{
    running().remove(handle);  // a handle at an address an earlier one had
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &onTrace, handle);
    sqlite3_progress_handler(handle, kStepsBetweenLooks, &onProgress, handle);
}

} // namespace zx
