// The second click of a double-click acts only on the button the first one pressed, where
// that button still stands: not on another button that came under the pointer because the
// first click closed its window or moved the buttons.
#include "platform/widgets/SecondClick.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A click of the left button on `w` at the time `t`: press (or the double-click's second
// press) and release.
void click(QWidget* w, ulong t, bool second = false)
{
    const QPointF at(5, 5);
    const QPointF global = w->mapToGlobal(at);
    QPointer<QWidget> alive(w);
    QMouseEvent press(second ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(t);
    QApplication::sendEvent(w, &press);
    if (!alive)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(t);
    QApplication::sendEvent(w, &release);
}

TEST(SecondClick, ActsOnlyOnTheButtonTheFirstClickPressedWhereItStands)
{
    zx::guardSecondClicks();
    ulong t = 1000000;
    const struct {
        const char* name;
        // Between the clicks: what the first click's command did to the window.
        std::function<void(QWidget& window, QPushButton& first)> meanwhile;
        bool secondOnFirst;  // the second click lands on the first button (else on the other)
        bool soon;           // within the double-click time
        int first, other;    // clicks each button then took
    } cases[] = {
        {"a button that stays takes both clicks", [](QWidget&, QPushButton&) {}, true, true, 2, 0},
        {"another button moved under the pointer takes none", [](QWidget&, QPushButton& f) { f.hide(); }, false,
         true, 1, 0},
        {"the first button moved away, back under the pointer: none",
         [](QWidget&, QPushButton& f) { f.move(f.x(), f.y() + 30); }, true, true, 1, 0},
        {"the first click closed its window: the button beneath takes none",
         [](QWidget&, QPushButton& f) { delete f.window(); }, false, true, 1, 0},
        {"a click after the double-click time acts", [](QWidget&, QPushButton& f) { f.hide(); }, false, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto below = std::make_unique<QWidget>();
        auto* other = new QPushButton(QStringLiteral("下"), below.get());
        other->setGeometry(0, 0, 60, 24);
        below->show();
        // The first button in a window of its own over the other, as a picker over its document.
        auto* top = new QWidget;
        auto* first = new QPushButton(QStringLiteral("上"), top);
        first->setGeometry(0, 0, 60, 24);
        top->show();
        int onFirst = 0, onOther = 0;
        QObject::connect(first, &QPushButton::clicked, [&] { ++onFirst; });
        QObject::connect(other, &QPushButton::clicked, [&] { ++onOther; });
        QPointer<QWidget> topAlive(top);

        t += 100000;
        click(first, t);
        c.meanwhile(*top, *first);
        QWidget* second = c.secondOnFirst ? static_cast<QWidget*>(first) : other;
        click(second, t + (c.soon ? 150 : 5000), c.soon);
        EXPECT_EQ(onFirst, c.first);
        EXPECT_EQ(onOther, c.other);
        delete topAlive.data();
    }
}

} // namespace
