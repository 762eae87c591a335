#include "platform/widgets/LockWaitBox.h"

#include "platform/widgets/Messages.h"

#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zx {

LockWaitBox::~LockWaitBox()
{
    delete m_box.data();
}

bool LockWaitBox::wait(int ms)
{
    if (!m_box) {
        m_cancelled = false;
        auto* box = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        box->setObjectName(QStringLiteral("lockWaitBox"));
        box->setWindowTitle(messageCaption());
        // Modal for the whole program: while the command waits, no other window takes a
        // click or a key; only the box's own button.
        box->setWindowModality(Qt::ApplicationModal);
        auto* text = new QLabel(QStringLiteral("正在等待其他用户完成保存…"), box);
        auto* cancel = new QPushButton(QStringLiteral("取消"), box);
        cancel->setObjectName(QStringLiteral("cancel"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(text);
        layout->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, box, [this] { m_cancelled = true; });
        // Closing the box is giving up too.
        QObject::connect(box, &QDialog::rejected, box, [this] { m_cancelled = true; });
        m_box = box;
        box->show();
    }
    ++m_waits;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QObject::connect(m_box, &QDialog::rejected, &loop, &QEventLoop::quit);
    QObject::connect(m_box->findChild<QPushButton*>(QStringLiteral("cancel")), &QPushButton::clicked, &loop,
                     &QEventLoop::quit);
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
