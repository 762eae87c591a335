// The document list: its date window, status filters, quick search, condition search,
// the documents it opens and what it hands them, its report and batch printing, F5; and
// the condition panel as the document list and the query templates carry it.
#include "support/DocFixture.h"
#include "support/Keyboard.h"

#include "platform/report/Renderer.h"
#include "platform/report/Report.h"
#include "platform/report/field/FieldItem.h"
#include "platform/report/label/LabelItem.h"
#include "platform/widgets/TaskButton.h"
#include "shell/FormFactory.h"
#include "shell/QueryCondition.h"
#include "support/PdfJobs.h"
#include "support/PdfReadBack.h"
#include "templates/documents/MyType05.h"
#include "templates/documents/MyType08.h"
#include "templates/documents/mytype09.h"
#include "templates/frame/QueryPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace zx::test {
namespace {

using namespace zx::report;

// Formats the day n days before today as yyyy-MM-dd, the text form in which the fixture stores
// docdate; n = 0 gives today and n = 400 gives a date far outside any window the tests set.
QString daysAgo(int n)
{
    return QDate::currentDate().addDays(-n).toString(QStringLiteral("yyyy-MM-dd"));
}

// Form 7020 lists ldoc_h with unconfirmed status 1 and confirmed status 2, so that a
// status below (0) and above (3) both exist; its rows are ordered by date (index1).
class DocList : public Docs {
protected:
    // Adds a header and a detail table, two forms that list them (7020 with detail table ldoc_d,
    // 7022 without), and eight header rows chosen so that each filter below keeps or drops a known
    // set.
    void SetUp() override
    {
        Docs::SetUp();
        // In gfield, itemname is the only field with headflag 1 and is the detail table's column.
        // totalmoney is the only sumfield, which gives the list grid its footer total.
        db.run(QStringLiteral(R"(
create table ldoc_h (doccode text not null primary key, formid integer, docdate text, docstatus integer,
  cltcode text, totalmoney real default 0);
create table ldoc_d (rowid text not null primary key, doccode text, itemname text, totalmoney real default 0);
insert into gform (formid, formname, hdtable, dttable, index1, predocstatus, postdocstatus)
values (7020, '收费清单', 'ldoc_h', 'ldoc_d', 'docdate', 1, 2),
       (7022, '调整清单', 'ldoc_h', null, 'docdate', 1, 2);
-- The adjustments list also the charges' documents.
update gform set dataformid = '7020' where formid = 7022;
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, showongrid, sumfield, StatisFlag, data_type)
values (7020, 'doccode', '单号', 0, 1, 1, 1, 0, 1, 'varchar'),
       (7020, 'docdate', '日期', 0, 2, 1, 1, 0, 1, 'datetime'),
       (7020, 'docstatus', '状态', 0, 3, 1, 1, 0, 1, 'int'),
       (7020, 'cltcode', '客户', 0, 4, 1, 1, 0, 1, 'varchar'),
       (7020, 'totalmoney', '金额', 0, 5, 1, 1, 1, 1, 'money'),
       (7020, 'itemname', '项目', 1, 6, 1, 1, 0, 1, 'varchar'),
       (7022, 'doccode', '单号', 0, 1, 1, 1, 0, 1, 'varchar');
)"));
        // code, form, days ago, status, customer, amount
        struct Row {
            const char* code;
            int form;
            int ago;
            int status;
            const char* client;
            double money;
        };
        // L03 (status 0) and L06 (status 3) fall outside both list statuses. L04, at 8 days, is
        // just outside a seven-day window. L05 is 400 days old, unconfirmed and has no customer.
        // L07 belongs to form 7021, so no list of 7020 shows it. The eighth row has an empty code.
        const Row rows[] = {
            {"L01", 7020, 0, 1, "K1", 10},  {"L02", 7020, 3, 2, "K2", 20},   {"L03", 7020, 7, 0, "K1", 30},
            {"L04", 7020, 8, 2, "K1", 40},  {"L05", 7020, 400, 1, nullptr, 50}, {"L06", 7020, 5, 3, "K3", 60},
            {"L07", 7021, 1, 1, "K1", 70},  {"", 7020, 2, 1, "K2", 80},
        };
        // Bound parameters store the empty code as an empty string and a missing customer as SQL
        // null (QVariant()), which the "为空" condition and the quick search's empty case depend on.
        for (const Row& r : rows)
            db.conn().rawExec(QStringLiteral("insert into ldoc_h values (?, ?, ?, ?, ?, ?)"),
                              {QString::fromUtf8(r.code), r.form, daysAgo(r.ago), r.status,
                               r.client ? QVariant(QString::fromUtf8(r.client)) : QVariant(), r.money});
        // L01 has two lines (6 + 4), L05, the empty-coded document and L02 have one each, and L03,
        // L04 and L06 have none. The batch print tests read these item names back from the jobs.
        db.run(QStringLiteral(R"(
insert into ldoc_d values ('d1', 'L01', '物业费', 6), ('d2', 'L01', '水费', 4), ('d3', 'L05', '电费', 50),
  ('d4', '', '停车费', 80), ('d5', 'L02', '垃圾费', 20);
)"));
    }

    // Opens form formId as a list of type listType and returns it as a Ttype09. If the window is
    // of another class, it returns null and fails the test with every message shown so far.
    Ttype09* openList(int formId = 7020, int listType = 9)
    {
        FormTemplate* w = zx::openForm(
            listType,
            [&](FormTemplate& f) {
                f.FormId = formId;
                f.ListType = listType;
            },
            false);
        auto* list = qobject_cast<Ttype09*>(w);
        EXPECT_NE(list, nullptr) << messages.texts().join('|').toStdString();
        return list;
    }

    // The list of form 7001's two documents (those of the two-table fixture), D001 first.
    Ttype09* listOfD001AndD002()
    {
        // begindate -3000 places both documents, dated one and two days back, inside the window.
        // D001 is older, so the date order puts it first.
        db.run(QStringLiteral("insert into _sysdatefilter (formid, begindate, enddate, showallnopost) "
                              "values (7001, -3000, 0, 0)"));
        db.run(QStringLiteral("update tdoc_h set docdate = '%1' where doccode = 'D002'").arg(daysAgo(1)));
        db.run(QStringLiteral("update tdoc_h set docdate = '%1' where doccode = 'D001'").arg(daysAgo(2)));
        return openList(7001, 9);
    }

    // The codes the list shows, in its order.
    static QStringList codes(Ttype09* w)
    {
        // Reads only the rows the data set holds now, so a status filter, or rows not yet fetched,
        // leave codes out of the result.
        QStringList out;
        DataSet* ds = w->client_hdtable;
        const int i = ds->fieldIndex(QStringLiteral("doccode"));
        for (int r = 0; r < ds->rowCount(); ++r)
            out << ds->text(r, i);
        return out;
    }

    // Appends and posts one row to the panel's condition table exactly as the grid would fill it.
    // fieldname just repeats fieldid. Nothing is applied until search() closes the panel.
    static void addCondition(Ttype09* w, const QString& join, bool negate, const QString& field,
                             const QString& op, const QString& value, const QString& type = QStringLiteral("varchar"))
    {
        DataSet* c = w->Panelquery->client_querytable;
        c->append();
        c->fieldByName(QStringLiteral("joinflag"))->setAsString(join);
        c->fieldByName(QStringLiteral("notflag"))->setAsString(negate ? QStringLiteral("1") : QStringLiteral("0"));
        c->fieldByName(QStringLiteral("fieldid"))->setAsString(field);
        c->fieldByName(QStringLiteral("fieldname"))->setAsString(field);
        c->fieldByName(QStringLiteral("conflag"))->setAsString(op);
        c->fieldByName(QStringLiteral("fieldvalue"))->setAsString(value);
        c->fieldByName(QStringLiteral("data_type"))->setAsString(type);
        c->post();
    }

    // "查询" twice: the panel opens, then closes and searches.
    static void search(Ttype09* w)
    {
        // The checks between the two clicks make a panel that was already shown fail here, instead
        // of searching one click early.
        w->BT_findClick();
        EXPECT_FALSE(w->Panelquery->isHidden());
        w->BT_findClick();
        EXPECT_TRUE(w->Panelquery->isHidden());
    }

    void addReport(int formId, int formType, const QString& name, const Report& r)
    {
        // The report is stored as XML under its form and form type with showonmenu 1. Type 9
        // entries appear as list reports, and the list's document type (5, 8, 16) supplies the
        // batch entries.
        db.conn().rawExec(QStringLiteral("insert into _sysreport (formid, formtype, reportname, template, showonmenu) "
                                         "values (?, ?, ?, ?, 1)"),
                          {formId, formType, name, r.toXml()});
    }
};

// Every case opens a fresh list, because the window is read from _sysdatefilter when the list
// opens.
TEST_F(DocList, DateWindowComesFromTheFormsRowElseTheLastSevenDays)
{
    struct Case {
        const char* rows; // _sysdatefilter rows of form 7020
        int begin, end;
        bool unconfirmedToo;
        QStringList listed; // under "所有", by date
    };
    // With no row: seven days plus every unconfirmed one, so old L05 is in and L04 (8 days,
    // confirmed) is out. -30..0 without unconfirmed: L04 is in and L05 is out. -30..-3 with
    // unconfirmed: L01 and the empty code (0 and 2 days, status 1) still come in through their
    // status.
    const Case cases[] = {
        {"", -7, 0, true, {"L05", "L03", "L06", "L02", "", "L01"}},
        {"(7020, -30, 0, 0)", -30, 0, false, {"L04", "L03", "L06", "L02", "", "L01"}},
        {"(7020, -30, -3, 1)", -30, -3, true, {"L05", "L04", "L03", "L06", "L02", "", "L01"}},
        // Two rows are as good as none.
        {"(7020, -30, 0, 0), (7020, -1, 0, 0)", -7, 0, true, {"L05", "L03", "L06", "L02", "", "L01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // Each case starts from exactly the rows it names. The empty case then inserts nothing and
        // gets the defaults.
        db.run(QStringLiteral("delete from _sysdatefilter"));
        if (*c.rows)
            db.run(QStringLiteral("insert into _sysdatefilter (formid, begindate, enddate, showallnopost) values ")
                   + QString::fromUtf8(c.rows));
        Ttype09* w = openList();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->datebegin->date(), QDate::currentDate().addDays(c.begin));
        EXPECT_EQ(w->dateend->date(), QDate::currentDate().addDays(c.end));
        EXPECT_EQ(w->CK_showunpost->isChecked(), c.unconfirmedToo);
        // "所有" applies no status filter, so the codes listed are exactly what the opening query
        // fetched.
        w->RB_all->click();
        EXPECT_EQ(codes(w), c.listed);
        w->close();
        // Deletion is deferred until flushDeletes runs, so without it the next openList could meet
        // the closed list still among the windows.
        flushDeletes();
    }
    // The last case leaves two rows, so this list has the defaults. The fetch is the seven-day
    // window OR docstatus equal to the form's unconfirmed status, which is 1.
    Ttype09* w = openList();
    EXPECT_EQ(w->client_hdtable->commandText(),
              QStringLiteral("select * from ldoc_h where formid in (7020) and (( docdate >=#%1# and docdate<=#%2#)  "
                             "or  docstatus= 1)")
                  .arg(daysAgo(7), daysAgo(0)));
    // The window title is formid_formname, and the task button shows formname followed by "(列表)".
    EXPECT_EQ(w->windowTitle(), QStringLiteral("7020_收费清单"));
    EXPECT_EQ(w->taskButton()->text(), QStringLiteral("收费清单(列表)"));
}

TEST_F(DocList, StatusFiltersNarrowTheFetchedRowsWithoutAskingTheDatabase)
{
    Ttype09* w = openList();
    ASSERT_NE(w, nullptr);
    // Opening shows the unconfirmed and the confirmed documents; the others are fetched.
    EXPECT_TRUE(w->RB_current->isChecked());
    // "本阶段" keeps statuses 1 and 2: L05, L02, the empty code and L01, with L03 (0) and L06 (3)
    // hidden. The footer is 50 + 20 + 80 + 10 = 160, and the counter reads current row 1 of 4
    // rows.
    EXPECT_EQ(codes(w), (QStringList{"L05", "L02", "", "L01"}));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("1 / 4"));
    EXPECT_DOUBLE_EQ(w->dbg1->footerValue(QStringLiteral("totalmoney")), 160);

    // Every case compares against this text, which shows that no filter rebuilt the query. A
    // re-query would also have picked up L09.
    const QString query = w->client_hdtable->commandText();
    // A document stored meanwhile does not appear: the filters never re-query.
    db.run(QStringLiteral("insert into ldoc_h values ('L09', 7020, '%1', 1, 'K1', 1)").arg(daysAgo(0)));
    struct Case {
        QRadioButton* Ttype09::*button;
        QStringList listed;
        double total;
    };
    // P is predocstatus 1 and Q is postdocstatus 2. Unposted: 50 + 80 + 10 = 140. Last (below P):
    // only L03. Left (above Q): only L06. All: the six fetched rows, 250. Back to current: 160
    // again.
    const Case cases[] = {
        {&Ttype09::RB_unpost, {"L05", "", "L01"}, 140},       // = P
        {&Ttype09::RB_posted, {"L02"}, 20},                   // = Q
        {&Ttype09::RB_last, {"L03"}, 30},                     // < P
        {&Ttype09::RB_left, {"L06"}, 60},                     // > Q
        {&Ttype09::RB_all, {"L05", "L03", "L06", "L02", "", "L01"}, 250},
        {&Ttype09::RB_current, {"L05", "L02", "", "L01"}, 160},
    };
    for (const Case& c : cases) {
        // The pointer to member picks the case's button on this window.
        QRadioButton* b = w->*c.button;
        SCOPED_TRACE(b->text().toStdString());
        b->click();
        EXPECT_EQ(codes(w), c.listed);
        EXPECT_DOUBLE_EQ(w->dbg1->footerValue(QStringLiteral("totalmoney")), c.total);
        EXPECT_EQ(w->client_hdtable->commandText(), query);
    }
}

TEST_F(DocList, ALongListPaintsItsFirstRowsAndFiltersTheOthersAsTheyArrive)
{
    // 900 documents of the last days, statuses 0 to 3 in turn, beside the fixture's
    db.run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 900) "
                          "insert into ldoc_h select printf('M%04d', i), 7020, date('now', 'localtime', '-' || (i % 7) "
                          "|| ' days'), i % 4, 'K1', i from n"));
    // the list's rows: the date window and every unconfirmed one
    const QString window =
        QStringLiteral(" from ldoc_h where formid = 7020 and (docdate >= '%1' or docstatus = 1) and docstatus = ")
            .arg(daysAgo(7));
    // Counts the rows of one status that the list's query would fetch, fixture rows included.
    // Status 2 gives 225 M rows plus L02, which makes 226. Status 1 gives 225 plus L01, the empty
    // code and old L05, which makes 228.
    const auto sqlCount = [&](int status) { return db.conn().scalar("select count(*)" + window + QString::number(status)).toInt(); };
    const auto sqlSum = [&](int status) { return db.conn().scalar("select total(totalmoney)" + window + QString::number(status)).toDouble(); };
    // The set of statuses among the rows held so far. Two members show that the filter let both
    // list statuses through.
    const auto statuses = [](Ttype09* w) {
        QSet<int> out;
        DataSet* ds = w->client_hdtable;
        for (int r = 0; r < ds->rowCount(); ++r)
            out << ds->value(r, ds->fieldIndex(QStringLiteral("docstatus"))).toInt();
        return out;
    };

    Ttype09* w = openList();
    ASSERT_NE(w, nullptr);
    DataSet* ds = w->client_hdtable;
    // Opened on its first rows: the unconfirmed and the confirmed of them, and the counter
    // says that more follow; the footer waits for the others.
    ASSERT_TRUE(ds->canFetchMore());
    EXPECT_GT(ds->rowCount(), 0);
    // Fewer rows are held than the 454 of statuses 1 and 2, so the list was painted before reading
    // them all.
    EXPECT_LT(ds->rowCount(), sqlCount(1) + sqlCount(2));
    EXPECT_EQ(statuses(w), (QSet<int>{1, 2}));
    // The trailing "+" on the counter says that more rows follow.
    EXPECT_EQ(w->Label1->text(), QStringLiteral("1 / %1+").arg(ds->rowCount()));
    EXPECT_FALSE(ds->sumIfReady(QStringLiteral("totalmoney")).has_value());  // what the footer paints

    // Another status while rows are still to come: its rows of those read, the others as they arrive.
    QSignalSpy ready(ds, &DataSet::sumsReady);
    // The new filter applies at once to the rows already read and to each page that arrives after
    // it.
    w->RB_posted->click();
    EXPECT_TRUE(ds->canFetchMore());
    EXPECT_EQ(statuses(w), QSet<int>{2});
    EXPECT_EQ(w->Label1->text(), QStringLiteral("1 / %1+").arg(ds->rowCount()));
    EXPECT_FALSE(ds->sumIfReady(QStringLiteral("totalmoney")).has_value());
    // Waits up to ten seconds for the remaining pages. Once the signal has fired, no row is left
    // to fetch.
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_FALSE(ds->canFetchMore());
    EXPECT_EQ(statuses(w), QSet<int>{2});
    // Once all rows are read, the data set holds the 226 confirmed rows, the counter loses its
    // "+", and the footer equals the SQL total.
    EXPECT_EQ(ds->recordCount(), sqlCount(2));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("1 / %1").arg(sqlCount(2)));
    EXPECT_DOUBLE_EQ(ds->sumIfReady(QStringLiteral("totalmoney")).value_or(-1), sqlSum(2));
    EXPECT_DOUBLE_EQ(w->dbg1->footerValue(QStringLiteral("totalmoney")), sqlSum(2));

    // Asked outright, the footer reads the rest at once.
    w->close();
    flushDeletes();
    // On a fresh list, still fetching, footerValue has to read the remaining rows itself: its
    // value and the record count cover both statuses (228 + 226).
    w = openList();
    ASSERT_TRUE(w->client_hdtable->canFetchMore());
    EXPECT_DOUBLE_EQ(w->dbg1->footerValue(QStringLiteral("totalmoney")), sqlSum(1) + sqlSum(2));
    EXPECT_EQ(w->client_hdtable->recordCount(), sqlCount(1) + sqlCount(2));
}

