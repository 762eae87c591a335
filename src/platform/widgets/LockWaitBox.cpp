/*
 * Implements Connection's lock waiter with one shared wait box. wait() creates the box on first
 * need, then runs a local event loop until the given milliseconds pass or the user cancels. Nested
 * waits reuse the box, counted in m_waits, and finished() deletes it only when no wait is still
 * running.
 */
#include "platform/widgets/LockWaitBox.h"

#include "platform/widgets/Messages.h"

#include <QDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

namespace zx {

LockWaitBox::~LockWaitBox()
{
    delete m_box.data();
}

bool LockWaitBox::wait(int ms)
{
    if (!m_box) {
        m_cancelled = false;
        m_box = showWaitBox(QStringLiteral("lockWaitBox"), QStringLiteral("正在等待其他用户完成保存…"),
                            [this] { m_cancelled = true; });
    }
    ++m_waits;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QObject::connect(m_box, &QDialog::rejected, &loop, &QEventLoop::quit);
    QObject::connect(m_box->findChild<QPushButton*>(QStringLiteral("cancel")), &QPushButton::clicked, &loop,
                     &QEventLoop::quit);
    // Once cancelled, each later wait returns false at once without running the loop.
    if (!m_cancelled)
        loop.exec();
    --m_waits;
    return !m_cancelled;
}

void LockWaitBox::finished()
{
    if (m_waits > 0)
        return; // an outer wait still shows it
    delete m_box.data();
    m_cancelled = false;
}

void installLockWaitBox()
{
    static LockWaitBox* box = new LockWaitBox; // lives as long as the program
    Connection::setLockWaiter(box);
}

} // namespace zx
