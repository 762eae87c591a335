/*
 * Runs a widget's KeyHooks on one key event. onKeyDown goes first and takes the key when it
 * returns true; otherwise onKeyPress may rewrite the first typed character. A null character
 * swallows the key, and a different one is sent to the target as a new event.
 */
#include "platform/widgets/KeyHooks.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWidget>

namespace zx {

bool KeyHooks::runKeyHooks(QKeyEvent* e, QObject* owner, QWidget* target, bool& skip) const
{
    QPointer<QObject> alive(owner);  // a hook may close the window, and the widget with it
    if (onKeyDown && onKeyDown(e)) {
        e->accept();
        return true;
    }
    if (!alive)
        return true;
    if (onKeyPress && !e->text().isEmpty()) {
        const QChar was = e->text().at(0);
        QChar ch = was;
        onKeyPress(ch);
        if (!alive)
            return true;
        if (ch.isNull()) {
            e->accept();
            return true;
        }
        if (ch != was) {
            QKeyEvent again(e->type(), e->key(), e->modifiers(), QString(ch), e->isAutoRepeat(), ushort(e->count()));
            // skip stays true only while the new event is delivered, so the target's handler does
            // not run the hooks on it.
            QScopedValueRollback<bool> g(skip, true);
            QCoreApplication::sendEvent(target, &again);
            e->accept();
            return true;
        }
    }
    return false;
}

} // namespace zx
