// The demo fee office's reference lists, opened on the demo metadata as the menu opens
// them: lookups, formulas, saved conditions, the report, the drill-through and export.
#include "platform/data/DataSet.h"
#include "platform/report/Renderer.h"
#include "platform/report/Report.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/QueryCondition.h"
#include "shell/main.h"
#include "shell/myRap.h"
#include "support/PdfJobs.h"
#include "support/PdfReadBack.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/mytype1.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zx;

using zx::test::pdfText;

namespace {

// Returns the display text of one field for every row, in row order; a data set with no rows gives
// an empty list, so callers that need rows must check for them separately.
QStringList column(const DataSet& ds, const char* field)
{
    QStringList out;
    const int f = ds.fieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < ds.rowCount(); ++r)
        out << ds.text(r, f);
    return out;
}

// Each test gets a fresh demo database, an admin signed in as user 1, and the report functions
// registered before any window opens.
class DemoLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::signIn(db.conn(), 1, {QStringLiteral("admin"), QStringLiteral("系统管理员")});
        registerReportFunctions(); // as start-up does
    }
    void TearDown() override
    {
        // The export test installs a save-dialog hook that captures a local path; clearing it here
        // keeps that lambda from outliving its test.
        Tmainform::setSaveFileDialog(nullptr);
        // Top-level list windows, including those opened by a drill-through, are gathered under
        // QPointer first; if deleting one destroys another, its pointer turns null, and deleting
        // null does nothing.
        QList<QPointer<Ttype01>> windows;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<Ttype01*>(top))
                windows << t;
        for (const QPointer<Ttype01>& t : windows)
            delete t.data();
        // Objects the closed windows queued with deleteLater are destroyed here, before the main
        // window is deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete mainform.data();
    }

    // Opens a list as the menu does, with form type 1 and the return button hidden; Init runs last
    // so the form id and type are already in place when it reads them.
    Ttype01* open(int formId)
    {
        auto* w = new Ttype01;
        w->FormId = formId;
        w->FormType = 1;
        w->setReturnVisible(false);
        w->Init();
        return w;
    }

    // Runs the query and returns its first value as text, for direct comparison with expected
    // strings.
    QString scalar(const QString& sql) { return db.conn().scalar(sql).toString(); }

    // Built from the demo scripts for the base tables, the fee data, the forms, the shell and the
    // lists.
    test::TestDb db{{QStringLiteral("db/demo/10_base.sql"), QStringLiteral("db/demo/11_fee_data.sql"),
                     QStringLiteral("db/demo/15_forms.sql"), QStringLiteral("db/demo/20_shell.sql"),
                     QStringLiteral("db/demo/30_lists.sql")},
                    QStringLiteral("demolists")};
    // Records every message a window would show, so a test can assert that none appeared or that
    // exactly the expected one did.
    ScriptedMessages messages;
    QTemporaryDir out;
    // Catches print jobs so the report test can read back the PDF it produced.
    test::PdfJobs pdf;
};

} // namespace

TEST_F(DemoLists, EveryReferenceListOfTheMenuOpens)
{
    // rows is the expected row count; for 3001 it is read from chargedoc_d at run time, and
    // editable is compared against Editable == 1.
    struct Case {
        int formId;
        const char* caption;
        int rows;
        bool editable;
    } cases[] = {{1001, "1001_费用项目", 6, true},
                 {1002, "1002_客户资料", 5, true},
                 {1006, "1006_月份设置", 12, true},
                 {3001, "3001_收费明细", int(scalar("select count(*) from chargedoc_d").toInt()), false}};
    for (const Case& c : cases) {
        // The menu entry of the list names it with form type 1.
        EXPECT_EQ(scalar(QStringLiteral("select formtype from _sysmenu where formid=%1").arg(c.formId)), "1");
        Ttype01* w = open(c.formId);
        EXPECT_TRUE(messages.texts().isEmpty()) << c.formId << messages.texts().join('|').toStdString();
        EXPECT_TRUE(w->isVisible()) << c.formId;
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(w->client_hdtable->rowCount(), c.rows) << c.formId;
        EXPECT_EQ(w->Editable == 1, c.editable) << c.formId;
        EXPECT_GT(w->dbg1->columnCount(), 4) << c.formId;
        // Each window is closed before the next case, so only one list is open at a time; TearDown
        // deletes whatever remains.
        w->close();
    }
}