TEST_F(DocList, EmptyStatusNumbersReadAsZeroAndTheListStillOpens)
{
    // A null predocstatus and an empty postdocstatus both read as 0, so "本阶段" and the unconfirmed
    // part of the fetch both mean status 0.
    db.run(QStringLiteral("update gform set predocstatus = null, postdocstatus = '' where formid = 7020"));
    Ttype09* w = openList();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    // Both halves of the current filter test docstatus = 0. Only L03 matches, and the fetch's
    // unconfirmed rule now brings in status 0 rather than old L05.
    EXPECT_EQ(w->client_hdtable->filter(), QStringLiteral(" ( docstatus = 0 ) or (  docstatus = 0)"));
    EXPECT_EQ(codes(w), QStringList{"L03"});
    w->RB_left->click();
    // "Left" keeps statuses above 0 among the fetched rows. L05 is missing because the fetch no
    // longer reaches back for status 1, and L04 stays outside the window.
    EXPECT_EQ(codes(w), (QStringList{"L06", "L02", "", "L01"}));
}

TEST_F(DocList, QuickSearchFindsByCodeWhateverTheDateUnderTheStatusFilter)
{
    struct Case {
        const char* typed;
        QStringList listed; // under "本阶段"
    };
    // L04 lies outside the window, yet the search finds it and its status 2 passes "本阶段". L03 is
    // found but has status 0. "_" is passed to the match as the user typed it, and the status
    // filter still hides L03 and L06 among the "L0?" codes.
    const Case cases[] = {
        {"L04", {"L04"}},                    // outside the date window
        {"L03", {}},                         // found, but hidden by the status filter
        {"L0_", {"L05", "L04", "L02", "L01"}}, // the user's own wildcard; not L07 of another form
        {"", {""}},                          // an empty search finds the documents without a code
        {"L01' or '1'='1", {}},              // a quote is a character of the code
        {"L01", {"L01"}},
    };
    Ttype09* w = openList();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w->fastdoccode->setText(QString::fromUtf8(c.typed));
        // Return in the field runs the quick search. No button is involved.
        QTest::keyClick(w->fastdoccode, Qt::Key_Return);
        EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(codes(w), c.listed);
    }
    // The searches never switch the status filter away from "本阶段".
    EXPECT_TRUE(w->RB_current->isChecked());
}

