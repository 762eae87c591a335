/*
 * Test support for windows built on TemplateFrame: a check of a document window's tool bar and
 * print menu, a DocWindow that loads one document in a fixed order when Init runs, and the Docs
 * fixture that fills the database, signs in and opens DocWindows. A test reaches a window through
 * Docs::open, which sets FormId and DocCode, runs an optional callback and then Init. Init's
 * open() reads the form's gform and gfield rows, the _sysmasterdetail sums, and the header and
 * detail rows, then builds grids, panel and buttons before showing the window. TearDown closes
 * template windows and deletes the main window.
 */
#pragma once
// A signed-in main window over a small three-level document database, and a fixture
// window that opens one document the way the document templates do on the shared frame:
// form 7001 is a two-table document (type 5), 7002 a three-table one (type 8) whose
// sub-detail rows are described by form 7003, 7004 a single-table document (type 16);
// 7010 lists the customers that the header's customer field looks up.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/main.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "support/Windows.h"
#include "templates/frame/FieldPanel.h"
#include "templates/frame/TemplateFrame.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSqlQuery>
#include <QToolButton>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <gtest/gtest.h>

namespace zx::test {

// The document windows' tool bar as their forms lay it out: the buttons in the order
// users know, the gap after "取消", a picture on every button, and the menus that
// "打印" and "链接" drop down.
inline void expectDocumentToolBar(const TemplateFrame* w)
{
    // Every layout item is walked in order; anything that is not a QToolButton, such as the gap
    // after BT_cancel, is recorded as "-".
    QStringList items;
    QStringList withoutPicture;
    QLayout* bar = w->ToolBar1->layout();
    for (int i = 0; i < bar->count(); ++i) {
        auto* b = qobject_cast<QToolButton*>(bar->itemAt(i)->widget());
        items << (b ? b->objectName() : QStringLiteral("-"));
        // Buttons with a null icon are collected so that a failure names each one lacking a
        // picture.
        if (b && b->icon().isNull())
            withoutPicture << b->objectName();
    }
    EXPECT_EQ(items.join(' '), QStringLiteral("BT_exit BT_add BT_DEL BT_find BT_save BT_cancel - BT_print BT_link "
                                              "BT_postdata BT_adddoc BT_deldoc"));
    EXPECT_EQ(withoutPicture, QStringList());
    // The print menu's fixed entries, the report entries behind the separator.
    QStringList entries;
    for (const QAction* a : w->printmenu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
    // Only the first three entries are fixed: N5, excle1 and the separator; the entries after them
    // are not checked.
    EXPECT_EQ(entries.mid(0, 3).join(' '), QStringLiteral("N5=打印设计 excle1=转excle -"));
    EXPECT_EQ(w->BT_print->menu(), w->printmenu);
    EXPECT_EQ(w->BT_link->menu(), w->linkmenu);
}

// Opens one document as the document windows do: definitions, header row (a new one
// when DocCode is empty), detail rows, panel, rights, the opening status, the strip button.
class DocWindow : public TemplateFrame {
public:
    // TemplateFrame keeps the kind; open() asks kind() whether to add the sub-detail grid (Type08)
    // and whether to hide the row buttons (Type16).
    explicit DocWindow(TemplateKind kind) : TemplateFrame(kind) {}
    // Hide "增加" and "删除" as a form without those rights would.
    bool withoutRowRights = false;

    void Init() override { runInit([this] { open(); }); }
    // The definitions only, for a panel built on its own.
    void initDefinitionsForTest()
    {
        // These are the same first steps as open(), in the same order, with no header, details,
        // panel or showing.
        initWindow();
        DetailData = client_dttable;
        initDefinitions();
    }

protected:
    QString fieldQuery() const override
    {
        // Definitions come in statisid order; for form 7001 that is the header fields 1 to 9
        // followed by the detail columns 10 to 13.
        return QStringLiteral("select * from gfield where formid=%1 order by statisid").arg(FormId);
    }

    void open()
    {
        initWindow();
        DetailData = client_dttable;
        ThirdData = client_detailtable;
        initDefinitions();
        // A FormId without a form header table stops here with a DbError, before the header query
        // is built.
        if (gformText(QStringLiteral("hdtable")).isEmpty())
            throw zx::DbError(QStringLiteral("no such form"));
        // The sums row is optional. Form 7002's row gives DetailSumFields 'totalmoney;quantity'
        // (two names) and detailFormid 7003, so the sub-detail definitions are form 7003's gfield
        // rows and DetailTableName becomes gform 7003's hdtable, tdoc_s; form 7001's detailFormid
        // 0 skips that part.
        QSqlQuery sums = conn().query(QStringLiteral("select * from _sysmasterdetail where formid=%1").arg(FormId));
        if (sums.next()) {
            DetailSumText = sums.value(QStringLiteral("DetailSumFields")).toString();
            DetailSumFields = mainform->StrSplit(DetailSumText, QStringLiteral(";"));
            MasterSumFields = mainform->StrSplit(sums.value(QStringLiteral("MasterSumFields")).toString(), QStringLiteral(";"));
            SUBDetailSumFields =
                mainform->StrSplit(sums.value(QStringLiteral("SUBDetailSumFields")).toString(), QStringLiteral(";"));
            SUBMasterSumFields =
                mainform->StrSplit(sums.value(QStringLiteral("SUBMasterSumFields")).toString(), QStringLiteral(";"));
            const int sub = sums.value(QStringLiteral("detailFormid")).toInt();
            // Sub-detail definitions load only when that data set exists and the sub form id is
            // positive.
            if (data_detailgfield && sub > 0) {
                data_detailgfield->setConnection(&conn());
                data_detailgfield->setCommandText(
                    QStringLiteral("select * from gfield where formid=%1 order by statisid").arg(sub));
                data_detailgfield->open();
                QSqlQuery g = conn().query(QStringLiteral("select hdtable from gform where formid=%1").arg(sub));
                if (g.next())
                    DetailTableName = g.value(0).toString();
            }
        }
        // The header is closed before its connection and command change, then reopened on the
        // form's hdtable, filtered by DocCode passed through zx::sql::quoted.
        client_hdtable->close();
        client_hdtable->setConnection(&conn());
        client_hdtable->setCommandText(QStringLiteral("select * from ") + gformText(QStringLiteral("hdtable"))
                                       + QStringLiteral(" where doccode=") + zx::sql::quoted(DocCode));
        client_hdtable->open();
        client_hdtable->setKeyFields({QStringLiteral("doccode")});
        // An empty DocCode means a new document: one header row is appended and given
        // doc::NewDocCode as its code.
        if (DocCode.isEmpty()) {
            client_hdtable->append();
            client_hdtable->fieldByName(QStringLiteral("doccode"))->setAsString(doc::NewDocCode);
        }
        // Details are reloaded only once the header row is current, and links and the print menu
        // are built after them.
        reloadDetails();
        initLinks();
        initPrintMenu();
        // Type08 windows get the sub-detail grid once: the dbg2 check keeps a second open() from
        // adding another, and the loop builds into dbg2, so attachSubDetailGrid has to set it.
        if (kind() == TemplateKind::Type08 && !dbg2) {
            attachSubDetailGrid(new zx::DataGrid(this));
            for (data_detailgfield->first(); !data_detailgfield->eof(); data_detailgfield->next())
                mainform->buildColumn(dbg2, data_detailgfield);
        }
        // Only definitions with a nonzero headflag become dbg1 columns: for form 7001 these are
        // itemname, price, quantity and totalmoney.
        for (data_gfield->first(); !data_gfield->eof(); data_gfield->next())
            if (data_gfield->fieldByName(QStringLiteral("headflag"))->asInteger() != 0)
                mainform->buildColumn(dbg1, data_gfield);
        // Panel3 is built only after both grids have their columns.
        Panel3->build();
        // Every kind shows these buttons except Type16, the single-table kind, which hides BT_ADD
        // and BT_Del.
        for (QToolButton* b : {BT_ADD, BT_Del, BT_save, BT_cancel, BT_postdata, BT_deldoc, BT_adddoc})
            b->setVisible(kind() != TemplateKind::Type16 || (b != BT_ADD && b != BT_Del));
        // A test sets this in its before callback; it hides the row buttons for any kind, after
        // the line above may have shown them.
        if (withoutRowRights) {
            BT_ADD->hide();
            BT_Del->hide();
        }
        // Editable is set to 1 before recordRights and applyOpeningStatus run, so whatever they
        // decide comes last; Ready turns 1 only once the window is fully built.
        Editable = 1;
        recordRights();
        applyOpeningStatus();
        showCreatorLine();
        Ready = 1;
        addTaskButton(taskCaption());
        show();
    }
};

class Docs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These are the document tables and forms the windows read. Worked figures: D001's detail
        // rows 10 × 2 = 20 and 5 × 2 = 10 give its header totalmoney 30; D002 is posted (docstatus
        // 1) with a poster and post time; T001's sub-detail rows s1 and s2 hang under r4 and s3
        // under r5, all with qty 0. Rows x1, x2 and x3 belong to '新单' or an empty code rather than
        // to any stored header.
        db.run(QStringLiteral(R"(
insert into _sysParameters (nodename, nodeid) values ('rowid', 100000);
create table tdoc_h (doccode text not null primary key, formid integer default 0, docdate text,
  docstatus integer, cltcode text, cltname text, payway text, paid text, note text, totalmoney real default 0,
  qtytotal real default 0, entername text, enterdate text, postname text, postdate text);
create table tdoc_d (rowid text not null primary key, doccode text, docitem integer, itemname text,
  price real default 0, quantity real default 0, totalmoney real default 0);
create table tdoc_s (detailrowid text not null primary key, rowid text, doccode text, qty real default 0);
create table log_tdoc_h (formid integer, formname text, doccode text, docdate text, docstatus integer,
  usercode text, username text, event text, eventtime text default (datetime('now', 'localtime')));
create table tclient (rowid text not null primary key, cltcode text, cltname text);
insert into gform (formid, formname, hdtable, dttable, predocstatus, postdocstatus, showadd, showdel, showsave, showfind)
values (7001, '收费单', 'tdoc_h', 'tdoc_d', 0, 1, 1, 1, 1, 1),
       (7002, '三级单', 'tdoc_h', 'tdoc_d', 0, 1, 1, 1, 1, 1),
       (7003, '分配明细', 'tdoc_s', null, 0, 1, 1, 1, 1, 1),
       (7004, '单表单', 'tdoc_h', null, 0, 1, 1, 1, 1, 1),
       (7010, '客户', 'tclient', null, 0, 0, 1, 1, 1, 1);
insert into _sysmasterdetail (formid, DetailSumFields, MasterSumFields, detailFormid, SUBDetailSumFields, SUBMasterSumFields)
values (7001, 'totalmoney;quantity', 'totalmoney', 0, null, null),
       (7002, 'totalmoney;quantity', 'totalmoney;qtytotal', 7003, 'qty', 'quantity');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
  hidelabel, readonly, keyinput, ft, FTFormType, fK, seekgroupid, emptyrefdata, calcuField, formula, showongrid,
  GridControlType, gridlength, sumfield)
values
 (7001, 'doccode', '单号', 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7001, 'docdate', '日期', 0, 2, 1, 5, 1, 2, 1, 0, 0, 1, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7001, 'cltcode', '客户编码', 0, 3, 1, 3, 2, 1, 1, 0, 0, 1, '7010', 1, 'cltcode;cltname', 'cltcode;cltname',
  'cltname', 0, null, 0, 0, 0, 0),
 (7001, 'cltname', '客户名称和地址', 0, 4, 1, 1, 2, 2, 2, 0, 1, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7001, 'payway', '方式', 0, 5, 1, 2, 3, 1, 1, 0, 0, 0, 'D1', 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7001, 'paid', '已付', 0, 6, 1, 6, 3, 2, 1, 0, 0, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7001, 'note', '备注', 0, 7, 1, 7, 4, 1, 2, 1, 0, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7001, 'totalmoney', '合计', 0, 8, 1, 0, 3, 3, 1, 0, 1, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7001, 'qtytotal', '隐藏', 0, 9, 0, 1, 9, 1, 1, 0, 0, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7001, 'itemname', '项目', 1, 10, 1, 0, 0, 0, 0, 0, 0, 0, null, 0, null, null, null, 0, null, 1, 1, 80, 0),
 (7001, 'price', '单价', 1, 11, 1, 0, 0, 0, 0, 0, 0, 0, null, 0, null, null, null, 1, null, 1, 1, 60, 0),
 (7001, 'quantity', '数量', 1, 12, 1, 0, 0, 0, 0, 0, 0, 0, null, 0, null, null, null, 1, null, 1, 1, 60, 1),
 (7001, 'totalmoney', '金额', 1, 13, 1, 0, 0, 0, 0, 0, 1, 0, null, 0, null, null, null, 1, '&price&*&quantity&', 1, 1, 70, 1),
 (7002, 'doccode', '单号', 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7002, 'cltcode', '客户编码', 0, 2, 1, 3, 1, 2, 1, 0, 0, 1, '7010', 1, 'cltcode;cltname', 'cltcode;cltname',
  'cltname;|DTtable', 0, null, 0, 0, 0, 0),
 (7002, 'cltname', '客户名称', 0, 3, 1, 1, 2, 1, 1, 0, 1, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7002, 'totalmoney', '合计', 0, 4, 1, 1, 2, 2, 1, 0, 1, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7002, 'qtytotal', '总数', 0, 5, 1, 1, 3, 1, 1, 0, 1, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7002, 'itemname', '项目', 1, 10, 1, 0, 0, 0, 0, 0, 0, 0, null, 0, null, null, '|Detailtable', 0, null, 1, 1, 80, 0),
 (7002, 'price', '单价', 1, 11, 1, 0, 0, 0, 0, 0, 0, 0, null, 0, null, null, null, 1, null, 1, 1, 60, 0),
 (7002, 'quantity', '数量', 1, 12, 1, 0, 0, 0, 0, 0, 0, 0, null, 0, null, null, null, 1, null, 1, 1, 60, 1),
 (7002, 'totalmoney', '金额', 1, 13, 1, 0, 0, 0, 0, 0, 1, 0, null, 0, null, null, null, 1, '&price&*&quantity&', 1, 1, 70, 1),
 (7003, 'qty', '分配数', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, null, 0, null, null, null, 1, null, 1, 1, 60, 1),
 (7004, 'doccode', '单号', 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7004, 'note', '备注', 0, 2, 1, 1, 1, 2, 1, 0, 0, 0, null, 0, null, null, null, 0, null, 0, 0, 0, 0),
 (7010, 'cltcode', '客户编码', 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, null, 0, null, null, null, 0, null, 1, 1, 70, 0),
 (7010, 'cltname', '客户名称', 0, 2, 1, 1, 1, 2, 1, 0, 0, 0, null, 0, null, null, null, 0, null, 1, 1, 90, 0);
insert into _sysdict (dictid, dictvalue) values ('D1', '现金'), ('D1', '微信'), ('D2', '别的');
insert into tclient (rowid, cltcode, cltname) values ('1', 'K01', '王建国'), ('2', 'K02', '李四');
insert into tdoc_h (doccode, formid, docdate, docstatus, cltcode, cltname, totalmoney, entername, enterdate, postname, postdate)
values ('D001', 7001, '2026-12-01', 0, 'K01', '王建国', 30, '张三', '2026-12-01 09:30:00', null, null),
       ('D002', 7001, '2026-12-02', 1, 'K02', '李四', 8, '张三', '2026-12-02', '李四', '2026-12-03 10:00:00'),
       ('T001', 7002, '2026-12-05', 0, 'K01', '王建国', 0, '张三', '2026-12-05', null, null);
insert into tdoc_d (rowid, doccode, docitem, itemname, price, quantity, totalmoney) values
 ('r1', 'D001', 1, '物业费', 10, 2, 20), ('r2', 'D001', 2, '水费', 5, 2, 10), ('r3', 'D002', 1, '电费', 4, 2, 8),
 ('r4', 'T001', 1, '物业费', 3, 0, 0), ('r5', 'T001', 2, '水费', 2, 0, 0),
 ('x1', '新单', 1, '遗留行', 1, 1, 1), ('x2', '', 1, '无主行', 1, 1, 1);
insert into tdoc_s (detailrowid, rowid, doccode, qty) values ('s1', 'r4', 'T001', 0), ('s2', 'r4', 'T001', 0),
 ('s3', 'r5', 'T001', 0), ('x3', 'x1', '新单', 9);
)"));
        // Signing in comes after the inserts, once the forms and data are in place.
        zx::test::signIn(db.conn());
    }

    // Windows are closed first, then the main window is deleted through mainform.data(), so each
    // test ends with neither.
    void TearDown() override
    {
        closeTemplateWindows();
        delete mainform.data();
    }

    // The window is created with no parent, and the fixture keeps no pointer to it. `before` runs
    // once FormId and DocCode are set but before Init, the only moment to set fields such as
    // withoutRowRights that open() reads.
    DocWindow* open(TemplateKind kind, int formId, const QString& docCode,
                    const std::function<void(DocWindow&)>& before = {})
    {
        auto* w = new DocWindow(kind);
        w->FormId = formId;
        w->DocCode = docCode;
        if (before)
            before(*w);
        w->Init();
        return w;
    }

    // No scripts are passed here, where DemoDocuments passes demoScripts(); the system tables
    // SetUp inserts into (gform, gfield, _sysmasterdetail, _sysdict, _sysParameters) must already
    // exist in the test database.
    TestDb db{{}, QStringLiteral("docstest")};
    ScriptedMessages messages;
};

} // namespace zx::test
