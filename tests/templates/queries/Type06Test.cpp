// The query list over the demo arrears 欠费查询 (form 3004): the menu-id box opens it
// sorted with its links and record counter, typed conditions name the form's condition
// fields by caption or id, record access narrows it for users without full rights, and
// nothing typed into the grid reaches the database.
#include "templates/queries/mytype06.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/TaskButton.h"
#include "shell/FormFactory.h"
#include "shell/debug.h"
#include "shell/main.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/mytype1.h"
#include "templates/queries/SignedInFixture.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zx;

namespace {

// Fixture for the query-list window, built with the six demo scripts listed here; the helpers
// below open the window, read a column, type condition rows, run a search and read single values
// straight from the database.
class Type06 : public SignedInFixture {
protected:
    Type06()
        : SignedInFixture({QStringLiteral("db/demo/10_base.sql"), QStringLiteral("db/demo/11_fee_data.sql"),
                           QStringLiteral("db/demo/15_forms.sql"), QStringLiteral("db/demo/20_shell.sql"),
                           QStringLiteral("db/demo/30_lists.sql"), QStringLiteral("db/demo/51_querylist.sql")})
    {
    }

    void SetUp() override
    {
        SignedInFixture::SetUp();
        // The debug window is made only when none exists, so each test starts with exactly one;
        // the print check at the end of the first test looks at this window.
        if (!debugform)
            debugform = new Tdebugform;
    }

    void TearDown() override
    {
        SignedInFixture::TearDown();
        // Deleted after the base teardown; data() hands over the raw pointer, and deleting a null
        // pointer does nothing.
        delete debugform.data();
    }

    Ttype06* open(int formId = 3004)
    {
        // The callback sets the id and type before the window is built. qobject_cast gives null
        // when the window is gone or is not a Ttype06, so every caller checks the result with
        // ASSERT_TRUE.
        QPointer<FormTemplate> w = openForm(6, [formId](FormTemplate& f) { f.FormId = formId; f.FormType = 6; }, true);
        return qobject_cast<Ttype06*>(w.data());
    }

    // Looks the field index up once, then reads that column of every row as text in dataset order,
    // giving a list the tests compare whole, order included.
    static QStringList column(DataSet& ds, const char* field)
    {
        QStringList out;
        const int i = ds.fieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.text(r, i);
        return out;
    }

    // Appends and posts one condition row to the query panel's table, with notflag always 0. Empty
    // strings are written as they are, which is how the tests build the blank rows that must count
    // as no condition.
    static void addCondition(Ttype06& w, const char* join, const char* typedField, const char* op, const char* value)
    {
        DataSet& c = *w.Panelquery->client_querytable;
        c.append();
        c.fieldByName("joinflag")->setAsString(QString::fromUtf8(join));
        c.fieldByName("notflag")->setAsInteger(0);
        c.fieldByName("fieldname")->setAsString(QString::fromUtf8(typedField));
        c.fieldByName("conflag")->setAsString(QString::fromUtf8(op));
        c.fieldByName("fieldvalue")->setAsString(QString::fromUtf8(value));
        c.post();
    }

    // Opens the panel, lets `fill` type the rows, and closes it: the list re-runs.
    static void query(Ttype06& w, const std::function<void()>& fill)
    {
        // The close() and open() pair on the condition table throws away the rows left by the
        // previous search, so each call starts from no condition and only what `fill` types takes
        // part.
        w.BT_find->click();
        w.Panelquery->client_querytable->close();
        w.Panelquery->client_querytable->open();
        fill();
        w.BT_find->click();
    }

    // Returns the first column of the first row as text, or an empty string when the statement
    // yields no row.
    QString scalar(const QString& sql)
    {
        QSqlQuery q = db.conn().rawQuery(sql);
        return q.next() ? q.value(0).toString() : QString();
    }

};

} // namespace

