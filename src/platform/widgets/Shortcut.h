#pragma once
// Shortcuts written as text in metadata and code: "ctrl+ALT+F12", "ctrl+D", "F5".
#include <QKeySequence>
#include <QString>

namespace zx {

// The key combination the text names, read without regard to case. A text that names
// no key ("nonsense", "F99", "ctrl+"), more than one combination or nothing at all gives
// an empty sequence: no shortcut.
QKeySequence parseShortcut(const QString& text);

} // namespace zx
