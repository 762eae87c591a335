// The single-table document window: opening (by code or with the list's documents),
// a new document's defaults, saving and confirming with the after-save procedure
// and the posting steps, cancelling, printing through the print dialog and the list.
#include "support/DocFixture.h"

#include "platform/report/Renderer.h"
#include "platform/widgets/TaskButton.h"
#include "shell/FormFactory.h"
#include "support/PdfJobs.h"
#include "support/PdfReadBack.h"
#include "templates/documents/MyType16.h"

#include <QDate>
#include <QMenu>

namespace zx::test {
namespace {

// Each test gets a fresh fixture whose SetUp adds rows for form 7004 to what Docs::SetUp already
// provides, so the tests share no state beyond what the base fixture builds.
class Type16 : public Docs {
protected:
    void SetUp() override
    {
        Docs::SetUp();
        // Rows used by the tests. Form 7004 gets posting group '7' and the after-save string. Its
        // document type has code flag 'DB', counter 0 and length 10, which the save test expects
        // to give 'DB00000001'. Four periods of differing state and type are added. A procedure
        // writes its three arguments into tcalls, and a posting step copies doccode and note into
        // tposted. Three documents are added, S002 already at status 1. Form 7004 gets a one-band
        // report; form 9999 gets a report with no template.
        db.run(QStringLiteral(R"(
alter table tdoc_h add column periodid text;
alter table tdoc_h add column modifyname text;
alter table tdoc_h add column modifydate text;
update gform set transgroupcode = '7', DealAfterDocSave = 'stampnote doccode formid 已存' where formid = 7004;
insert into gdoctype (formid, codeflag, codelength, curcode, periodtype) values (7004, 'DB', 10, 0, '2');
insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype) values
  ('2026-11', '2026-11-01', '2026-11-30', '1', '01', '2'),
  ('2026-12', '2026-12-01', '2026-12-31', '打开', '01', '2'),
  ('2027-01', '2027-01-01', '2027-01-31', '打开', '01', '1'),
  ('2027-02', '2027-02-01', '2027-02-28', '已结账', '01', '2');
create table tcalls (doccode text, formid integer, word text);
insert into _sysprocedure values ('stampnote', 'procedure',
 'insert into tcalls values (@doccode, @formid, @word);');
insert into _sysprocedureparam values
 ('stampnote', 1, '@doccode', 'varchar', 20, null, null, 'IN'),
 ('stampnote', 2, '@formid', 'int', null, 10, 0, 'IN'),
 ('stampnote', 3, '@word', 'varchar', 20, null, null, 'IN');
create table tposted (doccode text, note text);
insert into _systransgroupdetail (transgroupcode, sortid, datatable, updatesql) values
 ('7', 1, 'tdoc_h', 'insert into tposted values (&doccode&, &note&)');
insert into tdoc_h (doccode, formid, docdate, docstatus, note, entername, enterdate)
values ('S001', 7004, '2026-12-03', 0, '一', '张三', '2026-12-03'),
       ('S002', 7004, '2026-12-04', 1, '二', '张三', '2026-12-04'),
       ('S003', 7004, '2026-12-05', 0, '三', '张三', '2026-12-05');
insert into _sysreport (formid, formtype, reportname, showonmenu, template) values
 (7004, 16, '单据', 1, '<?xml version="1.0" encoding="UTF-8"?>
<zorixreport version="1"><page name="p" width="210" height="99" orientation="portrait" left="8" top="8" right="8" bottom="8"/>
<band type="detail" height="8" pipeline="hdtable">
<field x="0" y="1" w="60" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="doccode"/>
<field x="60" y="1" w="60" h="6" size="10" bold="0" italic="0" align="left vcenter" wrap="0" pipeline="hdtable" field="note"/>
</band></zorixreport>'),
 (9999, 16, '别的单', 1, null);
)"));
    }

    // Builds a type-16 window through zx::openForm. The lambda sets the form, the code and the
    // list query on the template before it loads. An empty code gives a new document. The
    // EXPECT_NE records a failure but still returns null, so callers that go on to use the window
    // ASSERT first.
    Ttype16* open16(const QString& code, const QString& listSql = QString())
    {
        FormTemplate* w = zx::openForm(
            16,
            [&](FormTemplate& f) {
                f.FormId = 7004;
                f.DocCode = code;
                f.ListSQL = listSql;
            },
            false);
        auto* t = qobject_cast<Ttype16*>(w);
        EXPECT_NE(t, nullptr);
        return t;
    }

    // edit, setValue and post change only the window's dataset. The database is written by the
    // save button alone, as the new-document test shows by finding S001's note unchanged.
    static void setHead(TemplateFrame* w, const QString& field, const QVariant& v)
    {
        w->client_hdtable->edit();
        w->client_hdtable->fieldByName(field)->setValue(v);
        w->client_hdtable->post();
    }

    // The default date 2026-12-10 falls in period '2026-12', whose state '打开' and type '2' match
    // the document type, so a save is allowed. The apostrophe in the note checks that the posting
    // step quotes values, and tposted must receive "O'Neil" intact.
    Ttype16* newReceipt(const QString& date = QStringLiteral("2026-12-10"))
    {
        Ttype16* w = open16(QString());
        setHead(w, QStringLiteral("docdate"), date);
        setHead(w, QStringLiteral("note"), QStringLiteral("O'Neil"));
        return w;
    }
};

TEST_F(Type16, OpensADocumentOrANewOneInAPanelThatFillsTheWindow)
{
    // A visible field placed at RowNo 2, so the panel must sort it after doccode and note.
    db.run(QStringLiteral("insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, "
                          "RowNo, ColNo, lengthnum) values (7004, 'cltname', '客户', 0, 0, 1, 1, 2, 1, 1)"));
    Ttype16* w = open16(QStringLiteral("S001"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->headText(QStringLiteral("doccode")), QStringLiteral("S001"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("7004_单表单 S001"));
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("制单: 张三 2026-12-03"));
    // The fields in row and column order, though the later row was defined first.
    QStringList order;
    for (const FieldPanel::PanelField& f : w->Panel3->fields())
        order << f.fieldId;
    EXPECT_EQ(order, (QStringList{QStringLiteral("doccode"), QStringLiteral("note"), QStringLiteral("cltname")}));
    // The grid stays hidden in this window, and the field panel takes the space.
    EXPECT_FALSE(w->dbg1->isVisibleTo(w));

    Ttype16* confirmed = open16(QStringLiteral("S002"));
    EXPECT_EQ(confirmed->statusLable->text(), QStringLiteral("已确认"));

    // An empty code gives a new document. Its code field shows doc::NewDocCode, and its title ends
    // in a bare space where the code would go.
    Ttype16* fresh = open16(QString());
    EXPECT_EQ(fresh->headText(QStringLiteral("doccode")), doc::NewDocCode);
    EXPECT_EQ(fresh->windowTitle(), QStringLiteral("7004_单表单 "));
    EXPECT_EQ(fresh->taskButton()->text(), QStringLiteral("单表单--新单"));
}

TEST_F(Type16, NewDocumentDefaults)
{
    struct Case {
        const char* initvalue;
        QString note;     // what the note field holds
        QString docdate;  // and the date
    };
    // Built in the same yyyy-MM-dd form that the window writes, so the strings compare directly.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const Case cases[] = {
        {"", QString(), today},
        {"@day", QStringLiteral("@day"), today},       // no token in a header row
        {"@user", QStringLiteral("张三"), today},
        {"docdate", QString(), today},                 // a header column's name writes nothing
        {"随便", QStringLiteral("随便"), today},
    };
    // Each case rewrites the note field's initvalue and opens a fresh window. The window is closed
    // at the end so that open windows do not pile up over the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initvalue);
        db.run(QStringLiteral("update gfield set initvalue='%1' where formid=7004 and fieldid='note'")
                   .arg(QString::fromUtf8(c.initvalue)));
        Ttype16* w = open16(QString());
        EXPECT_EQ(w->headText(QStringLiteral("note")), c.note);
        EXPECT_EQ(w->headText(QStringLiteral("docdate")), c.docdate);
        EXPECT_EQ(w->headText(QStringLiteral("doccode")), doc::NewDocCode);
        w->close();
    }
    // An initial value for the date replaces today's.
    db.run(QStringLiteral("insert into gfield (formid, fieldid, headflag, statisid, visible, ControlType, initvalue) "
                          "values (7004, 'docdate', 0, 3, 0, 5, '2026-01-31')"));
    EXPECT_EQ(open16(QString())->headText(QStringLiteral("docdate")), QStringLiteral("2026-01-31"));
}

TEST_F(Type16, ProfilePrintMenuHoldsTheFormsOwnReportsOnly)
{
    db.run(QStringLiteral(R"(
insert into guserprofile (usercode, profileid) values ('u1', 'P1');
insert into _sysreportprofile (profileid, formid, formtype, reportname) values ('P1', 7004, 16, '单据'),
  ('P1', 9999, 16, '别的单');
)"));
    // With FullRights cleared and the user data reloaded, the print menu is built from profile
    // P1's report list rather than from every report.
    mainform->FullRights = 0;
    mainform->loadUserData();
    Ttype16* w = open16(QStringLiteral("S001"));
    ASSERT_NE(w, nullptr);
    QStringList entries;
    // Actions with empty data are left out, so only the report entries are compared. The 9999
    // entry in P1 must be dropped because that report belongs to another form.
    for (QAction* a : w->printmenu->actions())
        if (!a->data().toString().isEmpty())
            entries << a->data().toString();
    EXPECT_EQ(entries, QStringList{QStringLiteral("单据")});
}

TEST_F(Type16, SaveAndConfirmRunTheAfterSaveProcedureAndTheSteps)
{
    Ttype16* w = newReceipt();
    w->BT_saveClick();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    // The first code taken from a counter of 0 is the prefix 'DB' followed by the number padded to
    // a total length of 10.
    EXPECT_EQ(w->DocCode, QStringLiteral("DB00000001"));
    // Stamps carry the date only; a document without a status value stores 0.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // periodid '2026-12' is the period whose range holds the document date 2026-12-10.
    EXPECT_EQ(db.stored("select doccode, docstatus, periodid, entername, enterdate, modifydate, formid from tdoc_h "
                     "where doccode='DB00000001'"),
              QStringList{QStringLiteral("DB00000001|0|2026-12|张三|%1|%1|7004").arg(today)});
    // The procedure's arguments: a header field's value, else the piece itself, typed.
    EXPECT_EQ(db.stored("select doccode, formid, word from tcalls"), QStringList{QStringLiteral("DB00000001|7004|已存")});
    EXPECT_EQ(db.stored("select event from log_tdoc_h where doccode='DB00000001'"), QStringList{QStringLiteral("创建")});

    // The confirmation prompt is answered yes, so the posting runs.
    messages.answer(true);
    w->BT_postdataClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否确认单据")});
    EXPECT_EQ(db.stored("select docstatus, postname, postdate from tdoc_h where doccode='DB00000001'"),
              QStringList{QStringLiteral("1|张三|%1").arg(today)});
    // The step's &doccode& and &note& are replaced by the header's values.
    EXPECT_EQ(db.stored("select doccode, note from tposted"), QStringList{QStringLiteral("DB00000001|O'Neil")});
    EXPECT_EQ(db.stored("select event from log_tdoc_h where doccode='DB00000001' order by rowid"),
              (QStringList{QStringLiteral("创建"), QStringLiteral("确认")}));
    // A second row in tcalls shows that confirming runs the after-save procedure again.
    EXPECT_EQ(db.stored("select count(*) from tcalls"), QStringList{QStringLiteral("2")});
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("已确认"));
    // Once the document is confirmed, save and cancel are hidden.
    EXPECT_TRUE(w->BT_save->isHidden());
    EXPECT_TRUE(w->BT_cancel->isHidden());
    EXPECT_EQ(w->Label2->text(), QStringLiteral("制单: 张三 %1  单据确认: 张三 %1").arg(today));
}

TEST_F(Type16, OpenPeriodsOfTheFormsPeriodTypeInEitherStateSpelling)
{
    struct Case {
        const char* date;
        bool saved;
    } cases[] = {
        {"2026-11-15", true},   // state 1
        {"2026-12-15", true},   // state 打开
        {"2027-01-15", false},  // open, but of another period type
        {"2027-02-15", false},  // closed
        {"2027-03-15", false},  // no period
    };
    // Each date gets a fresh window, and messages are cleared so that each case sees only its own
    // warning. The form's period type comes from the periodtype '2' row in gdoctype.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        messages.clear();
        Ttype16* w = newReceipt(QString::fromLatin1(c.date));
        w->BT_saveClick();
        // A refused save leaves the placeholder code in place.
        EXPECT_EQ(w->headText(QStringLiteral("doccode")) != doc::NewDocCode, c.saved);
        EXPECT_EQ(messages.texts(), c.saved ? QStringList{} : QStringList{QStringLiteral("当前期间未打开")});
        w->close();
    }
}

TEST_F(Type16, CancelAsksAndKeepsTheEditsOnNo)
{
    Ttype16* w = open16(QStringLiteral("S001"));
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName(QStringLiteral("note"))->setValue(QStringLiteral("改"));
    // Answering no must leave the unsaved edit in the dataset. Answering yes then reloads the
    // stored note '一'.
    messages.answer(false);
    w->BT_cancelClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否取消单据")});
    EXPECT_EQ(w->headText(QStringLiteral("note")), QStringLiteral("改"));
    messages.answer(true);
    w->BT_cancelClick();
    EXPECT_EQ(w->headText(QStringLiteral("note")), QStringLiteral("一"));
}

TEST_F(Type16, TheListsDocumentsInBothDialectsAndADocumentNoLongerListed)
{
    // The list's query, written in both dialects as the list writes it.
    const QString listSql = QStringLiteral(
        "select * from tdoc_h with (nolock) where formid=7004 and docdate>=#2026-12-01# and isnull(docstatus,0)=0 "
        "and ( 1=1 )");
    // Among the list's documents the code is found whatever its case.
    Ttype16* w = open16(QStringLiteral("s003"), listSql);
    ASSERT_NE(w, nullptr);
    // Two rows are loaded: S001 and S003 have status 0 and a date on or after 2026-12-01, and S002
    // is left out by its status.
    EXPECT_EQ(w->client_hdtable->recordCount(), 2);
    EXPECT_EQ(w->headText(QStringLiteral("note")), QStringLiteral("三"));

    // Printed through the print dialog: the document shown only.
    {
        // PdfJobs captures print jobs as PDFs, so the printed text can be read back.
        PdfJobs pdf;
        QAction* entry = nullptr;
        for (QAction* a : w->printmenu->actions())
            if (a->data().toString() == QStringLiteral("单据"))
                entry = a;
        ASSERT_NE(entry, nullptr);
        // Printing from the menu goes through the print dialog and prints only the current
        // document, not the two rows the list loaded.
        w->PrintMenuItemsClick(entry);
        ASSERT_EQ(pdf.jobs().size(), 1u);
        EXPECT_EQ(pdf.jobs()[0].printerName, zx::report::PdfPrintSink::DialogPrinter);
        const QString text = pdf.text(0);
        EXPECT_TRUE(text.contains(QStringLiteral("S003")));
        EXPECT_FALSE(text.contains(QStringLiteral("S001")));
        // A report the form does not have prints nothing and says why.
        QAction other(QStringLiteral("别的单"));
        other.setData(QStringLiteral("别的单"));
        // Form 9999's report has no template for this form. The call throws, and the job count
        // stays at one.
        EXPECT_THROW(w->PrintMenuItemsClick(&other), zx::Error);
        EXPECT_EQ(pdf.jobs().size(), 1u);
    }

    // Deleted since the list showed it: no document, and nothing any command could write.
    Ttype16* gone = open16(QStringLiteral("S009"), listSql);
    EXPECT_EQ(gone->client_hdtable->recordCount(), 0);
    // Every prompt would be answered yes. An empty message list therefore shows that none of the
    // four commands even asked.
    messages.answer(true);
    gone->BT_saveClick();
    gone->BT_postdataClick();
    gone->BT_cancelClick();
    gone->BT_deldocClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select count(*) from tdoc_h"), QStringList{QStringLiteral("6")});
}

TEST_F(Type16, NewDocumentButtonLeavesTheUnsavedEditsOfTheDocumentShown)
{
    Ttype16* w = open16(QStringLiteral("S001"));
    setHead(w, QStringLiteral("note"), QStringLiteral("未存"));
    // The new document replaces S001 in the window without saving its note. Only the new document
    // is saved below.
    w->BT_adddocClick();
    EXPECT_EQ(w->headText(QStringLiteral("doccode")), doc::NewDocCode);
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    setHead(w, QStringLiteral("docdate"), QStringLiteral("2026-12-10"));
    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select note from tdoc_h where doccode='S001'"), QStringList{QStringLiteral("一")});
    EXPECT_EQ(db.stored("select count(*) from tdoc_h where doccode='DB00000001'"), QStringList{QStringLiteral("1")});

    // Deleting it asks, and takes the header row.
    messages.answer(true);
    w->BT_deldocClick();
    // last() is used because the save above may have left earlier texts in the list.
    EXPECT_EQ(messages.texts().last(), QStringLiteral("是否删除掉该单据,删除后不可恢复"));
    EXPECT_TRUE(db.stored("select * from tdoc_h where doccode='DB00000001'").isEmpty());
}

TEST_F(Type16, ListButtonOpensTheListOnceAndAgainAfterItClosed)
{
    int made = 0;
    // QPointer entries become null once a list window is deleted. The test deletes one directly to
    // stand for the user closing it.
    QList<QPointer<FormTemplate>> lists;
    // The fake has a child DataSet named client_hdtable and an empty Init, so it can be built
    // without loading any data.
    struct FakeList : FormTemplate {
        FakeList() { (new zx::DataSet(this))->setObjectName(QStringLiteral("client_hdtable")); }
        void Init() override {}
    };
    // registerForm returns the creator it replaces, and the last line of the test puts it back.
    const FormCreator old = registerForm(17, [&]() -> FormTemplate* {
        ++made;
        auto* l = new FakeList;
        lists << l;
        return l;
    });
    Ttype16* w = open16(QStringLiteral("S001"));
    w->BT_findClick();
    // The second click finds the list still open, so no second one is made.
    w->BT_findClick();
    EXPECT_EQ(made, 1);
    ASSERT_EQ(lists.size(), 1);
    // The list gets this window's form id and list type 17.
    EXPECT_EQ(lists[0]->FormId, 7004);
    EXPECT_EQ(lists[0]->ListType, 17);
    delete lists[0].data();
    // With the first list deleted, the click has to build a new one.
    w->BT_findClick();
    EXPECT_EQ(made, 2);
    registerForm(17, old);
}


// Two windows on one receipt: one confirms it; the other cannot save into it any more.
TEST_F(Type16, AWindowThatReadTheReceiptBeforeAnotherConfirmedItCannotSaveIntoIt)
{
    // Both windows read S001 while it was at status 0.
    Ttype16* a = open16(QStringLiteral("S001"));
    Ttype16* b = open16(QStringLiteral("S001"));
    messages.answer(true);
    a->BT_postdataClick();
    ASSERT_EQ(db.stored("select docstatus from tdoc_h where doccode='S001'"), QStringList{QStringLiteral("1")});
    // The confirmation prompt's text is cleared, so only the save's message is compared.
    messages.clear();
    setHead(b, QStringLiteral("note"), QStringLiteral("改"));
    b->BT_saveClick();
    // b's copy of S001 predates the confirmation. The save is refused with doc::ChangedByOthers,
    // and the stored status and note stay as a left them.
    EXPECT_EQ(messages.texts(), QStringList{doc::ChangedByOthers});
    EXPECT_EQ(db.stored("select docstatus, note from tdoc_h where doccode='S001'"), QStringList{QStringLiteral("1|一")});
}

} // namespace
} // namespace zx::test