TEST_F(DocList, ClosingTheConditionPanelSearchesWithinTheDateWindow)
{
    struct Cond {
        const char* join;
        bool negate;
        const char* field;
        const char* op;
        const char* value;
    };
    struct Case {
        const char* name;
        QList<Cond> conditions;
        QStringList listed; // under "所有"
    };
    // Each case keeps the opening's reach, the window plus unconfirmed, so L04 never appears. "K2,
    // K3" is taken as a list and matches L06, L02 and the empty-coded K2 document. Only L05 has no
    // customer. The "或" group gives K1 or K3 within that reach.
    const Case cases[] = {
        {"prefix", {{"与", false, "doccode", "匹配", "L0"}}, {"L05", "L03", "L06", "L02", "L01"}},
        {"negated", {{"与", true, "doccode", "匹配", "L0"}}, {""}},
        {"several values", {{"与", false, "cltcode", "=", "K2, K3"}}, {"L06", "L02", ""}},
        {"为空", {{"与", false, "cltcode", "为空", ""}}, {"L05"}},
        // A first row joined by "或" narrows the window's list like any other: neither the
        // old document L04 nor L07 of another form comes in.
        {"first row 或", {{"或", false, "doccode", "匹配", "L04"}}, {}},
        {"或 group",
         {{"与", false, "cltcode", "=", "K1"}, {"或", false, "cltcode", "=", "K3"}},
         {"L03", "L06", "L01"}},
        {"no condition", {}, {"L05", "L03", "L06", "L02", "", "L01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ttype09* w = openList();
        ASSERT_NE(w, nullptr);
        // "所有" is chosen first so the result shows exactly what the search fetched, and the checks
        // below confirm the search keeps that choice.
        w->RB_all->click();
        for (const Cond& k : c.conditions)
            addCondition(w, QString::fromUtf8(k.join), k.negate, QString::fromUtf8(k.field), QString::fromUtf8(k.op),
                         QString::fromUtf8(k.value));
        search(w);
        EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(codes(w), c.listed);
        EXPECT_TRUE(w->RB_all->isChecked());
        // Every condition search still begins with the date window on this form's ids, whatever
        // its rows say.
        EXPECT_TRUE(w->client_hdtable->commandText().startsWith(
            QStringLiteral("select * from ldoc_h where formid in (7020) and ( ( docdate between #")));
        w->close();
        flushDeletes();
    }

    // The dates and the check box act through the search; the chosen filter stays, the
    // footer follows.
    Ttype09* w = openList();
    w->RB_unpost->click();
    w->datebegin->setDate(QDate::currentDate().addDays(-10));
    w->CK_showunpost->setChecked(false);
    // A new date and unchecking the box change nothing until the search runs: the three unposted
    // rows stay.
    EXPECT_EQ(codes(w), (QStringList{"L05", "", "L01"}));
    search(w);
    // The new search spans ten days without the unconfirmed rule, so 400-day-old L05 drops out.
    // The footer becomes 80 + 10 = 90 and the counter 1 of 2.
    EXPECT_EQ(codes(w), (QStringList{"", "L01"}));
    EXPECT_EQ(w->client_hdtable->filter(), QStringLiteral("docstatus = 1"));
    EXPECT_DOUBLE_EQ(w->dbg1->footerValue(QStringLiteral("totalmoney")), 90);
    EXPECT_EQ(w->Label1->text(), QStringLiteral("1 / 2"));
}

// A date that does not exist, typed into the list's date window, is refused by the search
// with the header editors' message and stays as typed; the list is not read for another date.
TEST_F(DocList, AnImpossibleWindowDateIsRefusedNotChanged)
{
    Ttype09* w = openList();
    ASSERT_NE(w, nullptr);
    w->show();
    activate(w);
    // Each refused search has to leave the fetch exactly as it was when the list opened.
    const QString before = w->client_hdtable->commandText();
    // None of the typed texts names a real day: two give a day past their month's last day, and
    // one a month beyond 12.
    for (const char* typed : {"2026-02-30", "2026-04-31", "2026-13-45"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        // The editor is looked up by its object name, and that widget is the one whose text is
        // checked after the search.
        auto* from = w->findChild<QWidget*>(QStringLiteral("datebegin"));
        ASSERT_NE(from, nullptr);
        from->setFocus(Qt::TabFocusReason);
        // Ctrl+A selects the editor's content so that the typed characters replace it instead of
        // adding to it.
        QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
        for (QChar c : QString::fromLatin1(typed))
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        search(w);
        EXPECT_EQ(from->property("text").toString(), QString::fromLatin1(typed));
        EXPECT_EQ(messages.texts().join('|').toStdString(),
                  QStringLiteral("'%1' 不是有效的日期 (凭证日期 从)，日期格式为 yyyy-mm-dd").arg(typed).toStdString());
        EXPECT_EQ(w->client_hdtable->commandText(), before);
    }
}

TEST_F(DocList, SavedConditionsBelongToUserFormAndListType)
{
    Ttype09* w = openList();
    ASSERT_NE(w, nullptr);
    addCondition(w, QStringLiteral("与"), false, QStringLiteral("cltcode"), QStringLiteral("="), QStringLiteral("K2"));
    // The saved rows are keyed by user, form, list type and name, and the next check pins all
    // four.
    zx::svc::saveQuery(db.conn(), *w->Panelquery->client_querytable, *w->Panelquery->client_queryInit, 7020, 9,
                       mainform->UserName, QStringLiteral("本月"));
    w->close();
    flushDeletes();
    EXPECT_EQ(db.stored("select username, formid, formtype, queryname, fieldid, fieldvalue from _sysquerydetail"),
              QStringList{QStringLiteral("张三|7020|9|本月|cltcode|K2")});

    // Opened again, the list offers the name; loading it and searching applies it.
    w = openList();
    QueryPanel* p = w->Panelquery;
    // On reopening, the panel starts with no condition rows. Only the saved name is offered, in
    // client_queryInit.
    EXPECT_EQ(p->HeadFlag, 0);
    EXPECT_EQ(p->client_querytable->recordCount(), 0);
    ASSERT_TRUE(p->client_queryInit->locate(QStringLiteral("queryname"), QStringLiteral("本月")));
    // Double-clicking the located name loads its single condition row into the condition table.
    p->dbgrightDblClick();
    EXPECT_EQ(p->client_querytable->recordCount(), 1);
    search(w);
    // The saved K2 condition, searched within the window, gives L02 and the empty-coded document.
    EXPECT_EQ(codes(w), (QStringList{"L02", ""}));

    // The same form listed as another list type keeps its own names.
    Ttype09* other = openList(7020, 15);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Panelquery->client_queryInit->recordCount(), 0);
}

// Records what an opener wrote into a document window, and closes it.
struct Opened {
    int formId = 0;
    int formType = 0;
    QString docCode;
    QString listSql;
    QPointer<DataSet> listData;
    QPointer<QWidget> listForm;
};
// Global because the factory lambda that creates each RecordingDocument captures nothing the test
// could reach.
QList<Opened> g_opened;

class RecordingDocument : public FormTemplate {
public:
    // Records the fields the opener set before Init, then closes, so no document window stays
    // open.
    void Init() override
    {
        g_opened.append({FormId, FormType, DocCode, ListSQL, ListDataSetRef, ListForm});
        close();
    }
};

class DocListOpening : public DocList {
protected:
    // Replaces the creators for document types 5, 8 and 16 with recording documents and keeps the
    // ones it replaced.
    void SetUp() override
    {
        DocList::SetUp();
        g_opened.clear();
        for (int type : {5, 8, 16})
            m_saved[type] = zx::registerForm(type, [] { return new RecordingDocument; });
    }
    void TearDown() override
    {
        // Puts back every replaced creator so that later tests open real documents.
        for (auto it = m_saved.begin(); it != m_saved.end(); ++it)
            zx::registerForm(it.key(), it.value());
        DocList::TearDown();
    }
    QMap<int, zx::FormCreator> m_saved;
};

TEST_F(DocListOpening, NewAndDoubleClickHandTheListToTheDocumentOfTheListType)
{
    struct Case {
        int listType;
        int docType;
    };
    // List types 9, 15 and 17 hand over documents of types 5, 8 and 16 respectively.
    for (const Case c : {Case{9, 5}, Case{15, 8}, Case{17, 16}}) {
        SCOPED_TRACE(c.listType);
        g_opened.clear();
        Ttype09* w = openList(7020, c.listType);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->DocFormType, c.docType);
        w->RB_unpost->click();
        // Under "unposted" the rows are L05, the empty code and L01, so the last row, the one
        // double-clicked, is L01.
        w->client_hdtable->last();
        w->BT_newdocClick();
        w->dbg1DblClick();
        ASSERT_EQ(g_opened.size(), 2);
        // The handed query is the fetch with the current status filter appended as SQL, here the
        // unposted filter docstatus = 1.
        const QString listSql = w->client_hdtable->commandText() + QStringLiteral(" and ( docstatus = 1)");
        for (const Opened& o : g_opened) {
            EXPECT_EQ(o.formId, 7020);
            EXPECT_EQ(o.formType, c.docType);
            EXPECT_EQ(o.listSql, listSql);
            EXPECT_EQ(o.listData.data(), w->client_hdtable);
            EXPECT_EQ(o.listForm.data(), w);
        }
        // "新单" opens with no code, and the double-click opens the current row's code.
        EXPECT_EQ(g_opened[0].docCode, QString());
        EXPECT_EQ(g_opened[1].docCode, QStringLiteral("L01"));
        w->close();
        flushDeletes();
    }

    // After a quick search the handed query is the searched one, the typed quote doubled.
    g_opened.clear();
    Ttype09* w = openList();
    // The typed quote is doubled in the handed query, so the code 'L0''1' matches nothing and the
    // list is empty.
    w->fastdoccode->setText(QStringLiteral("L0'1"));
    w->fastdoccodeKeyDown();
    w->RB_all->click();
    // "所有" adds an always-true filter, ( 1=1), to the handed query.
    w->dbg1DblClick(); // an empty list opens a new document
    ASSERT_EQ(g_opened.size(), 1);
    EXPECT_EQ(g_opened[0].docCode, QString());
    EXPECT_EQ(g_opened[0].listSql,
              QStringLiteral("select * from ldoc_h where formid in (7020) and  doccode like 'L0''1' and ( 1=1)"));
    // The handed query runs as it stands.
    EXPECT_NO_THROW(db.conn().query(g_opened[0].listSql));

    // A list type without documents opens none.
    g_opened.clear();
    Ttype09* odd = openList(7020, 9);
    // Setting DocFormType to 0 makes the list one with no document type, and then "新单" opens
    // nothing.
    odd->DocFormType = 0;
    odd->BT_newdocClick();
    EXPECT_TRUE(g_opened.isEmpty());
}

TEST_F(DocList, DocumentStepsThroughTheListAndItsListComesForward)
{
    Ttype09* list = listOfD001AndD002();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(codes(list), (QStringList{"D001", "D002"}));
    list->dbg1DblClick();
    // The document is taken from the active window if it is one; otherwise every top-level widget
    // is scanned for a Ttype05.
    auto* doc = qobject_cast<Ttype05*>(list->client_hdtable ? QApplication::activeWindow() : nullptr);
    if (!doc)
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Ttype05*>(t))
                doc = d;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->headText(QStringLiteral("doccode")), QStringLiteral("D001"));
    EXPECT_TRUE(doc->hasList());

    // The next step reads D002 and moves the list's data row, its grid row and its counter with
    // it.
    doc->bt_NEXTDOCClick();
    EXPECT_EQ(doc->headText(QStringLiteral("doccode")), QStringLiteral("D002"));
    EXPECT_EQ(doc->windowTitle(), QStringLiteral("7001_收费单 D002"));
    EXPECT_EQ(list->client_hdtable->currentRow(), 1);
    EXPECT_EQ(list->dbg1->currentIndex().row(), 1);
    EXPECT_EQ(list->Label1->text(), QStringLiteral("2 / 2"));

    // "清单" brings this list forward instead of opening another.
    const int lists = [] {
        int n = 0;
        for (QWidget* t : QApplication::topLevelWidgets())
            n += qobject_cast<Ttype09*>(t) && !static_cast<Ttype09*>(t)->isClosed() ? 1 : 0;
        return n;
    }();
    doc->BT_findClick();
    int after = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        after += qobject_cast<Ttype09*>(t) && !static_cast<Ttype09*>(t)->isClosed() ? 1 : 0;
    EXPECT_EQ(after, lists);

    // The list closed, the document steps no more.
    list->close();
    flushDeletes();
    EXPECT_FALSE(doc->hasList());
    // With its list closed, the document has no list to step through, and D002 stays.
    doc->bt_PREDOCClick();
    EXPECT_EQ(doc->headText(QStringLiteral("doccode")), QStringLiteral("D002"));
}

