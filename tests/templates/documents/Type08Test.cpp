// The three-table document window: opening, the sub-detail rows following the
// detail row, the defaults of new rows at each level, the sums carried up, "增加" and
// "删除" on the focused grid, stepping through the list's documents, saving and
// confirming with the after-save procedure and the posting steps' token rules.
#include "support/DocFixture.h"
#include "support/Keyboard.h"

#include "platform/widgets/TaskButton.h"
#include "shell/FormFactory.h"
#include "templates/documents/MyType08.h"
#include "templates/frame/DocLifecycle.h"

#include <QDate>
#include <QDateTime>
#include <QSplitter>
#include <QTest>

namespace zx::test {
namespace {

class Type08 : public Docs {
protected:
    void SetUp() override
    {
        Docs::SetUp();
        db.run(QStringLiteral(R"(
alter table tdoc_h add column periodid text;
alter table tdoc_h add column modifyname text;
alter table tdoc_h add column modifydate text;
alter table tdoc_h add column companyid text;
alter table tdoc_s add column docitem integer default 0;
alter table tdoc_s add column note text;
update tdoc_h set companyid = '01', totalmoney = 99 where doccode = 'T001';
update tdoc_d set totalmoney = 99 where rowid = 'r4'; -- the header's total is its lines' sum
insert into tdoc_h (doccode, formid, docdate, docstatus, companyid, cltcode, entername, enterdate)
values ('T002', 7002, '2026-12-06', 0, '01', 'K02', '李四', '2026-12-06'),
       ('T003', 7002, '2026-12-07', 1, '01', 'K02', '李四', '2026-12-07');
insert into tdoc_d (rowid, doccode, docitem, itemname, price, quantity) values ('r6', 'T002', 1, '电费', 1, 1);
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, showongrid, GridControlType,
  gridlength) values (7003, 'note', '说明', 0, 5, 1, 0, 1, 1, 60), (7003, 'docitem', '序号', 0, 0, 1, 0, 1, 1, 30);
update gform set transgroupcode = '8', DealAfterDocSave = 'aftersave doccode qtytotal 固定' where formid = 7002;
insert into gdoctype (formid, codeflag, codelength, curcode, periodtype) values (7002, 'TB', 10, 0, '1');
insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype) values
  ('2026-12', '2026-12-01', '2026-12-31', '打开', '01', '1'),
  ('2027-01', '2027-01-01', '2027-01-31', '打开', '02', '1');
create table tcalls (doccode text, total real, word text);
insert into _sysprocedure values ('aftersave', 'procedure', 'insert into tcalls values (@doccode, @total, @word);');
insert into _sysprocedureparam values
 ('aftersave', 1, '@doccode', 'varchar', 20, null, null, 'IN'),
 ('aftersave', 2, '@total', 'money', null, 19, 4, 'IN'),
 ('aftersave', 3, '@word', 'varchar', 20, null, null, 'IN');
create table tsteps (doccode text, rowid text, qty real, day text);
insert into _systransgroupdetail (transgroupcode, sortid, datatable, updatesql, filterstring) values
 ('8', 1, 'tdoc_s', 'insert into tsteps (doccode, rowid, qty) values (''&doccode&&&'', ''&rowid&'', &qty&)', 'qty>0'),
 ('8', 2, 'tdoc_h', 'update tsteps set day=#&docdate&# where doccode=''&doccode&''', null);
)"));
    }

    Ttype08* open08(const QString& code, const QString& listSql = QString())
    {
        FormTemplate* w = zx::openForm(
            8,
            [&](FormTemplate& f) {
                f.FormId = 7002;
                f.DocCode = code;
                f.ListSQL = listSql;
            },
            false);
        auto* t = qobject_cast<Ttype08*>(w);
        EXPECT_NE(t, nullptr);
        return t;
    }

    // A new document of customer K01 in company 01's open December.
    Ttype08* newDocument()
    {
        Ttype08* w = open08(QString());
        setField(w->client_hdtable, QStringLiteral("docdate"), QStringLiteral("2026-12-10"));
        setField(w->client_hdtable, QStringLiteral("companyid"), QStringLiteral("01"));
        setField(w->client_hdtable, QStringLiteral("cltcode"), QStringLiteral("K01"));
        return w;
    }

    static void setField(zx::DataSet* ds, const QString& field, const QVariant& v)
    {
        ds->edit();
        ds->fieldByName(field)->setValue(v);
        ds->post();
    }

