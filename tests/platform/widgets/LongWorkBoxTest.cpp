// A statement running past the threshold asks the watcher again and again; a read may be
// stopped there (SQLite's interrupt, nothing kept), a write runs to its end. The program's
// box says what runs and offers 取消 where the work can stop.
#include "platform/widgets/LongWorkBox.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/LongStatement.h"
#include "support/Keyboard.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace zx;

namespace {

// About a second of SQLite's own work under the sanitizers, a tenth without.
const QString kSlowRead = QStringLiteral(
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000000) select count(*) from n");
const QString kSlowWrite = QStringLiteral(
    "insert into t_n with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000000) "
    "select i from n");

struct Scripted : LongStatementWatcher {
    bool answer = true;
    int asked = 0;
    int ended = 0;
    bool lastCancellable = false;
    bool going(int, bool cancellable) override
    {
        ++asked;
        lastCancellable = cancellable;
        return answer;
    }
    void finished() override { ++ended; }
};

struct Threshold {
    int before = longStatementAfterMs;
    explicit Threshold(int ms) { longStatementAfterMs = ms; }
    ~Threshold() { longStatementAfterMs = before; }
};

} // namespace

TEST(LongStatement, TheWatcherIsAskedOnlyPastTheThresholdAndMayStopAReadOnly)
{
    struct Case {
        const char* what;
        QString sql;
        bool answer;
        bool asked;
        bool cancellable;
        int sqliteCode;  // 0: the statement ran to its end
    };
    const Case cases[] = {
        {"a short read", QStringLiteral("select 1"), false, false, false, 0},
        {"a long read, let go on", kSlowRead, true, true, true, 0},
        {"a long read, stopped", kSlowRead, false, true, true, SQLITE_INTERRUPT},
        {"a long write, asked to stop", kSlowWrite, false, true, false, 0},
    };
    Scripted w;
    LongStatementWatcher* old = setLongStatementWatcher(&w);
    const auto restore = qScopeGuard([old] { setLongStatementWatcher(old); });
    Threshold t(20);
    test::TestDb db({}, QStringLiteral("longstatement"));
    db.conn().rawExec(QStringLiteral("create table t_n (i integer)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.answer = c.answer;
        w.asked = w.ended = 0;
        int code = 0;
        try {
            db.conn().rawExec(c.sql);
        } catch (const DbError& e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.sqliteCode);
        EXPECT_EQ(w.asked > 0, c.asked);
        EXPECT_EQ(w.ended, c.asked ? 1 : 0) << "told once that it ended";
        if (c.asked) {
            EXPECT_EQ(w.lastCancellable, c.cancellable);
        }
    }
    w.answer = true;
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select count(*) from t_n")).toInt(), 2000000) << "the write ran whole";
    EXPECT_EQ(db.conn().scalar(kSlowRead).toInt(), 2000000) << "and the connection reads on";
}

TEST(LongWorkBox, SaysWhatRunsAndItsCancelStopsARead)
{
    LongWorkBox box;
    LongStatementWatcher* old = setLongStatementWatcher(&box);
    const auto restore = qScopeGuard([old] { setLongStatementWatcher(old); });
    Threshold t(20);
    test::TestDb db({}, QStringLiteral("longworkbox"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("3007_收费汇总"));
    window.show();
    test::activate(&window);

    // The clerk presses 取消 once the box shows (a queued call runs while the box serves).
    QString shown;
    bool cancelShown = false;
    bool done = false;
    std::function<void()> pressCancel = [&] {
        if (done)
            return;
        if (QDialog* b = box.box()) {
            shown = b->findChild<QLabel*>(QStringLiteral("text"))->text();
            auto* cancel = b->findChild<QPushButton*>(QStringLiteral("cancel"));
            cancelShown = cancel->isVisible();
            cancel->click();
            return;
        }
        QMetaObject::invokeMethod(qApp, pressCancel, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(qApp, pressCancel, Qt::QueuedConnection);
    int code = 0;
    try {
        db.conn().scalar(kSlowRead);
    } catch (const DbError& e) {
        code = e.code();
    }
    done = true;
    EXPECT_EQ(code, SQLITE_INTERRUPT);
    EXPECT_EQ(shown, QStringLiteral("正在处理“3007_收费汇总”的数据，请稍候……"));
    EXPECT_TRUE(cancelShown);
    ASSERT_TRUE(QTest::qWaitFor([&box] { return box.box() == nullptr; })) << "gone with the work";

    // A write's box, or a sort's, shows no 取消 that would do nothing: it runs whole.
    EXPECT_TRUE(box.going(1500, false));
    ASSERT_NE(box.box(), nullptr);
    EXPECT_FALSE(box.box()->findChild<QPushButton*>(QStringLiteral("cancel"))->isVisible());
    box.finished();
    EXPECT_TRUE(QTest::qWaitFor([&box] { return box.box() == nullptr; }));
}

// A report runs more than one statement (a cross tab reads its column values, then its
// rows). 取消 pressed in the first stopped only that one: the next ran to its end under a
// second box, and a press that came as a statement ended was lost with its box. It stops
// the whole of the work now, until the program waits for the user again.
TEST(LongWorkBox, ItsCancelStopsEveryReadOfTheWorkUntilTheProgramWaitsAgain)
{
    LongWorkBox box;
    LongStatementWatcher* old = setLongStatementWatcher(&box);
    const auto restore = qScopeGuard([old] { setLongStatementWatcher(old); });
    Threshold t(20);
    test::TestDb db({}, QStringLiteral("longworkwhole"));
    const auto codeOf = [&db](const QString& sql) {
        try {
            db.conn().scalar(sql);
        } catch (const DbError& e) {
            return e.code();
        }
        return 0;
    };

    // Pressed while the first read runs: the second stops too.
    bool pressed = false;
    QDialog* first = nullptr;
    std::function<void()> pressCancel = [&] {
        if (pressed)
            return;
        if (QDialog* b = box.box()) {
            pressed = true;
            first = b;
            b->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            return;
        }
        QMetaObject::invokeMethod(qApp, pressCancel, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(qApp, pressCancel, Qt::QueuedConnection);
    EXPECT_EQ(codeOf(kSlowRead), SQLITE_INTERRUPT) << "the read the box showed for";
    ASSERT_TRUE(pressed);
    {
        Threshold never(600000);  // stopped at once, not once it would show a box
        EXPECT_EQ(codeOf(kSlowRead), SQLITE_INTERRUPT) << "the next read of the same work";
    }
    EXPECT_TRUE(box.box() == nullptr || box.box() == first) << "no second box";

    // Back waiting for the user: the next work reads whole.
    ASSERT_TRUE(QTest::qWaitFor([&box] { return !box.stopped(); }));
    EXPECT_EQ(codeOf(kSlowRead), 0);

    // Pressed as the statement ended: the rest of the work stops all the same.
    ASSERT_TRUE(box.going(1500, true));
    QPushButton* cancel = box.box()->findChild<QPushButton*>(QStringLiteral("cancel"));
    QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
    box.finished();
    {
        Threshold never(600000);
        EXPECT_EQ(codeOf(kSlowRead), SQLITE_INTERRUPT);
    }
    ASSERT_TRUE(QTest::qWaitFor([&box] { return !box.stopped(); }));

    // Pressed between two statements of the work: the box is still there to press, not
    // the window below it.
    ASSERT_TRUE(box.going(1500, true));
    box.finished();
    ASSERT_NE(box.box(), nullptr) << "the box stays between the statements of the work";
    box.box()->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    {
        Threshold never(600000);
        EXPECT_EQ(codeOf(kSlowRead), SQLITE_INTERRUPT);
    }
    ASSERT_TRUE(QTest::qWaitFor([&box] { return !box.stopped() && box.box() == nullptr; }));

    // A write of the work is never stopped midway, cancelled or not.
    db.conn().rawExec(QStringLiteral("create table t_n (i integer)"));
    ASSERT_TRUE(box.going(1500, true));
    QMetaObject::invokeMethod(box.box()->findChild<QPushButton*>(QStringLiteral("cancel")), &QPushButton::click,
                              Qt::QueuedConnection);
    box.finished();
    ASSERT_TRUE(box.stopped());
    EXPECT_NO_THROW(db.conn().rawExec(kSlowWrite));
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select count(*) from t_n")).toInt(), 2000000);
}
