// The single-table list as a user drives it: open, edit, save, query, and the frame's
// rights, menus, actions and defaults.
#include "ListsFixture.h"

#include "platform/widgets/DataGrid.h"
#include "platform/widgets/TaskButton.h"
#include "shell/FormFactory.h"
#include "support/Keyboard.h"
#include "shell/myprintformat.h"
#include "templates/frame/QueryPanel.h"

#include <QAction>
#include <QTest>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace zx;
using namespace zx::test;

namespace {

// Writes a field of the current row by name through setAsString, so the dataset's own text
// conversion applies; the name goes through fromLatin1, so only ASCII field names fit.
void setText(DataSet& ds, const char* field, const QString& text)
{
    ds.fieldByName(QString::fromLatin1(field))->setAsString(text);
}

// Collects the menu's action texts, skipping separators, so indexes in the checks count only real
// entries; the texts are compared as Qt holds them, with doubled ampersands and any tab-separated
// key text.
QStringList captions(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

} // namespace

TEST_F(Lists, RowsAddedEditedAndDeletedAreSavedTogether)
{
    // Set before open() so the window is built with refresh_aftersave on; the reopen at the end
    // then shows what the database kept.
    db.run("update gform set refresh_aftersave=1 where formid=501");
    Ttype01* w = open(501);
    DataSet& rows = *w->client_hdtable;
    // ASSERT, not EXPECT: the later locate calls need F02 and F03 to be there.
    ASSERT_EQ(column(rows, "itemcode"), QStringList({"F01", "F02", "F03", "F10"}));
    EXPECT_EQ(w->windowTitle(), "501_收费项目");
    // Label1 reads "current / total", and the cursor starts on the first of four rows.
    EXPECT_EQ(w->Label1->text(), "1 / 4");

    // Each pass adds a row, fills its code and name and posts it, leaving two inserts pending next
    // to the update and delete below.
    for (const char* code : {"F20", "F21"}) {
        w->BT_ADD->click();
        setText(rows, "itemcode", QString::fromLatin1(code));
        setText(rows, "itemname", QStringLiteral("新项目"));
        rows.post();
    }
    ASSERT_TRUE(rows.locate("itemcode", "F02"));
    rows.edit();
    setText(rows, "itemname", QStringLiteral("自来水费"));
    rows.post();
    ASSERT_TRUE(rows.locate("itemcode", "F03"));
    // The delete goes through the button while the cursor is on F03; the stored rows after the
    // save no longer contain it.
    w->BT_Del->click();

    // One click sends the two inserts, the update and the delete; no message and a change count of
    // 0 show that all of them were applied.
    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(rows.changeCount(), 0);
    // stored() gives one string per result row, here code and name joined by a colon through SQL
    // string concatenation.
    EXPECT_EQ(db.stored("select itemcode||':'||itemname from feeitem order by itemcode"),
              QStringList({"F01:物业管理费", "F02:自来水费", "F10:O'Brien费", "F20:新项目", "F21:新项目"}));
    // New rows got issued row ids.
    EXPECT_EQ(db.stored("select rowid from feeitem where itemcode like 'F2%' order by itemcode"),
              QStringList({"100001", "100002"}));

    // After close, flushDeletes runs the deferred deletions, so the first entry of opened turning
    // null shows that closing also deletes the window.
    w->close();
    flushDeletes();
    EXPECT_TRUE(opened.first().isNull());
    // A fresh window reads back from the database: F03 gone, F02 renamed, F20 and F21 present.
    Ttype01* again = open(501);
    EXPECT_EQ(column(*again->client_hdtable, "itemcode"), QStringList({"F01", "F02", "F10", "F20", "F21"}));
    EXPECT_EQ(column(*again->client_hdtable, "itemname").at(1), "自来水费");
}

TEST_F(Lists, RejectedSaveSaysWhyAndKeepsEveryChange)
{
    Ttype01* w = open(501);
    DataSet& rows = *w->client_hdtable;
    ASSERT_TRUE(rows.locate("itemcode", "F02"));
    rows.edit();
    setText(rows, "itemname", QStringLiteral("自来水费"));
    rows.post();
    w->BT_ADD->click();
    // The new row reuses F01, so the unique itemcode makes the database refuse the save.
    setText(rows, "itemcode", QStringLiteral("F01")); // itemcode is unique
    setText(rows, "itemname", QStringLiteral("重复"));
    rows.post();

    w->BT_save->click();
    // Exactly one plain message is expected, its first line the failure prefix and its second the
    // reason naming the field caption and the value.
    ASSERT_EQ(messages.texts(MessageKind::Plain).size(), 1);
    const QString shown = messages.texts(MessageKind::Plain).first();
    EXPECT_TRUE(shown.startsWith("更新失败")) << shown.toStdString();
    EXPECT_EQ(shown, QStringLiteral("更新失败\n项目编码“F01”已存在"));
    // Nothing reached the database, and both changes are still pending.
    EXPECT_EQ(db.stored("select itemname from feeitem where itemcode='F02'"), QStringList({"水费"}));
    // Neither the F02 update nor the insert reached the table, no transaction is left open, and
    // both changes stay pending.
    EXPECT_EQ(db.stored("select count(*) from feeitem"), QStringList({"4"}));
    EXPECT_EQ(rows.changeCount(), 2);
    EXPECT_FALSE(db.conn().inTransaction());

    // Corrected, the same changes save.
    ASSERT_TRUE(rows.locate("itemname", QStringLiteral("重复")));
    rows.edit();
    setText(rows, "itemcode", QStringLiteral("F30"));
    rows.post();
    messages.clear();
    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(rows.changeCount(), 0);
    EXPECT_EQ(db.stored("select itemname from feeitem where itemcode in ('F02','F30') order by itemcode"),
              QStringList({"自来水费", "重复"}));
}

// A refused save puts the cursor on the row the refusal names, whatever refused it (a
// trigger of the database, another program that deleted the row), not on the row last
// edited; the row is named by its code.
TEST_F(Lists, ARefusedSaveGoesToTheRowItNames)
{
    // The trigger aborts any update that sets a negative price, which gives the first case its
    // refusal message.
    db.run("create trigger feeitem_price before update of price on feeitem when new.price < 0"
           " begin select raise(abort, '单价不能为负数'); end;");
    // name labels the trace, other is SQL run just before the save, field and value are written
    // into F02, and said is the one message expected.
    const struct {
        const char* name;
        const char* other;  // another program, before the save
        const char* field;
        const char* value;
        const char* said;
    } cases[] = {
        {"a trigger", "", "price", "-1", "更新失败\n单价不能为负数"},
        {"another program deleted it", "delete from feeitem where itemcode = 'F02'", "itemname", "改",
         "更新失败\n记录已被其他用户修改或删除 (表 feeitem, 项目编码 F02)"},
    };
    // Each case opens its own window and deletes it at the end, so no pending change carries into
    // the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        Ttype01* w = open(501);
        DataSet& rows = *w->client_hdtable;
        ASSERT_TRUE(rows.locate("itemcode", "F02"));
        rows.edit();
        setText(rows, c.field, QString::fromUtf8(c.value));
        rows.post();
        // Editing F10 after F02 leaves the cursor on F10; the check that the cursor is back on F02
        // after the save shows it moved to the row the refusal named.
        ASSERT_TRUE(rows.locate("itemcode", "F10"));
        rows.edit();
        setText(rows, "itemname", QStringLiteral("改名"));
        rows.post();
        // An empty other string skips the outside change; only its first character is tested.
        if (*c.other)
            db.run(QString::fromUtf8(c.other));
        w->BT_save->click();
        EXPECT_EQ(messages.texts(MessageKind::Plain), QStringList{QString::fromUtf8(c.said)});
        EXPECT_EQ(rows.fieldByName("itemcode")->asString(), "F02");
        // Both edits, the refused one and the innocent one, are still pending.
        EXPECT_EQ(rows.changeCount(), 2);
        delete w;
    }
}

