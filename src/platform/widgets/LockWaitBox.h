#pragma once
// The box a write shows while it waits for another program's lock: after about a second
// "正在等待其他用户完成保存…" with 取消; the wait goes on while the user lets it, and
// 取消 ends the command with nothing written (see Connection::LockWaiter).
#include "platform/db/Connection.h"

#include <QPointer>

class QDialog;

namespace zx {

class LockWaitBox : public Connection::LockWaiter {
public:
    LockWaitBox() = default;
    ~LockWaitBox() override;
    LockWaitBox(const LockWaitBox&) = delete;
    LockWaitBox& operator=(const LockWaitBox&) = delete;

    bool wait(int ms) override;
    void finished() override;

    // The box while it shows (object name "lockWaitBox", its button "取消"), else nullptr.
    QDialog* box() const { return m_box; }

private:
    QPointer<QDialog> m_box;
    bool m_cancelled = false;
    int m_waits = 0;  // waits in progress (a nested one shares the box)
};

// Puts the program's wait box in force for every connection (at start-up).
void installLockWaitBox();

} // namespace zx
