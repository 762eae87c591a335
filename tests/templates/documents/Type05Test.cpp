// The two-table document window: opening, saving, confirming with its posting steps,
// un-confirming and deleting, each as one transaction, and the posting-check dialog.
#include "support/DocFixture.h"
#include "support/Keyboard.h"

#include "shell/FormFactory.h"
#include "templates/documents/MyType05.h"
#include "templates/frame/DocLifecycle.h"
#include "templates/frame/Tcheckpost.h"

#include "platform/report/Renderer.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/TaskButton.h"
#include "platform/report/Report.h"
#include "platform/report/field/FieldItem.h"
#include "support/PdfJobs.h"
#include "support/PdfReadBack.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace zx::test {
namespace {

// Drives the type-5 document window, Ttype05, through its commands and checks what each leaves in
// the database, the shown messages and the widgets. The fixture's setup extends the base schema
// with a CT column, a numbering rule for form 7001, one open period, a ledger procedure and a
// two-step posting group. With these in place, saving, confirming and the period checks have data
// to act on. Helpers open a window by code, edit and post header fields, build an unsaved one-line
// document and put a receipt on the print menu. Tests that expect a question queue its answer on
// messages before the command runs, and WhileAsking runs a callback at the moment a question is
// asked. A few tests call doc::runStep, doc::dealAfterDocSave and the Tcheckpost dialog directly.
class Type05 : public Docs {
protected:
    // The base setup runs first, because the script below alters tdoc_h and updates gform, and
    // those tables must already exist.
    void SetUp() override
    {
        Docs::SetUp();
        // CT starts at 3 on D001 and goes up by one per save; comparing it is how a save from a
        // stale window is refused. Form 7001 numbers with prefix SF, length 10 and curcode 2, so
        // the first save makes SF00000003: number 3, padded so prefix and digits make 10
        // characters. Group G1 posts in sortid order. Step 1 calls bookledger once per tdoc_d line
        // with those fields as arguments; its delete-then-insert keeps one ledger row per line
        // across repeated confirms. Step 2 inserts the header's note into tnotes.
        db.run(QStringLiteral(R"(
alter table tdoc_h add column periodid text;
alter table tdoc_h add column modifyname text;
alter table tdoc_h add column modifydate text;
alter table tdoc_h add column CT integer;
update tdoc_h set CT = 3 where doccode = 'D001';
update gform set transgroupcode = 'G1' where formid = 7001;
insert into gdoctype (formid, codeflag, codelength, curcode, periodtype) values (7001, 'SF', 10, 2, '1');
insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype)
  values ('2026-12', '2026-12-01', '2026-12-31', '打开', '01', '1');
create table tledger (doccode text, rowid text, itemname text, amount real);
create table tnotes (doccode text, note text);
insert into _sysprocedure values ('bookledger', 'procedure',
 'delete from tledger where doccode=@doccode and rowid=@rowid;
  insert into tledger values (@doccode, @rowid, @itemname, @amount);');
insert into _sysprocedureparam values
 ('bookledger', 1, '@doccode', 'varchar', 20, null, null, 'IN'),
 ('bookledger', 2, '@rowid', 'varchar', 20, null, null, 'IN'),
 ('bookledger', 3, '@itemname', 'varchar', 40, null, null, 'IN'),
 ('bookledger', 4, '@amount', 'money', null, 19, 4, 'IN');
insert into _systransgroupdetail (transgroupcode, sortid, datatable, updatesql) values
 ('G1', 1, 'tdoc_d', '! bookledger doccode rowid itemname totalmoney'),
 ('G1', 2, 'tdoc_h', 'insert into tnotes (doccode, note) values (&doccode&, &note&)');
)"));
    }

    // Opens form type 5 through zx::openForm, setting the form id and document code on the frame.
    // An empty code opens a new, unsaved document, as the tests that save one show.
    Ttype05* open05(const QString& code)
    {
        FormTemplate* w = zx::openForm(
            5,
            [&](FormTemplate& f) {
                f.FormId = 7001;
                f.DocCode = code;
            },
            false);
        // qobject_cast gives null when the opened window is some other class. The EXPECT records
        // that failure, but the null is still returned, so callers that go on check with
        // ASSERT_NE.
        auto* t = qobject_cast<Ttype05*>(w);
        EXPECT_NE(t, nullptr);
        return t;
    }

    // Edits one header field the way an editor would: edit, set, post. The change then sits posted
    // but unsaved in client_hdtable, with hasPending true, until a save, cancel or delete acts on
    // it.
    static void setHead(Ttype05* w, const QString& field, const QVariant& v)
    {
        w->client_hdtable->edit();
        w->client_hdtable->fieldByName(field)->setValue(v);
        w->client_hdtable->post();
    }

    // A new document with one line, ready to be saved.
    Ttype05* newDocument(const QString& item = QStringLiteral("物业费"))
    {
        // An empty code gives a header carrying doc::NewDocCode and no lines.
        Ttype05* w = open05(QString());
        // A date inside the open period 2026-12, without which the save stops with 当前期间未打开, and a
        // client code.
        setHead(w, QStringLiteral("docdate"), QStringLiteral("2026-12-10"));
        setHead(w, QStringLiteral("cltcode"), QStringLiteral("K01"));
        // BT_ADDClick leaves the new line in insert state, so its fields are set directly and then
        // posted. Price 5 times quantity 2 gives the line total 10 that the save tests find
        // stored.
        w->BT_ADDClick();
        w->client_dttable->fieldByName(QStringLiteral("itemname"))->setValue(item);
        w->client_dttable->fieldByName(QStringLiteral("price"))->setValue(5);
        w->client_dttable->fieldByName(QStringLiteral("quantity"))->setValue(2);
        w->client_dttable->post();
        return w;
    }

    // Reads a header field as text through the window's headText. Tests compare it with stored
    // rows to tell the window's state from the database's.
    QString head(Ttype05* w, const QString& field) { return w->headText(field); }

    // A receipt on the form's print menu: the code and date of the header over the lines.
    void addReceipt()
    {
        using namespace zx::report;
        // Builds a report whose title band holds the header's doccode and docdate side by side and
        // whose detail band holds each line's itemname.
        Report r;
        Band& title = r.ensureBand(BandType::Title, 10);
        title.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("doccode")))->geometry =
            QRectF(0, 0, 60, 8);
        title.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("docdate")))->geometry =
            QRectF(70, 0, 60, 8);
        Band& lines = r.ensureBand(BandType::Detail, 8);
        // Binding the detail band to DTtable makes it print once per line; the print test expects
        // both of D001's item names in the output.
        lines.pipeline = QStringLiteral("DTtable");
        lines.addItem(std::make_unique<FieldItem>(QStringLiteral("DTtable"), QStringLiteral("itemname")))->geometry =
            QRectF(0, 0, 40, 6);
        // The report goes into _sysreport as XML through a bound parameter, for form 7001 and type
        // 5. Its showonmenu flag is set so the window lists it on its print menu under 收据.
        db.conn().query(QStringLiteral("insert into _sysreport (formid, formtype, reportname, template, showonmenu) "
                                       "values (7001, 5, '收据', ?, 1)"),
                        {r.toXml()});
    }

    // The receipt's entry on the window's print menu.
    static QAction* receiptEntry(Ttype05* w)
    {
        // Finds the entry by its visible text. It returns null when no report of that name is on
        // the menu, and callers assert against that before triggering.
        for (QAction* a : w->printmenu->actions())
            if (a->text() == QStringLiteral("收据"))
                return a;
        return nullptr;
    }
};

// Runs `before` when a question is asked, then answers it as queued: another program
// acting while the question is open.
class WhileAsking : public ScriptedMessages {
public:
    // Holds the callback run before each question; an empty function runs nothing.
    explicit WhileAsking(std::function<void()> before) : m_before(std::move(before)) {}
    // Runs the callback first, so whatever it changes is in place while the question is open. It
    // then answers from the replies queued on ScriptedMessages, as usual.
    bool question(QWidget* parent, const QString& text, const QString& caption) override
    {
        if (m_before)
            m_before();
        return ScriptedMessages::question(parent, text, caption);
    }

private:
    std::function<void()> m_before;
};

TEST_F(Type05, OpensThroughTheOpenerAndShowsTheDocumentWithItsStatus)
{
    // D001 is an unconfirmed fixture document with two lines; Label1 shows the current line's
    // position over the line count.
    Ttype05* w = open05(QStringLiteral("D001"));
    ASSERT_NE(w, nullptr);
    // The caption joins the form id and the form's name with an underscore, then adds the code.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("7001_收费单 D001"));
    EXPECT_EQ(w->client_dttable->recordCount(), 2);
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("1 / 2"));

    // D002 is stored confirmed, which the status label shows as 已确认.
    Ttype05* confirmed = open05(QStringLiteral("D002"));
    EXPECT_EQ(confirmed->statusLable->text(), QStringLiteral("已确认"));

    // A code with no header row: nothing shown, and nothing any command could write.
    Ttype05* gone = open05(QStringLiteral("NOSUCH"));
    // An unknown code opens with no rows. Save, confirm and delete each return without showing
    // anything, and one check over the messages covers all three.
    EXPECT_EQ(gone->client_dttable->recordCount(), 0);
    gone->BT_saveClick();
    gone->BT_postdataClick();
    gone->BT_deldocClick();
    EXPECT_TRUE(messages.shown().isEmpty());
}