TEST_F(DemoLists, ACustomersFeeItemIsLookedUpAndItsFeesFollow)
{
    Ttype01* w = open(1002);
    DataSet& rows = *w->client_hdtable;
    // Worked numbers: area 76.80 with F04 at 150.00 gives 76.80 × 150 = 11520.00 a month and 11520
    // × 12 = 138240.00 a year.
    ASSERT_TRUE(rows.locate("cltcode", "K0003")); // 76.80 m²
    w->dbg1->setSelectedField("itemcode");
    rows.edit();
    rows.fieldByName("itemcode")->setAsString("F04"); // 停车费, 150.00 a month
    // Return in the fee-item cell triggers the lookup that fills itemname and recomputes both
    // formula fields, which the next assertions check.
    QTest::keyClick(w->dbg1, Qt::Key_Return);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(rows.fieldByName("itemname")->asString(), "停车费");
    EXPECT_DOUBLE_EQ(rows.fieldByName("monthfee")->asFloat(), 76.80 * 150);
    EXPECT_DOUBLE_EQ(rows.fieldByName("yearfee")->asFloat(), 76.80 * 150 * 12);

    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // The database concatenation shows the yearly fee as 138240.0, so the computed value reached
    // the table, not just the grid.
    EXPECT_EQ(scalar("select itemname||':'||yearfee from customer where cltcode='K0003'"), "停车费:138240.0");
}

TEST_F(DemoLists, TheSavedConditionListsTheFirstBuilding)
{
    Ttype01* w = open(1002);
    // The test expects the first 查找 click to show the query panel with one saved condition; a
    // double-click on its right-hand grid takes that condition, and the next click runs it.
    w->BT_find->click();
    ASSERT_EQ(column(*w->Panelquery->client_queryInit, "queryname"), QStringList({"1栋客户"}));
    w->Panelquery->dbgrightDblClick();
    w->BT_find->click();
    EXPECT_EQ(column(*w->client_hdtable, "cltcode"), QStringList({"K0001", "K0002"}));
}

TEST_F(DemoLists, ARoomNumberWithALeadingZeroFindsOnlyItsOwnRoom)
{
    // A room numbered 0101 beside the existing 101 shows whether the condition compares text or
    // numbers; compared as numbers, both rows would match.
    db.run("insert into customer (rowid, cltcode, cltname, building, unitno, roomno, area) values "
           "('000191', 'K0091', '周敏', '4栋', '1单元', '0101', 60);");
    Ttype01* w = open(1002);
    w->BT_find->click();
    // The field chooser copies 房号 with its data type, as the user picks it.
    const QString type = scalar("select data_type from gfield where formid=1002 and fieldid='roomno'");
    svc::fillConditionRows(*w->Panelquery->client_querytable, {{"roomno", "房间|房号", type}});
    w->Panelquery->client_querytable->fieldByName("conflag")->setAsString("=");
    w->Panelquery->client_querytable->fieldByName("fieldvalue")->setAsString("0101");
    w->BT_find->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(column(*w->client_hdtable, "roomno"), QStringList({"0101"}));

    // Searching again, now for 101, must return only K0001, so the leading zero matters in both
    // directions.
    w->BT_find->click();
    w->Panelquery->client_querytable->edit();
    w->Panelquery->client_querytable->fieldByName("fieldvalue")->setAsString("101");
    w->BT_find->click();
    EXPECT_EQ(column(*w->client_hdtable, "cltcode"), QStringList({"K0001"}));
}

TEST_F(DemoLists, TheReportPrintsEveryCustomerWithTheFeeInCapitals)
{
    Ttype01* w = open(1002);
    // The customer fee report is the last entry of the print menu; its data holds the report name,
    // which is checked before the entry is triggered.
    QAction* item = w->printmenu->actions().last();
    ASSERT_EQ(item->data().toString(), "客户年费清单");
    item->trigger();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // Exactly one PDF job is expected, and its text layer is extracted so the titles, the total
    // 11,063.52, the fee in capitals and the page footer can be searched.
    ASSERT_EQ(pdf->jobs().size(), 1u);
    const QString path = pdf->jobs()[0].filePath;
    const QString text = pdfText(path);
    // The text layer reads exactly as printed, so a reader's search finds 客户 and 月费.
    for (const char* part : {"客户年费清单", "客户编码", "月费", "建筑面积", "年费大写", "王建国", "陈静", "合计",
                             "11,063.52", "壹仟玖佰叁拾叁元贰角", "第 1 页"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    // The document's Title metadata must also carry the report name.
    EXPECT_EQ(test::pdfInfo(path, "Title"), "客户年费清单");
}

TEST_F(DemoLists, AFeeItemDrillsThroughToItsChargeLines)
{
    Ttype01* w = open(1001);
    ASSERT_TRUE(w->client_hdtable->locate("itemcode", "F02"));
    const QList<QAction*> links = w->linkmenu->actions();
    // F02 has two drill-through links; the first, to the charge lines, is labelled 收费明细 followed
    // by a tab.
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(links[0]->text().startsWith("收费明细\t"));
    links[0]->trigger();
    Ttype01* lines = nullptr;
    // The opened lines window is found among the top-level windows by its form id 3001.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Ttype01*>(top); t && t->FormId == 3001)
            lines = t;
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->BT_return->isHidden());
    const QStringList codes = column(*lines->client_hdtable, "itemcode");
    // The list must be non-empty first, because a count equal to the size would also hold for no
    // rows.
    EXPECT_FALSE(codes.isEmpty());
    EXPECT_EQ(codes.count("F02"), codes.size());
}

TEST_F(DemoLists, TheListExportsToAnXlsFileAndLogsIt)
{
    const QString path = out.filePath("费用项目.xls");
    // The save dialog is replaced by a hook that returns a path in the temporary directory, so the
    // export needs no user input.
    Tmainform::setSaveFileDialog([&](QWidget*, const QString&, const QString&) { return path; });
    Ttype01* w = open(1001);
    w->N_excel->trigger();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_GT(QFile(path).size(), 0);
    // The export must also write a log row naming form 1001, its form name and the event.
    EXPECT_EQ(scalar("select formid||':'||formname||':'||event from log_excelout"), "1001:费用项目:导出xls");
}

// 增加 stopped by a full disk (its row id cannot be drawn) leaves the list as it was: no
// blank row that the clerk would fill in and that no 保存 could store ("rowid不能为空").
TEST_F(DemoLists, AnAddStoppedByAFullDiskLeavesNoBlankRow)
{
    const char* const kFullDisk = "ZX_LIST_FULL_DISK";
    // The body runs only when ZX_LIST_FULL_DISK is set; otherwise the test passes that variable
    // and the value 1 to runTestApart and fails, showing the captured output, unless it reports
    // success.
    if (qEnvironmentVariableIsSet(kFullDisk)) {
        Ttype01* w = open(1002);
        const int rows = w->client_hdtable->rowCount();
        ASSERT_GT(rows, 0);
        // From here on the disk reads as full, so 增加 cannot draw a row id.
        ASSERT_TRUE(test::diskFullFromHere());
        w->BT_ADD->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("磁盘已满，没能生成新编号，什么也没有保存")});
        EXPECT_EQ(w->client_hdtable->rowCount(), rows) << "a blank row was left";
        EXPECT_EQ(w->client_hdtable->state(), DataSetState::Browse);
        EXPECT_FALSE(w->client_hdtable->hasPending());
        // The record counter label must still end with the old total, for example "/ 5" for five
        // rows.
        EXPECT_TRUE(w->Label1->text().endsWith(QStringLiteral("/ %1").arg(rows))) << w->Label1->text().toStdString();
        return;
    }
    QByteArray output;
    EXPECT_TRUE(test::runTestApart(kFullDisk, QStringLiteral("1"), &output)) << output.toStdString();
}

