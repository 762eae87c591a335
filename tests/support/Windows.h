#pragma once
// Freeing what a test of windows leaves behind: the deletes a closed window posted, and
// every template window still open (a window may free others with it).
#include "platform/widgets/FormTemplate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>

namespace zx::test {

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void closeTemplateWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<zx::FormTemplate*>(w))
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    flushDeletes();
}

} // namespace zx::test
