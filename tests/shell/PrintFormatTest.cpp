/*
 * Exercises the print-design dialog Tprintformat against a test database. The dialog lists the
 * reports stored for one form id and form type and keeps adds, renames, flag changes and deletes
 * pending until 保存 writes them together. It checks names as they are typed, hands the current row
 * to a replaceable designer runner, binds the header, detail, data-link and condition pipelines in
 * init(), and prints or previews through a sink that records PDF jobs. Each test opens the dialog
 * with open(), which sets FormId, FormType, HeadData and DetailData before init() reads them.
 * TearDown clears the designer runner.
 */
#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "platform/report/Designer.h"
#include "platform/report/PreRenderer.h"
#include "platform/report/Renderer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/expression/ExpressionItem.h"
#include "platform/report/field/FieldItem.h"
#include "platform/report/label/LabelItem.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/FormFactory.h"
#include "shell/myRap.h"
#include "shell/myprintformat.h"
#include "support/PdfJobs.h"
#include "support/Keyboard.h"
#include "support/PdfReadBack.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zx;
using namespace zx::report;

using zx::test::pdfText;

namespace {

// Runs pending deferred deletes, so a dialog that scheduled its own deletion on close is really
// gone and a QPointer to it reads null.
void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A report with one label on its title band.
QByteArray labelTemplate(const QString& text)
{
    // Builds the smallest useful report: one label on a 10-unit title band, serialized to the XML
    // stored in _sysreport.template, so its text can be found again in the printed PDF.
    Report r;
    r.ensureBand(BandType::Title, 10).addItem(std::make_unique<LabelItem>(text))->geometry = QRectF(0, 0, 80, 8);
    return r.toXml();
}

// Holds the database, the scripted message sink, the caller's document as two in-memory record
// sets and the PDF job recorder shared by every test.
class PrintFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three reports belong to form 2001 type 9 with only 收费单 enabled; one belongs to another
        // form and one to another type, so tests can see that the dialog touches only its own form
        // and type. No template is set, so designing starts from the default report.
        db.run(QStringLiteral(
            "insert into _sysreport (formid, formtype, reportname, template, showonmenu) values "
            "(2001, 9, '收费单', NULL, 1), (2001, 9, '收据', NULL, 0), (2001, 9, '旧报表', NULL, 0), "
            "(2003, 9, '票据', NULL, 1), (2001, 5, '别的类型', NULL, 1);"));

        // The caller's document: a header record and its detail rows.
        head.addFieldDef("doccode", FieldType::String);
        head.addFieldDef("cltname", FieldType::String);
        head.addFieldDef("totalmoney", FieldType::Double);
        // The header total 213.10 is the sum of the three detail amounts 161.10 + 42.00 + 10.00,
        // which the summary expression later prints in words.
        head.createDataSet();
        head.append();
        head.fieldByName("doccode")->setAsString("SF00000001");
        head.fieldByName("cltname")->setAsString("王建国");
        head.fieldByName("totalmoney")->setAsFloat(213.10);
        head.post();
        detail.addFieldDef("itemname", FieldType::String);
        detail.addFieldDef("totalmoney", FieldType::Double);
        detail.createDataSet();
        for (auto [item, money] : {std::pair{"物业管理费", 161.10}, {"水费", 42.00}, {"垃圾清运费", 10.00}}) {
            detail.append();
            detail.fieldByName("itemname")->setAsString(item);
            detail.fieldByName("totalmoney")->setAsFloat(money);
            detail.post();
        }
    }

    void TearDown() override
    {
        // A runner left set would replace the designer in later tests, and the lambdas passed to
        // it capture locals of a test that has ended.
        Tprintformat::setDesignerRunner(nullptr);
        flush();
    }

    // The dialog as a template opens it.
    QPointer<Tprintformat> open(int formId = 2001, int formType = 9, bool withDetail = true)
    {
        // The fields must be set before init(), which reads them; withDetail false leaves
        // DetailData null, and then no DTtable pipeline is bound.
        QPointer<Tprintformat> w = new Tprintformat;
        w->FormId = formId;
        w->FormType = formType;
        w->HeadData = &head;
        w->DetailData = withDetail ? &detail : nullptr;
        w->init();
        return w;
    }

    // The form's rows as stored: "name:flag", sorted.
    QStringList stored(int formId = 2001, int formType = 9)
    {
        // Reads the table directly with bound parameters, so it shows what has been written, not
        // what the dialog holds pending.
        QSqlQuery q = db.conn().rawQuery(
            "select reportname, showonmenu from _sysreport where formid=? and formtype=? order by reportname",
            {formId, formType});
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + u':' + q.value(1).toString();
        return rows;
    }

    // Reads names from the dialog's own record set, pending changes included, and sorts them so
    // the check does not depend on row order.
    static QStringList listed(Tprintformat& w)
    {
        QStringList names;
        DataSet& ds = *w.client_hdtable;
        for (int r = 0; r < ds.rowCount(); ++r)
            names << ds.text(r, ds.fieldIndex("reportname"));
        names.sort();
        return names;
    }

    static void select(Tprintformat& w, const QString& name)
    {
        ASSERT_TRUE(w.client_hdtable->locate("reportname", name));
    }

    test::TestDb db;
    ScriptedMessages messages;
    DataSet head;
    DataSet detail;
    // Records each print job with its printer name and PDF file path; tests count the jobs and
    // read the text back.
    test::PdfJobs pdf;
};