TEST_F(Lists, SaveStopsAtAnEmptyRequiredField)
{
    Ttype01* w = open(501);
    // The new row gets only a name; the save stops at the missing code with one message and the
    // table keeps its four rows.
    w->BT_ADD->click();
    setText(*w->client_hdtable, "itemname", QStringLiteral("无编码"));
    w->BT_save->click();
    EXPECT_EQ(messages.texts(MessageKind::Plain), QStringList({"项目编码是必录数据，没有录入"}));
    EXPECT_EQ(db.stored("select count(*) from feeitem"), QStringList({"4"}));
}

TEST_F(Lists, CancelDropsEveryPendingChange)
{
    Ttype01* w = open(501);
    DataSet& rows = *w->client_hdtable;
    w->BT_ADD->click();
    setText(rows, "itemcode", QStringLiteral("F40"));
    rows.post();
    // first() moves off the new F40 row, so the delete removes an original row and cancel has an
    // insert and a delete to undo.
    rows.first();
    w->BT_Del->click();
    // After cancel the grid shows the original four codes and no change is pending.
    w->BT_cancel->click();
    EXPECT_EQ(column(rows, "itemcode"), QStringList({"F01", "F02", "F03", "F10"}));
    EXPECT_EQ(rows.changeCount(), 0);
}

