// Saved grid layouts (the dialog "显示格式" and the default layout at open) and the
// column dialog "窗体格式控制".
#include "platform/data/DataSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/main.h"
#include "shell/myformat.h"
#include "shell/mygridcontrol.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace zx;

namespace {

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Form 1001: five grid fields of the list (head flag 0) and one detail field that
// shares a name with the list's code.
const char* kFixture =
    "insert into gfield (formid, fieldid, fieldname, headflag, statisid, showongrid, GridControlType, gridlength,"
    " displayformat, sumfield, readonly, keyinput, ft) values"
    " (1001, 'code',   '编码',     0, 1, 1, 1, 80,  NULL,       0, 0, 0, NULL),"
    " (1001, 'name',   '名称',     0, 2, 1, 3, 120, NULL,       0, 1, 0, NULL),"
    " (1001, 'amount', '金额',     0, 3, 1, 1, 90,  '#,##0.00', 1, 0, 1, NULL),"
    " (1001, 'kind',   '类别',     0, 4, 1, 2, 60,  NULL,       0, 0, 0, '7'),"
    " (1001, 'secret', '内部',     0, 5, 0, 6, 50,  NULL,       0, 0, 0, NULL),"
    " (1001, 'code',   '明细编码', 1, 6, 1, 1, 70,  NULL,       0, 0, 0, NULL);"
    "insert into _sysdict (dictid, dictvalue) values ('7', '住宅'), ('8', '别的'), ('7', '商铺');";

// "field:width:v" per column, v 1 when visible.
QStringList columnsOf(const DataGrid& grid)
{
    QStringList out;
    for (const GridColumn* c : grid.columns())
        out << QStringLiteral("%1:%2:%3").arg(c->fieldName()).arg(c->width()).arg(c->visible() ? 1 : 0);
    return out;
}

class GridLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.run(kFixture);
        main = std::make_unique<Tmainform>();
        main->CN_main = &db.conn();
        main->UserCode = QStringLiteral("admin");
        main->UserName = QStringLiteral("系统管理员");
        main->ReadOnlyColor = QColor(231, 231, 231);
        main->KeyInputColor = QColor(255, 255, 240);
        main->FooterColor = QColor(212, 208, 200);
        mainform = main.get();

        defs.setConnection(&db.conn());
        defs.setCommandText("select * from gfield where formid=1001 order by statisid");
        defs.open();
        defs.last(); // the definitions' cursor is not where a layout looks

        for (const char* f : {"code", "name", "amount", "kind", "secret"})
            data.addFieldDef(f, QString(f) == "amount" ? FieldType::Double : FieldType::String);
        data.createDataSet();
        grid.setDataSet(&data);
        build(grid);
    }

    void TearDown() override
    {
        for (const QPointer<TGridFormat>& w : opened) // a dialog the test left open
            delete w.data();
        flush();
        mainform = nullptr;
    }

    // The columns as the form builds them without a layout.
    static void build(DataGrid& g)
    {
        g.clearColumns();
        for (auto [f, w] : {std::pair{"code", 80}, {"name", 120}, {"amount", 90}, {"kind", 60}})
            g.addColumn(f)->setWidth(w);
    }

    QPointer<TGridFormat> openFormat(DataGrid& g, int formType = 1)
    {
        QPointer<TGridFormat> w = new TGridFormat;
        w->FormId = 1001;
        w->FormType = formType;
        w->HeadFlag = 0;
        w->Grid = &g;
        w->FieldDefs = &defs;
        w->show();
        opened << w;
        return w;
    }

    void save(TGridFormat& w, const QString& name)
    {
        w.Edit1->setText(name);
        w.Button1Click();
    }

    // The user's rows of the form: "name|formatstr|widthstr|visstr|dcflag", by name.
    QStringList stored()
    {
        QSqlQuery q = db.conn().rawQuery(
            "select formatname, formatstr, widthstr, visstr, dcflag, username from userformat"
            " where usercode='admin' and formid=1001 and formtype=1 order by formatname");
        QStringList rows;
        while (q.next()) {
            EXPECT_EQ(q.value(5).toString(), "系统管理员");
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString()}
                        .join(u'|');
        }
        return rows;
    }

    test::TestDb db;
    ScriptedMessages messages;
    std::unique_ptr<Tmainform> main;
    DataSet defs;
    DataSet data;
    DataGrid grid;
    QList<QPointer<TGridFormat>> opened;
};

} // namespace

