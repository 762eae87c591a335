#include "platform/widgets/DateBox.h"

#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataEditors.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopedValueRollback>

namespace zx {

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
    popUpCalendar(this, date(), [this](QDate d) { setDate(d); });
}

} // namespace zx
