#include "platform/widgets/SecondClick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QStyleHints>

namespace zx {

namespace {

class SecondClickFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button)
            return false;
        const auto* e = static_cast<QMouseEvent*>(event);
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        const bool soon = m_pressed && e->timestamp() >= m_time
                          && e->timestamp() - m_time <= ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        if (soon && (m_last != button || m_at != at))
            return true; // the first click's button is gone or moved: this one was not aimed at
        m_pressed = true;
        m_last = button;
        m_at = at;
        m_time = e->timestamp();
        return false;
    }

private:
    bool m_pressed = false;
    QPointer<QAbstractButton> m_last; // null once its window has closed
    QRect m_at;
    ulong m_time = 0;
};

} // namespace

void guardSecondClicks()
{
    static QPointer<SecondClickFilter> filter;
    if (filter || !qApp)
        return;
    filter = new SecondClickFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace zx