    static QStringList rowIds(zx::DataSet* ds, const QString& field)
    {
        QStringList out;
        for (int r = 0; r < ds->rowCount(); ++r)
            out << ds->text(r, ds->fieldIndex(field));
        return out;
    }
};

// The fixed parts come from the window's form: the tool bar in its order with a picture
// on every button, the splitter holding the detail grid over the sub-detail grid, and
// the navigator over the detail rows.
TEST_F(Type08, TheFormLaysOutTheFixedPartsInTheirOrderWithTheirPictures)
{
    Ttype08* w = open08(QStringLiteral("T001"));
    ASSERT_NE(w, nullptr);
    expectDocumentToolBar(w);

    QLayout* window = w->layout();
    EXPECT_LT(window->indexOf(w->Panel2), window->indexOf(w->Panel3));
    EXPECT_LT(window->indexOf(w->Panel3), window->indexOf(w->Splitter1));
    EXPECT_LT(window->indexOf(w->Splitter1), window->indexOf(w->Panel1));
    EXPECT_EQ(w->Splitter1->orientation(), Qt::Vertical);
    ASSERT_EQ(w->Splitter1->count(), 2);
    EXPECT_EQ(w->Splitter1->widget(0), w->dbg1);
    EXPECT_EQ(w->Splitter1->widget(1), w->dbg2);
    EXPECT_EQ(w->dbg1->dataSet(), w->client_dttable);
    EXPECT_EQ(w->dbg2->dataSet(), w->client_detailtable);
    EXPECT_TRUE(w->dbg2->multiSelect());
    EXPECT_TRUE(w->dbg2->enterAsTab());
    EXPECT_EQ(w->bt_PREDOC->parentWidget(), w->Panel2);
    EXPECT_EQ(w->bt_NEXTDOC->parentWidget(), w->Panel2);
    EXPECT_EQ(w->statusLable->parentWidget(), w->Panel2);
    for (QToolButton* b : {w->NavFirst, w->NavPrior, w->NavNext, w->NavLast})
        EXPECT_EQ(b->parentWidget(), w->DBNavigator1) << b->objectName().toStdString();
    EXPECT_EQ(w->DBNavigator1->parentWidget(), w->Panel1);
    EXPECT_EQ(w->Label1->parentWidget(), w->Panel1);
    EXPECT_EQ(w->Label2->parentWidget(), w->Panel1);
    EXPECT_EQ(w->findChildren<zx::DataGrid*>(QStringLiteral("dbg1")).size(), 1);
    EXPECT_EQ(w->findChildren<zx::DataGrid*>(QStringLiteral("dbg2")).size(), 1);
}

TEST_F(Type08, OpensWithTheSubDetailRowsOfTheCurrentDetailRow)
{
    Ttype08* w = open08(QStringLiteral("T001"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("7002_三级单 T001"));
    EXPECT_EQ(w->taskButton() != nullptr, true);
    EXPECT_EQ(rowIds(w->client_dttable, QStringLiteral("rowid")), (QStringList{QStringLiteral("r4"), QStringLiteral("r5")}));
    EXPECT_EQ(rowIds(w->client_detailtable, QStringLiteral("detailrowid")),
              (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("1 / 2"));
    EXPECT_NE(w->dbg2->findColumn(QStringLiteral("qty")), nullptr);
    EXPECT_NE(w->dbg2->findColumn(QStringLiteral("note")), nullptr);

    w->client_dttable->next();
    EXPECT_EQ(rowIds(w->client_detailtable, QStringLiteral("detailrowid")), QStringList{QStringLiteral("s3")});
    EXPECT_EQ(w->Label1->text(), QStringLiteral("2 / 2"));
    w->NavFirst->click();
    EXPECT_EQ(rowIds(w->client_detailtable, QStringLiteral("detailrowid")).size(), 2);

    // A new document: no rows at either level, rows stored under the placeholder code ignored.
    Ttype08* fresh = open08(QString());
    EXPECT_EQ(fresh->headText(QStringLiteral("doccode")), doc::NewDocCode);
    EXPECT_EQ(fresh->client_dttable->recordCount(), 0);
    EXPECT_EQ(fresh->client_detailtable->recordCount(), 0);
    EXPECT_EQ(fresh->taskButton()->text(), QStringLiteral("三级单--新单"));

    // Without a sub-detail form the window does not open.
    db.run(QStringLiteral("update _sysmasterdetail set detailFormid = 0 where formid = 7002"));
    Ttype08* broken = open08(QStringLiteral("T001"));
    EXPECT_TRUE(!broken || broken->isClosed());
    EXPECT_FALSE(messages.texts().isEmpty());
}

TEST_F(Type08, DefaultsOfNewRowsAtEachLevel)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString Today = QStringLiteral("<today>");
    const QString Now = QStringLiteral("<now>");
    struct Case {
        const char* initvalue;
        QString header, detail, sub;
    } cases[] = {
        {"@date", Today, Today, QStringLiteral("@date")},
        {"@datetime", Now, Now, QStringLiteral("@datetime")},
        {"@day", QStringLiteral("@day"), QStringLiteral("@day"), Now},
        {"@user", QStringLiteral("张三"), QStringLiteral("张三"), QStringLiteral("张三")},
        // A header column: nothing in the header itself, its value below.
        {"cltcode", QString(), QStringLiteral("K01"), QStringLiteral("K01")},
        // A detail column: literal above, the detail row's value in its sub-rows.
        {"itemname", QStringLiteral("itemname"), QStringLiteral("itemname"), QStringLiteral("物业费")},
        // A column of both: the header's value wins.
        {"totalmoney", QString(), QStringLiteral("99"), QStringLiteral("99")},
        {"字面", QStringLiteral("字面"), QStringLiteral("字面"), QStringLiteral("字面")},
    };
    const auto check = [&](const QString& got, const QString& want) {
        if (want == Today)
            EXPECT_EQ(got, today);
        else if (want == Now)
            EXPECT_TRUE(got.startsWith(today) && got.size() > today.size()) << got.toStdString();
        else
            EXPECT_EQ(got, want);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initvalue);
        const QString v = QString::fromUtf8(c.initvalue);
        db.run(QStringLiteral("update gfield set initvalue='%1' where (formid=7002 and fieldid in ('cltname','itemname') "
                              "and headflag in (0,1)) or (formid=7003 and fieldid='note')")
                   .arg(v));
        Ttype08* fresh = open08(QString());
        check(fresh->headText(QStringLiteral("cltname")), c.header);

        Ttype08* w = open08(QStringLiteral("T001"));
        giveKeyboard(w->dbg2);
        w->BT_ADDClick();
        check(w->client_detailtable->fieldByName(QStringLiteral("note"))->asString(), c.sub);
        w->client_detailtable->discardEdit();
        giveKeyboard(w->dbg1);
        w->BT_ADDClick();
        check(w->client_dttable->fieldByName(QStringLiteral("itemname"))->asString(), c.detail);
        fresh->close();
        w->close();
    }
}

TEST_F(Type08, NewRowsGetTheirKeysLineNumbersAndParent)
{
    Ttype08* w = open08(QStringLiteral("T001"));
    giveKeyboard(w->dbg2);
    w->BT_ADDClick();
    zx::DataSet* s = w->client_detailtable;
    EXPECT_EQ(s->fieldByName(QStringLiteral("rowid"))->asString(), QStringLiteral("r4"));
    EXPECT_EQ(s->fieldByName(QStringLiteral("docitem"))->asInteger(), 3);
    EXPECT_EQ(s->fieldByName(QStringLiteral("detailrowid"))->asString().size(), 6);
    s->post();

    giveKeyboard(w->dbg1);
    w->BT_ADDClick();
    zx::DataSet* d = w->client_dttable;
    EXPECT_EQ(w->Label1->text(), QStringLiteral("3 / 3")); // counted before it is posted
    EXPECT_EQ(d->fieldByName(QStringLiteral("docitem"))->asInteger(), 3);
    EXPECT_EQ(d->fieldByName(QStringLiteral("rowid"))->asString().size(), 6);
    EXPECT_NE(d->fieldByName(QStringLiteral("rowid"))->asString(), s->fieldByName(QStringLiteral("detailrowid"))->asString());
    d->post();
    // The new detail row has no sub-rows yet.
    EXPECT_EQ(s->recordCount(), 0);

    // With the focus in neither grid nothing is added.
    w->Panel3->editorFor(QStringLiteral("cltcode"))->widget()->setFocus();
    QCoreApplication::processEvents();
    const int rows = d->recordCount();
    w->BT_ADDClick();
    EXPECT_EQ(d->recordCount(), rows);
    EXPECT_EQ(d->state(), zx::DataSetState::Browse);

    // A row that cannot get its key does not stay behind without one.
    db.run(QStringLiteral("delete from _sysParameters where nodename='rowid'"));
    giveKeyboard(w->dbg1);
    EXPECT_THROW(w->BT_ADDClick(), zx::Error);
    EXPECT_EQ(d->state(), zx::DataSetState::Browse);
    EXPECT_EQ(d->recordCount(), rows);
    // Nor a sub-row.
    d->first();
    const int subRows = s->recordCount();
    ASSERT_GT(subRows, 0);
    giveKeyboard(w->dbg2);
    EXPECT_THROW(w->BT_ADDClick(), zx::Error);
    EXPECT_EQ(s->state(), zx::DataSetState::Browse);
    EXPECT_EQ(s->recordCount(), subRows);
}

TEST_F(Type08, DeleteInTheDetailGridTakesTheRowsSubRowsFirst)
{
    db.run(QStringLiteral("insert into tdoc_s (detailrowid, rowid, doccode, qty) values ('s4', 'r4', 'T001', 0)"));
    Ttype08* w = open08(QStringLiteral("T001"));
    ASSERT_EQ(w->client_detailtable->recordCount(), 3);
    giveKeyboard(w->dbg1);
    w->BT_DelClick();
    EXPECT_EQ(rowIds(w->client_dttable, QStringLiteral("rowid")), QStringList{QStringLiteral("r5")});
    w->client_detailtable->setFiltered(false);
    EXPECT_EQ(rowIds(w->client_detailtable, QStringLiteral("detailrowid")), QStringList{QStringLiteral("s3")});
    w->followDetailRow();

    // In the sub-detail grid only the current sub-row goes.
    giveKeyboard(w->dbg2);
    w->BT_DelClick();
    EXPECT_EQ(w->client_detailtable->recordCount(), 0);
    EXPECT_EQ(w->client_dttable->recordCount(), 1);

    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select rowid from tdoc_d where doccode='T001'"), QStringList{QStringLiteral("r5")});
    EXPECT_TRUE(db.stored("select * from tdoc_s where doccode='T001'").isEmpty());

    // Where the rights hide "删除", nothing is deleted.
    w->BT_Del->hide();
    giveKeyboard(w->dbg1);
    w->BT_DelClick();
    EXPECT_EQ(w->client_dttable->recordCount(), 1);
}

TEST_F(Type08, ASubDetailChangeCarriesItsSumsToTheDetailRowAndTheHeader)
{
    Ttype08* w = open08(QStringLiteral("T001"));
    zx::DataSet* s = w->client_detailtable;
    s->first();
    s->edit();
    s->fieldByName(QStringLiteral("qty"))->setAsFloat(4);
    s->next();
    s->edit();
    s->fieldByName(QStringLiteral("qty"))->setAsFloat(1.5);
    s->post();
    // r4 (price 3): quantity 5.5, amount 16.5; the header sums every detail row.
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName(QStringLiteral("quantity"))->asFloat(), 5.5);
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 16.5);
    EXPECT_DOUBLE_EQ(w->client_hdtable->fieldByName(QStringLiteral("qtytotal"))->asFloat(), 5.5);
    EXPECT_DOUBLE_EQ(w->client_hdtable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 16.5);
}