// The fixed parts come from the window's form: the tool bar in its order with a picture
// on every button, the panels top to bottom, and the detail grid's settings.
TEST_F(Type05, TheFormLaysOutTheFixedPartsInTheirOrderWithTheirPictures)
{
    Ttype05* w = open05(QStringLiteral("D001"));
    ASSERT_NE(w, nullptr);
    // expectDocumentToolBar checks the shared document tool bar; this window's list button reads
    // 清单.
    expectDocumentToolBar(w);
    EXPECT_EQ(w->BT_find->text(), QStringLiteral("清单"));

    // indexOf gives each panel's position in the window's top-level layout. The comparisons fix
    // the top-to-bottom order: Panel2, Panel3, the grid dbg1, then Panel1.
    QLayout* window = w->layout();
    EXPECT_LT(window->indexOf(w->Panel2), window->indexOf(w->Panel3));
    EXPECT_LT(window->indexOf(w->Panel3), window->indexOf(w->dbg1));
    EXPECT_LT(window->indexOf(w->dbg1), window->indexOf(w->Panel1));
    // The previous and next document buttons sit on p_doc and the status on Panel2. The counter
    // Label1 sits on Panel4, which sits inside Panel1.
    EXPECT_EQ(w->bt_PREDOC->parentWidget(), w->p_doc);
    EXPECT_EQ(w->bt_NEXTDOC->parentWidget(), w->p_doc);
    EXPECT_EQ(w->statusLable->parentWidget(), w->Panel2);
    EXPECT_EQ(w->Label2->parentWidget(), w->Panel1);
    EXPECT_EQ(w->Label1->parentWidget(), w->Panel4);
    EXPECT_EQ(w->Panel4->parentWidget(), w->Panel1);
    // The grid settings come from the form: several rows can be selected, Enter moves like Tab and
    // the current row is highlighted. The grid is bound to the detail dataset.
    EXPECT_TRUE(w->dbg1->multiSelect());
    EXPECT_TRUE(w->dbg1->enterAsTab());
    EXPECT_TRUE(w->dbg1->rowHighlight());
    EXPECT_EQ(w->dbg1->dataSet(), w->client_dttable);
    // The frame works on the form's widgets, not on copies of its own.
    EXPECT_EQ(w->findChildren<zx::DataGrid*>(QStringLiteral("dbg1")).size(), 1);
    EXPECT_EQ(w->findChildren<FieldPanel*>(QStringLiteral("Panel3")).size(), 1);
}

TEST_F(Type05, FirstSaveNumbersAndLogsCreationThenChangesAreLogged)
{
    // The first save numbers the document from curcode 2 as SF00000003 and shows no message.
    Ttype05* w = newDocument();
    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(w->DocCode, QStringLiteral("SF00000003"));
    // docstatus 0 means unconfirmed, and CT starts at 2 for a new document. periodid is taken from
    // the date 2026-12-10, and entername is the fixture's user.
    EXPECT_EQ(db.stored("select doccode, docstatus, CT, periodid, entername from tdoc_h where doccode='SF00000003'"),
              QStringList{QStringLiteral("SF00000003|0|2|2026-12|张三")});
    // The line total 10 is price 5 times quantity 2.
    EXPECT_EQ(db.stored("select doccode, itemname, totalmoney from tdoc_d where doccode='SF00000003'"),
              QStringList{QStringLiteral("SF00000003|物业费|10")});
    EXPECT_EQ(db.stored("select event from log_tdoc_h where doccode='SF00000003'"), QStringList{QStringLiteral("创建")});

    // Each later save adds a 修改 log row and adds one to CT: 2, then 3, then 4.
    setHead(w, QStringLiteral("note"), QStringLiteral("改过"));
    w->BT_saveClick();
    setHead(w, QStringLiteral("note"), QStringLiteral("又改"));
    w->BT_saveClick();
    EXPECT_EQ(db.stored("select event from log_tdoc_h where doccode='SF00000003' order by rowid"),
              (QStringList{QStringLiteral("创建"), QStringLiteral("修改"), QStringLiteral("修改")}));
    EXPECT_EQ(db.stored("select CT, note from tdoc_h where doccode='SF00000003'"), QStringList{QStringLiteral("4|又改")});
}

TEST_F(Type05, ADateOutsideOpenPeriodsStopsTheSave)
{
    // 2027-03-01 lies in no gperiod row, so the period check refuses the save before anything is
    // written or numbered.
    Ttype05* w = newDocument();
    setHead(w, QStringLiteral("docdate"), QStringLiteral("2027-03-01"));
    w->BT_saveClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("当前期间未打开")});
    // The window keeps the new-document code, and no SF row exists.
    EXPECT_EQ(head(w, QStringLiteral("doccode")), doc::NewDocCode);
    EXPECT_TRUE(db.stored("select doccode from tdoc_h where doccode like 'SF%'").isEmpty());
}

TEST_F(Type05, ASaveFailingAtItsLastStatementLeavesDatabaseAndWindowAsBeforeAndARetrySucceeds)
{
    // A trigger aborts the insert of any line named 坏, so saving such a document fails inside its
    // transaction.
    db.run(QStringLiteral("create trigger bad_line before insert on tdoc_d when new.itemname = '坏' "
                          "begin select raise(abort, '明细行被拒绝'); end;"));
    Ttype05* w = newDocument(QStringLiteral("坏"));
    w->BT_saveClick();
    ASSERT_FALSE(messages.texts().isEmpty());
    // The failure message starts with 更新失败 and carries the trigger's text.
    EXPECT_TRUE(messages.texts().last().startsWith(QStringLiteral("更新失败")));
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("明细行被拒绝")));
    // Nothing stored, no code used up; the window still holds a new document with its edits.
    EXPECT_TRUE(db.stored("select doccode from tdoc_h where doccode like 'SF%'").isEmpty());
    EXPECT_TRUE(db.stored("select * from log_tdoc_h").isEmpty());
    // curcode still at 2 shows the number was rolled back with the rest, so the retry gets
    // SF00000003 again.
    EXPECT_EQ(db.stored("select curcode from gdoctype where formid=7001"), QStringList{QStringLiteral("2")});
    // The window holds no DocCode, the new-document code, no CT and no entername. The clerk's
    // client code stays.
    EXPECT_EQ(w->DocCode, QString());
    EXPECT_EQ(head(w, QStringLiteral("doccode")), doc::NewDocCode);
    EXPECT_EQ(head(w, QStringLiteral("CT")), QString());
    EXPECT_EQ(head(w, QStringLiteral("entername")), QString());
    EXPECT_EQ(head(w, QStringLiteral("cltcode")), QStringLiteral("K01"));
    EXPECT_EQ(w->client_dttable->fieldByName(QStringLiteral("doccode"))->asString(), QString());
    // Both datasets still hold their unsaved changes, so the retry sends the same edits.
    EXPECT_TRUE(w->client_hdtable->hasPending());
    EXPECT_TRUE(w->client_dttable->hasPending());

    // Renaming the line lets the trigger pass. The retry stores the document as a first save with
    // CT 2, under the code the failed attempt gave back.
    messages.clear();
    w->client_dttable->edit();
    w->client_dttable->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("好"));
    w->client_dttable->post();
    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select doccode, CT from tdoc_h where doccode like 'SF%'"),
              QStringList{QStringLiteral("SF00000003|2")});
    EXPECT_EQ(db.stored("select doccode, itemname from tdoc_d where doccode='SF00000003'"),
              QStringList{QStringLiteral("SF00000003|好")});
}

