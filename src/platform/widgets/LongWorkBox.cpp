#include "platform/widgets/LongWorkBox.h"

#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

namespace zx {

namespace {

// The window the work is for, by its caption ("3007_收费汇总"): the active one, else the one
// with the focus (no window manager to activate it); empty when neither is known.
QString activeCaption()
{
    const QWidget* w = QApplication::activeWindow();
    if (!w && QApplication::focusWidget())
        w = QApplication::focusWidget()->window();
    return w ? w->windowTitle().trimmed() : QString();
}

bool within(const QObject* o, const QObject* box)
{
    for (; o; o = o->parent())
        if (o == box)
            return true;
    return false;
}

} // namespace

LongWorkBox::~LongWorkBox()
{
    delete m_box.data();
}

bool LongWorkBox::going(int, bool cancellable)
{
    if (m_serving || (m_cancelled && cancellable))
        return !m_cancelled;
    // Another box already shows for this work (reading every row, waiting for a lock): it
    // speaks for it, and its own 取消 stops it.
    QWidget* modal = QApplication::activeModalWidget();
    if (!m_box && modal && (qobject_cast<QProgressDialog*>(modal) || modal->objectName() == QLatin1String("lockWaitBox")))
        return true;
    if (!m_box) {
        const QString what = activeCaption();
        m_box = showWaitBox(QStringLiteral("longWorkBox"),
                            what.isEmpty() ? QStringLiteral("正在处理数据，请稍候……")
                                           : QStringLiteral("正在处理“%1”的数据，请稍候……").arg(what),
                            [this] { cancel(); });
    }
    // A write, or a sort in memory, cannot stop midway: its box says only that it runs,
    // with no 取消 that would do nothing.
    if (QPushButton* button = m_box->findChild<QPushButton*>(QStringLiteral("cancel")))
        button->setVisible(cancellable);
    serve();
    return !(m_cancelled && cancellable);
}

void LongWorkBox::serve()
{
    // Inside the statement: the windows are painted and the box answers, but no other
    // timer fires (reading rows between events, sums: SQL on this connection).
    QScopedValueRollback<bool> serving(m_serving, true);
    qApp->installEventFilter(this);
    QApplication::processEvents();
    qApp->removeEventFilter(this);
}

void LongWorkBox::untilWorkEnds()
{
    // A timer fires no sooner than the program waits for the user again (timers wait
    // while a statement is served).
    if (!m_workEnded) {
        m_workEnded = new QTimer(this);
        m_workEnded->setSingleShot(true);
        m_workEnded->setInterval(0);
        connect(m_workEnded, &QTimer::timeout, this, [this] {
            m_cancelled = false;
            delete m_box.data();
        });
    }
    m_workEnded->start();
}

void LongWorkBox::cancel()
{
    // The work goes on being stopped until it has ended.
    m_cancelled = true;
    untilWorkEnds();
}

void LongWorkBox::finished()
{
    // 取消 pressed as the statement ended still stops the rest of the work.
    if (m_box && !m_serving)
        serve();
    // The box stays for the rest of the work: its next statement shows in it, and a press
    // on it between two statements is not lost on the window below.
    if (m_box)
        untilWorkEnds();
}

bool LongWorkBox::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Timer:
    case QEvent::ZeroTimerEvent:
        // Left for later: a timer fires again at its next turn, once the work is done.
        if (!within(watched, m_box))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void installLongWorkBox()
{
    static LongWorkBox* box = new LongWorkBox;  // lives as long as the program
    setLongStatementWatcher(box);
}

} // namespace zx
