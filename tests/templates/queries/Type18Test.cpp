// The function-report window over the demo store: the menu opens it empty, "打开" runs
// the form's function and shows its rows with sum footers, and as a lookup it presets
// its parameters, runs at once and returns a single row without ever showing.
#include "templates/queries/MyType18.h"

#include "app/FormTypes.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/report/Renderer.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/TaskButton.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "support/PdfJobs.h"
#include "support/PdfReadBack.h"
#include "support/RecordHost.h"
#include "templates/frame/FieldPanel.h"
#include "templates/lists/mytype1.h"
#include "templates/queries/SignedInFixture.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zx;

namespace {

// Fixture for the function-report window, built with the base, form, shell, stock and report demo
// scripts; SetUp fixes last month as the date range most tests run with.
class Type18 : public SignedInFixture {
protected:
    Type18() : SignedInFixture({QStringLiteral("db/demo/10_base.sql"), QStringLiteral("db/demo/11_fee_data.sql"),
                              QStringLiteral("db/demo/15_forms.sql"), QStringLiteral("db/demo/20_shell.sql"),
                              QStringLiteral("db/demo/40_stock.sql"), QStringLiteral("db/demo/41_reports.sql")}) {}

    void SetUp() override
    {
        SignedInFixture::SetUp();
        const QDate today = QDate::currentDate();
        // Stepping back day() - 1 days gives the first of the month; on the 17th, for example,
        // addDays(-16) lands on the 1st.
        thisMonth = today.addDays(1 - today.day());
        first = thisMonth.addMonths(-1);
        // first is the first day of last month and last is the day before this month began, which
        // is last month's final day.
        last = thisMonth.addDays(-1);
    }

    // Builds the window directly instead of through openForm. `before` runs after the id and type
    // are set and before Init, so the lookup settings the picker test makes there are in place
    // when Init runs.
    Ttype18* open(int formId, const std::function<void(Ttype18&)>& before = {})
    {
        auto* w = new Ttype18;
        w->FormId = formId;
        w->FormType = 18;
        if (before)
            before(*w);
        w->Init();
        return w;
    }

    // Puts the parameter record into edit and writes a midnight datetime without posting; the open
    // button then runs with the edited values.
    static void setDate(Ttype18& w, const char* field, const QDate& d)
    {
        w.client_hdtable->edit();
        w.client_hdtable->fieldByName(QString::fromLatin1(field))->setAsDateTime(QDateTime(d, QTime()));
    }

    // The rows of a dataset as "stcode|matcode|prestock|indigit|outdigit|stock", in order.
    static QStringList stockRows(DataSet& ds)
    {
        // Walks the dataset from first to eof, which leaves the cursor past the last row.
        // QString::number writes 44.0 as "44", so these strings match the ones balances() builds.
        QStringList rows;
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList cells{ds.fieldByName("stcode")->asString(), ds.fieldByName("matcode")->asString()};
            for (const char* f : {"prestock", "indigit", "outdigit", "stock"})
                cells << QString::number(ds.fieldByName(QString::fromLatin1(f))->asFloat());
            rows << cells.join('|');
        }
        return rows;
    }

    // Reads the stored balance rows for one period, keyed as "yyyy-MM" and sorted by store and
    // material; a full-month run must return exactly these rows.
    QStringList balances(const QDate& month)
    {
        QStringList rows;
        QSqlQuery q = db.conn().rawQuery(
            "select stcode,matcode,prestock,indigit,outdigit,stock from imatstbalance where periodid=? "
            "order by stcode,matcode",
            {month.toString("yyyy-MM")});
        while (q.next()) {
            QStringList cells{q.value(0).toString(), q.value(1).toString()};
            for (int i = 2; i < 6; ++i)
                cells << QString::number(q.value(i).toDouble());
            rows << cells.join('|');
        }
        return rows;
    }

    // Tables named by the counter that are still in the database, temporary or not.
    QStringList numberedTables()
    {
        // The glob '[0-9]*' matches table names whose first character is a digit, in both the
        // temporary and the main schema.
        QStringList names;
        QSqlQuery q = db.conn().rawQuery(
            "select name from sqlite_temp_master where type='table' and name glob '[0-9]*' "
            "union all select name from sqlite_master where type='table' and name glob '[0-9]*'");
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    QDate thisMonth, first, last;
};

} // namespace