TEST_F(PrintFormat, ListsTheFormsReportsAndSavesAddRenameFlagAndDelete)
{
    QPointer<Tprintformat> w = open();
    EXPECT_EQ(w->windowTitle(), "打印设计");
    EXPECT_EQ(listed(*w), QStringList({"收据", "收费单", "旧报表"}));
    ASSERT_EQ(w->dbg1->columnCount(), 2);
    EXPECT_EQ(w->dbg1->column(0)->title(), "报表名称");
    EXPECT_EQ(w->dbg1->column(1)->title(), "启用");
    // The 启用 column is a check box that shows ticked when showonmenu holds "1".
    EXPECT_EQ(w->dbg1->column(1)->checkedValue(), "1");

    // The new row is filled with the dialog's form id and type; the name and flag are left for the
    // user.
    w->BT_ADD->click();
    EXPECT_EQ(w->client_hdtable->fieldByName("formid")->asInteger(), 2001);
    EXPECT_EQ(w->client_hdtable->fieldByName("formtype")->asInteger(), 9);
    w->client_hdtable->fieldByName("reportname")->setAsString("新报表");
    w->client_hdtable->fieldByName("showonmenu")->setAsString("1");

    select(*w, "收据");  // a renamed report keeps its row
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("reportname")->setAsString("收款收据");
    w->client_hdtable->fieldByName("showonmenu")->setAsString("1");

    select(*w, "旧报表");
    w->BT_Del->click();

    // The add, rename and delete all stay in the record set until 保存.
    EXPECT_EQ(stored(), QStringList({"收据:0", "收费单:1", "旧报表:0"})) << "nothing is written before 保存";
    w->BT_save->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_FALSE(w->client_hdtable->hasPending());
    EXPECT_EQ(stored(), QStringList({"收款收据:1", "收费单:1", "新报表:1"}));
    // Rows of another form or another form type are neither listed nor changed by the save.
    EXPECT_EQ(stored(2003, 9), QStringList({"票据:1"}));
    EXPECT_EQ(stored(2001, 5), QStringList({"别的类型:1"}));
    w->BT_exit->click();
    flush();
    EXPECT_TRUE(w.isNull()) << "the dialog frees itself when closed";

    QPointer<Tprintformat> again = open();
    EXPECT_EQ(listed(*again), QStringList({"收款收据", "收费单", "新报表"}));
    delete again;

    // An unknown form id opens with an empty list rather than an error.
    QPointer<Tprintformat> none = open(2099, 9);
    EXPECT_EQ(none->client_hdtable->rowCount(), 0);
    delete none;
}

TEST_F(PrintFormat, CancelAndExitWithoutSaveLeaveTheTableAlone)
{
    QPointer<Tprintformat> w = open();
    select(*w, "收据");
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("reportname")->setAsString("改了");
    w->BT_cancel->click();
    // Cancel drops the edit of the current row and restores the name it had.
    EXPECT_EQ(w->client_hdtable->fieldByName("reportname")->asString(), "收据");

    w->BT_Del->click();
    // The delete shrinks the local list from three rows to two, but exit without 保存 discards it.
    EXPECT_EQ(w->client_hdtable->rowCount(), 2);
    w->BT_exit->click();
    flush();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(stored(), QStringList({"收据:0", "收费单:1", "旧报表:0"}));
}