TEST_F(Type05, TwoWindowsOnOneDocumentTheSecondSaveAndConfirmAreRefused)
{
    // Both windows read D001 with CT 3.
    Ttype05* a = open05(QStringLiteral("D001"));
    Ttype05* b = open05(QStringLiteral("D001"));
    setHead(a, QStringLiteral("note"), QStringLiteral("甲"));
    // A's save raises CT to 4. B still holds 3, so its save is refused with ChangedByOthers and
    // writes nothing.
    a->BT_saveClick();
    setHead(b, QStringLiteral("note"), QStringLiteral("乙"));
    b->BT_saveClick();
    EXPECT_EQ(messages.texts(), QStringList{doc::ChangedByOthers});
    EXPECT_EQ(db.stored("select note, CT from tdoc_h where doccode='D001'"), QStringList{QStringLiteral("甲|4")});
    // The refused window shows the document as stored: the other window's edit and stamp.
    EXPECT_EQ(head(b, QStringLiteral("note")), QStringLiteral("甲"));
    EXPECT_EQ(head(b, QStringLiteral("CT")), QStringLiteral("4"));

    // Confirmed in one window: the other's confirm posts nothing a second time.
    messages.clear();
    // C is opened after A's save and so holds CT 4, the same as A.
    Ttype05* c = open05(QStringLiteral("D001"));
    // Each confirm first asks 是否确认单据, so an answer is queued before each click.
    messages.answer(true);
    a->BT_postdataClick();
    messages.answer(true);
    // A's confirm has already changed the stored document, so C's confirm is refused with
    // ChangedByOthers.
    c->BT_postdataClick();
    EXPECT_EQ(messages.texts().last(), doc::ChangedByOthers);
    // The two ledger rows are D001's two lines posted once, and only one 确认 is logged.
    EXPECT_EQ(db.stored("select count(*) from tledger where doccode='D001'"), QStringList{QStringLiteral("2")});
    EXPECT_EQ(db.stored("select count(*) from log_tdoc_h where doccode='D001' and event='确认'"),
              QStringList{QStringLiteral("1")});
    // It shows the document confirmed, with nothing left to save, confirm or delete.
    EXPECT_EQ(c->statusLable->text(), QStringLiteral("已确认"));
    // After the refusal C reloads as confirmed, and the commands a confirmed document hides are
    // hidden.
    for (QToolButton* button : {c->BT_save, c->BT_postdata, c->BT_deldoc})
        EXPECT_TRUE(button->isHidden()) << button->objectName().toStdString();
}

// 取消 on an unconfirmed document throws a line's typo away: no line edit is stored, and
// the header, saved only where the clerk changed it, holds the sum of its stored lines.
TEST_F(Type05, CancelOnAnUnconfirmedDocumentStoresNoLineEdit)
{
    // Each case edits line r1 of D001, optionally edits the note, then cancels. The stored string
    // reads quantity, header total, CT, note and log-row count, joined by '|'.
    const struct {
        const char* name;
        const char* note; // typed into the header as well, or nothing
        const char* stored;
    } cases[] = {
        {"a line edit alone: nothing is written", nullptr, "2.0|30.0|3||0"},
        {"with a header edit: the header alone is saved", "甲", "2.0|30.0|4|甲|1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts D001 back to no note, CT 3 and an empty log at the start of each case, so every
        // case starts from the same stored state.
        db.run(QStringLiteral("update tdoc_h set note = null, CT = 3 where doccode = 'D001'; delete from log_tdoc_h"));
        Ttype05* w = open05(QStringLiteral("D001"));
        zx::DataSet* d = w->client_dttable;
        // r1 has quantity 2. Raising it to 3 raises the header total from 30 to 40, so this line
        // carries 10 per unit.
        ASSERT_TRUE(d->locate(QStringLiteral("rowid"), QStringLiteral("r1")));
        d->edit();
        d->fieldByName(QStringLiteral("quantity"))->setValue(3);
        d->post();
        // The header total follows the posted line before the cancel; this is what the cancel must
        // undo.
        ASSERT_DOUBLE_EQ(w->client_hdtable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 40);
        if (c.note)
            setHead(w, QStringLiteral("note"), QString::fromUtf8(c.note));
        messages.clear();
        // Cancel asks nothing. With a line edit alone nothing is written: quantity 2, total 30, CT
        // 3, no log row. With a note, only the header is saved: CT 4, the note and one log row,
        // while quantity and total stay 2 and 30.
        w->BT_cancelClick();
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(db.stored("select (select quantity from tdoc_d where rowid='r1') || '|' || totalmoney || '|' || CT || '|' "
                            "|| ifnull(note, '') || '|' || (select count(*) from log_tdoc_h) from tdoc_h where doccode='D001'"),
                  QStringList{QString::fromUtf8(c.stored)});
        // The window shows the stored line and total again, with no pending line changes.
        ASSERT_TRUE(d->locate(QStringLiteral("rowid"), QStringLiteral("r1")));
        EXPECT_DOUBLE_EQ(d->fieldByName(QStringLiteral("quantity"))->asFloat(), 2);
        EXPECT_DOUBLE_EQ(w->client_hdtable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 30);
        EXPECT_FALSE(d->hasPending());
        // Closed so that each case opens its own window.
        w->close();
    }
}

// A command that changes the toolbar moves no button under the pointer: 取消 un-confirms
// and shows the buttons a confirmed document hid, 确认 hides them again, and "取消" stays
// where the clerk's second click of a double-click lands.
TEST_F(Type05, TheToolbarButtonsKeepTheirPlacesWhenTheStatusShowsOrHidesSome)
{
    // D002 is confirmed. Showing the window and running events lays out the tool bar, so the
    // geometries read below are real.
    Ttype05* w = open05(QStringLiteral("D002"));
    w->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(w->statusLable->text(), QStringLiteral("已确认"));
    // The cancel button's rectangle and its centre in window coordinates, where a pointer would
    // rest between the two clicks of a double-click.
    const QRect at = w->BT_cancel->geometry();
    const QPoint pointer = w->BT_cancel->parentWidget()->mapTo(w, at.center());
    // Cancel un-confirms, which shows the buttons the confirmed state hid. Confirm, with its
    // question answered, hides them again.
    const struct {
        const char* command;
        std::function<void()> run;
        const char* status;
    } steps[] = {
        {"取消", [w] { w->BT_cancelClick(); }, "未确认"},
        {"确认",
         [this, w] {
             messages.answer(true);
             w->BT_postdataClick();
         },
         "已确认"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        // After each command the status must have changed. The cancel button must keep its
        // rectangle and still be the widget under the saved point.
        s.run();
        QCoreApplication::processEvents();
        ASSERT_EQ(w->statusLable->text(), QString::fromUtf8(s.status)) << messages.texts().join('|').toStdString();
        EXPECT_EQ(w->BT_cancel->geometry(), at);
        EXPECT_EQ(w->childAt(pointer), w->BT_cancel);
    }
}

// A date typed wrong in the header and left there blocks neither 取消 nor 退出: 取消 throws
// it away with the other edits (the line added too), unchecked; 退出 closes the window as
// with any other unsaved edit. Nothing is stored.
TEST_F(Type05, AMalformedHeaderDateIsDroppedByCancelAndByExit)
{
    // Runs once with 取消 and once with 退出.
    for (const bool exit : {false, true}) {
        SCOPED_TRACE(exit ? "退出" : "取消");
        messages.clear();
        // A QPointer is used because 退出 may delete the window; the checks below test it for null.
        QPointer<Ttype05> w = open05(QStringLiteral("D001"));
        w->show();
        // Activation and keyboard focus let the typed keys reach the date editor.
        activate(w);
        // A third line is added and posted, so cancel has a line to drop as well as the date.
        w->BT_ADDClick();
        w->client_dttable->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("水费"));
        w->client_dttable->post();
        ASSERT_EQ(w->client_dttable->recordCount(), 3);
        // The header's date editor on Panel3 is a line edit. The malformed text is typed into it
        // and left unposted.
        auto* date = qobject_cast<QLineEdit*>(zx::findEditor(w->Panel3, QStringLiteral("docdate"))->widget());
        ASSERT_NE(date, nullptr);
        giveKeyboard(date);
        date->selectAll();
        type(date, QStringLiteral("2026-13-45"));
        ASSERT_EQ(date->text(), QStringLiteral("2026-13-45"));
        (exit ? w->BT_exit : w->BT_cancel)->click();
        QCoreApplication::processEvents();
        // Neither command shows a message, though the date cannot be read.
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        if (exit) {
            EXPECT_TRUE(!w || w->isClosed());
        } else {
            // Cancel restores the stored date and the two stored lines, and leaves nothing
            // pending.
            EXPECT_EQ(date->text(), QStringLiteral("2026-12-01"));
            EXPECT_EQ(w->client_dttable->recordCount(), 2);
            EXPECT_FALSE(w->client_hdtable->hasPending());
        }
        // Either way the stored date, the total 30 and the two lines are unchanged.
        EXPECT_EQ(db.stored("select docdate || '|' || cast(totalmoney as integer) from tdoc_h where doccode='D001'"),
                  QStringList{QStringLiteral("2026-12-01|30")});
        EXPECT_EQ(db.stored("select count(*) from tdoc_d where doccode='D001'"), QStringList{QStringLiteral("2")});
        if (w)
            w->close();
        // Runs deferred deletions, so a window closed in this pass is gone before the next one
        // opens.
        flushDeletes();
    }
}

TEST_F(Type05, ConfirmPostsOnceUnconfirmAndConfirmAgainPostsOnce)
{
    // Confirming a never-saved document saves it first; the log shows it created, then confirmed.
    Ttype05* w = newDocument();
    // A note with a quote exercises the &note& substitution of posting step 2.
    setHead(w, QStringLiteral("note"), QStringLiteral("O'Brien"));
    // Answers the 是否确认单据 question with yes.
    messages.answer(true);
    w->BT_postdataClick();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("是否确认单据")});
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("已确认"));
    // Once confirmed, the window hides the confirm command and sets Editable to 0.
    EXPECT_TRUE(w->BT_postdata->isHidden());
    EXPECT_EQ(w->Editable, 0);
    // docstatus 1 and postname record the confirmation. Step 1 posted one ledger row with the
    // line's total of 10.
    EXPECT_EQ(db.stored("select docstatus, postname from tdoc_h where doccode='SF00000003'"),
              QStringList{QStringLiteral("1|张三")});
    EXPECT_EQ(db.stored("select doccode, itemname, amount from tledger"), QStringList{QStringLiteral("SF00000003|物业费|10")});
    // A quote in a value stays inside the value.
    EXPECT_EQ(db.stored("select note from tnotes"), QStringList{QStringLiteral("O'Brien")});
    EXPECT_EQ(db.stored("select event from log_tdoc_h where doccode='SF00000003' order by rowid"),
              (QStringList{QStringLiteral("创建"), QStringLiteral("确认")}));

    // Cancel un-confirms: docstatus goes back to 0, postname is cleared and Editable returns to 1.
    // No log row is added.
    w->BT_cancelClick();
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_EQ(w->Editable, 1);
    EXPECT_EQ(db.stored("select docstatus, ifnull(postname,'') from tdoc_h where doccode='SF00000003'"),
              QStringList{QStringLiteral("0|")});
    EXPECT_EQ(db.stored("select count(*) from log_tdoc_h where doccode='SF00000003'"), QStringList{QStringLiteral("2")});

    // Confirming again still leaves one ledger row, because bookledger deletes the line's row
    // before inserting it.
    messages.answer(true);
    w->BT_postdataClick();
    EXPECT_EQ(db.stored("select count(*) from tledger"), QStringList{QStringLiteral("1")});
}

