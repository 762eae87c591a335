// The summary window over the demo fee summary 收费汇总 (form 3007): the menu-id box opens
// it in the condition view, "打开" groups or cross-tabulates the function's rows for the
// chosen definition, conditions and record access narrow them, and a run that cannot be
// built says so and sends nothing.
#include "templates/queries/mytype38.h"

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
#include "support/XlsReadBack.h"
#include "templates/frame/FieldPanel.h"
#include "templates/frame/QueryPanel.h"
#include "templates/queries/SignedInFixture.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace zx;

namespace {

QStringList titles(const DataGrid& g)
{
    QStringList t;
    for (GridColumn* c : g.columns())
        t << c->title();
    return t;
}

// The result rows as "field=value|..." over the given fields, in the grid's order.
QStringList rows(DataSet& ds, const QStringList& fields)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList cells;
        for (const QString& f : fields)
            cells << ds.fieldByName(f)->asString();
        out << cells.join('|');
    }
    return out;
}

class Type38 : public SignedInFixture {
protected:
    Type38() : SignedInFixture({QStringLiteral("db/demo/10_base.sql"), QStringLiteral("db/demo/11_fee_data.sql"),
                              QStringLiteral("db/demo/15_forms.sql"), QStringLiteral("db/demo/20_shell.sql"),
                              QStringLiteral("db/demo/41_reports.sql"), QStringLiteral("db/demo/50_summary.sql")}) {}

    void SetUp() override
    {
        SignedInFixture::SetUp();
        const QDate today = QDate::currentDate();
        const QDate thisMonth = today.addDays(1 - today.day());
        for (int i = 2; i >= 0; --i)
            months << thisMonth.addMonths(-i).toString("yyyy-MM");
        begin = thisMonth.addMonths(-2);
    }

    Ttype38* open(int formId = 3007)
    {
        QPointer<FormTemplate> w = openForm(38, [formId](FormTemplate& f) { f.FormId = formId; f.FormType = 38; }, false);
        return qobject_cast<Ttype38*>(w.data());
    }

    // The parameters and the definition of a run.
    void prepare(Ttype38& w, const QString& flag, const QString& definition)
    {
        w.client_hdtable->edit();
        w.client_hdtable->fieldByName("begindate")->setAsDateTime(QDateTime(begin, QTime()));
        w.client_hdtable->fieldByName("flag")->setAsString(flag);
        ASSERT_TRUE(w.data_reportlist->locate("StatisName", definition)) << definition.toStdString();
    }

    static void addCondition(Ttype38& w, const char* join, const char* field, const char* op, const char* value)
    {
        DataSet& c = *w.Panelquery->client_querytable;
        c.append();
        c.fieldByName("joinflag")->setAsString(QString::fromUtf8(join));
        c.fieldByName("notflag")->setAsInteger(0);
        c.fieldByName("fieldid")->setAsString(QString::fromUtf8(field));
        c.fieldByName("conflag")->setAsString(QString::fromUtf8(op));
        c.fieldByName("fieldvalue")->setAsString(QString::fromUtf8(value));
        c.post();
    }

    QStringList months; // two months ago, last month, this month
    QDate begin;
};

QAction* menuEntry(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Whether a vertical line crosses row y at x: some pixel right at x differs from the
// plain background a little to its left.
bool edgeAt(const QImage& img, int x, int y)
{
    const QRgb background = img.pixel(x - 12, y);
    for (int dx = -2; dx <= 1; ++dx)
        if (img.pixel(x + dx, y) != background)
            return true;
    return false;
}

} // namespace

