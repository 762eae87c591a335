// A seeded, repeatable exercise of every form of the demo menu: a few hundred mixed keys
// and clicks the way a clerk's hands reach a window (Esc, Enter, Tab, Insert, Delete,
// ctrl+D, F5, typing, 增加, 删除, 保存, 取消, a title click, a lookup). Afterwards the window
// still answers and the database is sound: the file passes its integrity check, no save
// that left rows pending wrote part of them, and no row lacks a required value it had.
//
// A failure names its seed; ZORIX_EXERCISE_SEED=<seed> (and ZORIX_EXERCISE_STEPS=<n>)
// run that same sequence again (ZORIX_EXERCISE_TRACE=1 prints and checks every step), e.g.
//   ZORIX_EXERCISE_SEED=1001 build/bin/test_exercise --gtest_filter='*1001*'
#include "platform/data/DataSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/FormTemplate.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/Messages.h"
#include "shell/StartUp.h"
#include "shell/main.h"
#include "support/SignIn.h"
#include "support/Keyboard.h"
#include "support/TestDb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>

using namespace zx;

namespace {

// The forms of the demo menu, by menu id (the menu-id box opens every one of them).
const int kMenuForms[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 2001, 2003, 2005,
                          2007, 3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008, 3009, 3010, 8009, 8010, 8011};

// The forms of the demo menu whose metadata is still a placeholder: they refuse to open,
// saying why. None today. Any other form that refuses to open fails its exercise, and a
// form named here that opens fails too, so that the list only names real placeholders.
const std::set<int> kPlaceholderForms = {};

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// Answers every question at random (from the exercise's own generator, so a seed repeats).
class RandomAnswers : public ScriptedMessages {
public:
    explicit RandomAnswers(std::mt19937& rng) : m_rng(rng) {}
    bool question(QWidget* parent, const QString& text, const QString& caption) override
    {
        answer(m_rng() % 2 == 0);
        return ScriptedMessages::question(parent, text, caption);
    }

private:
    std::mt19937& m_rng;
};

class FormExercise : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::signInThroughWindow(db.path(), QStringLiteral("123456")));
        // Whatever modal window a step opens (a text window, a preview) is closed again,
        // so that no step waits on a person.
        modalGuard.setInterval(20);
        QObject::connect(&modalGuard, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                modalsClosed << QString::fromLatin1(m->metaObject()->className());
                m->close();
            }
            if (QWidget* p = QApplication::activePopupWidget())
                p->close();
        });
        modalGuard.start();
    }
    void TearDown() override
    {
        modalGuard.stop();
        closeShell();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FormTemplate* openByMenuId(int menuId)
    {
        mainform->main_runmenu->setText(QString::number(menuId));
        QTest::keyClick(mainform->main_runmenu, Qt::Key_Return);
        QCoreApplication::processEvents();
        const int formId = db.conn().scalar(QStringLiteral("select formid from _sysmenu where menuid=?"),
                                            {QString::number(menuId)}).toInt();
        FormTemplate* found = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<FormTemplate*>(top); t && t->FormId == formId && !t->isClosed() && t->isVisible())
                found = t;
        return found;
    }

    // ---------------------------------------------------------------- the database

    // The tables the form writes, with the columns its metadata requires a value in.
    void readTables(int formId)
    {
        QSqlQuery f = db.conn().query(
            QStringLiteral("select coalesce(hdtable,''), coalesce(dttable,'') from gform where formid=%1").arg(formId));
        QStringList tables;
        if (f.next())
            for (int i = 0; i < 2; ++i)
                if (const QString t = f.value(i).toString().trimmed(); !t.isEmpty() && !tables.contains(t))
                    tables << t;
        for (const QString& t : tables) {
            QStringList columns;
            QSqlQuery c = db.conn().query(QStringLiteral("select name from pragma_table_info('%1')").arg(t));
            while (c.next())
                columns << c.value(0).toString().toLower();
            if (columns.isEmpty())
                continue;  // a view or a name the form never reaches
            this->tables << t;
            QSqlQuery r = db.conn().query(
                QStringLiteral("select distinct fieldid from gfield where formid=%1 and keyinput=1").arg(formId));
            while (r.next())
                if (columns.contains(r.value(0).toString().toLower()))
                    required << qMakePair(t, r.value(0).toString());
        }
    }
    QString snapshot()
    {
        QString out;
        for (const QString& t : tables) {
            QSqlQuery q = db.conn().query(QStringLiteral("select * from \"%1\" order by 1").arg(t));
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    out += q.value(i).toString() + QLatin1Char('\x1f');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }
    // Rows lacking a value their form requires, as "table.column: row".
    QStringList missingValues()
    {
        QStringList out;
        for (const auto& [table, column] : required) {
            QSqlQuery q = db.conn().query(QStringLiteral("select * from \"%1\" where \"%2\" is null or trim(\"%2\")=''")
                                              .arg(table, column));
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
                out << table + QLatin1Char('.') + column + QStringLiteral(": ") + values.join(QLatin1Char(' '));
            }
        }
        return out;
    }
    void expectSound(const QString& when)
    {
        EXPECT_EQ(db.conn().scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok")) << when.toStdString();
        EXPECT_FALSE(db.conn().query(QStringLiteral("pragma foreign_key_check")).next()) << when.toStdString();
        const QStringList missing = missingValues();
        EXPECT_LE(missing.size(), missingAtStart)
            << "a row lacks a required value, " << when.toStdString() << ":\n" << missing.join('\n').toStdString();
    }

    // ---------------------------------------------------------------- the window

    int pendingChanges(FormTemplate* w)
    {
        int n = 0;
        for (DataSet* ds : w->findChildren<DataSet*>())
            if (tables.contains(ds->tableName(), Qt::CaseInsensitive) && ds->isActive())
                n += ds->changeCount() + (ds->state() == DataSetState::Browse ? 0 : 1);
        return n;
    }
    QList<DataGrid*> grids(FormTemplate* w)
    {
        QList<DataGrid*> out;
        for (DataGrid* g : w->findChildren<DataGrid*>())
            if (g->isVisible() && g->dataSet())
                out << g;
        return out;
    }
    QAbstractButton* button(FormTemplate* w, const QString& text)
    {
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->text() == text && b->isVisible() && b->isEnabled())
                return b;
        return nullptr;
    }
    // Where a key goes: the window's focus widget, else a grid of it.
    QWidget* keyTarget(FormTemplate* w, DataGrid* g)
    {
        QWidget* f = QApplication::focusWidget();
        if (f && (f == w || w->isAncestorOf(f)) && f->isVisible())
            return f;
        if (g) {
            g->setFocus();
            return g;
        }
        return w;
    }
    void typeText(FormTemplate* w, DataGrid* g, const QString& text)
    {
        for (const QChar ch : text) {
            QWidget* to = keyTarget(w, g);
            if (ch.unicode() < 128) {
                QTest::keyClick(to, ch.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(ch));
                QCoreApplication::sendEvent(to, &commit);
            }
            QCoreApplication::processEvents();
        }
    }
    // A picker or other window a step opened: return from it, or close it.
    void settleOtherWindows(FormTemplate* w)
    {
        QList<QPointer<FormTemplate>> others;  // closing one may free another
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<FormTemplate*>(top); t && t != w && !t->isClosed() && t->isVisible())
                others << t;
        for (const QPointer<FormTemplate>& other : others) {
            if (!other || other->isClosed())
                continue;
            if (QAbstractButton* ret = button(other, QStringLiteral("返回")); ret && rng() % 2 == 0)
                ret->click();
            if (other && !other->isClosed())
                other->close();
            QCoreApplication::processEvents();
        }
    }

    // One step; returns what it did, for the trace of a failure.
    QString step(FormTemplate* w)
    {
        static const QStringList texts = {QStringLiteral("A01"), QStringLiteral("0101"), QStringLiteral("12.5"),
                                          QStringLiteral("7"), QStringLiteral("2026-01"), QStringLiteral("测试"),
                                          QStringLiteral("x"), QStringLiteral("-3"), QStringLiteral("'"),
                                          QStringLiteral("F01")};
        const QList<DataGrid*> gs = grids(w);
        DataGrid* g = gs.isEmpty() ? nullptr : gs.at(int(rng() % gs.size()));
        auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) {
            QTest::keyClick(keyTarget(w, g), k, m);
        };
        const int what = int(rng() % 22);
        switch (what) {
        case 0: case 1: key(Qt::Key_Escape); return QStringLiteral("Esc");
        case 2: case 3: key(Qt::Key_Return); return QStringLiteral("Enter");
        case 4: case 5: key(Qt::Key_Tab); return QStringLiteral("Tab");
        case 6: key(Qt::Key_Insert); return QStringLiteral("Insert");
        case 7: key(Qt::Key_Delete); return QStringLiteral("Delete");
        case 8: key(Qt::Key_Delete, Qt::ControlModifier); return QStringLiteral("ctrl+Delete");
        case 9: key(Qt::Key_D, Qt::ControlModifier); return QStringLiteral("ctrl+D");
        case 10: key(Qt::Key_F5); return QStringLiteral("F5");
        case 11: key(rng() % 2 ? Qt::Key_Down : Qt::Key_Up); return QStringLiteral("Up/Down");
        case 12: case 13: {
            const QString t = texts.at(int(rng() % texts.size()));
            typeText(w, g, t);
            return QStringLiteral("type ") + t;
        }
        case 14: case 15: case 16: case 17: {
            static const QStringList names = {QStringLiteral("增加"), QStringLiteral("删除"), QStringLiteral("保存"),
                                              QStringLiteral("取消")};
            const QString name = names.at(what - 14);
            QAbstractButton* b = button(w, name);
            if (!b)
                return name + QStringLiteral(" (none)");
            if (name == QStringLiteral("保存"))
                return save(w, b);
            b->click();
            return name;
        }
        case 18: {  // a title click
            if (!g || g->columnCount() == 0)
                return QStringLiteral("title (no grid)");
            QHeaderView* h = g->horizontalHeader();
            const int col = int(rng() % g->columnCount());
            if (h->isSectionHidden(col))
                return QStringLiteral("title (hidden)");
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(col) + 4, h->height() - 4));
            return QStringLiteral("title %1").arg(col);
        }
        case 19: case 20: {  // a cell click
            if (!g || !g->model() || g->model()->rowCount() == 0)
                return QStringLiteral("cell (none)");
            const QModelIndex at = g->model()->index(int(rng() % g->model()->rowCount()),
                                                     int(rng() % g->model()->columnCount()));
            g->scrollTo(at);
            const QRect r = g->visualRect(at);
            if (!r.isValid())
                return QStringLiteral("cell (hidden)");
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
            return QStringLiteral("cell %1,%2").arg(at.row()).arg(at.column());
        }
        default: {  // a lookup: a column's ellipsis, on the current row
            if (!g)
                return QStringLiteral("lookup (no grid)");
            QList<int> withButton;
            for (int i = 0; i < g->columnCount(); ++i)
                if (g->column(i)->editButton() && g->column(i)->visible())
                    withButton << i;
            if (withButton.isEmpty() || !g->model() || g->model()->rowCount() == 0 || g->dataSet()->currentRow() < 0)
                return QStringLiteral("lookup (none)");
            const int col = withButton.at(int(rng() % withButton.size()));
            g->setSelectedIndex(col);
            const QModelIndex at = g->currentIndex();
            if (!at.isValid())
                return QStringLiteral("lookup (no cell)");
            g->scrollTo(at);
            const QRect r = g->visualRect(at);
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 3, r.center().y()));
            QCoreApplication::processEvents();
            settleOtherWindows(w);
            return QStringLiteral("lookup %1").arg(col);
        }
        }
    }
    // 保存: a save that leaves rows pending has written nothing.
    QString save(FormTemplate* w, QAbstractButton* b)
    {
        const QString before = snapshot();
        b->click();
        QCoreApplication::processEvents();
        if (pendingChanges(w) > 0) {
            EXPECT_EQ(snapshot(), before) << "a save that left rows pending wrote part of them";
            return QStringLiteral("保存 (pending)");
        }
        return QStringLiteral("保存");
    }
    // The window takes a queued call: its event loop is not stuck.
    bool answers(FormTemplate* w)
    {
        bool called = false;
        QMetaObject::invokeMethod(w, [&called] { called = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&called] { return called; }, 5000);
    }

    test::TestDb db{test::demoScripts(), QStringLiteral("exercise")};
    std::mt19937 rng;
    RandomAnswers messages{rng};
    QTimer modalGuard;
    QStringList modalsClosed;
    QStringList tables;
    QList<QPair<QString, QString>> required;
    int missingAtStart = 0;
};