// Every change or none: a save the database refuses in part has written nothing.
TEST_F(PrintFormat, ARejectedSaveSaysWhyWritesNothingAndKeepsTheChangesPending)
{
    QPointer<Tprintformat> w = open();
    select(*w, "收费单");
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("showonmenu")->setAsString("0");
    // Two changes on two rows are pending: a flag on 收费单 and a rename on 收据.
    w->client_hdtable->post();
    select(*w, "收据");
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("reportname")->setAsString("收据一");
    w->client_hdtable->post();
    // Meanwhile another program stores a report of that name.
    db.run(QStringLiteral("insert into _sysreport (formid, formtype, reportname) values (2001, 9, '收据一')"));
    // The pending rename now clashes with the row stored meanwhile, so the save fails.
    w->BT_save->click();

    // One plain message appears: 更新失败, a newline, then the database's reason.
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Plain);
    EXPECT_TRUE(messages.shown()[0].text.startsWith("更新失败\n")) << messages.shown()[0].text.toStdString();
    EXPECT_GT(messages.shown()[0].text.size(), QString("更新失败\n").size()) << "the reason is given";
    EXPECT_TRUE(w->client_hdtable->hasPending());
    // 收费单 still has flag 1 even though its change came first; the failed save rolled everything
    // back.
    EXPECT_EQ(stored(), QStringList({"收据:0", "收据一:0", "收费单:1", "旧报表:0"})) << "the flag was not written either";
    // Removes the clashing row so the retried save can succeed.
    db.run(QStringLiteral("delete from _sysreport where reportname='收据一'"));

    // Corrected, the same changes go through.
    messages.clear();
    DataSet& rows = *w->client_hdtable;
    // The row still carries its pending name 收据一; only the dialog holds it.
    select(*w, "收据一");
    rows.edit();
    rows.fieldByName("reportname")->setAsString("收据二");
    rows.post();
    w->BT_save->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    // The second save writes both earlier changes, the flag and the final name.
    EXPECT_EQ(stored(), QStringList({"收据二:0", "收费单:0", "旧报表:0"}));
    delete w;
}

// A report is chosen by its name, case ignored: a name another row of the form holds is
// refused as it is typed, and by any other way it reaches a row.
TEST_F(PrintFormat, ANameAnotherRowHoldsIsRefusedCaseIgnored)
{
    db.run(QStringLiteral("insert into _sysreport (formid, formtype, reportname) values (2001, 9, 'Invoice')"));
    QPointer<Tprintformat> w = open();
    DataSet& rows = *w->client_hdtable;
    // Goes through the grid's model as an edit in the name cell does; setData returns false when
    // the name is refused.
    auto typeName = [&](const QString& text) {
        const QModelIndex cell = w->dbg1->model()->index(rows.currentRow(), 0);
        return w->dbg1->model()->setData(cell, text, Qt::EditRole);
    };
    w->BT_ADD->click();
    // The taken names are another row's name as stored, in capitals and in small letters. Each is
    // refused with a message quoting the typed text, and the field stays empty.
    for (const char* taken : {"收费单", "INVOICE", "invoice"}) {
        messages.clear();
        EXPECT_FALSE(typeName(QString::fromUtf8(taken))) << taken;
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("报表名称“%1”已存在").arg(QString::fromUtf8(taken))});
        EXPECT_TRUE(rows.fieldByName("reportname")->asString().isEmpty()) << taken;
    }
    messages.clear();
    EXPECT_TRUE(typeName("Invoice 2"));
    rows.post();
    // A row may take its own name in other letters; not that of another row.
    select(*w, "Invoice");
    // The row named Invoice may change only the letter case of its own name, because the check
    // leaves out the row being edited.
    EXPECT_TRUE(typeName("INVOICE"));
    rows.post();
    select(*w, "收据");
    rows.edit();
    // Writing the field directly skips the grid, but post still checks: "invoice 2" clashes with
    // the row added above, so post throws FieldError and shows no message.
    rows.fieldByName("reportname")->setAsString("invoice 2");
    EXPECT_THROW(rows.post(), FieldError);
    // Drops the refused edit so the save below has only valid rows.
    rows.discardEdit();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();

    w->BT_save->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    // The new row and the case-changed row are both written; 收据 keeps its name.
    EXPECT_EQ(stored(), QStringList({"INVOICE:0", "Invoice 2:0", "收据:0", "收费单:1", "旧报表:0"}));
    delete w;
}