TEST_F(GridLayout, ASavedLayoutMadeDefaultIsReappliedWhenTheFormOpens)
{
    // The user reorders, narrows and hides columns.
    grid.clearColumns();
    for (auto [f, w] : {std::pair{"amount", 100}, {"code", 55}, {"name", 120}, {"kind", 60}})
        grid.addColumn(f)->setWidth(w);
    grid.columnByField("name")->setVisible(false);

    QPointer<TGridFormat> w = openFormat(grid);
    EXPECT_EQ(w->windowTitle(), "显示格式");
    EXPECT_FALSE(w->parent());
    save(*w, "宽的");
    EXPECT_EQ(stored(), QStringList{"宽的|amount;code;name;kind;|100;55;120;60;|1;1;0;1;|0"});
    EXPECT_FALSE(svc::defaultLayout(db.conn(), "admin", 1001, 1)); // saving does not make it the default

    ASSERT_TRUE(w->data_format->locate("formatname", "宽的"));
    w->Button3Click();
    EXPECT_EQ(stored(), QStringList{"宽的|amount;code;name;kind;|100;55;120;60;|1;1;0;1;|1"});
    w->Button2Click();
    flush();
    EXPECT_FALSE(w);

    // A fresh window of the form.
    DataGrid fresh;
    fresh.setDataSet(&data);
    build(fresh);
    ASSERT_TRUE(svc::applyDefaultLayout(fresh, defs, 1001, 1));
    EXPECT_EQ(columnsOf(fresh), (QStringList{"amount:100:1", "code:55:1", "name:120:0", "kind:60:1"}));
    EXPECT_EQ(defs.recNo(), defs.recordCount()); // the definitions' cursor stayed put

    const GridColumn* amount = fresh.column(0);
    EXPECT_EQ(amount->title(), "金额");
    EXPECT_TRUE(amount->titleButton());
    EXPECT_EQ(amount->displayFormat(), "#,##0.00");
    EXPECT_EQ(amount->color(), QColor(255, 255, 240)); // required
    EXPECT_TRUE(amount->footerSum());
    EXPECT_EQ(amount->footerFormat(), "#,##0.00");
    EXPECT_EQ(fresh.footerColor(), QColor(212, 208, 200));
    const GridColumn* name = fresh.column(2);
    EXPECT_TRUE(name->readOnly());
    EXPECT_EQ(name->color(), QColor(231, 231, 231));
    EXPECT_TRUE(name->editButton());
    EXPECT_EQ(fresh.column(3)->pickList(), (QStringList{"住宅", "商铺"}));
    EXPECT_EQ(fresh.column(3)->title(), "类别");

    // Another form type of the same form has no default.
    DataGrid other;
    build(other);
    EXPECT_FALSE(svc::applyDefaultLayout(other, defs, 1001, 5));
    EXPECT_EQ(columnsOf(other), (QStringList{"code:80:1", "name:120:1", "amount:90:1", "kind:60:1"}));
}