TEST_P(FormExercise, KeysAndClicksLeaveTheWindowAnsweringAndTheDatabaseSound)
{
    const int menuId = GetParam();
    const int seed = envInt("ZORIX_EXERCISE_SEED", menuId);
    const int steps = envInt("ZORIX_EXERCISE_STEPS", 300);
    const bool trace = qEnvironmentVariableIsSet("ZORIX_EXERCISE_TRACE");  // every step, checked at once
    rng.seed(unsigned(seed));
    std::fprintf(stderr, "exercise of menu %d, seed %d\n", menuId, seed);  // in the log of a crash too
    SCOPED_TRACE(QStringLiteral("menu %1, seed %2 (ZORIX_EXERCISE_SEED=%2 repeats it)").arg(menuId).arg(seed).toStdString());

    QPointer<FormTemplate> w = openByMenuId(menuId);
    const bool placeholder = kPlaceholderForms.count(menuId) > 0;
    if (!w) {
        ASSERT_FALSE(messages.texts().isEmpty()) << "the form did not open and said nothing";
        ASSERT_TRUE(placeholder) << "the form refused to open: " << messages.texts().join('|').toStdString();
        GTEST_SKIP() << "a placeholder form refused to open: " << messages.texts().join('|').toStdString();
    }
    EXPECT_FALSE(placeholder) << "the form opens: it is no placeholder any more";
    test::activate(w);
    readTables(w->FormId);
    missingAtStart = int(missingValues().size());

    QStringList done;
    for (int i = 0; i < steps; ++i) {
        done << step(w);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w && !w->isClosed() && w->isVisible())
            << "the window went away at step " << i << ": " << done.mid(qMax(0, i - 15)).join(QStringLiteral(", ")).toStdString();
        settleOtherWindows(w);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "at step " << i << " after: " << done.mid(qMax(0, i - 15)).join(QStringLiteral(", ")).toStdString();
            return;
        }
        if (trace)
            std::fprintf(stderr, "step %d: %s\n", i, qPrintable(done.last()));
        if (i % 50 == 49 || trace)
            expectSound(QStringLiteral("after step %1").arg(i));
    }
    EXPECT_TRUE(answers(w));
    w->grab();  // every row paints from the dataset it shows
    expectSound(QStringLiteral("at the end"));
    // The window closes as a user closes it, with whatever it still holds.
    w->close();
    QCoreApplication::processEvents();
    expectSound(QStringLiteral("after closing"));
}

INSTANTIATE_TEST_SUITE_P(DemoMenu, FormExercise, ::testing::ValuesIn(kMenuForms),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// Every form the demo menu opens is in the exercise.
TEST(FormExerciseList, CoversTheDemoMenu)
{
    test::TestDb db{test::demoScripts(), QStringLiteral("exerciselist")};
    QStringList menu;
    QSqlQuery q = db.conn().query(QStringLiteral("select menuid from _sysmenu where formid is not null order by menuid"));
    while (q.next())
        menu << q.value(0).toString();
    QStringList listed;
    for (int id : kMenuForms)
        listed << QString::number(id);
    listed.sort();
    EXPECT_EQ(listed, menu);
}

} // namespace