// Rows taken away carry their sums up as changed ones do: a sub-row out of its detail
// row and the header, a detail row out of the header; what is stored agrees level by level.
TEST_F(Type08, RowsTakenAwayCarryTheirSumsUpAndTheStoredSumsAgree)
{
    Ttype08* w = open08(QStringLiteral("T001"));
    zx::DataSet* h = w->client_hdtable;
    zx::DataSet* d = w->client_dttable;
    zx::DataSet* s = w->client_detailtable;
    const auto qtyOfSubRows = [&](std::initializer_list<double> qty) {
        s->first();
        for (const double q : qty) {
            s->edit();
            s->fieldByName(QStringLiteral("qty"))->setAsFloat(q);
            s->post();
            s->next();
        }
    };
    qtyOfSubRows({4, 1.5}); // r4 (price 3): 5.5, 16.5
    d->next();
    qtyOfSubRows({2});      // r5 (price 2): 2, 4
    const auto headSums = [&] {
        return QStringLiteral("%1|%2").arg(h->fieldByName(QStringLiteral("totalmoney"))->asFloat())
            .arg(h->fieldByName(QStringLiteral("qtytotal"))->asFloat());
    };
    ASSERT_EQ(headSums(), QStringLiteral("20.5|7.5"));

    d->first();
    s->last();
    giveKeyboard(w->dbg2);
    w->BT_DelClick(); // r4 keeps 4: 12
    EXPECT_DOUBLE_EQ(d->fieldByName(QStringLiteral("quantity"))->asFloat(), 4);
    EXPECT_EQ(headSums(), QStringLiteral("16|6"));
    d->last();
    giveKeyboard(w->dbg1);
    w->BT_DelClick(); // r5 and its sub-row go
    EXPECT_EQ(headSums(), QStringLiteral("12|4"));

    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select h.totalmoney, h.qtytotal, sum(d.totalmoney), sum(d.quantity) from tdoc_h h "
                     "join tdoc_d d on d.doccode = h.doccode where h.doccode = 'T001'"),
              QStringList{QStringLiteral("12|4|12|4")});
    EXPECT_EQ(db.stored("select d.rowid, d.quantity, (select total(qty) from tdoc_s s where s.rowid = d.rowid) "
                     "from tdoc_d d where d.doccode = 'T001'"),
              QStringList{QStringLiteral("r4|4|4")});
}