TEST_F(Type05, AConfirmFailingAtItsLastStatementKeepsTheSavedDocumentAndARetryConfirmsIt)
{
    // The trigger refuses only setting docstatus to 1, which the confirm does after its save.
    db.run(QStringLiteral("create trigger no_confirm before update of docstatus on tdoc_h when new.docstatus = 1 "
                          "begin select raise(abort, '不许确认'); end;"));
    Ttype05* w = newDocument();
    messages.answer(true);
    // The trigger's refusal reaches the message shown.
    w->BT_postdataClick();
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("不许确认")));
    // The save committed; the posting did not.
    EXPECT_EQ(db.stored("select docstatus, CT from tdoc_h where doccode='SF00000003'"), QStringList{QStringLiteral("0|2")});
    // Neither posting step's rows remain; they were undone together with the refused status
    // update.
    EXPECT_TRUE(db.stored("select * from tledger").isEmpty());
    EXPECT_TRUE(db.stored("select * from tnotes").isEmpty());
    EXPECT_EQ(db.stored("select event from log_tdoc_h"), QStringList{QStringLiteral("创建")});
    // The window follows the stored state: unconfirmed with status 0, but now holding the code the
    // save gave it.
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_EQ(head(w, QStringLiteral("docstatus")), QStringLiteral("0"));
    EXPECT_EQ(head(w, QStringLiteral("doccode")), QStringLiteral("SF00000003"));

    // With the trigger gone, the same window confirms. curcode 3 shows the retry used the existing
    // code and numbered nothing further.
    db.run(QStringLiteral("drop trigger no_confirm"));
    messages.answer(true);
    w->BT_postdataClick();
    EXPECT_EQ(db.stored("select doccode, docstatus from tdoc_h where doccode like 'SF%'"),
              QStringList{QStringLiteral("SF00000003|1")});
    EXPECT_EQ(db.stored("select count(*) from tledger"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(db.stored("select curcode from gdoctype where formid=7001"), QStringList{QStringLiteral("3")});
}

TEST_F(Type05, ProcedureStepArgumentsAreTypedValues)
{
    // A one-row dataset with the four fields the step names. totalmoney is a text field left
    // empty.
    zx::DataSet row;
    row.addFieldDef(QStringLiteral("doccode"), FieldType::String, 20);
    row.addFieldDef(QStringLiteral("rowid"), FieldType::String, 20);
    row.addFieldDef(QStringLiteral("itemname"), FieldType::String, 40);
    row.addFieldDef(QStringLiteral("totalmoney"), FieldType::String, 20);
    row.createDataSet();
    row.append();
    row.fieldByName(QStringLiteral("doccode"))->setValue(QStringLiteral("X1"));
    // rowid and itemname hold quotes and SQL text, which must arrive as plain values.
    row.fieldByName(QStringLiteral("rowid"))->setValue(QStringLiteral("r'9"));
    row.fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("'); delete from tdoc_h; --"));
    row.post();
    // An empty numeric value is 0; the text goes in as it is.
    doc::runStep(db.conn(), QStringLiteral("! bookledger doccode rowid itemname totalmoney"), row);
    // The values are stored as typed and the empty amount as 0. No statement in the text runs:
    // tdoc_h still has its 3 rows.
    EXPECT_EQ(db.stored("select rowid, itemname, amount from tledger"),
              QStringList{QStringLiteral("r'9|'); delete from tdoc_h; --|0")});
    EXPECT_EQ(db.stored("select count(*) from tdoc_h"), QStringList{QStringLiteral("3")});
    // A numeric parameter takes nothing but a number.
    row.edit();
    row.fieldByName(QStringLiteral("totalmoney"))->setValue(QStringLiteral("1; drop table tledger"));
    row.post();
    EXPECT_THROW(doc::runStep(db.conn(), QStringLiteral("! bookledger doccode rowid itemname totalmoney"), row),
                 zx::Error);
}

TEST_F(Type05, AfterSaveProcedureWithTooFewPiecesIsRefused)
{
    // A header row with only doccode, whose value holds a quote.
    zx::DataSet head;
    head.addFieldDef(QStringLiteral("doccode"), FieldType::String, 20);
    head.createDataSet();
    head.append();
    head.fieldByName(QStringLiteral("doccode"))->setValue(QStringLiteral("A'1"));
    head.post();
    // bookledger takes four parameters. A command with one argument is refused with zx::Error and
    // writes nothing.
    EXPECT_THROW(doc::dealAfterDocSave(db.conn(), QStringLiteral("bookledger doccode"), head), zx::Error);
    // A piece naming a field of the row takes that field's value, A'1. Pieces naming no field here
    // go in as written: r1, 名称 and 12.5.
    doc::dealAfterDocSave(db.conn(), QStringLiteral("bookledger doccode r1 名称 12.5"), head);
    EXPECT_EQ(db.stored("select doccode, rowid, itemname, amount from tledger"),
              QStringList{QStringLiteral("A'1|r1|名称|12.5")});
}

