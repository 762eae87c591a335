/*
 * Turns shortcut text into a QKeySequence. Each "+"-separated part is first put into Qt's portable
 * spelling, then QKeySequence::fromString parses the joined text. Anything that is not exactly one
 * combination with a real key becomes the empty sequence. The file also holds the fixed table of
 * tool-bar button keys, built once.
 */
#include "platform/widgets/Shortcut.h"

#include <QStringList>

namespace zx {

namespace {

// Qt reads its portable text with modifiers and key names in their own spelling
// ("Ctrl+Alt+F12"); metadata writes them in any case.
QString normalisedPart(const QString& part)
{
    // Parts are trimmed, so "ctrl + s" reads the same as "ctrl+s"; the lower-case copy is only for
    // matching modifier names.
    const QString p = part.trimmed();
    const QString low = p.toLower();
    if (low == QLatin1String("ctrl") || low == QLatin1String("control"))
        return QStringLiteral("Ctrl");
    if (low == QLatin1String("alt"))
        return QStringLiteral("Alt");
    if (low == QLatin1String("shift"))
        return QStringLiteral("Shift");
    if (low == QLatin1String("meta"))
        return QStringLiteral("Meta");
    // A single character is upper-cased, so "ctrl+d" becomes "Ctrl+D".
    if (p.size() == 1)
        return p.toUpper();
    // Key names: "f5" -> "F5", "enter" -> "Enter", "pgdn" stays unknown.
    return low.left(1).toUpper() + low.mid(1);
}

} // namespace

QKeySequence parseShortcut(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QStringList parts;
    // A trailing "+" is the plus key itself ("ctrl++"), not an empty part.
    QString rest = t;
    bool plusKey = false;
    // "ctrl++" is chopped to "ctrl", which gives ["Ctrl"]; "+" is then appended and the parts are
    // joined as "Ctrl++".
    if (rest.endsWith(QLatin1String("++"))) {
        plusKey = true;
        rest.chop(2);
    } else if (rest == QLatin1String("+")) {
        return QKeySequence(Qt::Key_Plus);
    }
    for (const QString& part : rest.split(QLatin1Char('+')))
        parts << normalisedPart(part);
    if (plusKey)
        parts << QStringLiteral("+");
    // An empty part comes from texts such as "ctrl+" or "a++b" (split into "a", "", "b") and
    // rejects the whole text.
    if (parts.contains(QString()))
        return {};
    const QKeySequence seq = QKeySequence::fromString(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
    // A comma in portable text separates combinations, so a text like "ctrl+a, ctrl+b" yields two
    // and is refused.
    if (seq.count() != 1)
        return {};
    const QKeyCombination combo = seq[0];
    const Qt::Key key = combo.key();
    // A text made only of modifiers, or an unknown key name, leaves no usable key.
    if (key == Qt::Key_unknown || key == 0 || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Shift || key == Qt::Key_Meta)
        return {};
    return seq;
}

const QList<ButtonKeys>& buttonKeyTable()
{
    // Built on the first call as a function-local static. BT_postdata takes two sequences because
    // Return and the keypad's Enter are distinct keys.
    static const QList<ButtonKeys> table = {
        {"BT_adddoc", {Qt::CTRL | Qt::Key_N}},
        {"BT_newdoc", {Qt::CTRL | Qt::Key_N}},
        {"BT_ADD", {Qt::CTRL | Qt::Key_I}},
        {"BT_addchild", {Qt::CTRL | Qt::SHIFT | Qt::Key_I}},
        {"BT_save", {Qt::CTRL | Qt::Key_S}},
        {"BT_cancel", {Qt::CTRL | Qt::Key_Q}},
        {"BT_postdata", {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}},
        {"BT_deldoc", {Qt::CTRL | Qt::SHIFT | Qt::Key_D}},
        {"BT_find", {QKeySequence(Qt::Key_F3)}},
        {"BT_print", {Qt::CTRL | Qt::Key_P}},
        {"BT_link", {Qt::CTRL | Qt::Key_L}},
        {"bt_PREDOC", {Qt::CTRL | Qt::Key_PageUp}},
        {"bt_NEXTDOC", {Qt::CTRL | Qt::Key_PageDown}},
        {"BT_return", {Qt::CTRL | Qt::Key_R}},
        {"BT_exit", {Qt::CTRL | Qt::Key_W}},
    };
    return table;
}

} // namespace zx