TEST_F(Type18, MenuOpensItEmptyAndOpenShowsTheStockWithSumFooters)
{
    // Opened through openForm as the menu does; with no parameters set, nothing may run yet.
    QPointer<FormTemplate> opened = openForm(18, [](FormTemplate& f) { f.FormId = 8010; f.FormType = 18; }, false);
    auto* w = qobject_cast<Ttype18*>(opened.data());
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("8010_材料收发存汇总"));
    ASSERT_TRUE(w->taskButton());
    EXPECT_EQ(w->taskButton()->text(), QStringLiteral("材料收发存汇总"));
    EXPECT_TRUE(w->BT_return->isHidden());
    EXPECT_FALSE(w->client_dttable->isActive() && !w->client_dttable->isEmpty()); // nothing runs before "打开"
    // The parameter panel is 26 pixels per row plus 20: six rows here, and the one-row form 8099
    // later gets 26 + 20.
    EXPECT_EQ(w->Panel3->height(), 6 * 26 + 20);
    // Every parameter starts empty: text of 1000, dates as dates.
    EXPECT_EQ(w->client_hdtable->fieldByName("begindate")->dataType(), FieldType::DateTime);
    EXPECT_EQ(w->client_hdtable->fieldByName("stcode")->size(), 1000);
    for (const char* f : {"begindate", "stcode", "cv5"})
        EXPECT_TRUE(w->client_hdtable->fieldByName(QString::fromLatin1(f))->isNull()) << f;
    QStringList printEntries;
    for (QAction* a : w->printmenu->actions())
        printEntries << a->text();
    EXPECT_TRUE(printEntries.contains(QStringLiteral("收发存汇总表"))) << printEntries.join(',').toStdString();

    // Last month, first to last day: the month's balance rows, sorted by the form's index.
    setDate(*w, "begindate", first);
    setDate(*w, "enddate", last);
    w->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    const QStringList expected = balances(first);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(stockRows(*w->client_dttable), expected);
    double stock = 0;
    // section(5) is the sixth field, stock; the sum of all rows must equal the stock footer.
    for (const QString& r : expected)
        stock += r.section('|', 5, 5).toDouble();
    EXPECT_DOUBLE_EQ(w->dbg1->footerValue(QStringLiteral("stock")), stock);
    w->client_dttable->first();
    EXPECT_EQ(w->Label1->text(), QStringLiteral("1 / %1").arg(expected.size()));
    w->client_dttable->next();
    EXPECT_EQ(w->Label1->text(), QStringLiteral("2 / %1").arg(expected.size()));
    // A run leaves no digit-named table behind.
    EXPECT_TRUE(numberedTables().isEmpty()) << numberedTables().join(',').toStdString();

    // A begin inside the month adds the earlier movements to the opening stock:
    // WH1/M001 held 10, took in 40 on the 3rd and gave out 6 on the 10th.
    setDate(*w, "begindate", first.addDays(10));
    w->BT_open->click();
    ASSERT_TRUE(w->client_dttable->locate("matcode", "M001"));
    EXPECT_EQ(w->client_dttable->fieldByName("stcode")->asString(), "WH1");
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName("prestock")->asFloat(), 44);
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName("indigit")->asFloat(), 0);
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName("outdigit")->asFloat(), 0);
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName("stock")->asFloat(), 44);
    EXPECT_TRUE(numberedTables().isEmpty());

    // Typed into the grid, a value lives in memory until the next run.
    w->client_dttable->edit();
    w->client_dttable->fieldByName("stock")->setAsFloat(999);
    w->client_dttable->post();
    w->BT_open->click();
    ASSERT_TRUE(w->client_dttable->locate("matcode", "M001"));
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName("stock")->asFloat(), 44);
}

TEST_F(Type18, WhatTheGridShows)
{
    Ttype18* w = open(8010);
    ASSERT_TRUE(w->isVisible());
    QStringList titles;
    for (GridColumn* c : w->dbg1->columns())
        titles << c->title();
    // A "|" in a title puts the columns under a shared band header, such as 特征 or 数量.
    EXPECT_EQ(titles, (QStringList{"仓库", "材料编码", "单位", "特征|1", "特征|2", "特征|3", "特征|4", "特征|5", "数量|期初",
                                   "数量|入库", "数量|出库", "数量|结存"}));
    setDate(*w, "begindate", first);
    setDate(*w, "enddate", last);
    w->BT_open->click();
    // The first row as the cells display it, and the footer's text of the closing stock.
    QAbstractItemModel* m = w->dbg1->model();
    ASSERT_GT(m->rowCount(), 0);
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c)
        cells << m->data(m->index(0, c)).toString();
    const QString firstBalance = balances(first).first();
    const QStringList b = firstBalance.split('|');
    EXPECT_EQ(cells.mid(0, 2), b.mid(0, 2));
    EXPECT_EQ(cells.at(11), b.at(5));
    EXPECT_FALSE(w->dbg1->footerText(11).isEmpty());
}