TEST_F(Type08, ASaveCarriesEveryLinesSumsWhenTheGridIsSortedByThem)
{
    // Lines stored apart from their sub-rows, the grid sorted by the summed quantity: a line
    // whose sum grows moves down as it is carried, and the lines it passes are carried too.
    db.conn().query(QStringLiteral("update tdoc_s set qty = 5 where detailrowid = 's1'"));
    db.conn().query(QStringLiteral("update tdoc_s set qty = 1 where detailrowid = 's3'"));
    Ttype08* w = open08(QStringLiteral("T001"));
    w->client_dttable->setIndexFieldNames(QStringLiteral("quantity"));
    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select rowid, quantity from tdoc_d where doccode = 'T001' order by rowid"),
              (QStringList{QStringLiteral("r4|5"), QStringLiteral("r5|1")}));
    EXPECT_EQ(db.stored("select qtytotal from tdoc_h where doccode = 'T001'"), QStringList{QStringLiteral("6")});
}

TEST_F(Type08, SaveAndConfirmWithTheAfterSaveProcedureAndTheStepsTokenRules)
{
    Ttype08* w = newDocument();
    giveKeyboard(w->dbg1);
    w->BT_ADDClick();
    w->client_dttable->fieldByName(QStringLiteral("price"))->setValue(2);
    w->client_dttable->post();
    giveKeyboard(w->dbg2);
    for (double q : {3.0, 0.0}) {
        w->BT_ADDClick();
        w->client_detailtable->fieldByName(QStringLiteral("qty"))->setAsFloat(q);
        w->client_detailtable->post();
    }
    ASSERT_DOUBLE_EQ(w->client_hdtable->fieldByName(QStringLiteral("qtytotal"))->asFloat(), 3);

    w->BT_saveClick();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(w->DocCode, QStringLiteral("TB00000001"));
    EXPECT_EQ(db.stored("select docstatus, periodid, totalmoney, qtytotal from tdoc_h where doccode='TB00000001'"),
              QStringList{QStringLiteral("0|2026-12|6|3")});
    EXPECT_EQ(db.stored("select count(*) from tdoc_d where doccode='TB00000001'"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(db.stored("select count(*) from tdoc_s where doccode='TB00000001'"), QStringList{QStringLiteral("2")});
    // A header field's value, typed by the parameter, and a piece naming no field.
    EXPECT_EQ(db.stored("select doccode, total, word from tcalls"), QStringList{QStringLiteral("TB00000001|3|固定")});
    // The sub-detail grid still shows the rows of the detail row under the cursor.
    EXPECT_EQ(w->client_detailtable->recordCount(), 2);

    messages.answer(true);
    w->BT_postdataClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否确认单据")});
    // Step 1 visited the sub-row with a quantity only; "&&" added nothing to the code, the
    // quantity went in as a number; step 2 put the date between '#' signs.
    EXPECT_EQ(db.stored("select doccode, qty, day from tsteps"), QStringList{QStringLiteral("TB00000001|3|2026-12-10")});
    EXPECT_EQ(db.stored("select docstatus from tdoc_h where doccode='TB00000001'"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(db.stored("select event from log_tdoc_h where doccode='TB00000001' order by rowid"),
              (QStringList{QStringLiteral("创建"), QStringLiteral("确认")}));
    for (QToolButton* b : {w->BT_ADD, w->BT_Del, w->BT_save, w->BT_cancel, w->BT_postdata, w->BT_deldoc})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_EQ(w->dbg1->allowedOperations(), zx::DataGrid::Operations{});
}

// What the after-save procedure stores in the header shows after the save, as stored,
// with nothing left to save.
TEST_F(Type08, WhatTheAfterSaveProcedureStoresInTheHeaderShows)
{
    db.run(QStringLiteral("update _sysprocedure set body = 'insert into tcalls values (@doccode, @total, @word); "
                          "update tdoc_h set cltname = ''由过程'' where doccode = @doccode;' "
                          "where name = 'aftersave'"));
    Ttype08* w = open08(QStringLiteral("T001"));
    setField(w->client_hdtable, QStringLiteral("cltcode"), QStringLiteral("K02"));
    w->BT_saveClick();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(w->Panel3->editorFor(QStringLiteral("cltname"))->widget()->property("text").toString(),
              QStringLiteral("由过程"));
    EXPECT_FALSE(w->client_hdtable->hasPending());
    EXPECT_EQ(w->client_hdtable->state(), zx::DataSetState::Browse);
}

TEST_F(Type08, StepTokensOutsideQuotesAreNumbers)
{
    zx::DataSet row;
    for (const char* f : {"doccode", "qty", "docdate", "note"})
        row.addFieldDef(QString::fromLatin1(f), FieldType::String, 40);
    row.createDataSet();
    row.append();
    row.fieldByName(QStringLiteral("doccode"))->setValue(QStringLiteral("A'1"));
    row.fieldByName(QStringLiteral("qty"))->setValue(QStringLiteral("-2.5"));
    row.fieldByName(QStringLiteral("docdate"))->setValue(QStringLiteral("2026-12-10"));
    row.post();
    struct Case {
        const char* step;
        const char* stored; // the row tsteps holds afterwards, or nullptr when the step is refused
    } cases[] = {
        {"insert into tsteps (doccode, qty) values ('&doccode&', &qty&)", "A'1|-2.5|"},
        {"insert into tsteps (doccode, qty) values ('&doccode&&&', 1-&qty&)", "A'1|3.5|"},
        {"insert into tsteps (doccode, day) values ('x', #&docdate&#)", "x||2026-12-10"},
        {"insert into tsteps (doccode, qty) values ('x', &note&)", "x|0|"},        // empty: 0
        {"insert into tsteps (doccode, qty) values ('x', &doccode&)", nullptr},   // text outside quotes
        {"insert into tsteps (doccode, day) values ('x', #&doccode&#)", nullptr}, // no date between '#'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        db.run(QStringLiteral("delete from tsteps"));
        if (!c.stored) {
            EXPECT_THROW(doc::runStep(db.conn(), QString::fromUtf8(c.step), row, TemplateKind::Type08), zx::Error);
            EXPECT_TRUE(db.stored("select * from tsteps").isEmpty());
            continue;
        }
        doc::runStep(db.conn(), QString::fromUtf8(c.step), row, TemplateKind::Type08);
        EXPECT_EQ(db.stored("select doccode, ifnull(qty,''), ifnull(day,'') from tsteps"),
                  QStringList{QString::fromUtf8(c.stored)});
    }
    // The other documents insert a text token outside quotes as a quoted text.
    db.run(QStringLiteral("delete from tsteps"));
    doc::runStep(db.conn(), QStringLiteral("insert into tsteps (doccode) values (&doccode&)"), row, TemplateKind::Type16);
    EXPECT_EQ(db.stored("select doccode from tsteps"), QStringList{QStringLiteral("A'1")});
}

TEST_F(Type08, SaveChecksEverySubRowAndTheCompanysPeriod)
{
    db.run(QStringLiteral("update gfield set keyinput = 1 where formid = 7003 and fieldid = 'note'"));
    // Only r5's sub-row lacks its note; the grid shows r4's.
    db.run(QStringLiteral("update tdoc_s set note = 'x' where rowid = 'r4'"));
    Ttype08* w = open08(QStringLiteral("T001"));
    ASSERT_EQ(w->client_detailtable->recordCount(), 2);
    w->BT_saveClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("说明是必录数据，没有录入")});
    EXPECT_TRUE(db.stored("select * from log_tdoc_h").isEmpty());
    // The sub-detail grid shows the sub-rows of the detail row under the cursor.
    const QString current = w->client_dttable->fieldByName(QStringLiteral("rowid"))->asString();
    for (const QString& parent : rowIds(w->client_detailtable, QStringLiteral("rowid")))
        EXPECT_EQ(parent, current);

    messages.clear();
    db.run(QStringLiteral("update tdoc_s set note = 'y'"));
    Ttype08* other = open08(QStringLiteral("T001"));
    setField(other->client_hdtable, QStringLiteral("companyid"), QStringLiteral("02"));
    other->BT_saveClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("当前期间未打开")});
    messages.clear();
    setField(other->client_hdtable, QStringLiteral("docdate"), QStringLiteral("2027-01-05"));
    other->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select periodid from tdoc_h where doccode='T001'"), QStringList{QStringLiteral("2027-01")});
}