TEST_F(Lists, NewRowsTakeIdsAndDefaults)
{
    // The gfield row makes docitem a form field with statisid 9, and the column default is 0; the
    // new row is expected to carry 5, not the table default.
    db.run("insert into gfield (formid, fieldid, fieldname, statisid) values (501, 'docitem', '序号', 9)");
    db.run("alter table feeitem add column docitem integer default 0");
    Ttype01* w = open(501);
    DataSet& rows = *w->client_hdtable;
    w->BT_ADD->click();
    // The first issued row id, 100001, is the same one the first saved insert gets in the earlier
    // test.
    EXPECT_EQ(rows.fieldByName("rowid")->asString(), "100001");
    EXPECT_EQ(rows.fieldByName("actived")->asString(), "1");
    EXPECT_EQ(rows.fieldByName("memo")->asString(), "张三");
    // An unknown token in a default is kept as literal text.
    EXPECT_EQ(rows.fieldByName("calcmode")->asString(), "@date"); // a token this list does not know
    EXPECT_EQ(rows.fieldByName("docitem")->asInteger(), 5);
    EXPECT_EQ(w->Ready, 1);
}

TEST_F(Lists, FormsAboveTheMetaThresholdCloseInInit)
{
    // Two forms on the same table on either side of the threshold: 9000 opens and 9001 is refused.
    db.run("insert into gform (formid, formname, hdtable) values (9000, '边界', 'feeitem'), (9001, '系统', 'feeitem')");
    Ttype01* refused = open(9001);
    // The refused window is closed, has no task button or dataset, was never shown, and is deleted
    // once deferred deletions run.
    EXPECT_TRUE(refused->isClosed());
    EXPECT_EQ(refused->taskButton(), nullptr);
    EXPECT_FALSE(refused->client_hdtable);
    EXPECT_EQ(shows.shows, 0);
    flushDeletes();
    EXPECT_TRUE(opened.first().isNull());

    // 9000 itself still opens normally with the four rows.
    Ttype01* edge = open(9000);
    EXPECT_FALSE(edge->isClosed());
    EXPECT_TRUE(edge->isVisible());
    EXPECT_EQ(edge->client_hdtable->rowCount(), 4);
}

TEST_F(Lists, TheFormFactoryOpensTheListForTypesOneAndZero)
{
    for (int type : {0, 1}) {
        // Both type 0 and type 1 are expected to give a Ttype01; the lambda sets form id 501 and
        // form type 1 before the window opens.
        FormTemplate* w = openForm(
            type,
            [](FormTemplate& t) {
                t.FormId = 501;
                t.FormType = 1;
            },
            false);
        ASSERT_TRUE(qobject_cast<Ttype01*>(w)) << type;
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->taskButton()->text(), "收费项目");
        // Added to opened like the windows open() returns.
        opened << static_cast<Ttype01*>(w);
    }
}

