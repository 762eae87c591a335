#pragma once
// Shortcuts written as text in metadata and code: "ctrl+ALT+F12", "ctrl+D", "F5".
#include <QKeySequence>
#include <QList>
#include <QString>

namespace zx {

// The key combination the text names, read without regard to case. A text that names
// no key ("nonsense", "F99", "ctrl+"), more than one combination or nothing at all gives
// an empty sequence: no shortcut.
QKeySequence parseShortcut(const QString& text);

// The keys a tool-bar button takes, by the button's object name ("BT_save": ctrl+S), the
// same in every window and dialog that has such a button; none for a name not listed.
// Keys a clerk knows from other programs, one per button, none that a grid, an editor or
// a window's built-in action uses (Insert, Delete, Enter, Tab, Esc, F2, F4, F5, ctrl+D,
// ctrl+F, ctrl+C/V/X/Z/A), and no two buttons share one.
struct ButtonKeys {
    const char* button;
    QList<QKeySequence> keys;
};
const QList<ButtonKeys>& buttonKeyTable();

} // namespace zx