TEST_F(Type08, StepsThroughTheListsDocumentsLeavingTheUnsavedEditsBehind)
{
    // The list's query, written in both dialects.
    const QString listSql = QStringLiteral("select * from tdoc_h with (nolock) where formid=7002 and "
                                           "docdate between #2026-12-01# and #2026-12-31# and isnull(note,'')='' "
                                           "and ( 1=1 ) order by doccode");
    Ttype08* w = open08(QStringLiteral("T002"), listSql);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->client_hdtable->recordCount(), 3);
    EXPECT_EQ(rowIds(w->client_dttable, QStringLiteral("rowid")), QStringList{QStringLiteral("r6")});

    // Edits of header, detail and sub-detail rows that were never saved.
    setField(w->client_hdtable, QStringLiteral("cltname"), QStringLiteral("未存"));
    setField(w->client_dttable, QStringLiteral("itemname"), QStringLiteral("未存"));
    w->bt_NEXTDOCClick();
    EXPECT_EQ(w->headText(QStringLiteral("doccode")), QStringLiteral("T003"));
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("已确认"));
    EXPECT_TRUE(w->BT_save->isHidden());
    w->bt_NEXTDOCClick(); // the last: stays
    EXPECT_EQ(w->headText(QStringLiteral("doccode")), QStringLiteral("T003"));
    w->bt_PREDOCClick();
    w->bt_PREDOCClick();
    EXPECT_EQ(w->headText(QStringLiteral("doccode")), QStringLiteral("T001"));
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_FALSE(w->BT_save->isHidden());
    w->bt_NEXTDOCClick();
    EXPECT_EQ(w->headText(QStringLiteral("cltname")), QString());
    EXPECT_EQ(w->client_dttable->fieldByName(QStringLiteral("itemname"))->asString(), QStringLiteral("电费"));
    // "新单" appends behind the list's documents; saving it stores nothing of T002's edits.
    setField(w->client_hdtable, QStringLiteral("cltname"), QStringLiteral("又没存"));
    w->BT_adddocClick();
    setField(w->client_hdtable, QStringLiteral("docdate"), QStringLiteral("2026-12-11"));
    setField(w->client_hdtable, QStringLiteral("companyid"), QStringLiteral("01"));
    setField(w->client_hdtable, QStringLiteral("cltcode"), QStringLiteral("K02"));
    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select ifnull(cltname,'') from tdoc_h where doccode='T002'"), QStringList{QString()});
    EXPECT_EQ(db.stored("select itemname from tdoc_d where rowid='r6'"), QStringList{QStringLiteral("电费")});

    // A code the list no longer returns: nothing shown, nothing written.
    messages.clear();
    Ttype08* gone = open08(QStringLiteral("T404"), listSql);
    EXPECT_EQ(gone->client_hdtable->recordCount(), 0);
    EXPECT_EQ(gone->client_dttable->recordCount(), 0);
    messages.answer(true);
    gone->BT_saveClick();
    gone->BT_postdataClick();
    gone->BT_deldocClick();
    gone->BT_cancelClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
}