// A procedure step (posting) and the after-save procedure pass a document's number to a
// parameter of every numeric type the procedures know; the after-save step gave NULL to
// float, real, smallmoney, bigint and decimal(19,4), and the posting step refused none of
// them. A number the type cannot take (a fraction for an integer) is refused, naming the
// parameter and its type; an empty one passes 0. The number goes as the document holds
// and stores it, to its last digit, not as a text of it.
TEST_F(Type05, EveryNumericParameterTypeTakesTheDocumentsNumber)
{
    // v has no declared type, so typeof(v) reports the storage class the procedure was given.
    db.run(QStringLiteral("create table tvals (v, t text);"));
    // amount 1500.5 and count 12 are numbers, and none stays empty. sum holds 0.1 + 0.2, which as
    // a double is 0.30000000000000004.
    zx::DataSet head;
    head.addFieldDef(QStringLiteral("amount"), FieldType::Double);
    head.addFieldDef(QStringLiteral("count"), FieldType::Integer);
    head.addFieldDef(QStringLiteral("none"), FieldType::Double);
    head.addFieldDef(QStringLiteral("sum"), FieldType::Double);
    head.createDataSet();
    head.append();
    head.fieldByName(QStringLiteral("amount"))->setAsFloat(1500.5);
    head.fieldByName(QStringLiteral("sum"))->setAsFloat(0.1 + 0.2);
    head.fieldByName(QStringLiteral("count"))->setAsInteger(12);
    head.post();
    struct Case {
        const char* type;
        const char* field;
        const char* stored;  // typeof and value the procedure received; "" when refused
    };
    // Each numeric type name, in several spellings and letter cases, takes the integer or the
    // real. An empty value passes as real 0, and a fraction given to int or bigint is refused.
    const Case cases[] = {
        {"int", "count", "integer|12"},
        {"bigint", "count", "integer|12"},
        {"smallint", "count", "integer|12"},
        {"tinyint", "count", "integer|12"},
        {"money", "amount", "real|1500.5"},
        {"smallmoney", "amount", "real|1500.5"},
        {"decimal", "amount", "real|1500.5"},
        {"decimal(19,4)", "amount", "real|1500.5"},
        {"numeric(18, 2)", "amount", "real|1500.5"},
        {"float", "amount", "real|1500.5"},
        {"real", "amount", "real|1500.5"},
        {"dec(12,2)", "amount", "real|1500.5"},          // the standard's other names
        {"double precision", "amount", "real|1500.5"},
        {"integer", "count", "integer|12"},
        {"INT", "count", "integer|12"},
        {"float", "none", "real|0"},
        {"money", "sum", "real|0.30000000000000004"},
        {"int", "amount", ""},
        {"bigint", "amount", ""},
    };
    for (const Case& c : cases) {
        // Each case runs once through the after-save procedure and once through a posting step.
        for (const bool afterSave : {true, false}) {
            SCOPED_TRACE(std::string(c.type) + " from " + c.field + (afterSave ? ", after the save" : ", posting step"));
            // Before each call, empties tvals and redefines procedure takes with the case's
            // parameter type.
            db.run(QStringLiteral("delete from tvals; delete from _sysprocedure where name = 'takes';"
                                  "delete from _sysprocedureparam where procname = 'takes';"
                                  "insert into _sysprocedure values ('takes', 'procedure',"
                                  " 'insert into tvals values (@v, typeof(@v));');"
                                  "insert into _sysprocedureparam values ('takes', 1, '@v', '%1', null, null, null, 'IN');")
                       .arg(QLatin1String(c.type)));
            // The after-save form names the procedure and the field plainly; the posting step
            // prefixes them with '!'.
            const auto call = [&] {
                if (afterSave)
                    doc::dealAfterDocSave(db.conn(), QStringLiteral("takes ") + QLatin1String(c.field), head);
                else
                    doc::runStep(db.conn(), QStringLiteral("! takes ") + QLatin1String(c.field), head);
            };
            // An empty stored value marks a refusal: the error must name @v and the type, and
            // tvals must stay empty.
            if (!*c.stored) {
                try {
                    call();
                    ADD_FAILURE() << "not refused";
                } catch (const zx::Error& e) {
                    const QString why = QString::fromUtf8(e.what());
                    EXPECT_TRUE(why.contains(QStringLiteral("@v")) && why.contains(QLatin1String(c.type))) << e.what();
                }
                EXPECT_TRUE(db.stored("select * from tvals").isEmpty());
                continue;
            }
            call();
            // The storage class and the value are compared whole, so 0.30000000000000004 proves
            // the double passed unrounded.
            EXPECT_EQ(db.stored("select t, v from tvals").join(QLatin1Char(' ')).toStdString(), c.stored);
        }
    }
}

TEST_F(Type05, CheckDialogOutcomes)
{
    // Three rules on tdoc_d. Rule 1 warns for lines priced over 6, and rule 2 stops (stoped 1) for
    // lines priced over 8. Rule 3 gives every line a 500-character message: the hex of 300 zero
    // bytes is 600 characters, cut to 500.
    db.run(QStringLiteral("insert into _sysdata_range_check (formid, actived, datatable, updatesql, stoped) values "
                          "(1, 1, 'tdoc_d', 'select ''行 '' || &itemname& as infomessage where &price& > 6', 0), "
                          "(2, 1, 'tdoc_d', 'select ''停 '' || &itemname& as infomessage where &price& > 8', 1), "
                          "(3, 1, 'tdoc_d', 'select substr(hex(zeroblob(300)), 1, 500) as infomessage', 0)"));
    // lines is the number of rule messages for D001 and okEnabled whether 确定 can be pressed.
    // answer is what the modal run returns, and approved is what approve() gives.
    struct Case {
        int formid;
        int lines;
        bool okEnabled;
        int answer;
        bool approved;
    } cases[] = {
        {99, 0, true, QDialog::Rejected, true},  // no rule: not shown, the confirmation goes on
        {1, 1, true, QDialog::Accepted, true},   // a warning, "确定"
        {1, 1, true, QDialog::Rejected, false},  // a warning, "取消"
        {2, 1, false, QDialog::Accepted, false}, // a stopping line: "确定" disabled
    };
    for (const Case& c : cases) {
        // Opens the rules of one form id; form 99 has none.
        zx::DataSet rules;
        rules.setConnection(&db.conn());
        rules.setCommandText(QStringLiteral("select * from _sysdata_range_check where formid=%1").arg(c.formid));
        rules.open();
        Tcheckpost dlg(db.conn());
        dlg.DocCode = QStringLiteral("D001");
        dlg.CheckRules = &rules;
        // Init runs the rules against D001 and fills data_error with one record per message.
        dlg.Init();
        int shown = 0;
        // modalRunner is a hook shared by all dialogs. Replacing it counts the showings and
        // answers without a real modal loop; it is reset to null at the end of each case.
        Tcheckpost::modalRunner() = [&](Tcheckpost&) {
            ++shown;
            return c.answer;
        };
        SCOPED_TRACE(c.formid);
        EXPECT_EQ(dlg.data_error->recordCount(), c.lines);
        EXPECT_EQ(dlg.BT_ok->isEnabled(), c.okEnabled);
        // approve() gives true at once with no messages and the modal answer when there are
        // warnings only. With a stopping line it gives false even when the answer is Accepted.
        EXPECT_EQ(dlg.approve(), c.approved);
        // The dialog is shown exactly once when there are messages, and never otherwise.
        EXPECT_EQ(shown, c.lines > 0 ? 1 : 0);
        Tcheckpost::modalRunner() = nullptr;
    }
    // A long message is cut at 400 characters.
    zx::DataSet rules;
    // Rule 3 alone gives one message for each of D001's two lines.
    rules.setConnection(&db.conn());
    rules.setCommandText(QStringLiteral("select * from _sysdata_range_check where formid=3"));
    rules.open();
    Tcheckpost dlg(db.conn());
    dlg.DocCode = QStringLiteral("D001");
    dlg.CheckRules = &rules;
    dlg.Init();
    ASSERT_EQ(dlg.data_error->recordCount(), 2);
    // Each 500-character message keeps only its first 400 characters.
    EXPECT_EQ(dlg.data_error->fieldByName(QStringLiteral("infomessage"))->asString().size(), 400);
}

TEST_F(Type05, NewDocumentDiscardsThePreviousDocumentsUnappliedChanges)
{
    // A note is posted on D001 but not saved before 新单.
    Ttype05* w = open05(QStringLiteral("D001"));
    setHead(w, QStringLiteral("note"), QStringLiteral("未存"));
    // 新单 replaces the document shown with a new one and drops D001's pending note.
    w->BT_adddocClick();
    EXPECT_EQ(head(w, QStringLiteral("doccode")), doc::NewDocCode);
    setHead(w, QStringLiteral("docdate"), QStringLiteral("2026-12-10"));
    setHead(w, QStringLiteral("cltcode"), QStringLiteral("K02"));
    // Saving writes the new document as SF00000003 and leaves D001's note empty in the database.
    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select ifnull(note,'') from tdoc_h where doccode='D001'"), QStringList{QString()});
    EXPECT_EQ(db.stored("select cltcode from tdoc_h where doccode='SF00000003'"), QStringList{QStringLiteral("K02")});
}

TEST_F(Type05, DeletingRemovesHeaderAndLinesAndANewDocumentIsDiscardedWithoutAQuestion)
{
    // Deleting a stored document asks first. Answered yes, it removes the header and its lines and
    // empties the grid.
    Ttype05* w = open05(QStringLiteral("D001"));
    messages.answer(true);
    w->BT_deldocClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否删除掉该单据,删除后不可恢复")});
    EXPECT_TRUE(db.stored("select * from tdoc_h where doccode='D001'").isEmpty());
    EXPECT_TRUE(db.stored("select * from tdoc_d where doccode='D001'").isEmpty());
    EXPECT_EQ(w->client_dttable->recordCount(), 0);

    messages.clear();
    // A never-saved document is deleted without a question: the window resets to the new-document
    // code with no lines.
    Ttype05* n = newDocument();
    n->BT_deldocClick();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(head(n, QStringLiteral("doccode")), doc::NewDocCode);
    EXPECT_EQ(n->client_dttable->recordCount(), 0);
    // "取消" on a never-saved document drops its edits and writes nothing.
    setHead(n, QStringLiteral("cltcode"), QStringLiteral("K09"));
    n->BT_cancelClick();
    EXPECT_EQ(head(n, QStringLiteral("cltcode")), QString());
    EXPECT_TRUE(db.stored("select * from tdoc_h where doccode like 'SF%'").isEmpty());
}

