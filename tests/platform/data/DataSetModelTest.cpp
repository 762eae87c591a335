// The table model a grid shows a client dataset through.
#include "platform/data/DataSetModel.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

using namespace zx;

namespace {

struct Model : ::testing::Test {
    DataSet ds;
    void SetUp() override
    {
        ds.addFieldDef(QStringLiteral("code"), FieldType::String, 10);
        ds.addFieldDef(QStringLiteral("qty"), FieldType::Integer);
        ds.addFieldDef(QStringLiteral("price"), FieldType::Double);
        ds.createDataSet();
        const struct { const char* code; int qty; double price; } rows[] = {{"a", 1, 1.5}, {"b", 2, 1234.5}, {"c", 3, 0.1}};
        for (const auto& r : rows) {
            ds.append();
            ds.fieldByName(QStringLiteral("code"))->setAsString(QString::fromLatin1(r.code));
            ds.fieldByName(QStringLiteral("qty"))->setAsInteger(r.qty);
            ds.fieldByName(QStringLiteral("price"))->setAsFloat(r.price);
            ds.post();
        }
        ds.first();
    }
};

} // namespace

TEST_F(Model, ShowsFieldsRowsAndLabels)
{
    DataSetModel m(&ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.fieldByName(QStringLiteral("price"))->setDisplayLabel(QStringLiteral("单价"));
    ds.fieldByName(QStringLiteral("price"))->setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("单价"));
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), QStringLiteral("1,234.50"));
    EXPECT_EQ(m.data(m.index(1, 2), Qt::EditRole).toString(), QStringLiteral("1234.5"));
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), QStringLiteral("c"));

    ds.fieldByName(QStringLiteral("qty"))->setVisible(false);
    m.setVisibleFieldsOnly(true);
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.columnOfField(QStringLiteral("PRICE")), 1);
    EXPECT_EQ(m.columnOfField(QStringLiteral("qty")), -1);

    // Rows come and go with the dataset: append, cancel, filter, sort.
    ds.append();
    EXPECT_EQ(m.rowCount(), 4);
    ds.discardEdit();
    EXPECT_EQ(m.rowCount(), 3);
    ds.setFilter(QStringLiteral("qty>1"));
    ds.setFiltered(true);
    EXPECT_EQ(m.rowCount(), 2);
    ds.setSort(QStringLiteral("qty desc"));
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("c"));
    ds.close();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 0);
}

