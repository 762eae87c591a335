/*
 * Sets up task buttons as checkable, flat, text-only tool buttons that never take focus, and keeps
 * the strip in one shared pointer.
 */
#include "platform/widgets/TaskButton.h"

#include <QPointer>
#include <QToolBar>

namespace zx {

namespace {
// A QPointer becomes null once the strip is destroyed, so taskStrip() then returns null.
QPointer<QToolBar> g_strip;
}

TaskButton::TaskButton(const QString& caption, const QString& hint, QWidget* parent) : QToolButton(parent)
{
    setText(caption);
    setToolTip(hint);
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMinimumSize(MinWidth, Height);
    setFocusPolicy(Qt::NoFocus);
}

QToolBar* taskStrip()
{
    return g_strip.data();
}

void setTaskStrip(QToolBar* strip)
{
    g_strip = strip;
}

} // namespace zx