TEST_F(Lists, ButtonRightsFollowTheFormRow)
{
    using Ops = DataGrid::Operations;
    // Each case lists the rights assignment, then the expected visibility of five buttons, the
    // grid operations and Editable.
    const Ops all = DataGrid::AllOperations;
    struct Case {
        const char* set;
        bool add, del, save, cancel, find;
        Ops ops;
        quint8 editable;
    } cases[] = {
        {"showadd=1", true, true, true, true, true, all, 1},
        {"showadd=0", false, true, true, true, true, DataGrid::OpUpdate | DataGrid::OpDelete, 1},
        {"showdel=0", true, false, true, true, true, DataGrid::OpInsert | DataGrid::OpUpdate | DataGrid::OpAppend, 1},
        {"showsave=0", true, true, false, false, true, all, 1},
        {"showfind=0", true, true, true, true, false, all, 1},
        {"showadd=0, showdel=0", false, false, true, true, true, Ops(DataGrid::OpUpdate), 1},
        {"showadd=0, showdel=0, showsave=0", false, false, false, false, true, all, 1},
        {"queryform=1", false, false, false, false, true, Ops(), 0},
        {"showadd=null, showdel=null, showsave=null", false, false, false, false, true, all, 1},
    };
    for (const Case& c : cases) {
        // Every flag is reset to shown first, so each case starts from full rights and changes
        // only what it names.
        db.run("update gform set showadd=1, showdel=1, showsave=1, showfind=1, queryform=0 where formid=501");
        // Cases to note: hiding save also hides cancel, NULL flags count as hidden, and
        // queryform=1 hides every editing button, allows no grid operation and makes Editable 0.
        db.run(QStringLiteral("update gform set %1 where formid=501").arg(QLatin1String(c.set)));
        Ttype01* w = open(501);
        EXPECT_EQ(!w->BT_ADD->isHidden(), c.add) << c.set;
        EXPECT_EQ(!w->BT_Del->isHidden(), c.del) << c.set;
        EXPECT_EQ(!w->BT_save->isHidden(), c.save) << c.set;
        EXPECT_EQ(!w->BT_cancel->isHidden(), c.cancel) << c.set;
        EXPECT_EQ(!w->BT_find->isHidden(), c.find) << c.set;
        EXPECT_EQ(w->dbg1->allowedOperations(), c.ops) << c.set;
        EXPECT_EQ(w->Editable, c.editable) << c.set;
        // ctrl+D deletes only through a shown delete button.
        const int before = w->client_hdtable->rowCount();
        // ActionDelete removes exactly one row when the delete button is shown and none when it is
        // hidden.
        w->Action1Execute(Ttype01::ActionDelete);
        EXPECT_EQ(w->client_hdtable->rowCount(), before - (c.del ? 1 : 0)) << c.set;
        w->close();
    }
}

TEST_F(Lists, LinkAndPrintMenusComeFromTheMetadata)
{
    // The type 2 link row does not match this type 1 form, so only two links are listed; the
    // nonsense hotkey gives that link no key.
    db.run("insert into _sysfunclink (origformid, origformtype, linkformid, linkformtype, linkdescribe, sortid, hotkey) "
           "values (501, 1, '502', 1, '客户 & 房间', 3, 'ctrl+M'), (501, 1, '502', 1, '无键', 4, 'nonsense'), "
           "(501, 2, '502', 1, '别的类型', 5, null)");
    // Only the type 1 report shown on the menu joins the two fixed print entries.
    db.run("insert into _sysreport (formid, formtype, reportname, showonmenu) values "
           "(501, 1, '项目 & 单价', 1), (501, 1, '不上菜单', 0), (501, 0, '查找时', 1)");
    Ttype01* w = open(501);
    EXPECT_FALSE(w->BT_link->isHidden());
    const QStringList links = captions(w->linkmenu);
    ASSERT_EQ(links.size(), 2);
    // An ampersand is doubled so the menu shows it literally, and a tab separates the caption from
    // its key text.
    EXPECT_TRUE(links[0].startsWith("客户 && 房间\t")) << links[0].toStdString();
    EXPECT_EQ(links[1], "无键");
    EXPECT_EQ(captions(w->printmenu), QStringList({"打印设计", "转excle", "项目 && 单价"}));
    // The action's data keeps the report name without the doubling.
    EXPECT_EQ(w->printmenu->actions().last()->data().toString(), "项目 & 单价");

    // Link actions first, then the built-in ones with their keys.
    QStringList keys;
    QList<int> tags;
    for (const QPointer<QAction>& a : w->LinkActions) {
        tags << a->data().toInt();
        keys << a->shortcut().toString(QKeySequence::PortableText);
    }
    // The link actions come first in sortid order, then the fixed tags 9802, 9803 and 9804 with
    // Ctrl+Alt+F12, Ctrl+D and F5.
    EXPECT_EQ(tags, QList<int>({3, 4, 9802, 9803, 9804}));
    EXPECT_EQ(keys, QStringList({"Ctrl+M", "", "Ctrl+Alt+F12", "Ctrl+D", "F5"}));
}