// A step to a document another program deleted meanwhile finds no header row: nothing
// typed could be kept, so the document's commands wait for "新单" or another step.
TEST_F(DocList, AStepToADocumentDeletedMeanwhileOffersNoCommandUntilANewDocument)
{
    Ttype09* list = listOfD001AndD002();
    ASSERT_NE(list, nullptr);
    list->dbg1DblClick();
    Ttype05* doc = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Ttype05*>(t))
            doc = d;
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->headText(QStringLiteral("doccode")), QStringLiteral("D001"));

    // D002 is deleted behind the document's back, after the list had already fetched it.
    db.run(QStringLiteral("delete from tdoc_h where doccode = 'D002'"));
    doc->bt_NEXTDOCClick();
    // The step reads no header row. Every editing command is hidden, the grid allows no operation
    // and Editable drops to 0.
    ASSERT_TRUE(doc->client_hdtable->isEmpty());
    for (QToolButton* b : {doc->BT_ADD, doc->BT_Del, doc->BT_save, doc->BT_postdata, doc->BT_deldoc})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_EQ(doc->dbg1->allowedOperations(), zx::DataGrid::Operations{});
    EXPECT_EQ(doc->Editable, 0);

    // A step back to an existing document brings the commands back and restores Editable to 1.
    doc->bt_PREDOCClick();
    EXPECT_EQ(doc->headText(QStringLiteral("doccode")), QStringLiteral("D001"));
    for (QToolButton* b : {doc->BT_ADD, doc->BT_Del, doc->BT_save, doc->BT_postdata, doc->BT_deldoc})
        EXPECT_FALSE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_EQ(doc->Editable, 1);
}