TEST_F(Type06, TheMenuIdOpensTheArrearsSortedWithCounterLinksAndDiagnostics)
{
    Ttype06* w = open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(w->windowTitle(), "3004_欠费查询");
    ASSERT_TRUE(w->taskButton());
    EXPECT_EQ(w->taskButton()->text(), "欠费查询");
    // The base statement ends in "1=1 ", so any filter can be appended as " and ..."; the
    // record-access test builds its expected statements on this exact text.
    EXPECT_EQ(w->BaseSQL, "select * from varrears where 1=1 ");
    EXPECT_EQ(column(*w->client_hdtable, "cltcode"), (QStringList{"K0001", "K0002", "K0003", "K0004", "K0005"}));
    // The counter shows the rows listed from the start.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->Label1->text(), "1 / 5");
    // The arrears as the view computes them from the fee and the confirmed charges.
    w->client_hdtable->first();
    EXPECT_EQ(w->Label1->text(), "1 / 5");
    // The arrears shown must equal the view's own rounded duefee minus paidfee; the next check
    // makes sure paidfee is not zero, so arrears differs from the plain fee.
    EXPECT_EQ(w->client_hdtable->fieldByName("arrears")->asString(),
              scalar("select round(duefee - paidfee, 2) from varrears where cltcode='K0001'"));
    EXPECT_NE(scalar("select paidfee from varrears where cltcode='K0001'"), "0");
    // Columns of the showongrid rows, as stored; the date panel is shown.
    // Widths are gridlength as stored (not the ×5 of gridlength2), wide enough for the titles.
    QStringList titles;
    for (GridColumn* c : w->dbg1->columns()) {
        titles << c->title();
        EXPECT_EQ(QString::number(c->width()),
                  scalar("select gridlength from gfield where formid=3004 and fieldid='" + c->fieldName() + "'"));
        EXPECT_GE(c->width(), w->dbg1->fontMetrics().horizontalAdvance(c->title())) << c->title().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"客户编码", "客户名称", "楼栋", "房号", "月费", "应收", "已收", "欠费"}));
    EXPECT_FALSE(w->Panel_time->isHidden());
    EXPECT_EQ(w->Panel_time->findChild<QLabel*>("Label3")->text(), "查询日期 ： 从 ");
    EXPECT_TRUE(w->Panelquery->isHidden());
    EXPECT_TRUE(w->BT_save->isHidden());

    // Moving to the second of five rows must move the counter from "1 / 5" to "2 / 5".
    w->client_hdtable->next();
    EXPECT_EQ(w->Label1->text(), "2 / 5");

    // Two links and 9802; the customer link takes the current row's code.
    QList<int> tags;
    for (const QPointer<QAction>& a : w->LinkActions)
        tags << a->data().toInt();
    EXPECT_EQ(tags, (QList<int>{1, 2, 9802}));
    EXPECT_FALSE(w->BT_link->isHidden());
    // The current row is now K0002, so link 1 opens the customer list (form 1002) narrowed to that
    // single code.
    w->Action1Execute(1);
    Ttype01* customers = nullptr;
    // Takes the last open Ttype01 with form id 1002 among the top-level windows; a closed one does
    // not count.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Ttype01*>(top); t && t->FormId == 1002 && !t->isClosed())
            customers = t;
    ASSERT_TRUE(customers) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(column(*customers->client_hdtable, "cltcode"), QStringList{"K0002"});

    // No report prints the list: "打印" is unavailable, and no other window stands in for it.
    ASSERT_TRUE(debugform);
    // The print button is disabled and has no menu, and clicking it must not bring up the debug
    // window either.
    EXPECT_FALSE(w->BT_print->isEnabled());
    EXPECT_FALSE(w->BT_print->menu());
    w->BT_print->click();
    EXPECT_FALSE(debugform->isVisible());
}

TEST_F(Type06, TypedConditionsNameTheConditionFieldsByCaptionOrId)
{
    Ttype06* w = open();
    ASSERT_TRUE(w);
    struct Case {
        const char* name;
        std::vector<std::array<const char*, 4>> rows; // join, typed field, operator, value
        QStringList codes;                            // empty with a message: refused
    } cases[] = {
        {"caption, prefix", {{"与", "客户名称", "匹配", "王"}}, {"K0001"}},
        {"id in another case, text compared quoted", {{"与", "BUILDING", "=", "3栋"}}, {"K0004", "K0005"}},
        {"two values or-ed", {{"与", "cltcode", "=", "K0002,K0005"}}, {"K0002", "K0005"}},
        {"two rows and-ed", {{"与", "楼栋", "匹配", "1"}, {"与", "房号", "=", "202"}}, {"K0002"}},
        {"no row", {}, {"K0001", "K0002", "K0003", "K0004", "K0005"}},
        // Rows left empty by Down or Insert, alone or beside others, are no conditions.
        {"an empty row", {{"", "", "", ""}}, {"K0001", "K0002", "K0003", "K0004", "K0005"}},
        {"empty rows around a condition", {{"与", "", "", ""}, {"与", "楼栋", "=", "3栋"}, {"", "", "", ""}},
         {"K0004", "K0005"}},
        {"a value without a field", {{"与", "", "=", "3栋"}}, {}},
        {"unknown field", {{"与", "nosuch", "=", "1"}}, {}},
        {"not a condition field", {{"与", "电话", "匹配", "138"}}, {}},
    };
    // Each case first narrows the list to K0003 alone, so a refused case shows up as that one row
    // kept rather than all five rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from a list the refused cases must keep.
        query(*w, [&] { addCondition(*w, "与", "cltcode", "=", "K0003"); });
        ASSERT_EQ(column(*w->client_hdtable, "cltcode"), QStringList{"K0003"});
        // Cleared after the baseline search, so only the message of the case itself is counted.
        messages.clear();
        query(*w, [&] {
            for (const auto& r : c.rows)
                addCondition(*w, r[0], r[1], r[2], r[3]);
        });
        // A refused case must show exactly one plain message and leave the K0003 list as it was;
        // an accepted one shows no message and lists the expected codes in order.
        if (c.codes.isEmpty()) {
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.shown().first().kind, MessageKind::Plain);
            EXPECT_EQ(column(*w->client_hdtable, "cltcode"), QStringList{"K0003"});
        } else {
            EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
            EXPECT_EQ(column(*w->client_hdtable, "cltcode"), c.codes);
        }
        // The panel closes whether the conditions are accepted or refused.
        EXPECT_TRUE(w->Panelquery->isHidden());
    }
}

