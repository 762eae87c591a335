#pragma once
// A statement that runs long says so: after about a second inside SQLite, the watcher in
// force (put up by the window layer: a box saying what runs) is asked, again and again
// while the statement runs, whether to go on; a statement that only reads may be stopped
// there (it ends with SQLite's interrupt, nothing written). A write is never stopped
// midway: its box shows no 取消.
#include <QElapsedTimer>

struct sqlite3;

namespace zx {

class LongStatementWatcher {
public:
    virtual ~LongStatementWatcher() = default;
    // The statement has run `ms` so far; `cancellable` whether it may be stopped. Serves
    // what the user does meanwhile; false once he chose to stop it (only when cancellable).
    virtual bool going(int ms, bool cancellable) = 0;
    // The statement that was reported has ended, either way.
    virtual void finished() = 0;
    // True once the user chose to stop the work under way (until it has ended, by the
    // watcher's own account): every read it runs stops at once, not only the one that
    // showed the box, without waiting for the threshold.
    virtual bool stopped() { return false; }
};

// nullptr: none (statements run without a word); returns the one it replaces. Watches every
// connection opened from the first call on.
LongStatementWatcher* setLongStatementWatcher(LongStatementWatcher* watcher);

// How long a statement runs before the watcher is asked (tests shorten it).
inline int longStatementAfterMs = 1000;

// Watches one handle (done for every connection once a watcher was set; public for the
// handles opened apart from a connection).
void watchLongStatements(sqlite3* handle);

// Work of the program's own that may run as long (a sort of a million rows in memory): the
// same watcher is told after the same threshold, and told when it ended. It cannot stop
// midway, so its box shows no 取消. step() is called often; it looks at the clock only
// now and then.
class LongWork {
public:
    LongWork();
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    void step()
    {
        if (++m_steps % kStepsBetweenLooks == 0)
            look();
    }

private:
    static constexpr unsigned kStepsBetweenLooks = 4096;
    void look();

    QElapsedTimer m_since;
    qint64 m_lastServed = -1;
    unsigned m_steps = 0;
    bool m_reported = false;
};

} // namespace zx