// The three-table document steps in the list's order (here by date, not the order its
// own rows were read in), and the list's row follows it.
TEST_F(DocList, ThreeTableDocumentStepsInTheListsOrderAndTheListFollows)
{
    // Form 7002 gets a 30-day window and is ordered by docdate, so the list's order is not the
    // order the rows were stored in.
    db.run(QStringLiteral("insert into _sysdatefilter (formid, begindate, enddate, showallnopost) values (7002, -30, 0, 0);"
                          "update gform set index1 = 'docdate' where formid = 7002;"));
    // T001 is 3 days back, T003 2 and T002 1, so the list reads T001, T003, T002.
    db.run(QStringLiteral("update tdoc_h set docdate = '%1' where doccode = 'T001';"
                          "insert into tdoc_h (doccode, formid, docdate, docstatus) values ('T002', 7002, '%2', 0),"
                          " ('T003', 7002, '%3', 0);")
               .arg(daysAgo(3), daysAgo(1), daysAgo(2)));
    Ttype09* list = openList(7002, 15);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(codes(list), (QStringList{"T001", "T003", "T002"}));
    list->dbg1DblClick();
    Ttype08* doc = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Ttype08*>(t))
            doc = d;
    ASSERT_NE(doc, nullptr) << messages.texts().join('|').toStdString();
    ASSERT_EQ(doc->headText(QStringLiteral("doccode")), QStringLiteral("T001"));

    const struct {
        bool next;
        const char* code;
        int listRow;
    } steps[] = {{true, "T003", 1}, {true, "T002", 2}, {true, "T002", 2}, {false, "T003", 1}, {false, "T001", 0}};
    for (const auto& s : steps) {
        if (s.next)
            doc->bt_NEXTDOCClick();
        else
            doc->bt_PREDOCClick();
        EXPECT_EQ(doc->headText(QStringLiteral("doccode")), QString::fromLatin1(s.code));
        EXPECT_EQ(doc->windowTitle(), QStringLiteral("7002_三级单 ") + QString::fromLatin1(s.code));
        EXPECT_EQ(list->client_hdtable->currentRow(), s.listRow);
        EXPECT_EQ(list->dbg1->currentIndex().row(), s.listRow);
    }
    // A document the list shows since its F5, which the window did not read.
    db.run(QStringLiteral("insert into tdoc_h (doccode, formid, docdate, docstatus) values ('T004', 7002, '%1', 0)")
               .arg(daysAgo(0)));
    // 9804 is the list's F5 command. The re-read brings today's T004 in as the last row.
    list->Action1Execute(9804);
    ASSERT_EQ(codes(list), (QStringList{"T001", "T003", "T002", "T004"}));
    // With the list on this record, the document's next step follows the list's current row rather
    // than its own last document.
    list->client_hdtable->setRecNo(3);
    doc->bt_NEXTDOCClick();
    EXPECT_EQ(doc->headText(QStringLiteral("doccode")), QStringLiteral("T004"));
    EXPECT_EQ(list->client_hdtable->currentRow(), 3);
}

