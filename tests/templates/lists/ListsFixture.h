/*
 * Builds a small fee-office database for each test: metadata for form 501, the fee items, and form
 * 502, the customers, whose fee item is looked up in 501. It then adds a few rows and signs in.
 * open creates a list window the way the openers do and records it in opened. It also counts that
 * window's Show events through the shared ShowCounter, and lets a test set further opener fields
 * before Init runs. TearDown deletes the opened windows first, then the caller record host, then
 * the template windows those lists opened, and the main window last.
 */
#pragma once
// A signed-in main window over a small fee-office database, and helpers to open the
// single-table list the way its openers do.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/FormTemplate.h"
#include "platform/widgets/Messages.h"
#include "shell/main.h"
#include "support/RecordHost.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "support/Windows.h"
#include "templates/lists/mytype1.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace zx::test {

// Counts the times a window is shown.
class ShowCounter : public QObject {
public:
    // The filter adds to this count on each Show and never resets it, so a test compares it with
    // the count taken before an action.
    int shows = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        // Returning false lets the Show event reach the window as usual.
        return false;
    }
};

class Lists : public ::testing::Test {
protected:
    // Form 501 lists the fee items; form 502 the customers, whose fee item is looked up
    // in form 501 and whose monthly fee is a formula.
    void SetUp() override
    {
        // F03 is stored with actived 0 against form 502's lookup filter actived=1, and F10's name
        // holds a single quote, doubled inside the SQL literal. For the formula &area&*&price&,
        // area 100 with price 1.80 gives 100 × 1.80 = 180.00.
        db.run(QStringLiteral(R"(
insert into _sysParameters (nodename, nodeid) values ('rowid', 100000);
insert into gform (formid, formname, hdtable, index1, showadd, showdel, showsave, showfind, queryform, refresh_aftersave)
values (501, '收费项目', 'feeitem', 'itemcode', 1, 1, 1, 1, 0, 0),
       (502, '客户资料', 'customer', 'cltcode', 1, 1, 1, 1, 0, 0);
insert into gfield (formid, fieldid, fieldname, statisid, showongrid, GridControlType, gridlength, displayformat,
                    sumfield, readonly, keyinput, initvalue, calcuField, formula, ft, FTFormType, fK, seekgroupid,
                    efilter, StatisFlag, data_type)
values
 (501, 'itemcode', '项目编码', 1, 1, 1, 70, null, 0, 0, 1, null, 0, null, null, 0, null, null, null, 1, 'varchar'),
 (501, 'itemname', '项目名称', 2, 1, 1, 120, null, 0, 0, 0, null, 0, null, null, 0, null, null, null, 1, 'varchar'),
 (501, 'price', '单价', 3, 1, 1, 60, '0.00', 1, 0, 0, null, 0, null, null, 0, null, null, null, 1, 'money'),
 (501, 'actived', '启用', 4, 1, 6, 40, null, 0, 0, 0, '1', 0, null, null, 0, null, null, null, 1, 'int'),
 (501, 'memo', '备注', 5, 1, 1, 100, null, 0, 0, 0, '@user', 0, null, null, 0, null, null, null, 0, 'varchar'),
 (501, 'calcmode', '计费方式', 6, 1, 1, 60, null, 0, 0, 0, '@date', 0, null, null, 0, null, null, null, 0, 'varchar'),
 (501, 'rowid', '行号', 7, 0, 0, 60, null, 0, 1, 0, null, 0, null, null, 0, null, null, null, 0, 'varchar'),
 (502, 'cltcode', '客户编码', 1, 1, 1, 70, null, 0, 0, 1, null, 0, null, null, 0, null, null, null, 1, 'varchar'),
 (502, 'area', '面积', 2, 1, 1, 60, '0.00', 1, 0, 0, null, 0, null, null, 0, null, null, null, 1, 'float'),
 (502, 'itemcode', '收费项目', 3, 1, 3, 70, null, 0, 0, 0, null, 0, null, '501', 0, 'itemcode;itemname;price',
  'itemcode;itemname;price', 'actived=1', 1, 'varchar'),
 (502, 'itemname', '项目名称', 4, 1, 1, 90, null, 0, 1, 0, null, 0, null, null, 0, null, null, null, 0, 'varchar'),
 (502, 'price', '单价', 5, 1, 1, 60, '0.00', 0, 1, 0, null, 1, null, null, 0, null, null, null, 0, 'float'),
 (502, 'monthfee', '月费', 6, 1, 1, 70, '0.00', 1, 1, 0, null, 1, '&area&*&price&', null, 0, null, null, null, 0, 'float'),
 (502, 'rowid', '行号', 7, 0, 0, 60, null, 0, 1, 0, null, 0, null, null, 0, null, null, null, 0, 'varchar');
insert into feeitem (rowid, itemcode, itemname, price, actived) values
 ('000001', 'F01', '物业管理费', 1.8, 1), ('000002', 'F02', '水费', 3.5, 1),
 ('000003', 'F03', '停用项', 9.9, 0), ('000010', 'F10', 'O''Brien费', 1.0, 1);
insert into customer (rowid, cltcode, cltname, area) values ('000101', 'K01', '王建国', 100);
)"));
        zx::test::signIn(db.conn());
    }

    void TearDown() override
    {
        // A window already destroyed elsewhere has a null QPointer, and deleting null does
        // nothing.
        for (const QPointer<Ttype01>& w : opened)
            delete w.data();
        delete caller.data();
        closeTemplateWindows(); // the pickers and lists the windows opened
        // The main window goes last, after the lists, the caller and the pickers.
        delete mainform.data();
    }

    // A list opened as the menu opens it, after `write` has set further opener fields.
    Ttype01* open(int formId, const std::function<void(Ttype01&)>& write = {})
    {
        auto* w = new Ttype01;
        // Kept in opened so TearDown deletes it even if the test never closes it.
        opened << w;
        w->installEventFilter(&shows);
        w->FormId = formId;
        w->FormType = 1;
        w->setReturnVisible(false);
        // write may set further opener fields; it runs before Init, so Init sees them.
        if (write)
            write(*w);
        w->Init();
        return w;
    }

    // The texts of one field over the list's rows, in the grid's order.
    static QStringList column(const DataSet& ds, const QString& field)
    {
        QStringList out;
        const int f = ds.fieldIndex(field);
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.text(r, f);
        return out;
    }

    // Starts with no scripts under the name liststest; SetUp inserts the metadata and rows.
    TestDb db{{}, QStringLiteral("liststest")};
    ScriptedMessages messages;
    ShowCounter shows;
    QList<QPointer<Ttype01>> opened;
    // A record host with the three fields that form 502's lookup carries, itemcode, itemname and
    // price, in matching types, created for each test and deleted in TearDown.
    QPointer<RecordHost> caller = new RecordHost({{QStringLiteral("itemcode"), FieldType::String},
                                                 {QStringLiteral("itemname"), FieldType::String},
                                                 {QStringLiteral("price"), FieldType::Double}});
};

} // namespace zx::test