// A new document opened from a list longer than one packet: the list's other documents
// arrive in the background after a save was refused, and the rows typed stay with it.
TEST_F(Type08, ListRowsArrivingAfterARefusedSaveLeaveTheNewDocumentAlone)
{
    db.run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                          "insert into tdoc_h (doccode, formid, docdate, docstatus, companyid) "
                          "select 'L' || printf('%04d', i), 7002, '2026-12-08', 0, '01' from n"));
    Ttype08* w = open08(QString(), QStringLiteral("select * from tdoc_h where formid in (7002) and (( docdate >=#2026-12-01# and docdate<=#2026-12-31#)  or  docstatus= 0) and (  ( docstatus = 0 ) or (  docstatus = 1))"));
    ASSERT_NE(w, nullptr);
    zx::DataSet* h = w->client_hdtable;
    ASSERT_TRUE(h->canFetchMore());
    setField(h, QStringLiteral("docdate"), QStringLiteral("2026-12-10"));
    setField(h, QStringLiteral("companyid"), QStringLiteral("01"));
    giveKeyboard(w->dbg1);
    w->BT_ADDClick();
    w->client_dttable->fieldByName(QStringLiteral("price"))->setValue(2);
    w->client_dttable->post();
    giveKeyboard(w->dbg2);
    w->BT_ADDClick();
    w->client_detailtable->fieldByName(QStringLiteral("qty"))->setAsFloat(5);
    w->client_detailtable->post();
    ASSERT_DOUBLE_EQ(h->fieldByName(QStringLiteral("qtytotal"))->asFloat(), 5);

    // The customer is required: refused, and the list's rows come while the window waits.
    w->BT_saveClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("客户编码是必录数据，没有录入")});
    ASSERT_TRUE(QTest::qWaitFor([h] { return !h->canFetchMore(); }, 10000));
    EXPECT_EQ(h->rowCount(), 304);
    EXPECT_EQ(w->headText(QStringLiteral("doccode")), doc::NewDocCode);
    EXPECT_EQ(w->client_dttable->recordCount(), 1);
    EXPECT_EQ(w->client_detailtable->recordCount(), 1);

    messages.clear();
    setField(h, QStringLiteral("cltcode"), QStringLiteral("K01"));
    w->BT_saveClick();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select d.price, s.qty, h.qtytotal from tdoc_h h join tdoc_d d on d.doccode = h.doccode "
                     "join tdoc_s s on s.rowid = d.rowid where h.doccode = 'TB00000001'"),
              QStringList{QStringLiteral("2|5|5")});
}