TEST_F(Type05, AfterTheSaveTheStripButtonShowsTheCodeAndTheCounterEveryLine)
{
    // Before the save, the window's strip button shows the form's name with 新单.
    Ttype05* w = newDocument();
    ASSERT_NE(w->taskButton(), nullptr);
    EXPECT_EQ(w->taskButton()->text(), QStringLiteral("收费单--新单"));
    // A second line still being entered when "保存" is pressed.
    w->BT_ADDClick();
    // The second line stays in insert state; it is not posted before the save.
    w->client_dttable->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("水费"));
    w->client_dttable->fieldByName(QStringLiteral("quantity"))->setValue(1);
    // The save takes the unposted line too, so afterwards the counter's total reads 2.
    w->BT_saveClick();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    // Both the strip button and the caption now carry the new code.
    EXPECT_EQ(w->taskButton()->text(), QStringLiteral("收费单--SF00000003"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("7001_收费单 SF00000003")) << "the caption as the strip button";
    EXPECT_EQ(w->Label1->text(), QStringLiteral("%1 / 2").arg(w->client_dttable->recNo()));
}

TEST_F(Type05, TheCounterFollowsLinesPostedCancelledAndDeleted)
{
    Ttype05* w = open05(QStringLiteral("D001"));
    // Label1 shows the current line's position over the line count.
    ASSERT_EQ(w->Label1->text(), QStringLiteral("1 / 2"));
    w->BT_ADDClick();
    // The new line counts before it is posted.
    EXPECT_EQ(w->Label1->text(), QStringLiteral("3 / 3"));
    // Posting the new line keeps the counter at 3 / 3.
    w->client_dttable->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("电费"));
    w->client_dttable->post();
    EXPECT_EQ(w->Label1->text(), QStringLiteral("3 / 3"));
    // A line added and then discarded leaves three lines. The position is wherever the dataset
    // lands, read from recNo.
    w->BT_ADDClick();
    w->client_dttable->discardEdit();
    EXPECT_EQ(w->Label1->text(), QStringLiteral("%1 / 3").arg(w->client_dttable->recNo()));
    // Deleting the current line brings the total to 2.
    w->BT_DelClick();
    EXPECT_EQ(w->Label1->text(), QStringLiteral("%1 / 2").arg(w->client_dttable->recNo()));
}

// Lines of 243, 150 and 10 (合计 403); the third goes: the header shows and stores 393,
// whichever way the line went and whether the document is saved or confirmed.
TEST_F(Type05, ALineTakenAwayTakesItsAmountOutOfTheHeaderTotal)
{
    // Three ways a line goes: the 删除 button, the ctrl+D action and a delete on the dataset itself.
    // The second case confirms instead of saving.
    const struct {
        const char* how;
        bool confirm;
    } cases[] = {{"删除", false}, {"ctrl+D", true}, {"the grid's delete", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        messages.clear();
        // Each case builds a new document in the open period with three lines priced 243, 150 and
        // 10, each with quantity 1, so the header reads 403.
        Ttype05* w = open05(QString());
        setHead(w, QStringLiteral("docdate"), QStringLiteral("2026-12-10"));
        setHead(w, QStringLiteral("cltcode"), QStringLiteral("K01"));
        zx::DataSet* d = w->client_dttable;
        for (const double amount : {243.0, 150.0, 10.0}) {
            w->BT_ADDClick();
            d->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("费"));
            d->fieldByName(QStringLiteral("price"))->setValue(amount);
            d->fieldByName(QStringLiteral("quantity"))->setValue(1);
            d->post();
        }
        ASSERT_EQ(head(w, QStringLiteral("totalmoney")), QStringLiteral("403"));
        // The last line, priced 10, is the one removed, leaving 393 whichever way it went.
        d->last();
        if (QByteArray(c.how) == "删除")
            w->BT_DelClick();
        else if (QByteArray(c.how) == "ctrl+D")
            w->Action1Execute(Ttype05::ActionDelete);
        else
            d->deleteRecord();
        EXPECT_EQ(head(w, QStringLiteral("totalmoney")), QStringLiteral("393"));
        if (c.confirm) {
            messages.answer(true);
            w->BT_postdataClick();
        } else {
            w->BT_saveClick();
        }
        // Confirming asks exactly one question; saving shows no plain message.
        EXPECT_EQ(messages.texts(c.confirm ? MessageKind::Question : MessageKind::Plain).size(), c.confirm ? 1 : 0);
        // The stored header total equals the total of the stored lines, both 393.
        EXPECT_EQ(db.stored("select h.totalmoney, (select total(totalmoney) from tdoc_d d where d.doccode = h.doccode) "
                         "from tdoc_h h where h.doccode = " + zx::sql::quoted(w->DocCode)),
                  QStringList{QStringLiteral("393|393")});
        w->close();
    }
    // A total stored apart from its lines is stored right at the next save.
    db.run(QStringLiteral("update tdoc_h set totalmoney = 31 where doccode = 'D001'"));
    Ttype05* w = open05(QStringLiteral("D001"));
    w->BT_saveClick();
    EXPECT_EQ(db.stored("select totalmoney from tdoc_h where doccode = 'D001'"), QStringList{QStringLiteral("30")});
    w->close();
    // A new line cancelled carries the lines' sums as well (here quantities of 2 and 2).
    db.run(QStringLiteral("update _sysmasterdetail set MasterSumFields = 'totalmoney;qtytotal' where formid = 7001"));
    w = open05(QStringLiteral("D001"));
    ASSERT_EQ(head(w, QStringLiteral("qtytotal")), QStringLiteral("0"));
    // A line added and discarded makes the header recompute every sum: D001's quantities 2 and 2
    // give 4.
    w->BT_ADDClick();
    w->client_dttable->discardEdit();
    EXPECT_EQ(head(w, QStringLiteral("qtytotal")), QStringLiteral("4"));
}

// A quantity typed into a line carries into the header's total while the line is still
// being edited; cancelling the line's edit takes the quantity and the total back together.
TEST_F(Type05, ALineBeingEditedCarriesItsAmountAndItsCancelTakesItBack)
{
    Ttype05* w = open05(QStringLiteral("D001"));
    zx::DataSet* d = w->client_dttable;
    // D001's first line. Its quantity is kept as text to compare after the discard.
    d->first();
    const QString quantity = d->fieldByName(QStringLiteral("quantity"))->asString();
    ASSERT_EQ(head(w, QStringLiteral("totalmoney")), QStringLiteral("30"));
    d->edit();
    // One more unit adds 10 to the lines' sum, from 30 to 40, and the header follows while the
    // line is still in Edit.
    d->fieldByName(QStringLiteral("quantity"))->setValue(d->fieldByName(QStringLiteral("quantity"))->asFloat() + 1);
    const double lines = d->sum(QStringLiteral("totalmoney"));
    EXPECT_EQ(lines, 40);
    EXPECT_EQ(head(w, QStringLiteral("totalmoney")).toDouble(), lines);
    EXPECT_EQ(d->state(), zx::DataSetState::Edit);
    // Discarding the edit restores the quantity, and the header total and the lines' sum both go
    // back to 30.
    d->discardEdit();
    EXPECT_EQ(d->fieldByName(QStringLiteral("quantity"))->asString(), quantity);
    EXPECT_EQ(head(w, QStringLiteral("totalmoney")), QStringLiteral("30"));
    EXPECT_EQ(d->sum(QStringLiteral("totalmoney")), 30);
}

TEST_F(Type05, ALineWhoseKeyCannotBeIssuedIsCancelledAndTheSaveWritesOnlyKeyedLines)
{
    // A one-line document, not yet saved.
    Ttype05* w = newDocument();
    // Removing the rowid counter from _sysParameters leaves no source for a new line's key.
    db.run(QStringLiteral("delete from _sysParameters where nodename='rowid'"));
    // The add shows one message naming rowid and cancels the line: the dataset returns to Browse
    // with one record.
    w->BT_ADD->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("rowid"))) << messages.texts().front().toStdString();
    EXPECT_EQ(w->client_dttable->state(), zx::DataSetState::Browse);
    EXPECT_EQ(w->client_dttable->recordCount(), 1);

    messages.clear();
    // The save writes only the keyed line, whose rowid is not empty.
    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select count(*), min(length(rowid)) > 0 from tdoc_d where doccode='SF00000003'"),
              QStringList{QStringLiteral("1|1")});

    // With the counter back the next line gets its key.
    db.run(QStringLiteral("insert into _sysParameters (nodename, nodeid) values ('rowid', 500)"));
    // With the counter back at 500, the next line's key is 501.
    w->BT_ADD->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(w->client_dttable->fieldByName(QStringLiteral("rowid"))->asString(), QStringLiteral("501"));
}

