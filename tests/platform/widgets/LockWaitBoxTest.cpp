// A save that waits for another program's lock shows a small box after about a second;
// the save goes on once the lock is free, and 取消 ends it with nothing written and the
// edits kept to be saved again.
#include "platform/widgets/LockWaitBox.h"

#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

using namespace zx;

TEST(LockWaitBox, ASaveWaitsInABoxThatMayGiveItUp)
{
    test::TestDb db;
    db.run("create table fee (code text primary key, amount real)");
    LockWaitBox box;
    Connection::LockWaiter* previous = Connection::setLockWaiter(&box);
    DataSet fees;
    fees.setConnection(&db.conn());
    fees.setCommandText(QStringLiteral("select * from fee"));
    fees.open();
    fees.setKeyFields({QStringLiteral("code")});
    fees.append();
    fees.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("F01"));
    fees.fieldByName(QStringLiteral("amount"))->setAsFloat(12.5);
    fees.post();

    for (const bool giveUp : {true, false}) {
        SCOPED_TRACE(giveUp ? "取消" : "waited for");
        std::thread holder = test::holdWriteLock(db.path(), 2500);
        // What the user sees a little after the first second, and the answer.
        QString shown;
        QTimer::singleShot(1400, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                if (!dialog || dialog->objectName() != QStringLiteral("lockWaitBox") || !dialog->isVisible())
                    continue;
                for (const QLabel* l : dialog->findChildren<QLabel*>())
                    shown += l->text();
                auto* cancel = dialog->findChild<QPushButton*>();
                shown += QLatin1Char('|') + (cancel ? cancel->text() : QString());
                if (giveUp && cancel)
                    cancel->click();
            }
        });
        // The list window's save: one transaction, the changes merged after its commit.
        Connection& c = db.conn();
        QString failed;
        try {
            c.begin();
            fees.applyUpdates(-1, DataSet::Merge::Later);
            c.commit();
            fees.mergeApplied();
        } catch (const DbError& e) {
            failed = e.message();
            c.rollback();
        }
        holder.join();
        EXPECT_EQ(shown, QStringLiteral("正在等待其他用户完成保存…|取消"));
        EXPECT_EQ(box.box(), nullptr) << "the box goes with the wait";
        EXPECT_FALSE(c.inTransaction());
        const int stored = c.scalar(QStringLiteral("select count(*) from fee where code='F01' and amount=12.5")).toInt();
        if (giveUp) {
            EXPECT_EQ(failed, QStringLiteral("已取消：其他用户正在保存，本次修改没有写入"));
            EXPECT_EQ(stored, 0);
            EXPECT_EQ(fees.changeCount(), 1) << "the edits stay to be saved again";
        } else {
            EXPECT_EQ(failed, QString());
            EXPECT_EQ(stored, 1);
            EXPECT_EQ(fees.changeCount(), 0);
        }
    }
    Connection::setLockWaiter(previous);
}
