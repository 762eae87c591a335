#include "platform/widgets/LineEditParts.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>

namespace zx {

QIcon arrowIcon(const QWidget* w)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOption opt;
    opt.initFrom(w);
    opt.rect = pm.rect().adjusted(3, 4, -3, -4);
    opt.state = QStyle::State_Enabled;
    w->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &opt, &p, w);
    return QIcon(pm);
}

QWidget* popUpCalendar(QWidget* under, QDate current, const std::function<void(QDate)>& pick)
{
    auto* cal = new QCalendarWidget(under);
    cal->setWindowFlags(Qt::Popup);
    cal->setAttribute(Qt::WA_DeleteOnClose);
    cal->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    auto picked = [cal, pick](QDate d) {
        cal->close();
        pick(d);
    };
    QObject::connect(cal, &QCalendarWidget::clicked, under, picked);
    QObject::connect(cal, &QCalendarWidget::activated, under, picked);
    cal->move(under->mapToGlobal(QPoint(0, under->height())));
    cal->show();
    cal->setFocus(Qt::PopupFocusReason);
    return cal;
}

namespace {

// A date in full, real or not ("2026-02-30" refused a moment ago): typed over as a whole.
bool holdsWholeDate(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\s*\\d{1,4}-\\d{1,2}-\\d{1,2}\\s*$"));
    return shape.match(text).hasMatch();
}

class WholeDateOnEntry : public QObject {
public:
    explicit WholeDateOnEntry(QLineEdit* box) : QObject(box), m_box(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Every click, not only the one that gives the focus: a second click, or one
            // after a refusal took the focus away and gave it back, would otherwise leave
            // the caret inside the date and push what is typed into it.
            m_clicked = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            m_double = event->type() == QEvent::MouseButtonDblClick;
            break;
        case QEvent::MouseButtonRelease:
            // The click placed the caret first: the date is selected after it. A stretch the
            // clerk dragged over stays his choice; a double-click's part of a date does not.
            if (m_clicked && (m_double || !m_box->hasSelectedText()) && holdsWholeDate(m_box->text()))
                m_box->selectAll();
            m_clicked = false;
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString typed = key->text();
            if (!m_box->isReadOnly() && !m_box->hasSelectedText() && m_box->cursorPosition() == 0 &&
                typed.size() == 1 && typed.at(0).isDigit() && holdsWholeDate(m_box->text()))
                m_box->selectAll();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit* m_box;
    bool m_clicked = false;
    bool m_double = false;
};

} // namespace

void selectWholeDateOnEntry(QLineEdit* box)
{
    new WholeDateOnEntry(box);
}

} // namespace zx
