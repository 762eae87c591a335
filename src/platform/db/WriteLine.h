#pragma once
// The line in which the writers of one database file wait, across the programs on one
// computer: each takes a place at the end, and tries SQLite's write lock once every writer
// that came before it has gone. SQLite's lock still keeps the writes apart; the line only
// decides who tries next, so that a program that lets the lock go and at once takes it
// again does not pass one that has waited (SQLite's waiters sleep, and lose to it again
// and again).
//
// The places are byte locks of a small hidden file beside the database, locks that belong
// to the open file (not to the process, so two connections of one program queue like two
// programs) and that the system lets go when a program ends, however it ends. Where the
// file cannot be made or locked there is no line, and writers wait as they would without.
#include <QString>

#include <cstdint>

namespace zx {

class WriteLine {
public:
    // The line of the database file `database`; its file is made at the first place taken.
    explicit WriteLine(QString database);
    ~WriteLine();
    WriteLine(const WriteLine&) = delete;
    WriteLine& operator=(const WriteLine&) = delete;

    // The line's file beside the database.
    static QString fileFor(const QString& database);

    // Takes a place at the end of the line (keeps the one it has); false when there is no
    // line to take one in.
    bool join();
    // Every writer that took a place before this one has gone (true outside the line).
    bool front() const;
    // Gives the place up: the transaction ended, or the wait was given up.
    void leave();
    bool inLine() const { return m_place >= 0; }

private:
    bool openFile();

    QString m_database;
    int m_fd = -1;
    bool m_unusable = false;
    std::int64_t m_place = -1;
};

} // namespace zx
