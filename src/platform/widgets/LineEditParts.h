#pragma once
// What the line edits that take a date or a pick share (the data-aware editors and the
// plain date box): the drop-down arrow of their button, the calendar it opens, and the
// whole date selected on entry. Kept apart so that neither of them calls into the other.
#include <QDate>
#include <QIcon>

#include <functional>

class QLineEdit;
class QWidget;

namespace zx {

// The drop-down arrow an editor's button shows.
QIcon arrowIcon(const QWidget* w);
// Opens a calendar just below `under` on `current` (today when invalid); a day clicked or
// chosen with Enter closes it and goes to `pick`. Returns the calendar, deleted on close.
QWidget* popUpCalendar(QWidget* under, QDate current, const std::function<void(QDate)>& pick);

// A date box holds its whole date selected after every click in it (the first, a second
// one, one after a refusal) and when Tab enters it, so that a date typed replaces it as in
// the grid's date cells; keys typed from the box's start over a whole date replace it too,
// instead of pushing digits into it ("2026-1214-15").
void selectWholeDateOnEntry(QLineEdit* box);

} // namespace zx
