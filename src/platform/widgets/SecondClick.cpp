#include "platform/widgets/SecondClick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QStyleHints>

#include <cmath>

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
        const auto* e = static_cast<QMouseEvent*>(event);
        // One press reaches the window first, then the widget under it, then its parents
        // while none takes it, perhaps again as a double-click event: it is told by its
        // time and place.
        if (!m_current.sameAs(*e)) {
            m_first = m_current;
            m_current = Press{e->timestamp(), e->globalPosition(), e->button(), {}, {}, false};
            m_second = !m_firstWasSecond && m_first.startsDoubleClick(*e);
            m_firstWasSecond = m_second;  // a third press starts afresh, as the system counts
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button)
            return false;
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!m_current.seenOnButton) {
            m_current.seenOnButton = true;
            m_current.button = button;
            m_current.at = at;
        }
        // The first half's button is gone, moved, or another: this one was not aimed at.
        return m_second && (m_first.button != button || m_first.at != at);
    }

private:
    struct Press {
        ulong time = 0;
        QPointF global;
        Qt::MouseButton mouseButton = Qt::NoButton;
        QPointer<QAbstractButton> button;  // the button it pressed; null when none, or closed since
        QRect at;                          // where that button stood then
        bool seenOnButton = false;

        bool sameAs(const QMouseEvent& e) const
        {
            return mouseButton != Qt::NoButton && e.timestamp() == time && e.globalPosition() == global
                   && e.button() == mouseButton;
        }
        bool startsDoubleClick(const QMouseEvent& e) const
        {
            const auto* hints = QGuiApplication::styleHints();
            const qreal distance = hints->mouseDoubleClickDistance();
            return mouseButton != Qt::NoButton && e.button() == mouseButton && e.timestamp() >= time
                   && e.timestamp() - time < ulong(hints->mouseDoubleClickInterval())
                   && std::abs(e.globalPosition().x() - global.x()) <= distance
                   && std::abs(e.globalPosition().y() - global.y()) <= distance;
        }
    };

    Press m_first;    // the press before the current one
    Press m_current;  // the press being delivered
    bool m_second = false;          // the current press is the second half of a double-click
    bool m_firstWasSecond = false;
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