TEST_F(Lists, ASharedKeyServesTheFirstActionThatAsksForIt)
{
    // Two links on ctrl+M, one on F5 (the requery's key) and one on ctrl+F10 (the size toggle's).
    db.run("insert into _sysfunclink (origformid, origformtype, linkformid, linkformtype, linkdescribe, sortid, hotkey) "
           "values (501, 1, '502', 1, '客户', 3, 'ctrl+M'), (501, 1, '502', 1, '又一个客户', 4, 'CTRL+m'), "
           "(501, 1, '502', 1, '刷新客户', 6, 'F5'), (501, 1, '502', 1, '放大客户', 7, 'ctrl+F10')");
    QStringList warnings;
    // A QtMessageHandler is a plain function pointer, so the lambda cannot capture; it reaches the
    // local list through this static instead.
    static QStringList* seen = nullptr;
    seen = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (seen)
            *seen << m;
    });
    Ttype01* w = open(501);
    QStringList keys;
    QList<int> tags;
    for (const QPointer<QAction>& a : w->LinkActions) {
        tags << a->data().toInt();
        keys << a->shortcut().toString(QKeySequence::PortableText);
    }
    // The second ctrl+M link (written CTRL+m) gets no key, and the F5 and ctrl+F10 links keep
    // theirs, so the requery tag 9804 loses F5 and AC_fill loses its key.
    EXPECT_EQ(tags, QList<int>({3, 4, 6, 7, 9802, 9803, 9804}));
    EXPECT_EQ(keys, QStringList({"Ctrl+M", "", "F5", "Ctrl+F10", "Ctrl+Alt+F12", "Ctrl+D", ""}));
    EXPECT_TRUE(w->AC_fill->shortcut().isEmpty());
    // The menu shows a key only beside the link that has it.
    const QStringList links = captions(w->linkmenu);
    ASSERT_EQ(links.size(), 4);
    EXPECT_TRUE(links[0].contains('\t'));
    EXPECT_EQ(links[1], "又一个客户");

    // Pressed in the window, each key runs its one action.
    const auto linkedWindows = [] {
        QList<Ttype01*> out;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<Ttype01*>(top); t && t->FormId == 502 && t->isVisible())
                out << t;
        return out;
    };
    // The grid gets the keyboard before the keys are sent; w is activated again after the first
    // link window opens, so F5 goes to this window.
    test::giveKeyboard(w->dbg1);
    QTest::keyClick(w->dbg1, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(linkedWindows().size(), 1) << "ctrl+M opens the first link";
    test::activate(w);
    QTest::keyClick(w->dbg1, Qt::Key_F5);
    EXPECT_EQ(linkedWindows().size(), 2) << "F5 opens its link";
    // The old handler is restored and seen reset before the checks, so the static never points at
    // a local that no longer exists.
    qInstallMessageHandler(previous);
    seen = nullptr;
    // No Ambiguous shortcut warning may have been logged while the keys were pressed.
    for (const QString& m : warnings)
        EXPECT_FALSE(m.contains("Ambiguous")) << m.toStdString();
    for (Ttype01* t : linkedWindows())
        delete t;
}

TEST_F(Lists, PrintDesignWhoseDataSourceFailsShowsTheErrorAndFreesItsDialog)
{
    // The data source names a table that does not exist, so preparing the print design fails.
    db.run("insert into _sysreportdatalink (formid, formtype, linkdataname, sqlstring) values "
           "(501, 1, 'extra', 'select * from nosuchtable a where 1=1')");
    Ttype01* w = open(501);
    const auto dialogs = [] {
        int n = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            n += qobject_cast<Tprintformat*>(top) ? 1 : 0;
        return n;
    };
    w->N_printdesign->trigger();
    // One message is shown, and after deferred deletions no Tprintformat top-level window remains.
    EXPECT_EQ(messages.shown().size(), 1);
    flushDeletes();
    EXPECT_EQ(dialogs(), 0);
}