TEST_F(Type08, CancelDropsTheRowsBeingEditedAndDeleteTakesTheHeader)
{
    Ttype08* w = open08(QStringLiteral("T001"));
    setField(w->client_dttable, QStringLiteral("price"), 77);
    w->client_dttable->edit();
    w->client_dttable->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("编辑中"));
    w->client_detailtable->edit();
    w->client_detailtable->fieldByName(QStringLiteral("note"))->setValue(QStringLiteral("编辑中"));
    w->BT_cancelClick();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(w->client_detailtable->fieldByName(QStringLiteral("note"))->asString(), QString());
    EXPECT_EQ(w->client_dttable->fieldByName(QStringLiteral("itemname"))->asString(), QStringLiteral("物业费"));
    // What was posted before stays until the next save or reload.
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName(QStringLiteral("price"))->asFloat(), 77);

    messages.answer(true);
    w->BT_deldocClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否删除掉该单据,删除后不可恢复")});
    EXPECT_TRUE(db.stored("select * from tdoc_h where doccode='T001'").isEmpty());
    // The lower rows are the database's affair: this one keeps them.
    EXPECT_EQ(db.stored("select count(*) from tdoc_d where doccode='T001'"), QStringList{QStringLiteral("2")});
}


// Two windows on one document: one confirms it; the other, which read it unconfirmed and
// has no change counter to compare, cannot save into it any more.
TEST_F(Type08, AWindowThatReadTheDocumentBeforeAnotherConfirmedItCannotSaveIntoIt)
{
    Ttype08* a = open08(QStringLiteral("T001"));
    Ttype08* b = open08(QStringLiteral("T001"));
    messages.answer(true);
    a->BT_postdataClick();
    ASSERT_EQ(db.stored("select docstatus from tdoc_h where doccode='T001'"), QStringList{QStringLiteral("1")});
    messages.clear();
    setField(b->client_detailtable, QStringLiteral("qty"), 999);
    b->BT_saveClick();
    EXPECT_EQ(messages.texts(), QStringList{doc::ChangedByOthers});
    EXPECT_EQ(db.stored("select qty from tdoc_s where detailrowid='s1'"), QStringList{QStringLiteral("0")});
    EXPECT_EQ(db.stored("select docstatus, totalmoney from tdoc_h where doccode='T001'"), QStringList{QStringLiteral("1|99")});
    EXPECT_EQ(db.stored("select event from log_tdoc_h where doccode='T001'"), QStringList{QStringLiteral("确认")});
    // The refused window shows the document as stored: confirmed, its reading as it was.
    EXPECT_EQ(b->statusLable->text(), QStringLiteral("已确认"));
    EXPECT_DOUBLE_EQ(b->client_detailtable->fieldByName(QStringLiteral("qty"))->asFloat(), 0);
}