TEST_F(Model, EditsGoThroughTheDataSetAndTheCursorFollows)
{
    DataSetModel m(&ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy current(&m, &DataSetModel::currentRowChanged);
    QSignalSpy failed(&m, &DataSetModel::editFailed);
    int changes = 0;
    ds.onFieldChange(QStringLiteral("qty"), [&](Field&) { ++changes; });

    EXPECT_TRUE(m.setData(m.index(1, 1), QStringLiteral("20")));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("qty"))->asInteger(), 20);
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), QStringLiteral("20"));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(current.isEmpty());

    EXPECT_FALSE(m.setData(m.index(1, 1), QStringLiteral("x")));
    EXPECT_EQ(failed.count(), 1);

    m.setCurrentRow(0);  // leaving the row posts it
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.sum(QStringLiteral("qty")), 24.0);

    ds.fieldByName(QStringLiteral("code"))->setReadOnly(true);
    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 0), QStringLiteral("z")));
    EXPECT_TRUE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(Model, ATableViewFollowsResetsWhileControlsAreDisabled)
{
    DataSetModel m(&ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTableView view;
    view.setModel(&m);
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    ds.disableControls();
    for (int i = 0; i < 3; ++i) {
        ds.append();
        ds.post();
    }
    ds.first();
    ds.deleteRecord();
    ds.enableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(view.model()->rowCount(), 5);
}

// A view that follows the cursor both ways, as a grid does: its current index moves the
// dataset, the dataset's cursor moves its current index. Qt moves a view's current index
// off a row that is going *before* the row goes; each change of rows must reach the model
// whole, with the cursor and state already right when the done signal arrives.
TEST(ModelRows, AViewFollowingTheCursorSurvivesEveryChangeOfRows)
{
    test::TestDb db;
    db.run(QStringLiteral("create table t (code text, qty integer);"
                          "insert into t values ('a', 1), ('b', 2), ('c', 3), ('d', 4);"));
    DataSet ds;
    ds.setConnection(&db.conn());
    ds.setCommandText(QStringLiteral("select rowid, code, qty from t"));
    ds.open();
    DataSetModel m(&ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTableView view;
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setModel(&m);
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, &m,
                     [&](const QModelIndex& cur) { m.setCurrentRow(cur.row()); });
    QObject::connect(&m, &DataSetModel::currentRowChanged, &view, [&](int row) {
        if (row >= 0 && row < m.rowCount())
            view.setCurrentIndex(m.index(row, 1));
    });
    view.setCurrentIndex(m.index(0, 1));
    auto qty = [&] { return ds.fieldByName(QStringLiteral("qty")); };
    auto consistent = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(m.rowCount(), ds.rowCount());
        if (ds.rowCount() > 0) {
            EXPECT_GE(ds.currentRow(), 0);
            EXPECT_LT(ds.currentRow(), ds.rowCount());
            EXPECT_EQ(view.currentIndex().row(), ds.currentRow());
        }
    };

    const struct {
        const char* name;
        std::function<void()> step;
        int rows;
    } steps[] = {
        {"append, cancel at the end", [&] { ds.last(); ds.append(); ds.discardEdit(); }, 4},
        {"insert, cancel in the middle", [&] { ds.setRecNo(2); ds.insert(); ds.discardEdit(); }, 4},
        {"insert, cancel at the top", [&] { ds.first(); ds.insert(); ds.deleteRecord(); }, 4},
        {"append, post", [&] { ds.append(); qty()->setAsInteger(9); ds.post(); }, 5},
        {"delete the last row", [&] { ds.last(); ds.deleteRecord(); }, 4},
        {"delete the first row", [&] { ds.first(); ds.deleteRecord(); }, 3},
        {"filter on", [&] { ds.setFilter(QStringLiteral("qty>2")); ds.setFiltered(true); }, 2},
        {"a posted row leaves the filter", [&] { ds.last(); ds.edit(); qty()->setAsInteger(0); ds.post(); }, 1},
        {"filter off", [&] { ds.setFiltered(false); }, 3},
        {"sort", [&] { ds.setSort(QStringLiteral("qty desc")); }, 3},
        {"an edited row moves to its place", [&] { ds.first(); ds.edit(); qty()->setAsInteger(-1); ds.post(); }, 3},
        {"cancel every change", [&] { ds.append(); ds.discardPending(); }, 4},
        {"re-query", [&] { ds.refresh(); }, 4},
        {"disabled controls", [&] {
             ds.disableControls();
             ds.last();
             ds.append();
             ds.discardEdit();
             ds.first();
             ds.deleteRecord();
             ds.enableControls();
         }, 3},
        {"close and open", [&] { ds.close(); ds.open(); }, 4},
    };
    for (const auto& s : steps) {
        s.step();
        QCoreApplication::processEvents();
        consistent(s.name);
        EXPECT_EQ(ds.rowCount(), s.rows) << s.name;
    }
}

TEST(ModelRows, MovingOrEditingWhileTheViewsHearOfAChangeIsRefused)
{
    DataSet ds;
    ds.addFieldDef(QStringLiteral("code"), FieldType::String, 10);
    ds.createDataSet();
    for (const char* c : {"a", "b", "c"}) {
        ds.append();
        ds.fieldByName(QStringLiteral("code"))->setAsString(QString::fromLatin1(c));
        ds.post();
    }
    int refused = 0;
    auto tryToMove = [&] {
        EXPECT_TRUE(ds.changingView());
        for (const std::function<void()>& f : std::initializer_list<std::function<void()>>{
                 [&] { ds.first(); }, [&] { ds.discardEdit(); }, [&] { ds.append(); }, [&] { ds.edit(); }}) {
            try {
                f();
            } catch (const DbError&) {
                ++refused;
            }
        }
    };
    QObject::connect(&ds, &DataSet::aboutToRemoveRow, &ds, tryToMove);
    QObject::connect(&ds, &DataSet::rowRemoved, &ds, tryToMove);
    ds.last();
    ds.append();
    ds.discardEdit();
    EXPECT_EQ(refused, 8);
    EXPECT_FALSE(ds.changingView());
    EXPECT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(ds.currentRow(), 2);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    ds.first();  // settled again
    EXPECT_EQ(ds.currentRow(), 0);
}