TEST_F(Lists, WithoutLinksOrFullRightsTheFixedActionsRemain)
{
    // Without full rights and without link rows the link button is hidden and only tags 9803 and
    // 9804 are left; 9802 is not created.
    mainform->FullRights = 0;
    Ttype01* w = open(501);
    EXPECT_TRUE(w->BT_link->isHidden());
    QList<int> tags;
    for (const QPointer<QAction>& a : w->LinkActions)
        tags << a->data().toInt();
    EXPECT_EQ(tags, QList<int>({9803, 9804}));
}

TEST_F(Lists, F5RequeriesAndDropsPendingChanges)
{
    Ttype01* w = open(501);
    DataSet& rows = *w->client_hdtable;
    w->BT_ADD->click();
    setText(rows, "itemcode", QStringLiteral("F50"));
    rows.post();
    // The outside rename happens after the pending insert; the requery drops F50 and shows the new
    // name.
    db.run("update feeitem set itemname='改名' where itemcode='F02'");
    w->Action1Execute(Ttype01::ActionRequery);
    EXPECT_EQ(column(rows, "itemcode"), QStringList({"F01", "F02", "F03", "F10"}));
    EXPECT_EQ(column(rows, "itemname").at(1), "改名");
}

TEST_F(Lists, QueryPanelAppliesASavedConditionAndTypedOnes)
{
    db.run("insert into _sysquery (username, formid, formtype, queryname) values ('张三', 501, 1, '贵的'), "
           "('李四', 501, 1, '别人的')");
    db.run("insert into _sysquerydetail (username, formid, formtype, queryname, joinflag, notflag, fieldid, fieldname, "
           "conflag, fieldvalue, data_type) values ('张三', 501, 1, '贵的', '与', 0, 'price', '单价', '>', '3', 'money')");
    Ttype01* w = open(501);
    QueryPanel* p = w->Panelquery;
    // Only the signed-in user's saved query is listed; the other row has a different username.
    EXPECT_EQ(column(*p->client_queryInit, "queryname"), QStringList({"贵的"}));

    // While the panel is open the four editing buttons are disabled; the double-click loads the
    // saved query's one condition, and closing the panel applies price > 3, leaving F02 and F03.
    w->BT_find->click();
    EXPECT_FALSE(p->isHidden());
    for (QToolButton* b : {w->BT_ADD, w->BT_Del, w->BT_save, w->BT_cancel})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    p->dbgrightDblClick();
    EXPECT_EQ(p->client_querytable->rowCount(), 1);
    w->BT_find->click();
    EXPECT_TRUE(p->isHidden());
    for (QToolButton* b : {w->BT_ADD, w->BT_Del, w->BT_save, w->BT_cancel})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(column(*w->client_hdtable, "itemcode"), QStringList({"F02", "F03"}));

    // A typed value with a quote is a value, and an "或" row widens only the user's own conditions.
    w->BT_find->click();
    p->BT_queryadd->click();
    DataSet& c = *p->client_querytable;
    // The "或" condition matches names containing O'B, and the quote is taken as data: F10 is added
    // and no message appears.
    setText(c, "joinflag", QStringLiteral("或"));
    setText(c, "fieldid", QStringLiteral("itemname"));
    setText(c, "fieldname", QStringLiteral("项目名称"));
    setText(c, "conflag", QStringLiteral("匹配"));
    setText(c, "fieldvalue", QStringLiteral("O'B"));
    setText(c, "data_type", QStringLiteral("varchar"));
    c.post();
    // After a scroll the operator pick list for a varchar field offers the two entries expected.
    p->data_querytableAfterScroll();
    EXPECT_EQ(p->dbgleft->findColumn("conflag")->pickList(), QStringList({"匹配", "为空"}));
    w->BT_find->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(column(*w->client_hdtable, "itemcode"), QStringList({"F02", "F03", "F10"}));

    // With no condition left, closing the panel lists every row again.
    w->BT_find->click();
    // Deleting every condition empties the pick list; closing the panel lists all four rows, and
    // the key field stays rowid.
    while (c.rowCount() > 0)
        p->BT_querydel->click();
    p->data_querytableAfterScroll();
    EXPECT_TRUE(p->dbgleft->findColumn("conflag")->pickList().isEmpty());
    w->BT_find->click();
    EXPECT_EQ(w->client_hdtable->rowCount(), 4);
    EXPECT_EQ(w->client_hdtable->keyFields(), QStringList({"rowid"}));
}