class DocListPrinting : public DocList {
protected:
    // Stores three kinds of report: a list report (type 9), a per-document report (types 5 and
    // 16), and a report whose rows come from the header pipeline (types 5 and 8).
    void SetUp() override
    {
        DocList::SetUp();
        // The list's report: every listed code, and the detail rows it has at hand.
        Report list;
        list.ensureBand(BandType::Title, 10).addItem(std::make_unique<LabelItem>(QStringLiteral("清单")))->geometry =
            QRectF(0, 0, 60, 8);
        Band& rows = list.ensureBand(BandType::Detail, 8);
        rows.pipeline = QStringLiteral("hdtable");
        rows.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("doccode")))->geometry =
            QRectF(0, 0, 40, 6);
        // The summary band's DTtable field shows which detail rows the list's report still has
        // when it prints.
        Band& rest = list.ensureBand(BandType::Summary, 8);
        rest.addItem(std::make_unique<FieldItem>(QStringLiteral("DTtable"), QStringLiteral("itemname")))->geometry =
            QRectF(0, 0, 40, 6);
        addReport(7020, 9, QStringLiteral("清单"), list);

        // The document's report: its code on top, its lines below.
        Report one;
        one.ensureBand(BandType::Title, 10)
            .addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("doccode")))
            ->geometry = QRectF(0, 0, 60, 8);
        Band& lines = one.ensureBand(BandType::Detail, 8);
        lines.pipeline = QStringLiteral("DTtable");
        lines.addItem(std::make_unique<FieldItem>(QStringLiteral("DTtable"), QStringLiteral("itemname")))->geometry =
            QRectF(0, 0, 40, 6);
        addReport(7020, 5, QStringLiteral("单据"), one);
        addReport(7022, 16, QStringLiteral("单据"), one);

        // A report whose rows are the header pipeline's: one document's header per job.
        Report heads;
        Band& h = heads.ensureBand(BandType::Detail, 8);
        h.pipeline = QStringLiteral("hdtable");
        h.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("cltcode")))->geometry =
            QRectF(0, 0, 40, 6);
        addReport(7020, 5, QStringLiteral("表头"), heads);
        addReport(7020, 8, QStringLiteral("三表"), heads);
    }

    static QStringList entries(Ttype09* w)
    {
        QStringList out;
        for (QAction* a : w->printmenu->actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return out;
    }

    // The batch flag tells a list report from a batch entry of the same caption. If none matches,
    // the test fails and null is returned.
    QAction* entry(Ttype09* w, const QString& caption, bool batch)
    {
        for (QAction* a : w->printmenu->actions())
            if (a->text() == caption && a->property("batch").toBool() == batch)
                return a;
        ADD_FAILURE() << caption.toStdString();
        return nullptr;
    }

    // The i-th captured print job, read back as text.
    QString jobText(size_t i) { return pdf.text(i); }

    PdfJobs pdf;
};