TEST_F(Type05, APrintEntryPrintsTheDocumentShownOnTheDefaultPrinterWithoutADialog)
{
    using namespace zx::report;
    // Stores the 收据 report for form 7001 before the window opens, so its print menu lists it.
    addReceipt();
    // PdfJobs captures print jobs as PDF files.
    PdfJobs pdf;
    pdf->cancelDialogs = true; // a dialog, were one asked, would stop the print

    Ttype05* w = open05(QStringLiteral("D001"));
    QAction* entry = receiptEntry(w);
    ASSERT_NE(entry, nullptr);
    // Triggering the entry prints one job to the printer named default.
    entry->trigger();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    ASSERT_EQ(pdf->jobs().size(), 1u);
    EXPECT_EQ(pdf->jobs().front().printerName, QStringLiteral("default"));
    // The PDF's text holds D001's code and its two lines. 电费, which is not a D001 line, is absent.
    const QString text = pdfText(pdf->jobs().front().filePath);
    EXPECT_TRUE(text.contains(QStringLiteral("D001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("物业费")) && text.contains(QStringLiteral("水费"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("电费"))) << text.toStdString();
}


// A header row other than the document's lines would take them at the next save: a
// delete the database refuses leaves the document on its own header row, over its own
// lines, with its status, as stored.
TEST_F(Type05, ARefusedDeleteKeepsTheDocumentOverItsOwnLinesAndTheNextSaveMovesNothing)
{
    // Opening D001 and then making a new document leaves D001's header row in the header dataset
    // behind the new one.
    Ttype05* w = open05(QStringLiteral("D001"));
    w->BT_adddocClick();
    setHead(w, QStringLiteral("docdate"), QStringLiteral("2026-12-10"));
    setHead(w, QStringLiteral("cltcode"), QStringLiteral("K01"));
    w->BT_ADDClick();
    w->client_dttable->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("新行"));
    w->client_dttable->post();
    w->BT_saveClick();
    ASSERT_EQ(head(w, QStringLiteral("doccode")), QStringLiteral("SF00000003"));
    ASSERT_EQ(w->client_hdtable->rowCount(), 2); // D001's row stays behind the new one
    // The trigger refuses deleting the new header, so the delete fails inside the database.
    db.run(QStringLiteral("create trigger keep_doc before delete on tdoc_h when old.doccode='SF00000003' "
                          "begin select raise(abort, '不许删单'); end;"));

    messages.answer(true);
    // Answered yes, the delete shows its question and then the failure, with 更新失败 and the
    // trigger's text.
    w->BT_deldocClick();
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts().last().startsWith(QStringLiteral("更新失败"))) << messages.texts().last().toStdString();
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("不许删单")));
    // The window stays on SF00000003, over its own single line, with its status and strip button
    // as stored.
    EXPECT_EQ(head(w, QStringLiteral("doccode")), QStringLiteral("SF00000003"));
    QStringList lines;
    for (w->client_dttable->first(); !w->client_dttable->eof(); w->client_dttable->next())
        lines << w->client_dttable->fieldByName(QStringLiteral("doccode"))->asString() + QLatin1Char('|')
                + w->client_dttable->fieldByName(QStringLiteral("itemname"))->asString();
    EXPECT_EQ(lines, QStringList{QStringLiteral("SF00000003|新行")});
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_EQ(w->taskButton()->text(), QStringLiteral("收费单--SF00000003"));

    messages.clear();
    // The next save writes without a message and leaves D001's two lines with D001.
    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select doccode, itemname from tdoc_d where doccode in ('D001', 'SF00000003') order by rowid"),
              (QStringList{QStringLiteral("SF00000003|新行"), QStringLiteral("D001|物业费"),
                           QStringLiteral("D001|水费")}));
}

// A confirmed document is locked: no editor changes its record, whatever its kind; what
// the print entry prints is what is stored; "取消" then changes the status and nothing
// else (no other column, no CT, no log row).
TEST_F(Type05, AConfirmedDocumentTakesNoEditAndCancelChangesItsStatusOnly)
{
    // D002 gets CT 5, a payment way and paid 0, so the test can show that cancel changes none of
    // them.
    db.run(QStringLiteral("update tdoc_h set CT = 5, payway = '现金', paid = '0' where doccode = 'D002'"));
    addReceipt();
    Ttype05* w = open05(QStringLiteral("D002"));
    ASSERT_EQ(w->statusLable->text(), QStringLiteral("已确认"));
    // Activation lets the key and mouse events reach the editors.
    activate(w);
    // Each attempt works one editor kind as a clerk would: F4 then a click on the list's second
    // item, a date clicked in the calendar, and a click on the check box near its left edge.
    struct Attempt {
        const char* field;
        std::function<void(QWidget*)> act;
    } attempts[] = {
        {"payway", // the drop-down list
         [](QWidget* e) {
             QTest::keyClick(e, Qt::Key_F4);
             if (auto* list = qobject_cast<QListWidget*>(static_cast<DbComboBox*>(e)->popup()))
                 emit list->itemClicked(list->item(1));
         }},
        {"docdate", // the calendar
         [](QWidget* e) {
             static_cast<DbDateEdit*>(e)->showCalendar();
             if (auto* cal = qobject_cast<QCalendarWidget*>(static_cast<DbDateEdit*>(e)->popup()))
                 emit cal->clicked(QDate(2026, 10, 15));
         }},
        {"paid", // the check box
         [](QWidget* e) { QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(6, e->height() / 2)); }},
    };
    for (const Attempt& a : attempts) {
        const QString field = QString::fromLatin1(a.field);
        SCOPED_TRACE(a.field);
        // The editor for the field in Panel3. Its value before the attempt is kept for comparison.
        QWidget* editor = w->Panel3->field(field)->editor;
        ASSERT_NE(editor, nullptr);
        const QString before = head(w, field);
        editor->setFocus();
        a.act(editor);
        // Moving focus away and running events gives the editor its chance to post. Afterwards the
        // value, the Browse state and the pending flag must be unchanged.
        w->dbg1->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(head(w, field), before);
        EXPECT_EQ(w->client_hdtable->state(), zx::DataSetState::Browse);
        EXPECT_FALSE(w->client_hdtable->hasPending());
    }
    // The grid allows no operation on a confirmed document.
    EXPECT_EQ(w->dbg1->allowedOperations(), zx::DataGrid::Operations{});

    QString printed;
    {
        // The receipt printed from the confirmed window must show the stored date, 2026-12-02.
        PdfJobs pdf;
        receiptEntry(w)->trigger();
        ASSERT_EQ(pdf.jobs().size(), 1u);
        printed = pdf.text(0);
    }
    EXPECT_TRUE(printed.contains(QStringLiteral("2026-12-02"))) << printed.toStdString();

    // An edit that reached the record some other way than through an editor is no part
    // of taking the confirmation back.
    setHead(w, QStringLiteral("docdate"), QStringLiteral("2026-10-15"));
    // Cancel un-confirms without a message and drops the date set around the editors. The stored
    // row changes only in docstatus, postname and postdate; CT stays 5 and no log row is written.
    w->BT_cancelClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(head(w, QStringLiteral("docdate")), QStringLiteral("2026-12-02"));
    EXPECT_EQ(db.stored("select docstatus, ifnull(postname,''), ifnull(postdate,''), docdate, payway, paid, CT "
                     "from tdoc_h where doccode='D002'"),
              QStringList{QStringLiteral("0|||2026-12-02|现金|0|5")});
    EXPECT_TRUE(db.stored("select * from log_tdoc_h").isEmpty());
    // Unlocked, the editors take input again.
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    // Once un-confirmed, the payway editor is writable and the save button is shown again.
    EXPECT_FALSE(w->Panel3->editorFor(QStringLiteral("payway"))->readOnly());
    EXPECT_FALSE(w->BT_save->isHidden());
}