// "增加条件" adds a condition row to type into, as in the other windows with conditions;
// closing the panel narrows the list by it, and the counter follows.
TEST_F(Type06, AddConditionAddsARowThatNarrowsTheList)
{
    Ttype06* w = open();
    ASSERT_TRUE(w);
    w->BT_find->click();
    DataSet& rows = *w->Panelquery->client_querytable;
    // The first click on "增加条件" makes the table hold one row, and the following setAsString calls
    // fill that current row.
    w->Panelquery->BT_queryadd->click();
    ASSERT_EQ(rows.rowCount(), 1);
    rows.fieldByName("joinflag")->setAsString("与");
    rows.fieldByName("fieldname")->setAsString("楼栋");
    rows.fieldByName("conflag")->setAsString("=");
    rows.fieldByName("fieldvalue")->setAsString("3栋");
    w->Panelquery->BT_queryadd->click();
    EXPECT_EQ(rows.rowCount(), 2);
    rows.fieldByName("joinflag")->setAsString("与");
    rows.fieldByName("fieldname")->setAsString("客户名称");
    rows.fieldByName("conflag")->setAsString("匹配");
    rows.fieldByName("fieldvalue")->setAsString("陈");
    // Closing the panel runs both rows joined by "与": building 3栋 and a name matching 陈 leave only
    // K0005, and the counter reads "1 / 1".
    w->BT_find->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(column(*w->client_hdtable, "cltcode"), QStringList{"K0005"});
    EXPECT_EQ(w->Label1->text(), "1 / 1");
}

// A query that finds nothing counts nothing: the counter of the rows listed before goes.
TEST_F(Type06, AQueryThatFindsNothingCountsNothing)
{
    Ttype06* w = open();
    ASSERT_TRUE(w);
    QCoreApplication::processEvents();
    // Moving to the last row sets the counter to "5 / 5", the stale value that must not survive an
    // empty result.
    w->client_hdtable->last();
    ASSERT_EQ(w->Label1->text(), "5 / 5");
    // No name matches, so no row comes back and the counter must read "0 / 0", not keep "5 / 5".
    query(*w, [&] { addCondition(*w, "与", "客户名称", "匹配", "没有这个人"); });
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    ASSERT_EQ(w->client_hdtable->rowCount(), 0);
    EXPECT_EQ(w->Label1->text(), "0 / 0");
    // A search with no rows brings all five back, and the counter starts again at the first row.
    query(*w, [] {}); // every row again
    EXPECT_EQ(w->Label1->text(), "1 / 5");
}

TEST_F(Type06, DeleteConditionRemovesTheCurrentRow)
{
    Ttype06* w = open();
    ASSERT_TRUE(w);
    w->BT_find->click();
    DataSet& rows = *w->Panelquery->client_querytable;
    // Three rows with an empty one in the middle, so deleting by position can be checked.
    addCondition(*w, "与", "楼栋", "=", "3栋");
    addCondition(*w, "与", "", "", "");
    addCondition(*w, "与", "房号", "=", "803");
    // setRecNo counts from 1 here: removing record 2 takes out the empty middle row and leaves 楼栋
    // and 房号.
    rows.setRecNo(2);
    w->Panelquery->BT_querydel->click();
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(column(rows, "fieldname"), (QStringList{"楼栋", "房号"}));
    // Record 2 is now 房号 = 803, so after deleting it only building 3栋 remains, and the search
    // lists K0004 and K0005.
    rows.setRecNo(2);
    w->Panelquery->BT_querydel->click();
    w->BT_find->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(column(*w->client_hdtable, "cltcode"), (QStringList{"K0004", "K0005"}));
}