TEST_F(DocListPrinting, PrintMenuHoldsListReportsThenTheBatchOfTheDocumentType)
{
    Ttype09* w = openList();
    ASSERT_NE(w, nullptr);
    // Under list type 9 the menu shows the type-9 list report "清单", then after the marker the
    // type-5 reports. List type 15 has no list report and one batch report, "三表", of type 8.
    EXPECT_EQ(entries(w), (QStringList{"打印设计", "转excle", "|", "清单", "-以下是批量打印-", "单据", "表头"}));
    Ttype09* three = openList(7020, 15);
    EXPECT_EQ(entries(three), (QStringList{"打印设计", "转excle", "|", "-以下是批量打印-", "三表"}));

    // F5, and 9802 with full rights; no delete key in a list.
    QStringList tags;
    // Only the actions carrying data are the list's numbered commands. Their text is the number
    // and their shortcut follows it.
    for (QAction* a : w->actions())
        if (a->data().isValid())
            tags << a->text() + QLatin1Char('=') + a->shortcut().toString();
    EXPECT_TRUE(tags.contains(QStringLiteral("9804=F5")));
    EXPECT_TRUE(tags.contains(QStringLiteral("9802=Ctrl+Alt+F12")));
    // No 9803 command is present, and the link button stays hidden.
    EXPECT_FALSE(tags.join(' ').contains(QStringLiteral("9803")));
    EXPECT_TRUE(w->BT_link->isHidden());
}

TEST_F(DocListPrinting, BatchPrintsOneJobPerListedDocumentInListOrder)
{
    Ttype09* w = openList();
    ASSERT_NE(w, nullptr);
    w->RB_unpost->click();
    ASSERT_EQ(codes(w), (QStringList{"L05", "", "L01"}));
    w->batchPrintClick(entry(w, QStringLiteral("单据"), true));
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    // One job per listed document, in list order: L05, the empty code, then L01.
    ASSERT_EQ(pdf->jobs().size(), 3u);
    struct Job {
        QString has;
        QStringList hasNot;
    };
    // Each job holds only its own document's lines. L05 has 电费, the empty code has 停车费, and L01
    // has 物业费 and 水费.
    const Job jobs[] = {{"L05", {"物业费", "停车费"}}, {"停车费", {"L05", "物业费"}}, {"L01", {"电费", "停车费"}}};
    for (size_t i = 0; i < 3; ++i) {
        const QString text = jobText(i);
        EXPECT_TRUE(text.contains(jobs[i].has)) << text.toStdString();
        for (const QString& no : jobs[i].hasNot)
            EXPECT_FALSE(text.contains(no)) << text.toStdString();
    }
    EXPECT_TRUE(jobText(0).contains(QStringLiteral("电费")));
    EXPECT_TRUE(jobText(2).contains(QStringLiteral("物业费")) && jobText(2).contains(QStringLiteral("水费")));

    // Each job's header rows are its one document.
    w->batchPrintClick(entry(w, QStringLiteral("表头"), true));
    ASSERT_EQ(pdf->jobs().size(), 6u);
    // L05 has no customer, so its header job is blank or at least lacks the others' customers. The
    // empty code's job shows K2 and L01's shows K1.
    EXPECT_TRUE(jobText(3).simplified().isEmpty() || !jobText(3).contains(QStringLiteral("K2")));
    EXPECT_TRUE(jobText(4).contains(QStringLiteral("K2")));
    EXPECT_FALSE(jobText(4).contains(QStringLiteral("K1")));
    EXPECT_TRUE(jobText(5).contains(QStringLiteral("K1")));
    EXPECT_FALSE(jobText(5).contains(QStringLiteral("K2")));

    // The batch's detail rows are gone when it ends: the list's report shows every listed
    // code and no document's lines.
    EXPECT_EQ(w->client_hdtable->currentRow(), 2);
    w->PrintMenuItemsClick(entry(w, QStringLiteral("清单"), false));
    ASSERT_EQ(pdf->jobs().size(), 7u);
    // The list report shows every listed code, but its summary band holds no document's lines once
    // the batch has ended.
    const QString list = jobText(6);
    EXPECT_TRUE(list.contains(QStringLiteral("L05")) && list.contains(QStringLiteral("L01"))) << list.toStdString();
    EXPECT_FALSE(list.contains(QStringLiteral("物业费"))) << list.toStdString();
}

TEST_F(DocListPrinting, BatchOfDocumentsWithoutDetailTablePrintsTheirHeaders)
{
    Ttype09* w = openList(7022, 17);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DocFormType, 16);
    // 7022 lists 7020's documents through dataformid. Type 16 has no detail table, yet each of the
    // four documents gets its own job.
    ASSERT_EQ(codes(w), (QStringList{"L05", "L02", "", "L01"}));
    w->batchPrintClick(entry(w, QStringLiteral("单据"), true));
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    ASSERT_EQ(pdf->jobs().size(), 4u);
    EXPECT_TRUE(jobText(0).contains(QStringLiteral("L05")));
    EXPECT_TRUE(jobText(3).contains(QStringLiteral("L01")));
}

TEST_F(DocList, F5ReadsAgainKeepingQueryAndFilter)
{
    Ttype09* w = openList();
    ASSERT_NE(w, nullptr);
    addCondition(w, QStringLiteral("与"), false, QStringLiteral("cltcode"), QStringLiteral("="), QStringLiteral("K1"));
    search(w);
    w->RB_unpost->click();
    // Only L01 is a K1 document with status 1 within reach. L03 has status 0 and L07 belongs to
    // another form.
    EXPECT_EQ(codes(w), QStringList{"L01"});
    const QString query = w->client_hdtable->commandText();

    // L09 matches both the query and the filter, L10 is confirmed, and L01 is now confirmed too.
    db.run(QStringLiteral("insert into ldoc_h values ('L09', 7020, '%1', 1, 'K1', 5)").arg(daysAgo(1)));
    db.run(QStringLiteral("insert into ldoc_h values ('L10', 7020, '%1', 2, 'K1', 5)").arg(daysAgo(1)));
    db.run(QStringLiteral("update ldoc_h set docstatus = 2 where doccode = 'L01'"));
    // F5 runs the same query again and reapplies the chosen filter, so only L09 remains.
    w->Action1Execute(ListFrame::ActionRequery);
    EXPECT_EQ(codes(w), QStringList{"L09"});
    EXPECT_EQ(w->client_hdtable->commandText(), query);
    EXPECT_TRUE(w->RB_unpost->isChecked());
    EXPECT_EQ(w->client_hdtable->filter(), QStringLiteral("docstatus = 1"));
}

// The panel's own behaviour in each template that carries it.
class PanelHost : public TemplateFrame {
public:
    // A bare template of the given kind that builds only its window, definitions and condition
    // panel, and counts how often the panel closes.
    explicit PanelHost(TemplateKind kind) : TemplateFrame(kind) {}
    void Init() override
    {
        // The steps run in this order inside runInit: the panel is built only after the window and
        // the form's definitions exist.
        runInit([this] {
            initWindow();
            initDefinitions();
            initConditionPanel();
            show();
        });
    }
    int closings = 0;

protected:
    void conditionsClosed() override { ++closings; }
};