// A closed month does not change: its documents are neither un-confirmed nor deleted.
TEST_F(Type05, InAClosedPeriodCancelAndDeleteAreRefusedAndNothingIsWritten)
{
    // Closes December, the month in which D001 and D002 are dated.
    db.run(QStringLiteral("update gperiod set state = '已结账' where periodid = '2026-12'"));
    // Each case runs one command on one document. stored is what must remain in the database
    // (docstatus|line count), and shown is what the window's status must read.
    struct Case {
        const char* code;
        void (Ttype05::*command)();
        const char* stored; // docstatus and line count afterwards
        const char* shown;
    } cases[] = {
        {"D002", &Ttype05::BT_cancelClick, "1|1", "已确认"},
        {"D001", &Ttype05::BT_deldocClick, "0|2", "未确认"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        messages.clear();
        Ttype05* w = open05(QString::fromLatin1(c.code));
        // An answer is queued in case the command asks before the period check.
        messages.answer(true);
        (w->*c.command)();
        ASSERT_FALSE(messages.texts().isEmpty());
        // The last message is PeriodNotOpen. The document keeps its status and lines in the
        // database and in the window.
        EXPECT_EQ(messages.texts().last(), doc::PeriodNotOpen);
        EXPECT_EQ(db.stored(QStringLiteral("select docstatus || '|' || (select count(*) from tdoc_d d where d.doccode=h.doccode) "
                                        "from tdoc_h h where doccode='%1'").arg(QString::fromLatin1(c.code))),
                  QStringList{QString::fromLatin1(c.stored)});
        EXPECT_EQ(head(w, QStringLiteral("doccode")), QString::fromLatin1(c.code));
        EXPECT_EQ(w->statusLable->text(), QString::fromUtf8(c.shown));
        // The window's line count must equal the part after '|' in stored.
        EXPECT_EQ(w->client_dttable->recordCount(), QString::fromLatin1(c.stored).section('|', 1).toInt());
    }
    // Neither command logs anything.
    EXPECT_TRUE(db.stored("select * from log_tdoc_h").isEmpty());
}

// A document of a closed month is not moved out of it by a save: a new date in an open
// month would take it from the closed one as surely as a delete.
TEST_F(Type05, ADocumentOfAClosedPeriodIsNotSavedIntoAnOpenOne)
{
    // January 2027 is open and December is closed.
    db.run(QStringLiteral("insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype) "
                          "values ('2027-01', '2027-01-01', '2027-01-31', '打开', '01', '1');"
                          "update gperiod set state = '已结账' where periodid = '2026-12'"));
    // D001's date and CT before the attempt.
    const QStringList before = db.stored("select docdate, CT from tdoc_h where doccode='D001'");
    Ttype05* w = open05(QStringLiteral("D001"));
    // A January date would move D001 out of its closed month. The save is refused with
    // PeriodNotOpen and writes nothing.
    setHead(w, QStringLiteral("docdate"), QStringLiteral("2027-01-05"));
    w->BT_saveClick();
    EXPECT_EQ(messages.texts(), QStringList{doc::PeriodNotOpen});
    EXPECT_EQ(db.stored("select docdate, CT from tdoc_h where doccode='D001'"), before);
    EXPECT_TRUE(db.stored("select * from log_tdoc_h").isEmpty());
}

// Another program closes the month while "是否确认单据" waits for its answer: the confirm
// reads the period again where it writes, posts nothing, and the save before it stays.
TEST_F(Type05, APeriodClosedWhileTheConfirmQuestionIsOpenIsNotPostedInto)
{
    // A new document, not yet saved.
    Ttype05* w = newDocument();
    // A second connection to the same database file plays the other program.
    Connection* other = Connection::open(QStringLiteral("other"), db.path());
    // At the question, the other connection closes December. race records the question and the
    // messages after it, and answers yes.
    WhileAsking race([other] { other->exec(QStringLiteral("update gperiod set state='已结账' where periodid='2026-12'")); });
    race.answer(true);
    w->BT_postdataClick();
    Connection::close(QStringLiteral("other"));
    // The question comes first, then PeriodNotOpen: the confirm read the period again after the
    // answer.
    EXPECT_EQ(race.texts(), (QStringList{QStringLiteral("是否确认单据"), doc::PeriodNotOpen}));
    // The save before the question committed (创建 is logged), but nothing was posted, and the
    // status is 0 in both the database and the window.
    EXPECT_EQ(db.stored("select docstatus, ifnull(postname,'') from tdoc_h where doccode='SF00000003'"),
              QStringList{QStringLiteral("0|")});
    EXPECT_TRUE(db.stored("select * from tledger").isEmpty());
    EXPECT_TRUE(db.stored("select * from tnotes").isEmpty());
    EXPECT_EQ(db.stored("select event from log_tdoc_h"), QStringList{QStringLiteral("创建")});
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_EQ(head(w, QStringLiteral("docstatus")), QStringLiteral("0"));
}

// A confirm that fails after its save says so: the document is saved and unconfirmed.
TEST_F(Type05, AFailedConfirmSaysTheConfirmFailedAndTheSaveIsKept)
{
    // Two refusals of a confirm. Both use a trigger named no_post, so one drop removes either.
    const char* triggers[] = {
        // a posting step
        "create trigger no_post before insert on tledger begin select raise(abort, '过帐被拒绝'); end;",
        // the status it sets
        "create trigger no_post before update of docstatus on tdoc_h when new.docstatus = 1 "
        "begin select raise(abort, '过帐被拒绝'); end;",
    };
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        db.run(QString::fromUtf8(trigger));
        messages.clear();
        // D001 is saved and unconfirmed; each case opens it afresh.
        Ttype05* w = open05(QStringLiteral("D001"));
        messages.answer(true);
        w->BT_postdataClick();
        // Two messages appear: the question, then the failure. The failure starts with the
        // confirm-failed line, carries the trigger's text and does not report a failed save.
        ASSERT_EQ(messages.texts().size(), 2);
        const QString text = messages.texts().last();
        EXPECT_TRUE(text.startsWith(QStringLiteral("确认失败：单据已保存，仍未确认\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("过帐被拒绝"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("保存失败"))) << text.toStdString();
        // The status and the ledger are as before, and the window shows 未确认.
        EXPECT_EQ(db.stored("select docstatus from tdoc_h where doccode='D001'"), QStringList{QStringLiteral("0")});
        EXPECT_TRUE(db.stored("select * from tledger").isEmpty());
        EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
        // The trigger is dropped before the next case, which creates its own under the same name.
        db.run(QStringLiteral("drop trigger no_post"));
        w->close();
    }
}

// "取消" on a document that is not confirmed has no status to take back: it says nothing
// and stores the window's edits as "保存" would.
TEST_F(Type05, CancelOnAnUnconfirmedDocumentKeepsItsStatusAndSavesItsEditsAsSaveWould)
{
    Ttype05* w = open05(QStringLiteral("D001"));
    // With no edits, cancel on an unconfirmed document writes nothing: CT stays 3 and there is no
    // log row.
    w->BT_cancelClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select docstatus, CT from tdoc_h where doccode='D001'"), QStringList{QStringLiteral("0|3")});
    EXPECT_TRUE(db.stored("select * from log_tdoc_h").isEmpty());

    // With a note edited, cancel saves as 保存 would: CT goes from 3 to 4 and one 修改 log row is
    // written.
    setHead(w, QStringLiteral("note"), QStringLiteral("改"));
    w->BT_cancelClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select docstatus, CT, note from tdoc_h where doccode='D001'"),
              QStringList{QStringLiteral("0|4|改")});
    EXPECT_EQ(db.stored("select event from log_tdoc_h where doccode='D001'"), QStringList{QStringLiteral("修改")});
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
}

// With no header row (the document deleted) nothing typed could be kept: the document's
// commands and the grid are unavailable until "新单".
TEST_F(Type05, WithoutAHeaderRowTheDocumentCommandsWaitForANewDocument)
{
    Ttype05* w = open05(QStringLiteral("D001"));
    // Deleting D001 with a yes leaves the header dataset empty.
    messages.answer(true);
    w->BT_deldocClick();
    ASSERT_TRUE(w->client_hdtable->isEmpty());
    // With no header row, the line and document commands are hidden and the grid allows nothing.
    // Editable is 0 and the status is blank.
    for (QToolButton* b : {w->BT_ADD, w->BT_Del, w->BT_save, w->BT_postdata, w->BT_deldoc})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_EQ(w->dbg1->allowedOperations(), zx::DataGrid::Operations{});
    EXPECT_EQ(w->Editable, 0);
    EXPECT_EQ(w->statusLable->text(), QString());

    // 新单 shows every command again and restores editing and the 未确认 status.
    w->BT_adddocClick();
    for (QToolButton* b : {w->BT_ADD, w->BT_Del, w->BT_save, w->BT_postdata, w->BT_deldoc})
        EXPECT_FALSE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_EQ(w->Editable, 1);
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
}

// F5 reads the document shown again by its code: a window opened for a new document has
// one from its first save on.
TEST_F(Type05, RefreshAfterTheFirstSaveOfANewDocumentReadsItAgainByItsCode)
{
    // A new document saved once has the code SF00000003.
    Ttype05* w = newDocument();
    w->BT_saveClick();
    ASSERT_EQ(head(w, QStringLiteral("doccode")), QStringLiteral("SF00000003"));
    // The requery action reloads by that code: the same client, one line, unconfirmed, and the
    // save button still shown.
    w->Action1Execute(ListFrame::ActionRequery);
    EXPECT_EQ(head(w, QStringLiteral("doccode")), QStringLiteral("SF00000003"));
    EXPECT_EQ(head(w, QStringLiteral("cltcode")), QStringLiteral("K01"));
    EXPECT_EQ(w->client_dttable->recordCount(), 1);
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_FALSE(w->BT_save->isHidden());
}

} // namespace
} // namespace zx::test