// A menu entry whose form the database does not define: the function report and the
// summary say so as the lists do, and no empty window opens.
TEST_F(Type38, AFormTheDatabaseDoesNotDefineIsRefusedNamingIt)
{
    for (const int type : {18, 38}) {
        SCOPED_TRACE(type);
        messages.clear();
        openForm(type, [type](FormTemplate& f) { f.FormId = 777; f.FormType = type; }, true);
        EXPECT_EQ(messages.texts(), QStringList({"窗体 777 没有定义 (gform 中没有这个窗体号)"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && qobject_cast<FormTemplate*>(w)) << w->windowTitle().toStdString();
    }
}

TEST_F(Type38, TheMenuIdOpensTheConditionViewAndACrossTabRunShowsMonthsUnderTheBand)
{
    Ttype38* w = open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(w->windowTitle(), "3007_收费汇总");
    ASSERT_TRUE(w->taskButton());
    EXPECT_EQ(w->taskButton()->text(), "收费汇总");
    EXPECT_EQ(w->geometry().size(), QSize(721, 524));
    EXPECT_EQ(w->FunctionName, "feesum");
    EXPECT_EQ(w->AccessFilter, " where 1=1 ");
    // The condition view: definitions by name, the first current; no result grid yet.
    EXPECT_FALSE(w->Panelquery->isHidden());
    EXPECT_TRUE(w->dbg1->isHidden());
    QStringList names;
    QSqlQuery q = db.conn().rawQuery("select StatisName from _sysStatis where formid=3007 order by StatisName");
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(rows(*w->data_reportlist, {"StatisName"}), names);
    w->data_reportlist->first();
    EXPECT_EQ(w->dbgformat->dataSet(), w->data_reportlist);
    // The definitions under captions a clerk reads, the name first.
    QStringList formatTitles;
    for (const zx::GridColumn* c : w->dbgformat->columns())
        if (c->visible())
            formatTitles << c->title();
    EXPECT_EQ(formatTitles, (QStringList{"汇总格式", "编号", "交叉字段"}));
    EXPECT_EQ(rows(*w->data_procpara, {"parameter_name", "data_type"}), (QStringList{"begindate|datetime", "flag|int"}));
    // The parameter record: a date for the date editor, text otherwise, empty and new.
    EXPECT_EQ(w->client_hdtable->fieldByName("begindate")->dataType(), FieldType::DateTime);
    EXPECT_EQ(w->client_hdtable->fieldByName("flag")->size(), 1000);
    EXPECT_EQ(w->client_hdtable->state(), DataSetState::Insert);
    EXPECT_EQ(w->Panel3->height(), 26 + 20);
    // No links on the demo form; 9802 for full rights; the print menu has no reports.
    EXPECT_TRUE(w->BT_link->isHidden());
    ASSERT_EQ(w->LinkActions.size(), 1);
    EXPECT_EQ(w->LinkActions.first()->data().toInt(), 9802);
    QStringList entries;
    for (QAction* a : w->printmenu->actions())
        if (!a->isSeparator())
            entries << a->text();
    EXPECT_EQ(entries, (QStringList{"打印设计", "转excle", "按区域汇总", "按收费项目汇总"}));

    // Confirmed documents from two months ago, per area and month.
    prepare(*w, "1", "按区域分月汇总");
    w->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(w->Panelquery->isHidden());
    EXPECT_FALSE(w->dbg1->isHidden());
    EXPECT_TRUE(w->dbg1->isEnabled());
    EXPECT_EQ(titles(*w->dbg1), (QStringList{"区域", "金额|汇总", "金额|" + months[0], "金额|" + months[1],
                                              "金额|" + months[2]}));
    QStringList widths;
    for (GridColumn* c : w->dbg1->columns())
        widths << QString::number(c->width()) + (c->footerSum() ? "Σ" : "") + (c->titleButton() ? "^" : "");
    EXPECT_EQ(widths, (QStringList{"80^", "100Σ^", "100Σ^", "100Σ^", "100Σ^"}));
    EXPECT_EQ(rows(*w->client_dttable, {"area", "amount", "amount0", "amount1", "amount2"}),
              (QStringList{"1栋|617.38|202.14|202.14|213.1", "3栋|570.48|393|177.48|0"}));
    EXPECT_NEAR(w->dbg1->footerValue("amount"), 1187.86, 1e-9);
    EXPECT_NEAR(w->dbg1->footerValue("amount2"), 213.10, 1e-9);
    EXPECT_EQ(w->dbg1->footerColor(), QColor(0xD4, 0xD0, 0xC8));
    w->client_dttable->first();
    EXPECT_EQ(w->Label1->text(), "1 / 2");
    w->client_dttable->next();
    EXPECT_EQ(w->Label1->text(), "2 / 2");

    // "查询" lays the condition view over the result; a prefix of the area narrows the run.
    w->BT_find->click();
    EXPECT_FALSE(w->Panelquery->isHidden());
    addCondition(*w, "与", "area", "匹配", "3");
    w->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(rows(*w->client_dttable, {"area", "amount"}), QStringList{"3栋|570.48"});
    EXPECT_EQ(titles(*w->dbg1), (QStringList{"区域", "金额|汇总", "金额|" + months[0], "金额|" + months[1]}));
    EXPECT_EQ(w->Label1->text(), "1 / 1");

    // Another definition, every document: the columns and rows are replaced.
    w->Panelquery->client_querytable->first();
    w->Panelquery->client_querytable->deleteRecord();
    prepare(*w, "0", "按区域汇总");
    w->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(titles(*w->dbg1), (QStringList{"区域", "笔数", "金额"}));
    // 笔数 counts documents: 1栋 has three of five lines, 3栋 two of three.
    EXPECT_EQ(rows(*w->client_dttable, {"area", "doccode", "amount"}),
              (QStringList{"1栋|3|617.38", "2栋|1|288.24", "3栋|2|570.48"}));
    EXPECT_NEAR(w->dbg1->footerValue("doccode"), 6, 1e-9);
}

// A condition's field typed by hand, as its id or its caption, is the field the chooser
// would set; a row left empty is no condition.
TEST_F(Type38, ConditionFieldsTypedByHandAndEmptyRows)
{
    Ttype38* w = open();
    ASSERT_TRUE(w);
    struct Case {
        const char* name;
        std::vector<std::array<const char*, 3>> rows; // typed field, operator, value
        QStringList areas;                            // empty with a message: refused
    } cases[] = {
        {"id", {{"area", "匹配", "3"}}, {"3栋|570.48"}},
        {"id in another case", {{"AREA", "匹配", "3"}}, {"3栋|570.48"}},
        {"caption", {{"区域", "=", "1栋"}}, {"1栋|617.38"}},
        {"an empty row beside it", {{"", "", ""}, {"区域", "匹配", "3"}}, {"3栋|570.48"}},
        {"only an empty row", {{"", "", ""}}, {"1栋|617.38", "3栋|570.48"}},
        {"no such field", {{"楼栋", "匹配", "3"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        w->Panelquery->client_querytable->close();
        w->Panelquery->client_querytable->open();
        prepare(*w, "1", "按区域汇总");
        for (const auto& r : c.rows) {
            DataSet& q = *w->Panelquery->client_querytable;
            q.append();
            q.fieldByName("joinflag")->setAsString("与");
            q.fieldByName("fieldname")->setAsString(QString::fromUtf8(r[0]));
            q.fieldByName("conflag")->setAsString(QString::fromUtf8(r[1]));
            q.fieldByName("fieldvalue")->setAsString(QString::fromUtf8(r[2]));
            q.post();
        }
        w->BT_open->click();
        if (c.areas.isEmpty()) {
            EXPECT_EQ(messages.texts(MessageKind::Plain).size(), 1);
            EXPECT_FALSE(w->client_dttable->isActive());
            continue;
        }
        EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
        EXPECT_EQ(rows(*w->client_dttable, {"area", "amount"}), c.areas);
    }
}

// The total column of a cross run shows its sums as the cells and the footer do, in the
// amount's format, not the binary noise of a sum of amounts.
TEST_F(Type38, ACrossRunShowsTotalsAndCellsInTheFieldsFormat)
{
    Ttype38* w = open();
    ASSERT_TRUE(w);
    prepare(*w, "1", "按区域分月汇总");
    w->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    QStringList shown;
    const QAbstractItemModel* m = w->dbg1->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data(Qt::DisplayRole).toString();
        shown << cells.join('|');
    }
    EXPECT_EQ(shown, (QStringList{"1栋|617.38|202.14|202.14|213.10", "3栋|570.48|393.00|177.48|0.00"}));
    // The function's body is read within the statement, not through the function.
    EXPECT_FALSE(w->client_dttable->commandText().contains("feesum")) << w->client_dttable->commandText().toStdString();
}

TEST_F(Type38, TheBandTitleSpansItsTotalAndValueColumnsOnScreen)
{
    Ttype38* w = open();
    ASSERT_TRUE(w);
    prepare(*w, "1", "按区域分月汇总");
    w->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    QHeaderView* header = w->dbg1->horizontalHeader();
    QApplication::processEvents();
    const QImage shot = header->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const int top = shot.height() / 4;         // the band's row
    const int bottom = shot.height() * 3 / 4;  // the columns' own titles
    ASSERT_GT(shot.height(), 2 * header->fontMetrics().height()) << "two title rows";
    // Between 金额|汇总 and the first month: one band above, two titles below.
    const int inside = header->sectionViewportPosition(2);
    EXPECT_FALSE(edgeAt(shot, inside, top));
    EXPECT_TRUE(edgeAt(shot, inside, bottom));
    // Where the band ends, both rows are divided.
    const int end = header->sectionViewportPosition(4) + header->sectionSize(4);
    EXPECT_TRUE(edgeAt(shot, end, top));
    EXPECT_TRUE(edgeAt(shot, end, bottom));
}

TEST_F(Type38, ARunThatCannotBeBuiltSaysWhyAndLeavesTheGridReset)
{
    db.run(R"(
insert into _sysStatis (formid, StatisID, StatisName, CrossField) values (3007, '9', '空定义', null),
  (3007, '8', '坏定义', null);
insert into _sysStatisdetail (formid, StatisID, Sequence, fieldid, StatisType, FieldCaption, DisplayWidth) values
  (3007, '8', 1, 'area', '分 组', '区域', 80), (3007, '8', 2, 'amount', '合计', '金额', 100);
)");
    Ttype38* w = open();
    ASSERT_TRUE(w);
    struct Case {
        const char* name;
        const char* flag;
        const char* definition;
        const char* conditionField; // none when null
        const char* op;
        const char* value;
        const char* message;        // part of the plain message
    } cases[] = {
        {"not a number", "1 or 1=1", "按区域汇总", nullptr, nullptr, nullptr, "已确认(1/0) 须为数字，现在是“1 or 1=1”"},
        {"empty number", "", "按区域汇总", nullptr, nullptr, nullptr, "已确认(1/0) 须为数字，现在是空的"},
        {"date text bare", "2024-01-01", "按区域汇总", nullptr, nullptr, nullptr, "已确认(1/0) 须为数字"},
        {"unknown field", "1", "按区域汇总", "nosuch", "匹配", "x", ""},
        {"unknown operator", "1", "按区域汇总", "area", "like", "x", ""},
        {"no value", "1", "按区域汇总", "area", "=", "", ""},
        {"no output column", "1", "空定义", nullptr, nullptr, nullptr, "汇总格式“空定义”没有定义输出列"},
        {"no column of a known type", "1", "坏定义", nullptr, nullptr, nullptr, "汇总格式“坏定义”没有一列"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good run first, so that the reset is seen.
        w->Panelquery->client_querytable->close();
        w->Panelquery->client_querytable->open();
        prepare(*w, "1", "按区域汇总");
        w->BT_open->click();
        ASSERT_GT(w->dbg1->columnCount(), 0);
        ASSERT_EQ(w->Label1->text().toStdString(), "1 / 2");
        messages.clear();

        prepare(*w, QString::fromUtf8(c.flag), QString::fromUtf8(c.definition));
        if (c.conditionField)
            addCondition(*w, "与", c.conditionField, c.op, c.value);
        w->BT_open->click();
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown().first().kind, MessageKind::Plain);
        EXPECT_TRUE(messages.shown().first().text.contains(QString::fromUtf8(c.message)))
            << messages.shown().first().text.toStdString();
        EXPECT_EQ(w->dbg1->columnCount(), 0);
        EXPECT_FALSE(w->dbg1->isEnabled());
        EXPECT_EQ(w->Label1->text(), "") << "the counter goes with the rows";
    }

    // A cross field that is no result column: the database refuses, the grid stays reset.
    db.run("update _sysStatis set CrossField='nosuch' where formid=3007 and StatisID='2'");
    Ttype38* other = open();
    prepare(*other, "1", "按区域汇总");
    other->BT_open->click();
    ASSERT_EQ(other->Label1->text().toStdString(), "1 / 2");
    messages.clear();
    prepare(*other, "1", "按区域分月汇总");
    other->BT_open->click();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().kind, MessageKind::Error);
    EXPECT_EQ(other->dbg1->columnCount(), 0);
    EXPECT_FALSE(other->dbg1->isEnabled());
    EXPECT_EQ(other->Label1->text(), "");
    EXPECT_TRUE(other->Panelquery->isHidden()) << "still the result view, reset";
}

TEST_F(Type38, WithoutFullRightsRecordAccessAndProfilesNarrowWhatTheUserSees)
{
    db.run(R"(
update gfield set blcheckauth=1 where formid=3007 and fieldid='area' and headflag=1;
insert into _sysuseraccess (usercode, formid, fieldid, modfvalues) values ('u1', 3007, 'area', '3');
insert into gform (formid, formname, hdtable) values (3091, '允许', 'customer'), (3092, '不允许', 'customer');
insert into _sysfunclink (origformid, origformtype, sortid, linkdescribe, linkformid, linkformtype, hotkey)
values ('3007', 38, 1, '允许的', '3091', 1, 'ctrl+K'), ('3007', 38, 2, '不允许的', '3092', 1, 'ctrl+L');
insert into guserprofile (usercode, profileid) values ('u1', 'P1');
insert into _sysprofileform (profileid, formid) values ('P1', 3091);
)");
    mainform->FullRights = 0;
    Ttype38* w = open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(w->AccessFilter, " where 1=1  and area like '3%'");
    QList<int> tags;
    for (const QPointer<QAction>& a : w->LinkActions)
        tags << a->data().toInt();
    EXPECT_EQ(tags, QList<int>{1}) << "only the profile's form, and no 9802";
    EXPECT_FALSE(w->BT_link->isHidden());

    // A first condition joined with "或" stays inside the access filter.
    addCondition(*w, "或", "area", "匹配", "1");
    prepare(*w, "1", "按区域分月汇总");
    w->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(w->client_dttable->recordCount(), 0);
    EXPECT_EQ(titles(*w->dbg1), (QStringList{"区域", "金额|汇总"}));

    w->Panelquery->client_querytable->first();
    w->Panelquery->client_querytable->deleteRecord();
    w->BT_open->click();
    EXPECT_EQ(rows(*w->client_dttable, {"area", "amount"}), QStringList{"3栋|570.48"});

    // An empty list of values lets nothing through.
    db.run("update _sysuseraccess set modfvalues='' where usercode='u1'");
    Ttype38* none = open();
    EXPECT_EQ(none->AccessFilter, " where 1=1  and 1=2 ");
    prepare(*none, "1", "按区域汇总");
    none->BT_open->click();
    EXPECT_EQ(none->client_dttable->recordCount(), 0);
}

TEST_F(Type38, HiddenColumnsOfTheFormApplyToEachRun)
{
    db.run("insert into _syshidefield (usercode, formid, hidefields) values ('u1', 3007, 'amount0;nosuch')");
    mainform->loadUserData();
    Ttype38* w = open();
    prepare(*w, "1", "按区域分月汇总");
    w->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    ASSERT_TRUE(w->dbg1->findColumn("amount0"));
    EXPECT_FALSE(w->dbg1->findColumn("amount0")->visible());
    EXPECT_TRUE(w->dbg1->findColumn("amount1")->visible());
}

TEST_F(Type38, TheResultExportsToXls)
{
    QTemporaryDir out;
    const QString path = out.filePath("收费汇总.xls");
    Tmainform::setSaveFileDialog([&](QWidget*, const QString&, const QString&) { return path; });
    Ttype38* w = open();
    prepare(*w, "1", "按区域分月汇总");
    w->BT_open->click();
    w->N_excel->trigger();
    Tmainform::setSaveFileDialog({});
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const test::XlsReadBack xls = test::readXls(path);
    const QJsonArray rowsOut = xls.sheet(0).value("rows").toArray();
    ASSERT_GE(rowsOut.size(), 3);
    const QString all = QString::fromUtf8(QJsonDocument(rowsOut).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(all.contains("1栋")) << all.toStdString();
    EXPECT_TRUE(all.contains("617.38")) << all.toStdString();
    EXPECT_TRUE(all.contains(months[0])) << all.toStdString();
}

TEST_F(Type38, EachPlainDefinitionPrintsItsReportWithTheParametersAndTheSums)
{
    test::PdfJobs pdf;
    Ttype38* w = open();
    ASSERT_TRUE(w);
    struct Case {
        const char* definition;
        QStringList texts; // in the printed page
    } cases[] = {
        {"按区域汇总", {"收费汇总（按区域）", "1栋", "3栋", "617.38", "1,187.86", "已确认：是"}},
        {"按收费项目汇总", {"收费汇总（按收费项目）", "物业管理费", "停车费", "1,187.86", "已确认：是"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        prepare(*w, "1", QString::fromUtf8(c.definition));
        w->BT_open->click();
        QAction* entry = menuEntry(w->printmenu, QString::fromUtf8(c.definition));
        ASSERT_TRUE(entry);
        entry->trigger();
        ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
        const QString text = pdf.texts().last();
        for (const QString& expected : c.texts + QStringList{"开始日期：" + begin.toString("yyyy-MM-dd")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    }
}

// A print entry named as a definition prints what that definition makes of the parameters
// and conditions as they are, whatever the grid held before; the grid then shows it.
TEST_F(Type38, APrintEntryPrintsTheResultOfItsOwnDefinition)
{
    test::PdfJobs pdf;
    Ttype38* w = open();
    ASSERT_TRUE(w);
    // The figures written by hand: confirmed lines from the begin date.
    // The documents are counted, each once; 数量 of different units has no total.
    QSqlQuery q = db.conn().rawQuery("select count(distinct h.doccode), sum(d.totalmoney) from chargedoc_h h join"
                                     " chargedoc_d d on d.doccode=h.doccode where h.docstatus>=1 and h.docdate>=?",
                                     {begin.toString("yyyy-MM-dd")});
    ASSERT_TRUE(q.next());
    const QLocale c(QLocale::English);
    const QString documents = c.toString(q.value(0).toInt());
    const QString amount = c.toString(q.value(1).toDouble(), 'f', 2);
    q.finish();
    struct Case {
        const char* shown; // the definition the grid holds; none when nothing ran
        const char* entry;
        QStringList titles; // of the grid afterwards
        QStringList printed;
        QStringList notPrinted;
    } cases[] = {
        {"按区域分月汇总", "按收费项目汇总", {"收费项目", "单位", "数量", "金额"},
         {"收费汇总（按收费项目）", "物业管理费", "平方米", "停车费", "合计 " + amount}, {"1栋"}},
        {"按收费项目汇总", "按区域汇总", {"区域", "笔数", "金额"},
         {"收费汇总（按区域）", "1栋", "3栋", "合计 " + documents + " " + amount}, {"物业管理费"}},
        {nullptr, "按收费项目汇总", {"收费项目", "单位", "数量", "金额"}, {"物业管理费", "合计 " + amount}, {"1栋"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        w->close();
        w = open();
        ASSERT_TRUE(w);
        prepare(*w, "1", QString::fromUtf8(k.shown ? k.shown : "按区域汇总"));
        if (k.shown)
            w->BT_open->click();
        QAction* entry = menuEntry(w->printmenu, QString::fromUtf8(k.entry));
        ASSERT_TRUE(entry);
        const int jobs = pdf.texts().size();
        entry->trigger();
        ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
        ASSERT_EQ(pdf.texts().size(), jobs + 1);
        const QString text = pdf.texts().last().simplified();
        for (const QString& expected : k.printed)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        for (const QString& absent : k.notPrinted)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(titles(*w->dbg1), k.titles);
        EXPECT_EQ(w->data_reportlist->fieldByName("StatisName")->asString(), QString::fromUtf8(k.entry));
    }

    // A run the entry cannot make is refused as "打开" refuses it, and nothing prints.
    const int jobs = pdf.texts().size();
    prepare(*w, "x", "按区域汇总");
    menuEntry(w->printmenu, "按收费项目汇总")->trigger();
    EXPECT_EQ(messages.texts(MessageKind::Plain).size(), 1);
    EXPECT_EQ(pdf.texts().size(), jobs);
}

namespace {

// The daily takings 收费日报 (form 3008) over the demo's charge documents.
class DailyTakings : public SignedInFixture {
protected:
    DailyTakings()
        : SignedInFixture({QStringLiteral("db/demo/10_base.sql"), QStringLiteral("db/demo/11_fee_data.sql"),
                           QStringLiteral("db/demo/15_forms.sql"), QStringLiteral("db/demo/20_shell.sql"),
                           QStringLiteral("db/demo/47_doclist.sql"), QStringLiteral("db/demo/50_summary.sql"),
                           QStringLiteral("db/demo/52_daily.sql")})
    {
    }

    Ttype38* openDaily(const QDate& from, const QDate& to)
    {
        QPointer<FormTemplate> opened =
            openForm(38, [](FormTemplate& f) { f.FormId = 3008; f.FormType = 38; }, false);
        auto* w = qobject_cast<Ttype38*>(opened.data());
        if (!w)
            return nullptr;
        w->client_hdtable->edit();
        w->client_hdtable->fieldByName("begindate")->setAsDateTime(QDateTime(from, QTime()));
        if (to.isValid())
            w->client_hdtable->fieldByName("enddate")->setAsDateTime(QDateTime(to, QTime()));
        return w;
    }

    // The takings written by hand: the confirmed charge lines of the days, per payment way.
    QMap<QString, double> handTakings(const QDate& from, const QDate& to)
    {
        QMap<QString, double> out;
        QSqlQuery q = db.conn().rawQuery(
            "select h.payway, sum(d.totalmoney) from chargedoc_h h join chargedoc_d d on d.doccode=h.doccode"
            " where h.docstatus>=1 and substr(h.docdate,1,10) between ? and ? group by h.payway",
            {from.toString("yyyy-MM-dd"), to.toString("yyyy-MM-dd")});
        while (q.next()) {
            out[q.value(0).toString()] += q.value(1).toDouble();
            out["合计"] += q.value(1).toDouble();
        }
        return out;
    }
};

} // namespace

TEST_F(DailyTakings, TheDaysConfirmedChargesByFeeItemAndPaymentWayPrintWithTheirSums)
{
    test::PdfJobs pdf;
    const QDate today = QDate::currentDate();
    Ttype38* w = openDaily(today, QDate());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "3008_收费日报");
    w->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    // Today: the two confirmed charges, not the open one (SF00000002).
    // 行数 counts charge lines: two receipts of two lines each make 4.
    EXPECT_EQ(titles(*w->dbg1),
              (QStringList{"日期", "收费项目", "行数", "现金", "银行转账", "微信", "支付宝", "其他", "合计"}));
    const QString day = today.toString("yyyy-MM-dd");
    EXPECT_EQ(rows(*w->client_dttable, {"docdate", "itemname", "doccode", "cash", "alipay", "amount"}),
              (QStringList{day + "|停车费|1|150|0|150", day + "|垃圾清运费|1|0|10|10",
                           day + "|物业管理费|2|243|177.48|420.48"}));
    const QMap<QString, double> hand = handTakings(today, today);
    EXPECT_NEAR(w->dbg1->footerValue("amount"), hand.value("合计"), 1e-9);
    EXPECT_NEAR(w->dbg1->footerValue("amount"), 580.48, 1e-9);
    EXPECT_NEAR(w->dbg1->footerValue("cash"), hand.value("现金"), 1e-9);
    EXPECT_NEAR(w->dbg1->footerValue("alipay"), hand.value("支付宝"), 1e-9);
    EXPECT_NEAR(w->dbg1->footerValue("doccode"), 4, 1e-9);

    QAction* entry = menuEntry(w->printmenu, "收费日报表");
    ASSERT_TRUE(entry);
    entry->trigger();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    ASSERT_EQ(pdf.texts().size(), 1);
    for (const QString& expected : {QStringLiteral("收费日报"), day, QStringLiteral("物业管理费"), QStringLiteral("580.48"),
                                    QStringLiteral("393.00"), QStringLiteral("187.48")})
        EXPECT_TRUE(pdf.texts().first().contains(expected)) << expected.toStdString() << "\n"
                                                              << pdf.texts().first().toStdString();

    // The open charge of today, confirmed meanwhile, counts at the next run.
    db.run("update chargedoc_h set docstatus=1 where doccode='SF00000002'");
    w->BT_open->click();
    EXPECT_NEAR(w->dbg1->footerValue("amount"), 580.48 + 288.24, 1e-9);
    EXPECT_NEAR(w->dbg1->footerValue("wechat"), 288.24, 1e-9);
}

// The print says in words what shaped the figures it prints: the day (no "至" before an
// end date not given) and the conditions, as they were when the figures were made.
TEST_F(DailyTakings, APrintSaysTheDaysAndConditionsOfItsFigures)
{
    test::PdfJobs pdf;
    const QDate today = QDate::currentDate();
    const QString day = today.toString("yyyy-MM-dd");
    Ttype38* w = openDaily(today, QDate());
    ASSERT_TRUE(w);
    DataSet& c = *w->Panelquery->client_querytable;
    c.append();
    c.fieldByName("joinflag")->setAsString("与");
    c.fieldByName("notflag")->setAsInteger(0);
    c.fieldByName("fieldid")->setAsString("payway");
    c.fieldByName("fieldname")->setAsString("付款方式");
    c.fieldByName("conflag")->setAsString("=");
    c.fieldByName("fieldvalue")->setAsString("现金");
    c.post();
    w->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_NEAR(w->dbg1->footerValue("amount"), 393.00, 1e-9);
    // Changed since, not run: the print still tells how its figures were made.
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("enddate")->setAsDateTime(QDateTime(today.addDays(3), QTime()));
    c.first();
    c.deleteRecord();

    QAction* entry = menuEntry(w->printmenu, "收费日报表");
    ASSERT_TRUE(entry);
    entry->trigger();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    ASSERT_EQ(pdf.texts().size(), 1);
    const QString text = pdf.texts().first().simplified();
    for (const QString& expected : {"收费日期：" + day, QStringLiteral("条件：付款方式 等于 现金"), QStringLiteral("393.00")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    for (const QString& absent : {QStringLiteral("至"), QStringLiteral("截止日期"), QStringLiteral("187.48")})
        EXPECT_FALSE(text.contains(absent)) << absent.toStdString() << "\n" << text.toStdString();
}

TEST_F(DailyTakings, ARangeOfDaysSumsAsTheHandWrittenQuery)
{
    const QDate today = QDate::currentDate();
    for (int days : {0, 5, 45}) {
        SCOPED_TRACE(days);
        const QDate from = today.addDays(-days);
        Ttype38* w = openDaily(from, today);
        ASSERT_TRUE(w);
        w->BT_open->click();
        ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
        const QMap<QString, double> hand = handTakings(from, today);
        ASSERT_GT(hand.value("合计"), 0);
        for (const auto& [way, field] : {std::pair{"现金", "cash"}, std::pair{"银行转账", "bank"},
                                         std::pair{"微信", "wechat"}, std::pair{"支付宝", "alipay"},
                                         std::pair{"合计", "amount"}})
            EXPECT_NEAR(w->dbg1->footerValue(field), hand.value(way), 1e-9) << way;
        EXPECT_NEAR(w->dbg1->footerValue("other"), 0, 1e-9);
        w->close();
    }
}

// "已确认" is status 1 and later in every report: a charge handled further (status 2)
// counts in the fee summary as in the daily takings and the arrears, one not confirmed
// (status 0) only where every document is asked for.
TEST_F(DailyTakings, ConfirmedMeansStatusOneAndLaterInEveryReport)
{
    const QDate today = QDate::currentDate();
    const QString day = today.toString("yyyy-MM-dd");
    db.run("update chargedoc_h set docstatus=2 where doccode='SF00000008'");
    const auto hand = [&](const char* statuses) {
        return db.conn()
            .scalar(QString("select sum(d.totalmoney) from chargedoc_h h join chargedoc_d d on d.doccode=h.doccode"
                            " where h.docdate>=? and h.docstatus in (%1)").arg(statuses),
                    {day})
            .toDouble();
    };
    ASSERT_GT(hand("2"), 0);
    ASSERT_GT(hand("0"), 0);

    Ttype38* daily = openDaily(today, QDate());
    ASSERT_TRUE(daily);
    daily->BT_open->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_NEAR(daily->dbg1->footerValue("amount"), hand("1,2"), 1e-9);

    for (const auto& [flag, statuses] : {std::pair{"1", "1,2"}, std::pair{"0", "0,1,2"}}) {
        SCOPED_TRACE(flag);
        QPointer<FormTemplate> opened = openForm(38, [](FormTemplate& f) { f.FormId = 3007; f.FormType = 38; }, false);
        auto* w = qobject_cast<Ttype38*>(opened.data());
        ASSERT_TRUE(w);
        w->client_hdtable->edit();
        w->client_hdtable->fieldByName("begindate")->setAsDateTime(QDateTime(today, QTime()));
        w->client_hdtable->fieldByName("flag")->setAsString(flag);
        ASSERT_TRUE(w->data_reportlist->locate("StatisName", "按区域汇总"));
        w->BT_open->click();
        ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
        EXPECT_NEAR(w->dbg1->footerValue("amount"), hand(statuses), 1e-9);
        w->close();
    }

    // The arrears take the same charges as paid, of the fee item the customer is billed.
    EXPECT_NEAR(db.conn().scalar("select paidfee from varrears where cltcode='K0005'").toDouble(),
                db.conn()
                    .scalar("select sum(d.totalmoney) from chargedoc_h h join chargedoc_d d on d.doccode=h.doccode"
                            " where h.cltcode='K0005' and h.docstatus>=1 and d.itemcode="
                            "(select itemcode from customer where cltcode='K0005') and"
                            " h.docdate>=(select min(begindate) from feemonth)")
                    .toDouble(),
                1e-9);
}

// A start after its end is refused naming both fields, and the grid keeps no result of
// other parameters beside it.
TEST_F(DailyTakings, AStartAfterTheEndIsRefusedAndTheGridEmptied)
{
    const QDate today = QDate::currentDate();
    Ttype38* w = openDaily(today.addDays(-5), today);
    ASSERT_TRUE(w);
    w->BT_open->click();
    ASSERT_GT(w->client_dttable->recordCount(), 0);

    struct Case {
        QDate begin, end;
        QString refusal; // "" for a run
    } cases[] = {
        {today, today.addDays(-1),
         "收费日期“" + today.toString("yyyy-MM-dd") + "”晚于截止日期“" + today.addDays(-1).toString("yyyy-MM-dd") + "”"},
        {today, today, ""},
        {today, QDate(), ""}, // no end: the one day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        messages.clear();
        w->client_hdtable->edit();
        w->client_hdtable->fieldByName("begindate")->setAsDateTime(QDateTime(c.begin, QTime()));
        if (c.end.isValid())
            w->client_hdtable->fieldByName("enddate")->setAsDateTime(QDateTime(c.end, QTime()));
        else
            w->client_hdtable->fieldByName("enddate")->clear();
        w->BT_open->click();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
            EXPECT_TRUE(w->client_dttable->isActive());
            continue;
        }
        EXPECT_EQ(messages.texts(MessageKind::Plain), QStringList{c.refusal});
        EXPECT_FALSE(w->client_dttable->isActive());
        EXPECT_EQ(w->dbg1->columnCount(), 0);
        EXPECT_EQ(w->Label1->text(), "");
    }
}