TEST_F(Type18, ARefusedRunEmptiesTheGridAndAMissingFunctionKeepsIt)
{
    // Form 8099 has one date parameter and no function, for the final part of this test.
    db.run(R"(
insert into gform (formid, formname) values (8099, '无函数');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum)
values (8099, 'begindate', '开始', 0, 1, 1, 5, 1, 1, 1);
)");
    Ttype18* w = open(8010);
    setDate(*w, "begindate", first);
    setDate(*w, "enddate", last);
    w->BT_open->click();
    const int rows = w->client_dttable->recordCount();
    ASSERT_GT(rows, 0);
    // An empty end date, or a start after the end: a plain message before any statement,
    // and the old result no longer stands beside the new parameters.
    struct Case {
        const char* name;
        QDate begin, end; // an invalid end is an empty one
        QString message;
    } cases[] = {
        {"empty end", first, QDate(), "请输入结束日期"},
        {"reversed", last, first,
         "开始日期“" + last.toString("yyyy-MM-dd") + "”晚于结束日期“" + first.toString("yyyy-MM-dd") + "”"},
    };
    // Each case first reruns the valid range so the grid is full; the bad parameters must then
    // empty the table, the model and the counter, and leave no digit-named table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        setDate(*w, "begindate", first);
        setDate(*w, "enddate", last);
        w->BT_open->click();
        ASSERT_EQ(w->client_dttable->recordCount(), rows);
        ASSERT_FALSE(w->Label1->text().isEmpty());
        setDate(*w, "begindate", c.begin);
        w->client_hdtable->edit();
        // An invalid end date in the case table means the field is cleared instead of set.
        if (c.end.isValid())
            setDate(*w, "enddate", c.end);
        else
            w->client_hdtable->fieldByName("enddate")->clear();
        w->BT_open->click();
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown().first().kind, MessageKind::Plain);
        EXPECT_EQ(messages.shown().first().text, c.message);
        EXPECT_FALSE(w->client_dttable->isActive());
        EXPECT_EQ(w->dbg1->model()->rowCount(), 0);
        EXPECT_EQ(w->Label1->text(), "");
        EXPECT_TRUE(numberedTables().isEmpty());
    }

    // A form without a function: nothing runs, nothing is said.
    messages.clear();
    Ttype18* none = open(8099);
    ASSERT_TRUE(none->isVisible());
    EXPECT_EQ(none->Panel3->height(), 26 + 20);
    // Without a function, "打开" shows no message and the result table stays inactive.
    none->BT_open->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_FALSE(none->client_dttable->isActive());
}

TEST_F(Type18, PickerPresetsRunsAndReturnsASingleRowAtOnce)
{
    // Stands in for the calling record that a lookup fills: the store, material and stock fields.
    test::RecordHost caller({{QStringLiteral("stcode"), FieldType::String},
                             {QStringLiteral("matcode"), FieldType::String},
                             {QStringLiteral("stock"), FieldType::Double}});
    const QString from = first.toString("yyyy-MM-dd"), to = last.toString("yyyy-MM-dd");
    // Before Init, each picker gets the caller's record, matching source and target field lists,
    // preset names with their values, and whether it was opened by the button (1) or by Enter (0).
    auto picker = [&](quint8 byButton, const QString& presetFields, const QStringList& values) {
        return open(8010, [&](Ttype18& p) {
            p.setReturnVisible(true);
            p.TargetData = caller.record;
            p.SourceFields = "stcode;matcode;stock";
            p.TargetFields = "stcode;matcode;stock";
            p.PresetFields = presetFields;
            p.PresetValues = values;
            p.ByButton = byButton;
        });
    };
    const QString wh1m001 = balances(first).filter(QRegularExpression("^WH1\\|M001\\|")).value(0);
    ASSERT_FALSE(wh1m001.isEmpty());

    // By the Enter key, one row: returned, never shown, no strip button. A name that is no
    // parameter is skipped, the others still preset.
    QPointer<Ttype18> w = picker(0, "begindate;nosuch;enddate;stcode;matcode", {from, "x", to, "WH1", "M001"});
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isClosed());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->taskButton());
    EXPECT_EQ(caller.record->fieldByName("matcode")->asString(), "M001");
    EXPECT_DOUBLE_EQ(caller.record->fieldByName("stock")->asFloat(), wh1m001.section('|', 5, 5).toDouble());

    // By the button, the same single row is shown.
    QPointer<Ttype18> shown = picker(1, "begindate;enddate;stcode;matcode", {from, to, "WH1", "M001"});
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->client_dttable->recordCount(), 1);
    EXPECT_EQ(shown->Label1->text(), "1 / 1");

    // Fewer values than names: the material gets '', so every material of WH1 comes.
    QPointer<Ttype18> more = picker(0, "begindate;enddate;stcode;matcode", {from, to, "WH1"});
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->isVisible());
    EXPECT_EQ(more->client_hdtable->fieldByName("matcode")->asString(), QString());
    EXPECT_EQ(more->client_dttable->recordCount(), balances(first).filter(QRegularExpression("^WH1\\|")).size());
    // Double-click returns the current row, as "返回" does.
    ASSERT_TRUE(more->client_dttable->locate("matcode", "M003"));
    more->dbg1DblClick();
    EXPECT_EQ(caller.record->fieldByName("matcode")->asString(), "M003");
    EXPECT_TRUE(more->isClosed());
}