TEST_F(Lists, RecordCounterFollowsTheCursor)
{
    Ttype01* w = open(501);
    w->client_hdtable->last();
    EXPECT_EQ(w->Label1->text(), "4 / 4");
    w->client_hdtable->prior();
    EXPECT_EQ(w->Label1->text(), "3 / 4");

    // A row added, posted, cancelled or deleted changes the count without a scroll.
    DataSet& rows = *w->client_hdtable;
    w->BT_ADD->click();
    setText(rows, "itemcode", QStringLiteral("F30"));
    rows.post();
    // recNo is read from the dataset, so only the total is fixed: 5 after the post, 4 after the
    // delete, and 4 again after an added row is discarded.
    EXPECT_EQ(w->Label1->text(), QStringLiteral("%1 / 5").arg(rows.recNo()));
    w->BT_Del->click();
    EXPECT_EQ(w->Label1->text(), QStringLiteral("%1 / 4").arg(rows.recNo()));
    w->BT_ADD->click();
    rows.discardEdit();
    EXPECT_EQ(w->Label1->text(), QStringLiteral("%1 / 4").arg(rows.recNo()));
}

TEST_F(Lists, KeyFieldsComeFromTheTableKeyRow)
{
    // The table name in the key row differs in case from feeitem and still supplies itemcode as
    // the key.
    db.run("insert into _systablekey (tablename, keyfields) values ('FeeItem', 'itemcode')");
    Ttype01* w = open(501);
    EXPECT_EQ(w->client_hdtable->keyFields(), QStringList({"itemcode"}));
}

TEST_F(Lists, StripButtonShowsSevenCharactersOfALongName)
{
    db.run("update gform set formname='物业收费项目设置一览' where formid=501");
    Ttype01* w = open(501);
    ASSERT_TRUE(w->taskButton());
    // The strip button shows the first seven characters of the ten-character name and the tooltip
    // the whole name.
    EXPECT_EQ(w->taskButton()->text(), "物业收费项目设");
    EXPECT_EQ(w->taskButton()->toolTip(), "物业收费项目设置一览");
}

TEST_F(Lists, SizeActionFillsTheWorkAreaAndRestores)
{
    Ttype01* w = open(501);
    // Two triggers of AC_fill move the window to FilledLeft and FilledTop and then restore the
    // opening geometry exactly.
    EXPECT_EQ(w->geometry(), QRect(120, 100, 721, 524));
    w->AC_fill->trigger();
    EXPECT_EQ(w->y(), w->FilledTop);
    EXPECT_EQ(w->x(), w->FilledLeft);
    EXPECT_GT(w->width(), 0);
    w->AC_fill->trigger();
    EXPECT_EQ(w->geometry(), QRect(120, 100, 721, 524));
}

TEST_F(Lists, FreezingStopsBeforeTheLastColumn)
{
    Ttype01* w = open(501);
    const int last = w->dbg1->columnCount() - 1;
    // With column 2 selected, two columns freeze; with the last column selected, freezing leaves
    // the count at 2; freeing resets it to 0.
    w->dbg1->setSelectedIndex(2);
    w->FrosenClick();
    EXPECT_EQ(w->dbg1->frozenColumns(), 2);
    w->dbg1->setSelectedIndex(last);
    w->FrosenClick();
    EXPECT_EQ(w->dbg1->frozenColumns(), 2);
    w->FrosenFreeClick();
    EXPECT_EQ(w->dbg1->frozenColumns(), 0);
}