// What a clerk mistypes in the demo lists is refused in the clerk's words, naming the column
// as its title reads; the save stops and nothing is stored.
TEST_F(DemoLists, AMistypedValueOrATakenCodeIsRefusedInTheClerksWords)
{
    // stored null means the field must keep the value it had before editing; a non-null stored is
    // the value the database must hold after the refusal.
    const struct {
        int formId;
        const char* code;   // the row: its code field and value
        const char* field;  // typed into this column's cell, then 保存
        const char* typed;
        const char* shown;
        const char* stored; // the field's stored value afterwards
    } cases[] = {
        {1002, "K0002", "cltcode", "K0001", "更新失败\n客户编码“K0001”已存在", "K0002"},
        {1002, "K0002", "checkindate", "2026-13-45", "'2026-13-45' 不是有效的日期 (入住日期)，日期格式为 yyyy-mm-dd", nullptr},
        {1001, "F01", "price", "2O.5", "'2O.5' 不是有效的数值 (月单价)", nullptr},
        // A fee item that is none: saved, it would leave the customer without a fee.
        {1002, "K0004", "itemcode", "78", "收费项目“78”不存在", "F01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case opens its own window, so the shared messages are cleared at the start and the
        // window is closed at the end.
        messages.clear();
        Ttype01* w = open(c.formId);
        DataSet& rows = *w->client_hdtable;
        // Form 1002 lists customers keyed by cltcode and form 1001 lists fee items keyed by
        // itemcode; storedSql reads the edited field of that row straight from the table.
        const char* codeField = c.formId == 1002 ? "cltcode" : "itemcode";
        const char* table = c.formId == 1002 ? "customer" : "feeitem";
        const QString storedSql = QStringLiteral("select %1 from %2 where %3='%4'").arg(c.field, table, codeField, c.code);
        // The value is read before any editing, so the cases that must leave it unchanged have
        // something to compare against.
        const QString before = scalar(storedSql);
        ASSERT_TRUE(rows.locate(codeField, c.code));
        w->dbg1->setSelectedField(c.field);
        // The grid's cell editor is opened and found as the QLineEdit in its viewport; selectAll
        // makes the typed keys replace the old text instead of adding to it.
        w->dbg1->edit(w->dbg1->currentIndex());
        auto* cell = w->dbg1->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(cell, nullptr);
        cell->selectAll();
        QTest::keyClicks(cell, c.typed);
        w->BT_save->click();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.shown)});
        EXPECT_EQ(scalar(storedSql), c.stored ? QString::fromUtf8(c.stored) : before);
        // The change stays to be corrected: a refused typing in the row still in edit, a
        // refused row pending.
        if (c.stored)
            EXPECT_EQ(rows.changeCount(), 1);
        else
            EXPECT_EQ(rows.state(), DataSetState::Edit);
        rows.discardPending();
        w->close();
    }
}
