#include "templates/frame/TypedCodes.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataGrid.h"
#include "shell/main.h"
#include "templates/frame/ListFrame.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace {

QSet<QWidget*> shownWindows()
{
    QSet<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out.insert(w);
    return out;
}

// A picker whose list holds no row: the code typed matches nothing it offers.
bool offersNothing(QWidget* picker)
{
    const auto* list = qobject_cast<ListFrame*>(picker);
    const zx::DataSet* rows = list && list->dbg1 ? list->dbg1->dataSet() : nullptr;
    return rows && rows->isActive() && rows->isEmpty();
}

} // namespace

TypedCodes::TypedCodes(QWidget* window) : QObject(window), m_window(window)
{
    if (mainform)
        connect(mainform.data(), &Tmainform::lookupAsked, this, &TypedCodes::asked);
}

void TypedCodes::note(zx::DataSet* rows, const QString& field, zx::DataGrid* grid, std::function<void()> lookUp)
{
    if (!rows || !rows->isActive() || rows->currentRow() < 0 || field.isEmpty())
        return;
    const qint64 row = rows->bookmark();
    // Typed again before it was looked up: once, where it now stands in the order.
    m_codes.removeIf([&](const Code& c) {
        return c.rows == rows && c.row == row && c.field.compare(field, Qt::CaseInsensitive) == 0;
    });
    m_codes.append({rows, field, row, grid, std::move(lookUp)});
    schedule();
}

void TypedCodes::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        zx::guard(m_window, [this] { lookUpAll(); });
    });
}

void TypedCodes::asked(zx::DataSet* target, const QString& field)
{
    if (!target || m_codes.isEmpty())
        return;
    const qint64 row = target->bookmark();
    m_codes.removeIf([&](const Code& c) {
        return c.rows == target && c.row == row && c.field.compare(field, Qt::CaseInsensitive) == 0;
    });
}

void TypedCodes::forget()
{
    m_codes.clear();
}

bool TypedCodes::lookUpAll(bool forCommand)
{
    if (m_busy)
        return true;
    if (m_picker && forCommand && offersNothing(m_picker))
        m_picker->close();
    if (m_picker && m_picker->isVisible()) {
        m_picker->raise();
        m_picker->activateWindow();
        return false;
    }
    QScopedValueRollback<bool> busy(m_busy, true);
    while (!m_codes.isEmpty()) {
        const Code code = m_codes.takeFirst();
        if (!lookUp(code, forCommand))
            return false;
    }
    return true;
}

bool TypedCodes::lookUp(const Code& code, bool forCommand)
{
    zx::DataSet* rows = code.rows;
    if (!rows || !rows->isActive() || rows->currentRow() < 0)
        return true;
    const qint64 at = rows->bookmark();
    if (at != code.row && (!code.grid || !rows->gotoBookmark(code.row)))
        return true; // an editor's record that is no longer current, or a row gone
    // Where the clerk went on to: the lookup's own move of the keyboard is for Enter.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const int column = code.grid ? code.grid->selectedIndex() : -1;
    const QSet<QWidget*> before = shownWindows();
    code.lookUp();
    for (QWidget* w : shownWindows()) {
        if (before.contains(w))
            continue;
        if (forCommand && offersNothing(w)) {
            w->close();
            continue;
        }
        // A picker to choose from: the row stays current for its return, and the codes
        // typed after this one wait for it.
        m_picker = w;
        connect(w, &QObject::destroyed, this, [this] { schedule(); });
        return false;
    }
    // Filled at once: the clerk's row, cell and keyboard are theirs again.
    if (rows && rows->isActive() && at != code.row)
        rows->gotoBookmark(at);
    if (code.grid && column >= 0 && code.grid->selectedIndex() != column)
        code.grid->setSelectedIndex(column);
    if (focus && QApplication::focusWidget() != focus)
        focus->setFocus(Qt::OtherFocusReason);
    return true;
}