TEST_F(GridLayout, TheDialogAppliesTheChosenLayoutInItsOwnColours)
{
    db.run("insert into userformat (formid, formtype, formatname, usercode, username, formatstr, widthstr, visstr)"
           " values (1001, 1, '窄', 'admin', 'x', 'KIND;gone;secret;amount;', '40;33;50;70;', '1;1;1;0;'),"
           "        (1001, 1, '别人', 'someone', 'x', 'code;', '10;', '1;');");
    QPointer<TGridFormat> w = openFormat(grid);
    ASSERT_EQ(w->data_format->recordCount(), 1); // only the user's own layouts
    EXPECT_EQ(w->Edit1->text(), "窄");
    w->DBGridEh1DblClick();
    flush();
    EXPECT_FALSE(w); // applied and closed

    // A name the form no longer defines is left out; a field kept off the grid by its
    // definition stays hidden whatever the layout says; names match ignoring case.
    EXPECT_EQ(columnsOf(grid), (QStringList{"kind:40:1", "secret:50:0", "amount:70:0"}));
    const GridColumn* amount = grid.column(2);
    EXPECT_EQ(amount->color(), QColor(0xD0, 0xD0, 0xFF));
    EXPECT_TRUE(amount->displayFormat().isEmpty());
    EXPECT_TRUE(amount->footerSum());
    EXPECT_TRUE(amount->footerFormat().isEmpty());
    EXPECT_TRUE(grid.column(1)->isCheckBox());
}

TEST_F(GridLayout, LayoutFieldsAreLookedUpUnderTheDialogsHeadFlag)
{
    db.run("insert into userformat (formid, formtype, formatname, usercode, formatstr, widthstr, visstr)"
           " values (1001, 1, '明细', 'admin', 'code;', '66;', '1;');");
    QPointer<TGridFormat> w = openFormat(grid);
    w->HeadFlag = 1;
    w->DBGridEh1DblClick();
    ASSERT_EQ(grid.columnCount(), 1);
    EXPECT_EQ(grid.column(0)->title(), "明细编码");
}

TEST_F(GridLayout, SavingUnderANewNameAddsARowAndUnderAnOldNameReplacesIt)
{
    QPointer<TGridFormat> w = openFormat(grid);
    save(*w, "甲");
    w->Button3Click(); // 甲 is the default
    grid.column(0)->setWidth(99);

    // The name box follows the list; a different name typed there is a new layout.
    ASSERT_TRUE(w->data_format->locate("formatname", "甲"));
    EXPECT_EQ(w->Edit1->text(), "甲");
    save(*w, "老王's");
    EXPECT_EQ(stored(), (QStringList{"甲|code;name;amount;kind;|80;120;90;60;|1;1;1;1;|1",
                                     "老王's|code;name;amount;kind;|99;120;90;60;|1;1;1;1;|0"}));
    EXPECT_EQ(w->data_format->recordCount(), 2);

    // Saving over the default replaces it, and the form has no default until one is set.
    save(*w, "甲");
    EXPECT_EQ(stored(), (QStringList{"甲|code;name;amount;kind;|99;120;90;60;|1;1;1;1;|0",
                                     "老王's|code;name;amount;kind;|99;120;90;60;|1;1;1;1;|0"}));
    EXPECT_FALSE(svc::defaultLayout(db.conn(), "admin", 1001, 1));

    // An empty or blank name saves nothing and says so.
    for (const char* blank : {"", "  "}) {
        messages.clear();
        save(*w, blank);
        EXPECT_EQ(stored().size(), 2);
        EXPECT_EQ(messages.texts(), QStringList{"请输入格式的名称"});
    }
}

TEST_F(GridLayout, DeleteRemovesTheCurrentLayoutAtOnce)
{
    QPointer<TGridFormat> w = openFormat(grid);
    save(*w, "甲");
    save(*w, "乙");
    ASSERT_TRUE(w->data_format->locate("formatname", "乙"));
    w->Button4Click();
    EXPECT_EQ(stored().size(), 1);
    EXPECT_TRUE(stored().first().startsWith("甲|"));
    w->Button4Click();
    EXPECT_TRUE(stored().isEmpty());
    w->Button4Click(); // an empty list: nothing to delete
    EXPECT_TRUE(messages.shown().isEmpty());

    // Double-clicking the empty list keeps the grid's columns.
    w->DBGridEh1DblClick();
    EXPECT_EQ(grid.columnCount(), 4);
}

