/*
 * The base of the template windows. Each one deletes itself once a close is accepted and records
 * that close in m_closed. It owns at most one TaskButton, placed on the strip taskStrip() returns
 * and checked only while this window is active. The return button's visibility is stored apart
 * from the button, so a value set before setReturnButton() is applied when the button arrives.
 */
#include "platform/widgets/FormTemplate.h"

#include "platform/widgets/TaskButton.h"

#include <QAbstractButton>
#include <QEvent>
#include <QToolBar>

namespace zx {

FormTemplate::FormTemplate() : QWidget(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

FormTemplate::~FormTemplate()
{
    // The button sits on the main window's strip but belongs to this window.
    delete m_taskButton.data();
}

TaskButton* FormTemplate::taskButton() const
{
    return m_taskButton.data();
}

void FormTemplate::setReturnVisible(bool visible)
{
    m_returnVisible = visible;
    if (m_returnButton)
        m_returnButton->setVisible(visible);
}

void FormTemplate::setReturnButton(QAbstractButton* button)
{
    m_returnButton = button;
    if (button)
        button->setVisible(m_returnVisible);
}

TaskButton* FormTemplate::addTaskButton(const QString& caption, const QString& hint)
{
    // A second call replaces the earlier button; the guarded pointer makes this a no-op when there
    // was none.
    delete m_taskButton.data();
    auto* b = new TaskButton(caption, hint);
    m_taskButton = b;
    // Without a strip the button has no parent, but the destructor still frees it.
    if (QToolBar* strip = taskStrip())
        strip->addWidget(b);
    connect(b, &QAbstractButton::clicked, this, &FormTemplate::labelClick);
    syncTaskButton();
    return b;
}

void FormTemplate::labelClick()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // Activation may not be immediate, so the ActivationChange event syncs the button again.
    syncTaskButton();
}

void FormTemplate::syncTaskButton()
{
    if (m_taskButton)
        m_taskButton->setChecked(isActiveWindow());
}

void FormTemplate::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange)
        syncTaskButton();
    QWidget::changeEvent(event);
}

bool FormTemplate::event(QEvent* event)
{
    // Seen after the template's own close handler, whatever it overrides.
    const bool done = QWidget::event(event);
    if (event->type() == QEvent::Close && event->isAccepted())
        m_closed = true;
    return done;
}

} // namespace zx