// The designer writes into the row it was opened on, whatever the others are called.
TEST_F(PrintFormat, ADesignGoesIntoTheRowItWasOpenedOn)
{
    const QByteArray old = labelTemplate("旧的收费单");
    db.conn().rawExec("update _sysreport set template=? where reportname='收费单'", {old});
    QPointer<Tprintformat> w = open();
    DataSet& rows = *w->client_hdtable;
    // The runner saves the designer unchanged, which writes the starting report into the row the
    // dialog is on.
    Tprintformat::setDesignerRunner([](Designer& d) { d.save(); });

    // Two unnamed rows: a design matched to a row by name could not tell them apart.
    w->BT_ADD->click();  // two new rows, neither named yet
    w->BT_ADD->click();
    // After the second add, the cursor is on the second new row; its bookmark is kept for later.
    const qint64 second = rows.bookmark();
    w->BT_design->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_FALSE(rows.fieldByName("template")->asBytes().isEmpty());
    ASSERT_TRUE(rows.gotoBookmark(second));
    // prior() from the second new row reaches the first one, which must still lack a template.
    rows.prior(); // the first new row
    EXPECT_TRUE(rows.fieldByName("template")->asBytes().isEmpty()) << "the design went into the other new row";
    // Leaves one unnamed row, so the first save below is refused only for its missing name.
    rows.deleteRecord();

    ASSERT_TRUE(rows.gotoBookmark(second));
    w->BT_save->click();
    // The save is refused while the designed row has no name; naming it lets the next save
    // through.
    EXPECT_EQ(messages.texts(), QStringList{"请输入报表名称"});
    rows.edit();
    rows.fieldByName("reportname")->setAsString("新收费单");
    rows.post();
    messages.clear();
    w->BT_save->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();

    QSqlQuery q = db.conn().rawQuery("select reportname, template from _sysreport where formid=2001 and formtype=9 "
                                     "and reportname in ('收费单', '新收费单') order by reportname");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "收费单");
    // The stored report with a real name keeps its template byte for byte.
    EXPECT_EQ(q.value(1).toByteArray(), old) << "the other report's template is as it was";
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "新收费单");
    EXPECT_FALSE(q.value(1).toByteArray().isEmpty());
    delete w;
}

// A report is chosen by its name: a new or renamed one without a name is not saved.
TEST_F(PrintFormat, AReportWithoutANameIsRefused)
{
    QPointer<Tprintformat> w = open();
    // An empty name and a blank name are both refused, and each pass starts from a clean list.
    for (const char* blank : {"", " "}) {
        messages.clear();
        w->BT_ADD->click();
        w->client_hdtable->fieldByName("reportname")->setAsString(blank);
        w->BT_save->click();
        EXPECT_EQ(messages.texts(), QStringList{"请输入报表名称"});
        EXPECT_TRUE(w->client_hdtable->hasPending());
        // After the refusal, the cursor stays on the inserted, unnamed row.
        EXPECT_EQ(w->client_hdtable->rowStatus(), RowStatus::Inserted) << "the cursor stays on the unnamed row";
        EXPECT_EQ(stored(), QStringList({"收据:0", "收费单:1", "旧报表:0"}));
        // Drops every pending change, so the next pass and the rename below start from the stored
        // rows.
        w->client_hdtable->discardPending();
    }
    select(*w, "收据");
    w->client_hdtable->edit();
    // Renaming an existing report to an empty name is refused the same way.
    w->client_hdtable->fieldByName("reportname")->setAsString("");
    messages.clear();
    w->BT_save->click();
    EXPECT_EQ(messages.texts(), QStringList{"请输入报表名称"});
    EXPECT_EQ(stored(), QStringList({"收据:0", "收费单:1", "旧报表:0"}));
    delete w;
}