TEST_F(DocList, ConditionPanelFollowsTheTableOfItsHosts)
{
    // Form 7030 has a header table only, and both of its fields carry headflag 1.
    db.run(QStringLiteral(R"(
insert into gform (formid, formname, hdtable) values (7030, '查询', 'ldoc_h');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, StatisFlag, data_type)
values (7030, 'cltcode', '客户', 1, 1, 1, 'varchar'), (7030, 'totalmoney', '金额', 1, 2, 1, 'money');
)"));
    using K = TemplateKind;
    struct Case {
        K kind;
        bool shownAtOpening;
        int headFlag;
        bool perRow;
        bool inert;
    };
    // Lists (Type09, Type06) start hidden, use head flag 0 and share one operator list. Type18 and
    // Type38 use head flag 1 and keep operators per row, and Type38 shows its panel at opening.
    const Case cases[] = {
        {K::Type09, false, 0, false, false},
        {K::Type06, false, 0, false, false},
        {K::Type18, false, 1, true, false},
        {K::Type38, true, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        auto* w = new PanelHost(c.kind);
        w->FormId = 7030;
        w->ListType = 9;
        w->Init();
        QueryPanel* p = w->Panelquery;
        EXPECT_EQ(!p->isHidden(), c.shownAtOpening);
        EXPECT_EQ(p->HeadFlag, c.headFlag);
        // A Type09 host takes its form type from ListType, here 9, and any other host from its
        // kind's traits.
        EXPECT_EQ(p->FormType, c.kind == K::Type09 ? 9 : TemplateFrame::traits(c.kind).formType);

        // "查询" hides a shown panel first, and only closing applies.
        w->BT_findClick();
        EXPECT_EQ(w->closings, c.shownAtOpening ? 1 : 0);
        if (!c.shownAtOpening) {
            w->BT_findClick();
            EXPECT_EQ(w->closings, 1);
        }

        // "Add" appends one condition row. Discarding it leaves the table empty for the two rows
        // filled next.
        p->BT_queryaddClick();
        EXPECT_EQ(p->client_querytable->rowCount(), c.inert ? 0 : 1);
        if (c.inert)
            continue;
        p->client_querytable->discardEdit();
        // Two rows of different types: the operator list follows the row only where it
        // is kept per row.
        zx::svc::fillConditionRows(*p->client_querytable, {{"cltcode", "客户", "varchar"}});
        p->client_querytable->post();
        p->client_querytable->append();
        zx::svc::fillConditionRows(*p->client_querytable, {{"totalmoney", "金额", "money"}});
        p->client_querytable->post();
        p->client_querytable->first();
        // On the first row, a varchar field, per-row hosts offer only "匹配" and "为空". The others
        // offer the full shared list whatever the row.
        const QStringList ops = p->dbgleft->findColumn(QStringLiteral("conflag"))->pickList();
        if (c.perRow)
            EXPECT_EQ(ops, (QStringList{"匹配", "为空"}));
        else
            EXPECT_EQ(ops, zx::svc::conditionOperators());
        w->close();
        flushDeletes();
    }
}

} // namespace
} // namespace zx::test

namespace zx::test {
namespace {

// The demo's lists as the main window's shortcut buttons open them.
class DemoDocList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Signs in as user 1 against the demo database before each test.
        signIn(db.conn(), 1, {QStringLiteral("admin"), QStringLiteral("系统管理员")});
    }
    void TearDown() override
    {
        // Closes the template windows before deleting the main window they were opened from.
        closeTemplateWindows();
        delete mainform.data();
    }
    // An open list other than `other` (the top-level widgets come in no particular order).
    static Ttype09* lastList(const Ttype09* other = nullptr)
    {
        // Returns the last open list found, skipping `other`, so a second list can be told from
        // the first.
        Ttype09* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<Ttype09*>(w); l && !l->isClosed() && l != other)
                found = l;
        return found;
    }
    static QStringList codes(Ttype09* w)
    {
        QStringList out;
        const int i = w->client_hdtable->fieldIndex(QStringLiteral("doccode"));
        for (int r = 0; r < w->client_hdtable->rowCount(); ++r)
            out << w->client_hdtable->text(r, i);
        return out;
    }
    // Each test builds its database from the demo's scripts.
    TestDb db{demoScripts(), QStringLiteral("demodoclist")};
    ScriptedMessages messages;
};

TEST_F(DemoDocList, ShortcutButtonsOpenTheChargeAndReceiptLists)
{
    // The shortcut button opens form 2001 as list type 9.
    mainform->Button4->click();
    Ttype09* charges = lastList();
    ASSERT_NE(charges, nullptr) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(charges->isVisible());
    EXPECT_EQ(charges->windowTitle(), QStringLiteral("2001_收费登记"));
    EXPECT_EQ(charges->ListType, 9);
    // The recent and the unconfirmed charges (two confirmed today); the one processed
    // further behind its filter. The first charge of the month is recent in the month's
    // first week only.
    QStringList recent{"SF00000002", "SF00000003", "SF00000004", "SF00000007", "SF00000008"};
    if (QDate::currentDate().day() <= 8)
        recent.prepend(QStringLiteral("SF00000001"));
    EXPECT_EQ(codes(charges), recent);
    // "Left" shows the one charge whose status is above confirmed.
    charges->RB_left->click();
    EXPECT_EQ(codes(charges), QStringList{"SF00000005"});
    charges->RB_current->click();

    // The demo's saved condition: the charges paid by WeChat.
    QueryPanel* p = charges->Panelquery;
    ASSERT_TRUE(p->client_queryInit->locate(QStringLiteral("queryname"), QStringLiteral("微信付款")));
    p->dbgrightDblClick();
    // Two clicks open and then close the panel, and the close applies the loaded condition.
    charges->BT_find->click();
    charges->BT_find->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(codes(charges), (QStringList{"SF00000002", "SF00000004"}));

    mainform->Button5->click();
    Ttype09* receipts = lastList(charges);
    ASSERT_NE(receipts, nullptr);
    EXPECT_EQ(receipts->windowTitle(), QStringLiteral("2003_票据管理"));
    // Form 2003 opens on a 30-day window.
    EXPECT_EQ(receipts->datebegin->date(), QDate::currentDate().addDays(-30));
    QStringList batch;
    for (QAction* a : receipts->printmenu->actions())
        batch << a->text();
    // After the batch marker the receipts list offers only its one batch report.
    EXPECT_EQ(batch.mid(batch.indexOf(QStringLiteral("-以下是批量打印-"))),
              (QStringList{"-以下是批量打印-", "收款票据"}));
}

} // namespace
} // namespace zx::test