TEST_F(Type18, SavedLayoutGivesTheColumns)
{
    // The saved layout lists stock, MATCODE and uom with widths 80, 90 and 40 and uom hidden,
    // while gfield also takes uom off the grid.
    db.run(R"(
insert into userformat (usercode, formid, formtype, formatname, formatstr, widthstr, visstr, dcflag)
values ('u1', 8010, 18, '简', 'stock;MATCODE;uom;', '80;90;40;', '1;1;0;', 1);
update gfield set showongrid=0 where formid=8010 and fieldid='uom';
)");
    Ttype18* w = open(8010);
    ASSERT_TRUE(w->isVisible()) << messages.texts().join('\n').toStdString();
    QStringList fields;
    for (GridColumn* c : w->dbg1->columns())
        fields << c->fieldName().toLower() + (c->visible() ? "" : "-");
    // The saved order wins over the form's own. uom is still there but hidden, and the second
    // column takes its width of 90 from the layout.
    EXPECT_EQ(fields, (QStringList{"stock", "matcode", "uom-"}));
    EXPECT_EQ(w->dbg1->column(1)->width(), 90);
}

TEST_F(Type18, PrintMenuEntryPrintsParametersAndResultWithoutADialog)
{
    // Catches print jobs as PDF files, so the printed text can be read back.
    test::PdfJobs pdf;

    Ttype18* w = open(8010);
    setDate(*w, "begindate", first);
    setDate(*w, "enddate", last);
    w->BT_open->click();
    QAction* entry = nullptr;
    for (QAction* a : w->printmenu->actions())
        if (a->text() == QStringLiteral("收发存汇总表"))
            entry = a;
    ASSERT_TRUE(entry);
    // Triggering the entry prints a single job to "default" with no dialog; the text must hold
    // both dates and values from the result rows.
    entry->trigger();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    ASSERT_EQ(pdf->jobs().size(), 1u);
    EXPECT_EQ(pdf->jobs()[0].printerName, "default");
    const QString text = test::pdfText(pdf->jobs()[0].filePath);
    for (const QString& expected : {first.toString("yyyy-MM-dd"), last.toString("yyyy-MM-dd"), QStringLiteral("M001"),
                                    QStringLiteral("WH2")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

TEST_F(Type18, LinksTakeTheCurrentResultRowAndEveryUserSeesThem)
{
    // Adds link 5 from form 8010 to list form 8098, passing matcode to matcode, together with form
    // 8098 and its two grid fields.
    db.run(R"(
insert into _sysfunclink (origformid, origformtype, sortid, linkdescribe, linkformid, linkformtype, hotkey, origfields,
  linkfields, link_datafields, self_datafields)
values ('8010', 18, 5, '材料', '8098', 1, 'ctrl+K', 'matcode', 'matcode', 'matname', 'matcode');
insert into gform (formid, formname, hdtable) values (8098, '材料', 'imatgeneral');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, showongrid, gridlength)
values (8098, 'matcode', '材料编码', 0, 1, 1, 1, 1, 70), (8098, 'matname', '材料名称', 0, 2, 1, 1, 1, 90);
)");
    Ttype18* w = open(8010);
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(w->BT_link->isHidden());
    QList<int> tags;
    for (const QPointer<QAction>& a : w->LinkActions)
        tags << a->data().toInt();
    // Link 5 and 9802 are offered before any run.
    EXPECT_EQ(tags, (QList<int>{5, 9802}));

    setDate(*w, "begindate", first);
    setDate(*w, "enddate", last);
    w->BT_open->click();
    ASSERT_TRUE(w->client_dttable->locate("matcode", "M003"));
    // The current result row is M003, so the opened list's statement must carry 'M003'.
    w->Action1Execute(5);
    QString sql;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<ListFrame*>(top); t && t != w && !t->isClosed() && t->FormId == 8098)
            sql = t->client_hdtable->commandText();
    EXPECT_TRUE(sql.contains("'M003'")) << sql.toStdString();
}

TEST_F(Type18, EnterOnTheDemoListsLookupBringsBackTheKeysStockWithoutAWindow)
{
    // Registers the program's forms before opening list 8011, whose bookstock column takes its
    // value through the report lookup.
    registerProgramForms();
    QPointer<FormTemplate> opened = openForm(1, [](FormTemplate& f) { f.FormId = 8011; f.FormType = 1; }, false);
    auto* list = qobject_cast<Ttype01*>(opened.data());
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->isVisible()) << messages.texts().join('\n').toStdString();
    ASSERT_TRUE(list->client_hdtable->locate("matcode", "M004"));
    const QString wh1m004 = balances(first).filter(QRegularExpression("^WH1\\|M004\\|")).value(0);
    ASSERT_FALSE(wh1m004.isEmpty());
    int column = -1;
    for (int i = 0; i < list->dbg1->columnCount(); ++i)
        if (list->dbg1->column(i)->fieldName() == "bookstock")
            column = i;
    ASSERT_GE(column, 0);
    // With the bookstock column selected, the key handler runs the lookup for the current row,
    // M004; the value must equal last month's WH1 M004 stock.
    list->dbg1->setSelectedIndex(column);
    list->dbg1KeyDown();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(list->client_hdtable->fieldByName("bookstock")->asFloat(), wh1m004.section('|', 5, 5).toDouble());
    // Any report window the lookup made must be hidden or already closed.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<Ttype18*>(top)) {
            EXPECT_FALSE(t->isVisible() && !t->isClosed()) << "the report window is never shown";
        }
    }
}