TEST_F(GridLayout, TwoDefaultsCountAsNone)
{
    db.run("insert into userformat (formid, formtype, formatname, usercode, formatstr, widthstr, visstr, dcflag)"
           " values (1001, 1, 'a', 'admin', 'code;', '10;', '1;', 1), (1001, 1, 'b', 'admin', 'name;', '20;', '1;', 1),"
           "        (1001, 2, 'c', 'someone', 'code;', '30;', '1;', 1);");
    EXPECT_FALSE(svc::applyDefaultLayout(grid, defs, 1001, 1));
    EXPECT_EQ(columnsOf(grid), (QStringList{"code:80:1", "name:120:1", "amount:90:1", "kind:60:1"}));
    EXPECT_FALSE(svc::applyDefaultLayout(grid, defs, 1001, 2)); // another user's default

    // Making one the default clears the other.
    QPointer<TGridFormat> w = openFormat(grid);
    ASSERT_TRUE(w->data_format->locate("formatname", "b"));
    w->Button3Click();
    ASSERT_TRUE(svc::applyDefaultLayout(grid, defs, 1001, 1));
    EXPECT_EQ(columnsOf(grid), QStringList{"name:20:1"});
}

TEST_F(GridLayout, AUserCodeWithAQuoteFindsItsOwnDefault)
{
    db.run("insert into userformat (formid, formtype, formatname, usercode, formatstr, widthstr, visstr, dcflag)"
           " values (1001, 1, 'a', 'o''neil', 'kind;', '15;', '1;', 1), (1001, 1, 'b', 'o', 'code;', '25;', '1;', 1);");
    const auto found = svc::defaultLayout(db.conn(), "o'neil", 1001, 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->formatstr, "kind;");
    EXPECT_FALSE(svc::defaultLayout(db.conn(), "o' or '1'='1", 1001, 1));
}

TEST_F(GridLayout, TheColumnDialogShowsAndHidesTheGridsColumns)
{
    grid.clearColumns();
    for (const char* f : {"kind", "code", "amount", "secret"})
        grid.addColumn(f);
    grid.columnByField("kind")->setVisible(false);

    auto open = [&] {
        QPointer<Tgridcontrol> w = new Tgridcontrol;
        w->FormId = 1001;
        w->HeadFlag = 0;
        w->Grid = &grid;
        w->show();
        return w;
    };
    auto ticks = [](Tgridcontrol& w) {
        QStringList out;
        DataSet& ds = *w.client_format;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.text(r, ds.fieldIndex("fieldname")) + u':' + ds.text(r, ds.fieldIndex("showongrid"));
        return out;
    };

    QPointer<Tgridcontrol> w = open();
    EXPECT_EQ(w->windowTitle(), "窗体格式控制");
    // Fields kept off the grid are not listed; "名称" has no column in this grid.
    EXPECT_EQ(ticks(*w), (QStringList{"编码:1", "名称:0", "金额:1", "类别:0"}));
    EXPECT_EQ(w->client_format->recNo(), 1);

    auto tick = [](Tgridcontrol& w, const char* field, const char* value) {
        ASSERT_TRUE(w.client_format->locate("fieldid", field));
        w.client_format->edit();
        w.client_format->fieldByName("showongrid")->setAsString(value);
        w.client_format->post();
    };
    tick(*w, "kind", "1");
    tick(*w, "amount", "0");
    tick(*w, "name", "1");
    w->close(); // closing without "确认" changes nothing
    flush();
    EXPECT_EQ(columnsOf(grid), (QStringList{"kind:100:0", "code:100:1", "amount:100:1", "secret:100:1"}));

    w = open();
    tick(*w, "kind", "1");
    tick(*w, "amount", "0");
    tick(*w, "name", "1");
    w->Button1Click();
    flush();
    EXPECT_FALSE(w);
    // "名称", left out of the grid (as a saved layout leaves a field out), shows at the end.
    EXPECT_EQ(columnsOf(grid), (QStringList{"kind:100:1", "code:100:1", "amount:100:0", "secret:100:1", "name:120:1"}));
    EXPECT_EQ(grid.columnByField("name")->title(), QStringLiteral("名称"));
    EXPECT_TRUE(messages.shown().isEmpty());

    // The definitions themselves are untouched.
    EXPECT_EQ(db.conn().scalar("select count(*) from gfield where formid=1001 and showongrid=1").toInt(), 5);
}
