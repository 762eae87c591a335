// The table model a grid shows a client dataset through.
#include "platform/data/DataSetModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

using namespace zx;

namespace {

// Builds an open in-memory dataset of three posted rows; the prices are picked so one needs
// thousands grouping and one is not exact in binary.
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
        // Each append leaves the cursor on the new last row, so the tests start from the first
        // row.
        ds.first();
    }
};

} // namespace

TEST_F(Model, ShowsFieldsRowsAndLabels)
{
    DataSetModel m(&ds);
    // The tester checks the model's row and column bookkeeping on every signal it sends and stops
    // the test at the first breach.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.fieldByName(QStringLiteral("price"))->setDisplayLabel(QStringLiteral("单价"));
    ds.fieldByName(QStringLiteral("price"))->setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("单价"));
    // The display role goes through the field's display format, while the edit role gives the
    // stored number unformatted, so an editor starts from 1234.5.
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), QStringLiteral("1,234.50"));
    EXPECT_EQ(m.data(m.index(1, 2), Qt::EditRole).toString(), QStringLiteral("1234.5"));
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), QStringLiteral("c"));

    ds.fieldByName(QStringLiteral("qty"))->setVisible(false);
    // With qty hidden and only visible fields shown, price moves from column 2 to column 1; lookup
    // by name ignores case, and a hidden field has no column.
    m.setVisibleFieldsOnly(true);
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.columnOfField(QStringLiteral("PRICE")), 1);
    EXPECT_EQ(m.columnOfField(QStringLiteral("qty")), -1);

    // Rows come and go with the dataset: append, cancel, filter, sort.
    ds.append();
    // The unposted appended row already has a model row, and discarding it takes that row away.
    EXPECT_EQ(m.rowCount(), 4);
    ds.discardEdit();
    EXPECT_EQ(m.rowCount(), 3);
    ds.setFilter(QStringLiteral("qty>1"));
    ds.setFiltered(true);
    EXPECT_EQ(m.rowCount(), 2);
    ds.setSort(QStringLiteral("qty desc"));
    // The filter leaves b and c, and a descending qty order puts c first.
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

    // Editing view row 1 moves the dataset cursor there (recNo is 1-based, so 2), opens the edit,
    // and runs the qty change handler once.
    EXPECT_TRUE(m.setData(m.index(1, 1), QStringLiteral("20")));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("qty"))->asInteger(), 20);
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), QStringLiteral("20"));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(current.isEmpty());

    // A text that is no integer is refused with a false return and one editFailed signal.
    EXPECT_FALSE(m.setData(m.index(1, 1), QStringLiteral("x")));
    EXPECT_EQ(failed.count(), 1);

    m.setCurrentRow(0);  // leaving the row posts it
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recNo(), 1);
    // Leaving the row posts it: qty sums to 1 + 20 + 3 = 24.
    EXPECT_EQ(ds.sum(QStringLiteral("qty")), 24.0);

    ds.fieldByName(QStringLiteral("code"))->setReadOnly(true);
    // A read-only field drops the editable flag only for its own column.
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
    // With controls disabled, three appends and a delete send no row signals; enabling sends one
    // reset, leaving 3 + 3 − 1 = 5 rows.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(view.model()->rowCount(), 5);
}
