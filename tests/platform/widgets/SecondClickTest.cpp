// The second click of a double-click acts only on the button the first one pressed, where
// that button still stands: not on another button that came under the pointer because the
// first click closed its window or moved the buttons. Any press that is no second half of
// a double-click (another place, after the interval) acts as it falls.
#include "platform/widgets/SecondClick.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Presses and releases the left button at `global` as the window system hands it over,
// at the time `t`: the system counts double-clicks itself and delivers them as such.
void click(QWidget* window, QPoint global, ulong t)
{
    QPointer<QWindow> handle(window->windowHandle());
    const QPointF local = handle->mapFromGlobal(global);
    qt_handleMouseEvent(handle, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, int(t));
    QCoreApplication::processEvents();
    if (handle)
        qt_handleMouseEvent(handle, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                            int(t));
    QCoreApplication::processEvents();
}

// A window of buttons as a toolbar has them: `one` and `two` side by side, `far` below,
// a text box to the right; and a picker window over `one`, holding `top`.
struct Buttons {
    std::unique_ptr<QWidget> window{new QWidget};
    QPushButton* one = new QPushButton(QStringLiteral("一"), window.get());
    QPushButton* two = new QPushButton(QStringLiteral("二"), window.get());
    QPushButton* far = new QPushButton(QStringLiteral("远"), window.get());
    QLineEdit* edit = new QLineEdit(window.get());
    QPointer<QWidget> picker = new QWidget;
    QPushButton* top = new QPushButton(QStringLiteral("返回"), picker);
    std::map<QString, int> clicks;

    Buttons()
    {
        window->setGeometry(100, 100, 400, 200);
        one->setGeometry(10, 10, 80, 24);
        two->setGeometry(91, 10, 80, 24);  // one pixel apart
        far->setGeometry(10, 120, 80, 24);
        edit->setGeometry(220, 10, 120, 24);
        for (QPushButton* b : {one, two, far, top})
            QObject::connect(b, &QPushButton::clicked, [this, b] { ++clicks[b->text()]; });
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    ~Buttons() { delete picker.data(); }

    // The picker's button right over `one`.
    void openPicker()
    {
        picker->setWindowFlags(Qt::Tool);
        picker->setGeometry(window->geometry().topLeft().x() + 10, window->geometry().topLeft().y() + 10, 80, 24);
        top->setGeometry(0, 0, 80, 24);
        picker->show();
        (void)QTest::qWaitForWindowExposed(picker.data());
    }
    QPoint at(QWidget* w, QPoint local) const { return w->mapToGlobal(local); }
};

TEST(SecondClick, DropsOnlyASecondHalfThatLandsOnAnotherButton)
{
    zx::guardSecondClicks();
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    ASSERT_GE(distance, 3) << "the buttons side by side are closer than the double-click distance";
    const ulong soon = interval / 2;
    const ulong late = interval + 100;

    // Where each press falls, relative to the window of buttons.
    using Where = std::function<QPoint(Buttons&)>;
    const Where oneRightEdge = [](Buttons& b) { return b.at(b.one, QPoint(78, 12)); };
    const Where oneMiddle = [](Buttons& b) { return b.at(b.one, QPoint(40, 12)); };
    const Where twoLeftEdge = [](Buttons& b) { return b.at(b.two, QPoint(1, 12)); };
    const Where farButton = [](Buttons& b) { return b.at(b.far, QPoint(40, 12)); };
    const Where textBox = [](Buttons& b) { return b.at(b.edit, QPoint(10, 12)); };
    const struct {
        const char* name;
        Where first;
        std::function<void(Buttons&)> meanwhile;  // what the first click's command did
        Where between;                            // a press between the two, if any
        ulong after;                              // the second press, after the first
        Where second;
        std::map<QString, int> clicks;
    } cases[] = {
        {"the same button twice takes both", oneMiddle, {}, {}, soon, oneMiddle, {{"一", 2}}},
        {"the same button after the interval", oneMiddle, {}, {}, late, oneMiddle, {{"一", 2}}},
        {"another button within the distance, soon: not aimed at", oneRightEdge, {}, {}, soon, twoLeftEdge,
         {{"一", 1}}},
        {"another button within the distance, after the interval", oneRightEdge, {}, {}, late, twoLeftEdge,
         {{"一", 1}, {"二", 1}}},
        {"another button far off, soon", oneMiddle, {}, {}, soon, farButton, {{"一", 1}, {"远", 1}}},
        {"a press in a text box between starts afresh", oneRightEdge, {}, textBox, soon, twoLeftEdge,
         {{"一", 1}, {"二", 1}}},
        {"another button moved under the pointer takes none", oneMiddle,
         [](Buttons& b) {
             b.one->hide();
             b.two->move(b.one->pos());
         },
         {}, soon, oneMiddle, {{"一", 1}}},
        {"the first button moved away, back under the pointer: none", oneMiddle,
         [](Buttons& b) { b.one->move(b.one->x() + 2, b.one->y()); }, {}, soon, oneMiddle, {{"一", 1}}},
        {"the picker's button closed its window: the button beneath takes none", oneMiddle,
         [](Buttons& b) { delete b.picker.data(); }, {}, soon, oneMiddle, {{"返回", 1}}},
    };
    static ulong t = 1000000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Buttons b;
        const bool overPicker = std::string(c.name).find("picker") != std::string::npos;
        if (overPicker)
            b.openPicker();
        QWidget* firstWindow = overPicker ? b.picker.data() : b.window.get();
        t += 100000;
        click(firstWindow, c.first(b), t);
        if (c.meanwhile)
            c.meanwhile(b);
        if (c.between)
            click(b.window.get(), c.between(b), t + soon / 2);
        click(b.window.get(), c.second(b), t + c.after);
        EXPECT_EQ(b.clicks, c.clicks);
    }
}

} // namespace
