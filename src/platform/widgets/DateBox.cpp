#include "platform/widgets/DateBox.h"

#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOption>

namespace zx {

namespace {

QIcon downArrow(const QWidget* w)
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

} // namespace

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    m_button = addAction(downArrow(this), QLineEdit::TrailingPosition);
    connect(m_button, &QAction::triggered, this, &DateBox::showCalendar);
}

QDate DateBox::date() const
{
    const QString t = text().trimmed();
    return t.isEmpty() ? QDate() : fmt::parseDate(t);
}

void DateBox::setDate(QDate d)
{
    setText(d.isValid() ? fmt::dateText(d) : QString());
}

bool DateBox::checkDate()
{
    if (m_checking)
        return date().isValid();
    QScopedValueRollback<bool> once(m_checking, true);
    QPointer<DateBox> self(this);
    QString ok;
    const bool valid = guard(this, [&] {
        const QString t = text().trimmed();
        ok = checkedDateText(t, m_caption);
        if (ok.isEmpty())
            throw FieldError(badValueMessage(t, QStringLiteral("日期"), m_caption));
    });
    if (!self)
        return false;
    if (valid) {
        if (ok != text())
            setText(ok);
        return true;
    }
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

void DateBox::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Another window (the refusal's own box) or the calendar takes the focus: not left.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    if (!date().isValid())
        checkDate();
}

void DateBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !checkDate())
        return;
    QLineEdit::keyPressEvent(e);
}

void DateBox::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    auto* cal = new QCalendarWidget(this);
    cal->setWindowFlags(Qt::Popup);
    cal->setAttribute(Qt::WA_DeleteOnClose);
    cal->setSelectedDate(date().isValid() ? date() : QDate::currentDate());
    auto pick = [this, cal](QDate d) {
        cal->close();
        setDate(d);
    };
    connect(cal, &QCalendarWidget::clicked, this, pick);
    connect(cal, &QCalendarWidget::activated, this, pick);
    cal->move(mapToGlobal(QPoint(0, height())));
    cal->show();
    cal->setFocus(Qt::PopupFocusReason);
}

} // namespace zx
