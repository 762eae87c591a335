#pragma once
// A window's entry on the main window's strip of open windows: caption from the form
// name, pressed while its window is the active one; a click brings the window forward.
#include <QToolButton>

class QToolBar;

namespace zx {

class TaskButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int MinWidth = 65;
    static constexpr int Height = 21;

    TaskButton(const QString& caption, const QString& hint, QWidget* parent = nullptr);
};

// The strip that task buttons join (the main window's `Toolbar_formlist`); null while
// no main window is up, and then the buttons stay off any strip.
QToolBar* taskStrip();
void setTaskStrip(QToolBar* strip);

} // namespace zx