// 增加 and then the name typed at once, without a click on the cell: the keys are the name.
TEST_F(PrintFormat, TheNameTypedRightAfterAddIsTheNewReportsName)
{
    QPointer<Tprintformat> w = open();
    // The dialog is shown and activated so that a widget holds the keyboard focus.
    w->show();
    test::activate(w);
    w->BT_ADD->click();
    for (QChar c : QStringLiteral("月报")) {
        // Each key goes to whatever widget has focus after 增加, so this passes only if the add
        // leaves focus where the text lands in the new row's name.
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    w->BT_save->click();
    EXPECT_EQ(messages.texts(), QStringList());
    // A new row's flag may be stored as 0 or left empty; either is accepted.
    EXPECT_TRUE(stored().contains(QStringLiteral("月报:0")) || stored().contains(QStringLiteral("月报:")))
        << stored().join(' ').toStdString();
    delete w;
}

// The clerk has clicked a report's name, then keys as in the windows: ctrl+I adds a row that
// takes the typed name, ctrl+S saves it; the report whose name was chosen keeps its name.
TEST_F(PrintFormat, TheButtonsKeysAddARowAndSaveWithoutRenamingTheChosenReport)
{
    QPointer<Tprintformat> w = open();
    w->setWindowModality(Qt::ApplicationModal);  // as 打印设计 shows it
    w->show();
    test::activate(w);
    select(*w, "收费单");
    // The grid's current cell is the name of 收费单, so a key that went to that cell would rename it.
    w->dbg1->setCurrentIndex(w->dbg1->model()->index(w->client_hdtable->currentRow(), 0));
    test::giveKeyboard(w->dbg1);
    test::press(w->dbg1, Qt::Key_I, Qt::ControlModifier);
    test::type(w->dbg1, QStringLiteral("ZZ"));
    test::press(w->dbg1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList());
    // 收费单 keeps its name and flag, and ZZ is the only new row.
    EXPECT_EQ(stored(), QStringList({"ZZ:0", "收据:0", "收费单:1", "旧报表:0"}));
    delete w;
}

// The dialog freed while a report's name is being typed: the name's check is not run on
// a dialog that is going away (the sanitizers report a call on a half-destroyed one).
TEST_F(PrintFormat, FreedWhileANameIsTypedItSavesNothing)
{
    QPointer<Tprintformat> w = open();
    w->show();
    test::activate(w);
    select(*w, "收据");
    w->dbg1->setCurrentIndex(w->dbg1->model()->index(w->client_hdtable->currentRow(), 0));
    test::giveKeyboard(w->dbg1);
    // The typing opens an editor on the name of 收据 holding ZZ, which has not yet been committed.
    test::type(w->dbg1, QStringLiteral("ZZ"));
    delete w;
    // Deleting the dialog mid-edit writes nothing.
    EXPECT_EQ(stored(), QStringList({"收据:0", "收费单:1", "旧报表:0"}));
}

TEST_F(PrintFormat, DataLinksBindTheFirstTenRowsAndNarrowTheFirstTwoToTheDocument)
{
    // Three document codes of form 2001; the first holds a quote.
    db.run(QStringLiteral(
        "insert into chargedoc_h (doccode, formid) values ('SF''01', 2001), ('SF02', 2001), ('SF03', 2001);"));
    // Eleven links with the same SQL; unnarrowed, each returns all three documents.
    for (int k = 1; k <= 11; ++k)
        db.conn().rawExec("insert into _sysreportdatalink (formid, formtype, linkdataname, sqlstring) values (2001, 9, ?, ?)",
                          {QStringLiteral("link%1").arg(k), "select a.doccode from chargedoc_h a where a.formid=2001"});
    // A document code holding a quote is a value, never SQL.
    head.edit();
    // The header's code now equals the quoted code, so links narrowed to it match exactly one row.
    head.fieldByName("doccode")->setAsString("SF'01");
    head.post();

    // Opened without detail data, so the pipeline set lacks DTtable.
    QPointer<Tprintformat> w = open(2001, 9, false);
    const PipelineSet& p = w->pipelines();
    EXPECT_TRUE(p.find("hdtable"));
    EXPECT_FALSE(p.find("DTtable")) << "no detail records, no DTtable";
    // Links 1 and 2 are narrowed to the header's document code and give one row; links 3 to 10
    // give all three.
    for (int k = 1; k <= 10; ++k) {
        const Pipeline* link = p.find(QStringLiteral("link%1").arg(k));
        ASSERT_TRUE(link) << k;
        if (k <= 2) {
            ASSERT_EQ(link->rowCount(), 1) << k;
            EXPECT_EQ(link->value(0, "doccode").toString(), "SF'01");
        } else {
            EXPECT_EQ(link->rowCount(), 3) << k << ": later links run as written";
        }
    }
    EXPECT_FALSE(p.find("link11")) << "rows after the tenth are left out";
    // 12 = hdtable + link1..link10 + conditions.
    EXPECT_EQ(p.size(), 12) << "the header, ten links and the caller's conditions in words";
    delete w;
}

TEST_F(PrintFormat, DataLinkFailuresStopInit)
{
    // A form without links binds only the caller's record sets and what shaped them.
    {
        QPointer<Tprintformat> w = open();
        // With detail data and no links, these three names are bound, in this order.
        EXPECT_EQ(w->pipelines().names(), QStringList({"hdtable", "DTtable", "conditions"}));
        delete w;
    }
    // Four links with the third one invalid; the first two are the ones narrowed to the document
    // code.
    db.run(QStringLiteral("insert into _sysreportdatalink values (2001, 9, 'one', 'select a.doccode from chargedoc_h a where 1=1'), "
                          "(2001, 9, 'two', 'select a.doccode from chargedoc_h a where 1=1'), "
                          "(2001, 9, 'bad', 'select nothing from nowhere'), "
                          "(2001, 9, 'four', 'select 1');"));
    {
        QPointer<Tprintformat> w = new Tprintformat;
        w->FormId = 2001;
        w->FormType = 9;
        w->HeadData = &head;
        // init stops at the failing link: the link before it is already bound, and the one after
        // it is not.
        EXPECT_THROW(w->init(), DbError);
        EXPECT_TRUE(w->pipelines().find("two"));
        EXPECT_FALSE(w->pipelines().find("four"));
        delete w;
    }
    // Header records without a document code cannot narrow the first links.
    DataSet noCode;
    noCode.addFieldDef("cltname", FieldType::String);
    noCode.createDataSet();
    // Both a header set without a doccode field and no header at all make init throw FieldError,
    // because the first links need the code.
    for (DataSet* h : {&noCode, static_cast<DataSet*>(nullptr)}) {
        QPointer<Tprintformat> w = new Tprintformat;
        w->FormId = 2001;
        w->FormType = 9;
        w->HeadData = h;
        EXPECT_THROW(w->init(), FieldError);
        delete w;
    }
}

TEST_F(PrintFormat, ADesignedTemplateStaysPendingUntilSavedAndPrintsTheDocument)
{
    // Registers the functions report expressions use, such as UPPER below.
    registerReportFunctions();
    QPointer<Tprintformat> w = open();
    select(*w, "收费单");
    QByteArray startedFrom;
    // Stands in for the interactive designer: it records the report it was given and removes every
    // band. It then adds two header fields on the title, a detail band on DTtable with two fields
    // and a summary expression, and saves.
    Tprintformat::setDesignerRunner([&](Designer& d) {
        startedFrom = d.report().toXml();
        for (BandType t : allBandTypes())
            d.removeBand(t);
        auto* code = static_cast<FieldItem*>(d.addItem("field", BandType::Title, QRectF(0, 0, 60, 8)));
        code->pipeline = "hdtable";
        code->field = "doccode";
        auto* client = static_cast<FieldItem*>(d.addItem("field", BandType::Title, QRectF(70, 0, 60, 8)));
        client->pipeline = "hdtable";
        client->field = "cltname";
        d.setBandHeight(BandType::Detail, 7);
        d.report().band(BandType::Detail)->pipeline = "DTtable";
        auto* item = static_cast<FieldItem*>(d.addItem("field", BandType::Detail, QRectF(0, 0, 60, 6)));
        item->pipeline = "DTtable";
        item->field = "itemname";
        auto* money = static_cast<FieldItem*>(d.addItem("field", BandType::Detail, QRectF(70, 0, 40, 6)));
        money->pipeline = "DTtable";
        money->field = "totalmoney";
        money->displayFormat = "0.00";
        auto* capital = static_cast<ExpressionItem*>(d.addItem("expression", BandType::Summary, QRectF(0, 0, 120, 8)));
        // The expected printed text shows UPPER writing the amount 213.10 as Chinese capital money
        // words.
        capital->expression = "'合计: ' + UPPER(hdtable.totalmoney)";
        d.save();
    });
    w->BT_design->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    // A row without a template starts from the default report, built from the bound pipelines and
    // titled with the row's name.
    EXPECT_EQ(startedFrom, Report::makeDefault(w->pipelines(), "hdtable", "DTtable", "收费单").toXml())
        << "a row without a template starts from the default report";

    EXPECT_FALSE(w->client_hdtable->fieldByName("template")->asBytes().isEmpty());
    // The designer's save fills only the pending row; no stored row has a template yet.
    EXPECT_TRUE(db.conn().rawQuery("select 1 from _sysreport where template is not null").next() == false)
        << "the designer's save waits for 保存";

    // Preview reads the pending template.
    w->BT_previewClick();
    ASSERT_EQ(pdf->jobs().size(), 1u);
    // Preview produces a PDF job with no printer name; printing below names the default printer.
    EXPECT_TRUE(pdf->jobs()[0].printerName.isEmpty());
    EXPECT_TRUE(pdfText(pdf->jobs()[0].filePath).contains("SF00000001"));

    w->BT_save->click();
    w->BT_exit->click();
    flush();

    // A second dialog, never shown, prints by report name from the saved template.
    QPointer<Tprintformat> hidden = open();
    ASSERT_TRUE(hidden->printReport("收费单"));
    ASSERT_EQ(pdf->jobs().size(), 2u);
    EXPECT_EQ(pdf->jobs()[1].printerName, "default");
    const QString text = pdfText(pdf->jobs()[1].filePath);
    // The detail amounts appear with the field's "0.00" format, for example 42 as "42.00".
    for (const char* expected : {"SF00000001", "王建国", "物业管理费", "161.10", "水费", "42.00", "垃圾清运费",
                                 "合计: 贰佰壹拾叁元壹角整"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    delete hidden;
}

TEST_F(PrintFormat, TheDefaultReportShowsTheFormsFieldsUnderTheirTitles)
{
    // Header rows (head flag 0) and detail rows (head flag 1) for form 2001. The expected output
    // lists the header fields marked visible and leaves out 金额. It builds detail columns from rows
    // shown on the grid, skipping 没有的字段, which the detail data lacks.
    db.run(QStringLiteral(
        "insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, showongrid, displayformat, gridlength) values "
        "(2001, 'cltname', '客户', 0, 1, 1, 1, NULL, 100), (2001, 'doccode', '单据号', 0, 2, 1, 0, NULL, 100), "
        "(2001, 'totalmoney', '金额', 0, 3, 0, 0, NULL, 80), "
        "(2001, 'itemname', '收费项目', 1, 1, 0, 1, NULL, 120), (2001, 'nosuch', '没有的字段', 1, 2, 1, 1, NULL, 50), "
        "(2001, 'totalmoney', '金额|小计', 1, 3, 0, 1, '0.00', 60);"));
    QPointer<Tprintformat> w = open();
    select(*w, "收据");
    QStringList texts;
    QList<QRectF> detailCells;
    QList<Qt::Alignment> detailAlign;
    Tprintformat::setDesignerRunner([&](Designer& d) {
        // Pre-renders the starting report against the dialog's pipelines and keeps the texts of
        // the first page, in order.
        texts = prerender(d.report(), w->pipelines()).pages.at(0).texts();
        for (const auto& item : d.report().band(BandType::Detail)->items()) {
            detailCells << item->geometry;
            detailAlign << (item->alignment & Qt::AlignHorizontal_Mask);
        }
    });
    w->BT_design->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();

    // The report's name on top, the shown header fields in their order, then the detail table.
    const QStringList expected = {"收据", "客户:", "王建国", "单据号:", "SF00000001", "收费项目", "金额 小计",
                                  "物业管理费", "161.10", "水费", "42.00", "垃圾清运费", "10.00"};
    // The '|' in the detail title 金额|小计 is printed as a space.
    EXPECT_EQ(texts.mid(0, expected.size()), expected) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains("金额:")) << "a field the header does not show is left out";
    ASSERT_EQ(detailCells.size(), 2);
    // Each width plus one keeps the 2:1 ratio of the grid lengths 120 and 60.
    EXPECT_NEAR(detailCells[0].width() + 1, 2 * (detailCells[1].width() + 1), 0.01) << "columns as wide as in the grid";
    // The numeric detail column is right-aligned; the text column is left-aligned.
    EXPECT_EQ(detailAlign, QList<Qt::Alignment>({Qt::AlignLeft, Qt::AlignRight})) << "amounts stand to the right";
    delete w;
}

TEST_F(PrintFormat, EachNamedReportPrintsItsOwnTemplate)
{
    db.conn().rawExec("update _sysreport set template=? where reportname='收费单'", {labelTemplate("第一张报表")});
    db.conn().rawExec("update _sysreport set template=? where reportname='收据'", {labelTemplate("第二张报表")});
    QPointer<Tprintformat> w = open();
    // Jobs are kept in call order, so job 0 is 收据 and job 1 is 收费单.
    ASSERT_TRUE(w->printReport("收据"));
    ASSERT_TRUE(w->printReport("收费单"));
    ASSERT_EQ(pdf->jobs().size(), 2u);
    EXPECT_TRUE(pdfText(pdf->jobs()[0].filePath).contains("第二张报表"));
    EXPECT_TRUE(pdfText(pdf->jobs()[1].filePath).contains("第一张报表"));

    // A name without a row prints nothing.
    EXPECT_THROW(w->printReport("没有这个"), TemplateError);
    select(*w, "旧报表");  // a row without a template
    w->BT_print->click();
    // The button on a row without a template shows one error and prints nothing.
    EXPECT_EQ(messages.texts(MessageKind::Error).size(), 1);
    EXPECT_EQ(pdf->jobs().size(), 2u);
    delete w;
}

TEST_F(PrintFormat, PrintingWithoutADefaultPrinterSaysSo)
{
    db.conn().rawExec("update _sysreport set template=? where reportname='收费单'", {labelTemplate("报表")});
    // The printer lookup returns a null QPrinterInfo, so no default printer is found.
    setPrintSink(std::make_unique<SystemPrintSink>([](const QString&) { return QPrinterInfo(); }));
    QPointer<Tprintformat> w = open();
    EXPECT_FALSE(w->printReport("收费单"));
    select(*w, "收费单");
    w->BT_print->click();
    // printReport and the button each report the missing printer once, as a plain message, not an
    // error.
    EXPECT_EQ(messages.texts(MessageKind::Plain), QStringList({"没有默认打印机", "没有默认打印机"}));
    EXPECT_TRUE(messages.texts(MessageKind::Error).isEmpty());
    delete w;
}

// Records what the data-source button writes into the parameter form.
class ParameterFormSpy : public FormTemplate {
public:
    // Static, because the form is created by the factory and destroyed after Init; the test reads
    // the values afterwards.
    static inline int FormIdSeen = 0, FormTypeSeen = 0, ByButtonSeen = 0;
    static inline QString PresetFieldsSeen;
    static inline QStringList PresetValuesSeen;
    static inline bool ReturnVisibleSeen = true;
    void Init() override
    {
        FormIdSeen = FormId;
        FormTypeSeen = FormType;
        ByButtonSeen = ByButton;
        PresetFieldsSeen = PresetFields;
        PresetValuesSeen = PresetValues;
        ReturnVisibleSeen = returnVisible();
        // Closes at once, so clicking the button opens nothing that stays on screen.
        close();
    }
};

TEST_F(PrintFormat, TheDataSourceButtonOpensTheFormsDataLinkParameters)
{
    // Form type 10 is created by the spy for the duration of the click; registerForm returns the
    // earlier creator so it can be put back.
    FormCreator previous = registerForm(10, [] { return new ParameterFormSpy; });
    QPointer<Tprintformat> w = open();
    w->BT_link->click();
    // Put back right after the click, so later tests get the earlier creator.
    registerForm(10, previous);
    EXPECT_EQ(ParameterFormSpy::FormIdSeen, 9942);
    EXPECT_EQ(ParameterFormSpy::FormTypeSeen, 10);
    EXPECT_EQ(ParameterFormSpy::ByButtonSeen, 1);
    // The parameter form receives the dialog's form id and type as preset values for the fields
    // formid and formtype, in that order.
    EXPECT_EQ(ParameterFormSpy::PresetFieldsSeen, "formid;formtype");
    EXPECT_EQ(ParameterFormSpy::PresetValuesSeen, QStringList({"2001", "9"}));
    EXPECT_FALSE(ParameterFormSpy::ReturnVisibleSeen);
    delete w;
}

} // namespace