// A confirmed document: neither grid takes an edit and a lookup on it clears nothing
// (the customer's lookup would otherwise clear the name and every line).
TEST_F(Type08, AConfirmedDocumentsGridsAndLookupsChangeNothing)
{
    db.run(QStringLiteral("update tdoc_h set docstatus = 1 where doccode = 'T001'"));
    Ttype08* w = open08(QStringLiteral("T001"));
    ASSERT_EQ(w->statusLable->text(), QStringLiteral("已确认"));
    for (zx::DataGrid* grid : {w->dbg1, w->dbg2}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        EXPECT_EQ(grid->allowedOperations(), zx::DataGrid::Operations{});
        ASSERT_GT(grid->model()->rowCount(), 0);
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, c)) & Qt::ItemIsEditable) << c;
    }
    w->lookup(TemplateFrame::Trigger::HeadButton, QStringLiteral("cltcode"));
    w->lookup(TemplateFrame::Trigger::DetailButton, QStringLiteral("itemname"));
    EXPECT_EQ(w->headText(QStringLiteral("cltname")), QStringLiteral("王建国"));
    EXPECT_EQ(w->client_dttable->recordCount(), 2);
    EXPECT_EQ(w->client_detailtable->recordCount(), 2);
    for (zx::DataSet* ds : {w->client_hdtable, w->client_dttable, w->client_detailtable})
        EXPECT_FALSE(ds->hasPending()) << ds->objectName().toStdString();
}

// A first save the database refuses at its sub-lines: no line or sub-line keeps the code
// the rolled-back save had given it.
TEST_F(Type08, AFailedFirstSaveLeavesTheIssuedCodeOnNoLineOrSubLine)
{
    db.run(QStringLiteral("create trigger no_sub before insert on tdoc_s begin select raise(abort, '分配被拒绝'); end;"));
    Ttype08* w = newDocument();
    giveKeyboard(w->dbg1);
    w->BT_ADDClick();
    w->client_dttable->post();
    giveKeyboard(w->dbg2);
    for (int i = 0; i < 2; ++i) {
        w->BT_ADDClick();
        w->client_detailtable->post();
    }
    w->BT_saveClick();
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("分配被拒绝")));
    EXPECT_EQ(w->headText(QStringLiteral("doccode")), doc::NewDocCode);
    w->client_detailtable->setFiltered(false);
    EXPECT_EQ(rowIds(w->client_detailtable, QStringLiteral("doccode")), (QStringList{QString(), QString()}));
    EXPECT_EQ(rowIds(w->client_dttable, QStringLiteral("doccode")), QStringList{QString()});
    EXPECT_TRUE(db.stored("select * from tdoc_h where doccode like 'TB%'").isEmpty());
}

// A closed month's documents are not deleted.
TEST_F(Type08, InAClosedPeriodDeleteIsRefused)
{
    db.run(QStringLiteral("update gperiod set state = '已结账' where periodid = '2026-12' and companyid = '01'"));
    Ttype08* w = open08(QStringLiteral("T001"));
    messages.answer(true);
    w->BT_deldocClick();
    EXPECT_EQ(messages.texts().last(), doc::PeriodNotOpen);
    EXPECT_EQ(db.stored("select count(*) from tdoc_h where doccode='T001'"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(w->headText(QStringLiteral("doccode")), QStringLiteral("T001"));
    EXPECT_EQ(w->client_dttable->recordCount(), 2);
}

} // namespace
} // namespace zx::test
