#pragma once
// The key hooks a template sets on a data grid or a data-aware editor, and the one way both
// run them: onKeyDown first (true consumes the key), then onKeyPress for a typed character
// (QChar() drops it; another character goes to the widget in its place).
#include <QChar>

#include <functional>

class QKeyEvent;
class QObject;
class QWidget;

namespace zx {

struct KeyHooks {
    // Before the widget's own handling of a key (also while a grid cell is being edited);
    // true consumes it.
    std::function<bool(QKeyEvent*)> onKeyDown;
    // For typed characters; setting the character to QChar() drops it.
    std::function<void(QChar&)> onKeyPress;

    // Runs the hooks for `e` on its way to `target`; true (the key taken) when they consumed
    // it or `owner` went away in them. A replaced character is sent to `target` in its place
    // with `skip` set, so that the hooks do not run on it again.
    bool runKeyHooks(QKeyEvent* e, QObject* owner, QWidget* target, bool& skip) const;
};

} // namespace zx