TEST_F(Type18, ConditionSearchRunsTheMovementsWithTheConditionsAsExtraCondition)
{
    // Form 8009 offers the condition search, with the panel's HeadFlag set to 1.
    Ttype18* w = open(8009);
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(w->BT_find->isHidden());
    EXPECT_EQ(w->Panelquery->HeadFlag, 1);
    setDate(*w, "begindate", first);
    setDate(*w, "enddate", last);
    w->BT_open->click();
    DataSet* rows = w->client_dttable;
    QStringList all;
    for (rows->first(); !rows->eof(); rows->next())
        all << rows->fieldByName("MatCode")->asString();
    ASSERT_TRUE(all.contains("M001"));
    ASSERT_TRUE(std::any_of(all.begin(), all.end(), [](const QString& m) { return m != "M001"; }));

    // Fills every column of a condition row, fieldid and data_type included, and posts it.
    const auto condition = [&](const QString& field, const QString& op, const QString& value, const QString& type) {
        DataSet* c = w->Panelquery->client_querytable;
        c->append();
        for (auto [name, text] : {std::pair{"joinflag", QStringLiteral("与")}, {"notflag", QStringLiteral("0")},
                                  {"fieldid", field}, {"fieldname", field}, {"conflag", op}, {"fieldvalue", value},
                                  {"data_type", type}})
            c->fieldByName(QString::fromLatin1(name))->setAsString(text);
        c->post();
    };
    // The first click opens the panel and the second closes it, which runs the search.
    const auto search = [&] {
        w->BT_find->click();
        ASSERT_FALSE(w->Panelquery->isHidden());
        w->BT_find->click();
        ASSERT_TRUE(w->Panelquery->isHidden());
    };
    // The conditions narrow the run, by any column of the result.
    condition("MatCode", "=", "M001", "varchar");
    search();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    QStringList found;
    for (rows->first(); !rows->eof(); rows->next())
        found << rows->fieldByName("MatCode")->asString();
    EXPECT_EQ(found, QStringList(all.count("M001"), "M001"));
    EXPECT_TRUE(numberedTables().isEmpty()) << numberedTables().join(',').toStdString();

    // A parameter is no column of the result: refused, the grid keeps its rows.
    condition("begindate", "=", "1", "int");
    search();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(rows->recordCount(), found.size());
    EXPECT_TRUE(numberedTables().isEmpty());

    // Without conditions the search runs as "打开" does.
    w->Panelquery->client_querytable->first();
    // Deletes every condition row; the search then returns as many rows as the full run.
    while (!w->Panelquery->client_querytable->isEmpty())
        w->Panelquery->client_querytable->deleteRecord();
    search();
    EXPECT_EQ(rows->recordCount(), all.size());
}