TEST_F(Lists, AFormulaFieldFollowsItsInputs)
{
    Ttype01* w = open(502);
    DataSet& rows = *w->client_hdtable;
    rows.edit();
    setText(rows, "price", QStringLiteral("2"));
    // The readings fit monthfee = price × area: area is 100 before it is set, giving 2 × 100 =
    // 200, then 2 × 50 = 100.
    EXPECT_DOUBLE_EQ(rows.fieldByName("monthfee")->asFloat(), 200.0);
    setText(rows, "area", QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(rows.fieldByName("monthfee")->asFloat(), 100.0);
    // A summed field is posted at once, so the footer shows it.
    EXPECT_EQ(rows.state(), DataSetState::Edit);
    EXPECT_DOUBLE_EQ(w->dbg1->footerValue("monthfee"), 100.0);
}

TEST_F(Lists, TheUsersDefaultLayoutReplacesTheDefaultColumns)
{
    // Only the type 1 layout applies here; its semicolon lists give field order, widths and
    // visibility, and dcflag is 1 on both rows.
    db.run("insert into userformat (formid, formtype, formatname, usercode, formatstr, widthstr, visstr, dcflag) values "
           "(501, 1, '简洁', 'u1', 'itemname;itemcode;rowid;', '150;60;40;', '1;1;1;', 1), "
           "(501, 0, '查找用', 'u1', 'itemcode;', '60;', '1;', 1)");
    Ttype01* w = open(501);
    EXPECT_EQ(w->LayoutLoaded, 1);
    QStringList fields;
    for (GridColumn* c : w->dbg1->columns())
        fields << c->fieldName();
    EXPECT_EQ(fields, QStringList({"itemname", "itemcode", "rowid"}));
    EXPECT_EQ(w->dbg1->column(0)->width(), 150);
    // rowid stays hidden even though the layout marks it visible.
    EXPECT_FALSE(w->dbg1->column(2)->visible()); // not a grid field, whatever the layout says
    // Typed cells still clear what depends on them; read-only ones have nothing to clear.
    EXPECT_TRUE(bool(w->dbg1->column(0)->updateData));
    EXPECT_FALSE(bool(w->dbg1->column(2)->updateData));

    // The same form as a lookup's picker (form type 0) has its own layouts.
    Ttype01* picker = open(501, [](Ttype01& p) { p.FormType = 0; });
    EXPECT_EQ(picker->dbg1->columnCount(), 1);
}

TEST_F(Lists, ARefusedConditionLeavesTheListAndItsEditsAlone)
{
    Ttype01* w = open(501);
    DataSet& rows = *w->client_hdtable;
    rows.edit();
    setText(rows, "itemname", QStringLiteral("未保存"));
    rows.post();
    w->BT_find->click();
    w->Panelquery->BT_queryadd->click();
    DataSet& c = *w->Panelquery->client_querytable;
    // A field name carrying SQL text must be refused and must not reach the query.
    setText(c, "fieldid", QStringLiteral("itemname) or (1=1"));
    setText(c, "conflag", QStringLiteral("="));
    setText(c, "fieldvalue", QStringLiteral("x"));
    c.post();
    w->BT_find->click();
    // One error message is expected; the list keeps its four rows, the pending edit survives, the
    // panel closes, save stays enabled and the condition row remains.
    EXPECT_EQ(messages.texts(MessageKind::Error).size(), 1) << messages.texts().join('|').toStdString();
    EXPECT_EQ(rows.rowCount(), 4);
    EXPECT_EQ(rows.changeCount(), 1);
    // The panel closes; its conditions stay to be put right.
    EXPECT_TRUE(w->Panelquery->isHidden());
    EXPECT_TRUE(w->BT_save->isEnabled());
    EXPECT_EQ(c.rowCount(), 1);
}

// A form the database does not define, or whose row names no usable table, is refused
// with a message that says which form and what is missing, not an empty name.
TEST_F(Lists, AFormWithoutAUsableDefinitionSaysWhatIsMissing)
{
    // Each case runs its damage, then open() must throw a DbError with the message given; select 1
    // changes nothing, so form 777 is simply undefined.
    const struct {
        const char* damage;
        int formId;
        const char* said;
    } cases[] = {
        {"select 1", 777, "窗体 777 没有定义 (gform 中没有这个窗体号)"},
        {"update gform set hdtable = null where formid = 501", 501, "窗体 501 的定义缺少表名 (gform.hdtable 为空)"},
        {"update gform set hdtable = '  ' where formid = 501", 501, "窗体 501 的定义缺少表名 (gform.hdtable 为空)"},
        {"update gform set hdtable = 'fee item' where formid = 501", 501, "窗体 501 的表名“fee item”无效 (gform.hdtable)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.damage);
        // The damages are not undone between cases; each 501 case sets hdtable afresh.
        db.run(QString::fromUtf8(k.damage));
        try {
            open(k.formId);
            // Reached only when open() returns instead of throwing.
            ADD_FAILURE() << "opened";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(k.said));
        }
    }
}