TEST_F(Type06, WithoutFullRightsRecordAccessAndProfilesNarrowTheList)
{
    // Marks cltcode and building as access-checked for form 3004 and grants u1 the values
    // 'K;K000', u2 an empty list and u4 the value K0004; profile P1 gives access to form 1002.
    db.run(R"(
update gfield set blcheckauth=1 where formid=3004 and fieldid in ('cltcode', 'building');
insert into _sysuseraccess (usercode, formid, fieldid, modfvalues) values
 ('u1', 3004, 'cltcode', 'K;K000'), ('u2', 3004, 'building', ''), ('u4', 3004, 'cltcode', 'K0004');
insert into guserprofile (usercode, profileid) values ('u1', 'P1');
insert into _sysprofileform (profileid, formid) values ('P1', 1002);
)");
    // With full rights off, the access rows above apply to each user opened after this.
    mainform->FullRights = 0;
    struct Case {
        const char* user;
        const char* filter;
        int rows;
    } cases[] = {
        {"u1", " and cltcode like 'K%' and cltcode like 'K000%'", 5}, // two prefixes, both must match
        {"u2", " and 1=2 ", 0},                                         // an empty list
        {"u3", "", 5},                                                  // no access row
    };
    // Each user opens a new window. For u1 the value 'K;K000' splits at ';' into two like-prefix
    // clauses joined by and; every demo code starts with K000, so all five rows stay.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        mainform->UserCode = QString::fromLatin1(c.user);
        Ttype06* w = open();
        ASSERT_TRUE(w) << messages.texts().join('\n').toStdString();
        EXPECT_EQ(w->BaseSQL, QStringLiteral("select * from varrears where 1=1 ") + QString::fromUtf8(c.filter));
        EXPECT_EQ(w->client_hdtable->rowCount(), c.rows);
    }

    // Only the links to the user's forms, no 9802; an "或" condition stays inside the filter.
    mainform->UserCode = QStringLiteral("u4");
    // u4 now also holds P1, which grants form 1002, so only link 1, whose target is that form,
    // stays in the list.
    db.run("insert into guserprofile (usercode, profileid) values ('u4', 'P1')");
    Ttype06* w = open();
    QList<int> tags;
    for (const QPointer<QAction>& a : w->LinkActions)
        tags << a->data().toInt();
    EXPECT_EQ(tags, QList<int>{1});
    // Joined by "或", cltcode matching K000 would let all five rows through if it stood beside the
    // access clause; getting only K0004 shows the condition is grouped inside that clause.
    query(*w, [&] { addCondition(*w, "或", "cltcode", "匹配", "K000"); });
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(column(*w->client_hdtable, "cltcode"), QStringList{"K0004"});
}

TEST_F(Type06, TheListNeverWrites)
{
    // Form 3090 lists the customer table itself with two grid fields, so any write-back would show
    // up in that table.
    db.run(R"(
insert into gform (formid, formname, hdtable, index1) values (3090, '客户查询', 'customer', 'cltcode');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, showongrid, StatisFlag, data_type)
values (3090, 'cltcode', '编码', 0, 1, 1, 1, 'varchar'), (3090, 'cltname', '名称', 0, 2, 1, 1, 'varchar');
)");
    QPointer<Ttype06> w = open(3090);
    ASSERT_TRUE(w);
    // Changes the first name and appends K0099 in memory only; neither change may reach the
    // customer table.
    w->client_hdtable->first();
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("cltname")->setAsString("改过");
    w->client_hdtable->post();
    w->client_hdtable->append();
    w->client_hdtable->fieldByName("cltcode")->setAsString("K0099");
    w->client_hdtable->post();
    // A query drops what was typed, and so does closing.
    query(*w, [] {});
    EXPECT_EQ(w->client_hdtable->fieldByName("cltname")->asString(), "王建国");
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("cltname")->setAsString("又改");
    w->client_hdtable->post();
    // Closing after another edit shows no message, and the table still has the original name and
    // five rows.
    w->close();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(scalar("select cltname from customer where cltcode='K0001'"), "王建国");
    EXPECT_EQ(scalar("select count(*) from customer"), "5");
}

TEST_F(Type06, ALongListsCounterCountsItsRowsAsTheyArrive)
{
    // Builds a 700-row table with codes C0001 to C0700 through a recursive select, and form 3091
    // listing it.
    db.run(R"(
create table bigq (rowid integer primary key, code text);
insert into bigq (code) with recursive n(i) as (select 1 union all select i + 1 from n where i < 700)
  select printf('C%04d', i) from n;
insert into gform (formid, formname, hdtable, index1) values (3091, '长列表', 'bigq', 'code');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, showongrid, gridlength, StatisFlag, data_type)
values (3091, 'code', '编码', 0, 1, 1, 80, 1, 'varchar');
)");
    Ttype06* w = open(3091);
    ASSERT_TRUE(w) << messages.texts().join('\n').toStdString();
    // The rows after the first packet come between events.
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->client_hdtable->canFetchMore(); }));
    EXPECT_EQ(w->Label1->text(), "1 / 700");
    w->client_hdtable->next();
    EXPECT_EQ(w->Label1->text(), "2 / 700");
}
