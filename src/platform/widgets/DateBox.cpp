/*
 * A date kept as text in a line edit. date() parses the trimmed text and setDate() writes a
 * formatted one. checkDate() runs checkedDateText inside guard, where an empty result throws a
 * FieldError naming the caption; guard's result then decides the outcome. A valid text is written
 * back in checked form; an invalid one pulls the focus back and selects everything. Leaving the
 * box and pressing Enter both run the check, while F4, Alt+Down or the trailing arrow open the
 * calendar.
 */
#include "platform/widgets/DateBox.h"

#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/LineEditParts.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace zx {

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    selectWholeDateOnEntry(this);
    m_button = addAction(arrowIcon(this), QLineEdit::TrailingPosition);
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
    // A nested call, made while a check is still running, only reports whether the text parses, so
    // no second refusal is raised.
    if (m_checking)
        return date().isValid();
    QScopedValueRollback<bool> once(m_checking, true);
    // Watches for the box being destroyed while guard runs; if it is, nothing of it is touched
    // afterwards.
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
        // Only a differing text is written, since QLineEdit::setText resets the cursor and the
        // undo history.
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
    // An already valid date needs no check, so leaving a good box stays silent.
    if (!date().isValid())
        checkDate();
}

void DateBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    // A refused date swallows Enter, so QLineEdit never sees it and emits no returnPressed for the
    // bad text.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !checkDate())
        return;
    QLineEdit::keyPressEvent(e);
}

void DateBox::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    popUpCalendar(this, date(), [this](QDate d) { setDate(d); });
}

} // namespace zx
