#pragma once
// The keyboard in tests of windows. The window system activates a window in its own time,
// and in one process running many tests it may activate another window than the one a
// test means: so a test never waits for that. It gives the keyboard at once (the window
// made the active one, the widget focused) and sends each key to the widget it means,
// found in that widget's own window, never to whatever has the focus of the program.
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace zx::test {

// Makes the window of `w` the active one at once, as a click on it would.
inline void activate(QWidget* w)
{
    QApplication::setActiveWindow(w->window());
}

// Gives `target` the keyboard: its window active, `target` focused.
inline void giveKeyboard(QWidget* target)
{
    activate(target);
    target->setFocus(Qt::OtherFocusReason);
}

// Where keys typed into `w` go: the widget of its window that has the keyboard when that
// is inside `w` (a grid's open cell editor, say), else `w` itself.
inline QWidget* keyTarget(QWidget* w)
{
    QWidget* f = w->window()->focusWidget();
    return f && (f == w || w->isAncestorOf(f)) ? f : w;
}

inline void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(keyTarget(w), key, modifiers);
}

inline void type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClicks(keyTarget(w), QString(c));
}

} // namespace zx::test
