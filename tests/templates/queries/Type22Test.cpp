// The operation window over the demo database: the period open and close as a user runs
// them (from the menu, and from the period list's link that refreshes the list), the
// run's endings with scripted boxes (a produced document opened or declined, LinkMode 1,
// malformed results), the parameter record's defaults and presets, and a failing run.
#include "templates/queries/MyType22.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/TaskButton.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "support/Windows.h"
#include "templates/documents/MyType05.h"
#include "templates/frame/FieldPanel.h"
#include "templates/lists/mytype1.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zx;

namespace {

using test::flushDeletes;

// Exercises Ttype22 windows and checks what they leave behind. Some windows come from openForm,
// and ProducingOp is built directly. Each run is started with BT_Post or the ActionRun action,
// then the test checks the boxes caught by the fixture's ScriptedMessages, the gperiod and
// log_gperiod rows, and which windows are still open. Cases that need an untouched database build
// their own TestDb and point mainform->CN_main at it, switching back before that database goes out
// of scope. A Linked origin carries one posted but unsaved change, so its changeCount tells
// whether the run refreshed it. openWindows counts the windows a run opened by scanning the
// top-level widgets and skipping closed ones.
template <class T>
QList<T*> openWindows()
{
    QList<T*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && !t->isClosed())
            out << t;
    return out;
}

// Moves today back to day 1 with addDays(1 - day), then shifts by offset months and formats the
// result as yyyy-MM. On the 17th, addDays(-16) gives the 1st, and an offset of -2 then names the
// month two before.
QString month(int offset)
{
    const QDate today = QDate::currentDate();
    return today.addDays(1 - today.day()).addMonths(offset).toString(QStringLiteral("yyyy-MM"));
}

// The demo made ready for the close of `period` as its guide says, done here by hand:
// the months before it closed, its documents that are not confirmed deleted.
void readyToClose(test::TestDb& d, const QString& period)
{
    // Period ids are yyyy-MM text, so the string comparison '<' orders them by month. Only earlier
    // periods in the open state are closed. Header rows with a null or 0 docstatus are deleted
    // from the three document tables, and receipt_h is left as it is.
    d.run(QStringLiteral("update gperiod set state='已结账' where periodid<'%1' and state='打开';").arg(period) +
          QStringLiteral("delete from chargedoc_h where coalesce(docstatus,0)=0;"
                         "delete from meterdoc_h where coalesce(docstatus,0)=0;"
                         "delete from depositdoc_h where coalesce(docstatus,0)=0;"));
}

// An operation whose last document step produces what the test says, and which counts
// its steps: the seam where form id 1's steps would produce a document.
class ProducingOp : public Ttype22 {
public:
    explicit ProducingOp(QString produced) : m_produced(std::move(produced)) {}
    // Each overridden step appends a tag, so a test can check which steps ran, in what order, and
    // with which arguments.
    QStringList calls;

protected:
    // Records the user and the year the run passed in, and does nothing else.
    void sp_generateaccperoid(const QString& user, const QString& year) override
    {
        calls << QStringLiteral("generate:%1:%2").arg(user, year);
    }
    // Logs the result as it arrives and leaves it untouched, so the expected tag ends in an empty
    // result.
    void copyimatdoc(const QString&, const QString& doccode, QString& result) override
    {
        calls << QStringLiteral("copyimatdoc:%1:%2").arg(doccode, result);
    }
    // The tag is written before the assignment, so it shows the incoming result. The result then
    // becomes the test's text, which TheEndingsOfARun reads as form id, form type and document
    // code separated by ';'.
    void buildPaYdoc(const QString&, const QString& doccode, QString& result) override
    {
        calls << QStringLiteral("buildPaYdoc:%1:%2").arg(doccode, result);
        result = m_produced;
    }

private:
    QString m_produced;
};

// Gives every test a signed-in user, a database built from the demo scripts and a message
// recorder. SetUp also adds form id 1, whose three parameters feed ProducingOp's steps.
class Type22 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Signs in user 1. The second name is what '@user' defaults resolve to, as the expected
        // parameter values and log rows show.
        test::signIn(db.conn(), 1, {QStringLiteral("admin"), QStringLiteral("管理员")});
        // Form id 1: the document steps read year, doccode and user.
        db.run("insert into gform (formid, formname) values (1, '生成单据');"
               "insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo,"
               " lengthnum, initvalue) values"
               " (1, 'year', '年度', 0, 1, 1, 1, 1, 1, 1, '2026'),"
               " (1, 'doccode', '单据号', 0, 2, 1, 1, 2, 1, 1, 'D9'),"
               " (1, 'user', '操作员', 0, 3, 1, 1, 3, 1, 1, '@user');");
    }

    void TearDown() override
    {
        // Closes the remaining template windows before the main form is deleted.
        test::closeTemplateWindows();
        delete mainform.data();
    }

    Ttype22* openOp(int formId)
    {
        // The QPointer becomes null if the window deletes itself while opening, so the cast then
        // yields nullptr and the ASSERTs catch it.
        QPointer<FormTemplate> w = openForm(22, [formId](FormTemplate& f) { f.FormId = formId; f.FormType = 22; }, false);
        return qobject_cast<Ttype22*>(w.data());
    }

    static void setParam(Ttype22* w, const char* field, const QString& value)
    {
        // Puts the parameter record into edit and leaves it there unposted. The later run reads
        // the edited value.
        w->client_hdtable->edit();
        w->client_hdtable->fieldByName(QString::fromLatin1(field))->setAsString(value);
    }

    static QAction* action(QWidget* w, int tag)
    {
        // Matches the tag stored in the action's data and returns the first hit. A nullptr result
        // lets RightsDecideTheMetaFormActionOnly assert that an action is absent.
        for (QAction* a : w->actions())
            if (a->data().toInt() == tag)
                return a;
        return nullptr;
    }

    // An operation opened by a link that asks for its origin to be refreshed: the
    // origin's gperiod rows hold a change not yet saved, which a refresh would drop.
    struct Linked {
        // Owns originData through the QObject parent, so deleting origin also frees the dataset.
        QPointer<QWidget> origin;
        DataSet* originData = nullptr;
        Ttype22* op = nullptr;
    };
    // The caller must delete origin when done.
    static Linked openLinked(Connection& conn, int form, const QString& period)
    {
        Linked l;
        l.origin = new QWidget;
        l.originData = new DataSet(l.origin);
        l.originData->setConnection(&conn);
        l.originData->setCommandText("select * from gperiod");
        l.originData->open();
        l.originData->first();
        // One posted edit leaves changeCount at 1. A refresh rereads the rows and resets it, which
        // is what the tests look for.
        l.originData->edit();
        l.originData->fieldByName("state")->setAsString("pending");
        l.originData->post();
        // The lambda captures l by reference to hand its dataset to the form as both head data and
        // head query.
        QPointer<FormTemplate> opened = openForm(
            22,
            [&](FormTemplate& f) {
                f.FormId = form;
                f.PresetFields = QStringLiteral("periodid");
                f.PresetValues = {period};
                // RefreshOrigin 1 asks the run to reread the origin after success, and
                // OriginFormType 1 selects which origin tables are reread.
                f.RefreshOrigin = 1;
                f.OriginFormType = 1;
                f.OriginHeadData = l.originData;
                f.OriginHeadQuery = l.originData;
            },
            false);
        l.op = qobject_cast<Ttype22*>(opened.data());
        return l;
    }

    QString stateOf(const QString& period)
    {
        // An unknown period has no row and yields an empty string.
        return db.conn().scalar("select state from gperiod where periodid=?", {period}).toString();
    }

    // Rows come back with their columns joined by '|', as in "user|type|period".
    QStringList log() { return db.stored(QStringLiteral("select username, doctype, periodid from log_gperiod")); }

    test::TestDb db{test::demoScripts(), QStringLiteral("type22")};
    ScriptedMessages messages;
};

} // namespace

TEST_F(Type22, OpeningAPeriodFromTheMenuRunsOnF2AndRefusesASecondTime)
{
    // Two months ahead is a period the demo has not yet started, as the ASSERT confirms.
    const QString later = month(2);
    ASSERT_EQ(stateOf(later), QStringLiteral("未启用"));

    QPointer<Ttype22> w = openOp(75);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("75_期间开启"));
    ASSERT_TRUE(w->taskButton());
    EXPECT_EQ(w->taskButton()->text(), QStringLiteral("期间开启"));
    EXPECT_FALSE(w->BT_Post->isHidden());
    EXPECT_EQ(w->BT_Post->text(), QStringLiteral("执行(F2)"));
    // An operation window only runs: the record-editing, search, print and link buttons are all
    // hidden.
    for (QToolButton* b : {w->BT_ADD, w->BT_Del, w->BT_find, w->BT_save, w->BT_cancel, w->BT_print, w->BT_link})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    // The '@user' default has already become the signed-in user's name.
    EXPECT_EQ(w->client_hdtable->fieldByName("user")->asString(), QStringLiteral("管理员"));

    // The typed user is kept on screen, but the log names who is signed in.
    setParam(w, "periodid", later);
    setParam(w, "user", QStringLiteral("别人"));
    // The F2 shortcut belongs to the action found by its tag, not to the button.
    QAction* f2 = action(w, Ttype22::ActionRun);
    ASSERT_TRUE(f2);
    EXPECT_EQ(f2->shortcut(), QKeySequence(Qt::Key_F2));
    f2->trigger();
    EXPECT_EQ(messages.texts(), QStringList{"期间开启 执行完毕"});
    EXPECT_EQ(messages.shown().at(0).kind, MessageKind::Plain);
    // A finished run may close the window or delete it outright, so either outcome passes.
    EXPECT_TRUE(w.isNull() || w->isClosed());
    EXPECT_EQ(stateOf(later), QStringLiteral("打开"));
    EXPECT_EQ(log(), QStringList{"管理员|打开|" + later});

    // Again: the warning only, nothing written, and the window stays for another try.
    messages.clear();
    // A fresh window for the same period, now run through the button instead of F2.
    w = openOp(75);
    ASSERT_TRUE(w);
    setParam(w, "periodid", later);
    w->BT_Post->click();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().at(0).kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown().at(0).text, QStringLiteral("该期间不处于未未启用状态！"));
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isClosed());
    EXPECT_EQ(stateOf(later), QStringLiteral("打开"));
    // The refused second run adds no log row.
    EXPECT_EQ(log().size(), 1);
}

TEST_F(Type22, ARefusedOpenOrCloseSaysWhyOnlyRefreshesNothingAndStaysOpen)
{
    const QString now = month(0);
    const QString next = month(1);
    struct Case {
        const char* name;
        int form;
        QString period;
        QString before; // SQL run first
        MessageKind kind;
        // The exact text of the single box the refusal must show.
        QString text;
    } cases[] = {
        {"close, not a period id", 77, QStringLiteral("2026/12"), {}, MessageKind::Plain,
         QStringLiteral("期间“2026/12”的格式不对，应为 yyyy-mm，没有结账")},
        {"close, already closed", 77, month(-2), {}, MessageKind::Warning,
         QStringLiteral("该期间不处于打开状态，不能结账！！")},
        {"close, the next period closed", 77, now, QStringLiteral("update gperiod set state='已结账' where periodid='%1'").arg(next),
         MessageKind::Plain, QStringLiteral("下一期间“%1”已结账，不能再结账“%2”").arg(next, now)},
        {"open, already open", 75, now, {}, MessageKind::Warning, QStringLiteral("该期间不处于未未启用状态！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so the setup SQL of one case cannot reach another.
        test::TestDb fresh{test::demoScripts(), QStringLiteral("type22_refused")};
        mainform->CN_main = &fresh.conn();
        if (!c.before.isEmpty())
            fresh.run(c.before);
        // A snapshot of every period and its state, in period order. Comparing it after the run
        // shows that nothing was written.
        const QVariant before = fresh.conn().scalar(
            "select group_concat(periodid||state, ',') from (select * from gperiod order by 1)");
        messages.clear();
        const Linked l = openLinked(fresh.conn(), c.form, c.period);
        Ttype22* w = l.op;
        ASSERT_TRUE(w);
        w->BT_Post->click();
        ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join('\n').toStdString();
        EXPECT_EQ(messages.shown().at(0).kind, c.kind);
        EXPECT_EQ(messages.shown().at(0).text, c.text);
        EXPECT_FALSE(w->isClosed());
        EXPECT_TRUE(w->isVisible());
        // The origin still holds its unsaved edit, so a refused run does not refresh it.
        EXPECT_EQ(l.originData->changeCount(), 1) << "no refresh";
        EXPECT_EQ(fresh.conn().scalar("select group_concat(periodid||state, ',') from (select * from gperiod order by 1)"),
                  before);
        EXPECT_EQ(fresh.conn().scalar("select count(*) from log_gperiod").toInt(), 0);
        // The origin is deleted before the operation closes. CN_main is then set back to the
        // fixture's database before the fresh database is destroyed at the end of the iteration.
        delete l.origin.data();
        w->close();
        flushDeletes();
        mainform->CN_main = &db.conn();
    }
}

TEST_F(Type22, ClosingFromThePeriodListCarriesTheBalancesAndRefreshesTheList)
{
    const QString now = month(0);
    const QString next = month(1);
    // Closing stock of one warehouse and material in the current month. It must be nonzero, or the
    // carry-forward check below would pass trivially.
    const double closing = db.conn()
                               .scalar("select stock from imatstbalance where periodid=? and stcode='WH1' and "
                                       "matcode='M001'",
                                       {now})
                               .toDouble();
    ASSERT_NE(closing, 0);
    readyToClose(db, now);

    // Opens the period list, whose single link action opens the close operation for the row under
    // the cursor.
    QPointer<FormTemplate> opened = openForm(1, [](FormTemplate& f) { f.FormId = 1009; f.FormType = 1; }, false);
    auto* list = qobject_cast<Ttype01*>(opened.data());
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->client_hdtable->locate("periodid", now));
    ASSERT_EQ(list->linkmenu->actions().size(), 1);
    // Someone else closes another month meanwhile: the list shows it after the refresh.
    db.run(QStringLiteral("update gperiod set state='已结账' where periodid='%1'").arg(month(3)));
    list->linkmenu->actions().at(0)->trigger();

    // trigger() returns nothing, so the operation the link opened is found among the top-level
    // windows.
    const QList<Ttype22*> ops = openWindows<Ttype22>();
    ASSERT_EQ(ops.size(), 1);
    QPointer<Ttype22> op = ops.first();
    EXPECT_TRUE(op->isVisible());
    EXPECT_EQ(op->client_hdtable->fieldByName("periodid")->asString(), now);
    EXPECT_EQ(op->client_hdtable->fieldByName("user")->asString(), QStringLiteral("管理员"));
    // The operator is the signed-in user, shown and not edited: the log names that user.
    ASSERT_TRUE(op->Panel3->field("user") && op->Panel3->field("user")->editor);
    // The operator editor is read-only, so the log can only name the signed-in user.
    EXPECT_TRUE(dynamic_cast<DataEditor*>(op->Panel3->field("user")->editor.data())->readOnly());
    op->BT_Post->click();
    EXPECT_EQ(messages.texts(), QStringList{"期间结账 执行完毕"});
    EXPECT_TRUE(op.isNull() || op->isClosed());

    EXPECT_EQ(stateOf(now), QStringLiteral("已结账"));
    // The close carries each closing stock into the next month's prestock.
    const QVariant pre = db.conn().scalar(
        "select prestock from imatstbalance where periodid=? and stcode='WH1' and matcode='M001'", {next});
    EXPECT_EQ(pre.toDouble(), closing);
    ASSERT_TRUE(list->client_hdtable->locate("periodid", now));
    EXPECT_EQ(list->client_hdtable->fieldByName("state")->asString(), QStringLiteral("已结账"));
    ASSERT_TRUE(list->client_hdtable->locate("periodid", month(3)));
    EXPECT_EQ(list->client_hdtable->fieldByName("state")->asString(), QStringLiteral("已结账"));
}

TEST_F(Type22, TheEndingsOfARun)
{
    struct Case {
        const char* name;
        const char* produced;
        int linkMode;
        bool yes;
        bool documentOpens;  // the Ttype05 of SF00000001
        bool staysOpen;
        QStringList texts;   // every box shown, in order
    };
    const QString ask = QStringLiteral("是否打开生成的单据");
    const QString done = QStringLiteral("生成单据 执行完毕");
    // "declined" keeps the window, while "declined, linked" closes it because LinkMode 1 has no
    // window to return to. An empty result skips the question and shows the completion box.
    // Results that are malformed or name an unknown form type still ask, but open nothing.
    const Case cases[] = {
        {"opened", "2001;5;SF00000001", 0, true, true, false, {ask}},
        {"declined", "2001;5;SF00000001", 0, false, false, true, {ask}},
        {"declined, linked", "2001;5;SF00000001", 1, false, false, false, {ask}},
        {"nothing produced, linked", "", 1, true, false, false, {done}},
        {"nothing produced", "", 0, true, false, false, {done}},
        {"two pieces", "2001;5", 0, true, false, false, {ask}},
        {"form id not a number", "x;5;SF00000001", 0, true, false, false, {ask}},
        {"unknown form type", "2001;9;SF00000001", 0, true, false, false, {ask}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        messages.answer(c.yes);
        // Built directly and not through openForm, so that ProducingOp's overridden steps are the
        // ones the run calls.
        QPointer<ProducingOp> w = new ProducingOp(QString::fromUtf8(c.produced));
        w->FormId = 1;
        w->FormType = 22;
        w->LinkMode = c.linkMode;
        w->Init();
        // With LinkMode 1 no click is made, yet the same three calls are expected, so Init itself
        // runs the operation and the window is never shown.
        if (c.linkMode == 0) {
            ASSERT_TRUE(w && w->isVisible());
            w->BT_Post->click();
        }
        EXPECT_EQ(messages.texts(), c.texts);
        if (!c.texts.isEmpty() && c.texts.first() == ask) {
            EXPECT_EQ(messages.shown().at(0).caption, QStringLiteral("确认提示"));
        }
        ASSERT_TRUE(w);
        // All three steps run before the produced text is inspected, whatever that text is.
        EXPECT_EQ(w->calls, QStringList({"generate:管理员:2026", "copyimatdoc:D9:", "buildPaYdoc:D9:"}));
        EXPECT_EQ(!w->isClosed(), c.staysOpen);
        if (c.linkMode == 1) {
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(w->taskButton(), nullptr);
        }
        const QList<Ttype05*> docs = openWindows<Ttype05>();
        EXPECT_EQ(docs.size(), c.documentOpens ? 1 : 0);
        if (!docs.isEmpty()) {
            EXPECT_EQ(docs.first()->FormId, 2001);
            EXPECT_EQ(docs.first()->headText("doccode"), QStringLiteral("SF00000001"));
        }
        // After a refusal the window keeps its values. A second run answered yes opens the
        // document and closes the window.
        if (c.staysOpen) {
            // Declined: the values stay and the run may go again.
            messages.answer(true);
            w->calls.clear();
            w->BT_Post->click();
            EXPECT_EQ(openWindows<Ttype05>().size(), 1);
            EXPECT_TRUE(w->isClosed());
        }
        for (Ttype05* d : openWindows<Ttype05>())
            d->close();
        flushDeletes();
        // flushDeletes lets the closed window's deferred deletion happen. The QPointer going null
        // shows it freed itself.
        EXPECT_TRUE(w.isNull()) << "closed exactly once and freed";
    }
}

TEST_F(Type22, TheParameterRecordsDefaultsAndPresets)
{
    // Nine fields, including one with visible 0 and one with headflag 1. Neither of those two
    // reaches the parameter record.
    db.run("insert into gform (formid, formname) values (7022, '参数');"
           "insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo,"
           " lengthnum, initvalue) values"
           " (7022, 'rowid', '行', 0, 1, 1, 0, 1, 1, 1, NULL),"
           " (7022, 'docitem', '序', 0, 2, 1, 4, 1, 2, 1, NULL),"
           " (7022, 'day', '日', 0, 3, 1, 5, 2, 1, 1, '@day'),"
           " (7022, 'date', '日期', 0, 4, 1, 1, 2, 2, 1, '@date'),"
           " (7022, 'memo', '说明', 0, 5, 1, 1, 3, 1, 1, 'abc'),"
           " (7022, 'user', '操作员', 0, 6, 1, 1, 3, 2, 1, '@user'),"
           " (7022, 'hidden', '隐', 0, 7, 0, 1, 4, 1, 1, 'x'),"
           " (7022, 'line', '明细', 1, 8, 1, 1, 4, 2, 1, 'y'),"
           " (7022, 'long', '长', 0, 9, 1, 1, 5, 1, 1, NULL);");
    QPointer<FormTemplate> opened = openForm(
        22,
        [](FormTemplate& f) {
            f.FormId = 7022;
            // Presets pair by position: long takes the long text, nosuch takes "?" and is dropped,
            // memo takes "preset", and user has no value left.
            f.PresetFields = QStringLiteral("long;nosuch;memo;user");
            f.PresetValues = {QStringLiteral("一二三四五六七八九十壹"), QStringLiteral("?"), QStringLiteral("preset")};
        },
        false);
    auto* w = qobject_cast<Ttype22*>(opened.data());
    ASSERT_TRUE(w) << messages.texts().join('\n').toStdString();
    DataSet& r = *w->client_hdtable;
    EXPECT_EQ(r.fieldNames(), QStringList({"rowid", "docitem", "day", "date", "memo", "user", "long"}));
    EXPECT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.state(), DataSetState::Browse);
    EXPECT_FALSE(r.fieldByName("rowid")->asString().isEmpty());
    // The generated row id is never empty and at most 6 characters long.
    EXPECT_LE(r.fieldByName("rowid")->asString().size(), 6);
    EXPECT_GE(r.fieldByName("docitem")->asInteger(), 1);
    EXPECT_TRUE(r.fieldByName("day")->asString().startsWith(QDate::currentDate().toString("yyyy-MM-dd")))
        << r.fieldByName("day")->asString().toStdString();
    EXPECT_EQ(r.fieldByName("date")->asString(), QStringLiteral("@date"));
    EXPECT_EQ(r.fieldByName("memo")->asString(), QStringLiteral("preset"));
    EXPECT_EQ(r.fieldByName("user")->asString(), QString()) << "a preset without its value is empty";
    // The preset is cut to its first ten characters.
    EXPECT_EQ(r.fieldByName("long")->asString(), QStringLiteral("一二三四五六七八九十")) << "20 GBK bytes";
    // Control types without an editor keep their field, shown by a label only.
    EXPECT_TRUE(w->Panel3->field("rowid")->label);
    // rowid keeps a label but gets no editor.
    EXPECT_FALSE(w->Panel3->field("rowid")->editor);
    ASSERT_TRUE(w->Panel3->field("day")->editor);
    // Laid out for the window's width before it was shown: the editors can be seen.
    EXPECT_GT(w->Panel3->unit(), 50);
    EXPECT_GT(w->Panel3->field("day")->editor->width(), 50);
}

TEST_F(Type22, RightsDecideTheMetaFormActionOnly)
{
    for (int rights : {1, 0}) {
        // The loop sets FullRights to 1 and then 0, opening a fresh window for each value.
        mainform->FullRights = rights;
        QPointer<Ttype22> w = openOp(75);
        ASSERT_TRUE(w);
        // The meta-form action follows FullRights, while the run action in the next line is
        // present either way.
        EXPECT_EQ(action(w, ListFrame::ActionMetaForm) != nullptr, rights == 1);
        EXPECT_NE(action(w, Ttype22::ActionRun), nullptr);
        w->close();
        flushDeletes();
    }
}

TEST_F(Type22, AFailingRunStopsWhereItFailsAndKeepsTheWindow)
{
    struct Case {
        const char* name;
        const char* setup;
        const char* error;
    } cases[] = {
        // The close's table is gone: said as a failed close (SQLite's text goes to the
        // diagnostics), nothing of the close written.
        {"database error", "drop table tempfsubbalance", "结账失败，没有结账"},
        // The run reads a parameter the form does not define.
        {"missing parameter", "delete from gfield where formid=77 and fieldid='user'", "user"},
    };
    const QString now = month(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDb fresh{test::demoScripts(), QStringLiteral("type22_fail")};
        mainform->CN_main = &fresh.conn();
        // The database is first made ready, so the setup SQL is the only reason the close can
        // fail.
        readyToClose(fresh, now);
        fresh.run(QString::fromUtf8(c.setup));
        messages.clear();
        const Linked l = openLinked(fresh.conn(), 77, now);
        Ttype22* w = l.op;
        ASSERT_TRUE(w);
        w->BT_Post->click();
        // Exactly one error box. Its text holds the case's words and never the save-failure
        // wording.
        ASSERT_EQ(messages.texts(MessageKind::Error).size(), 1) << messages.texts().join('\n').toStdString();
        EXPECT_TRUE(messages.texts(MessageKind::Error).first().contains(QString::fromUtf8(c.error)))
            << messages.texts(MessageKind::Error).first().toStdString();
        EXPECT_FALSE(messages.texts(MessageKind::Error).first().contains(QStringLiteral("保存失败")));
        EXPECT_EQ(messages.texts(MessageKind::Plain), QStringList()) << "no completion message";
        EXPECT_FALSE(w->isClosed());
        EXPECT_EQ(fresh.conn().scalar("select state from gperiod where periodid=?", {now}).toString(),
                  QStringLiteral("打开"));
        // A failed run leaves the origin's edit in place, just as a refusal does.
        EXPECT_EQ(l.originData->changeCount(), 1) << "no refresh after a failure";
        delete l.origin.data();
        w->close();
        flushDeletes();
        mainform->CN_main = &db.conn();
    }
}

TEST_F(Type22, TheRefreshReadsTheOriginsTablesByItsFormType)
{
    struct Case {
        int originType;
        bool head;
        bool detail;
    } cases[] = {{1, true, true}, {10, false, true}, {18, false, false}, {5, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.originType);
        messages.clear();
        QPointer<QWidget> origin = new QWidget;
        // Each origin dataset gets one posted edit to its first column, so changeCount 0
        // afterwards means it was reread.
        const auto pending = [&](const char* sql) {
            auto* ds = new DataSet(origin);
            ds->setConnection(&db.conn());
            ds->setCommandText(QString::fromLatin1(sql));
            ds->open();
            ds->first();
            ds->edit();
            ds->field(0)->setAsString(QStringLiteral("zz"));
            ds->post();
            return ds;
        };
        DataSet* head = pending("select periodid from gperiod");
        DataSet* detail = pending("select username from _sysuser");
        QPointer<FormTemplate> opened = openForm(
            22,
            [&](FormTemplate& f) {
                // Form 4711 has no gform row and no steps. LinkMode 1 makes the run happen during
                // openForm, with RefreshOrigin asking for the reread.
                f.FormId = 4711; // no steps
                f.LinkMode = 1;
                f.RefreshOrigin = 1;
                f.OriginFormType = c.originType;
                f.OriginHeadData = head;
                f.OriginHeadQuery = head;
                f.OriginDetailData = detail;
                f.OriginDetailQuery = detail;
            },
            false);
        // The completion box puts the form name before " 執行完毕"-style suffix text, so a missing
        // name leaves only the suffix with its leading space.
        EXPECT_EQ(messages.texts(), QStringList{" 执行完毕"}) << "no gform row: no name";
        EXPECT_EQ(head->changeCount(), c.head ? 0 : 1);
        EXPECT_EQ(detail->changeCount(), c.detail ? 0 : 1);
        delete origin.data();
        flushDeletes();
    }
}

// The demo's month end as its guide tells it: months close in order, each once its
// documents are confirmed or deleted, and every opening the next month holds of its own
// stays as it was.
TEST_F(Type22, TheDemosMonthEndAsItsGuideTellsIt)
{
    const QString last = month(-1);
    const QString now = month(0);
    const auto openings = [&](const QString& period) {
        return db.stored(QStringLiteral("select acctcode, cv, cvvalue, prebalance from fsubbalance where periodid='%1'"
                                        " order by 1, 2, 3")
                             .arg(period));
    };
    // receipt_h is counted here too, although readyToClose and the final step only clean the other
    // three tables.
    const auto unconfirmed = [&](const QString& period) {
        return db.stored(QStringLiteral(
                             "select doccode from (select doccode, docdate, docstatus from chargedoc_h union all"
                             " select doccode, docdate, docstatus from meterdoc_h union all"
                             " select doccode, docdate, docstatus from depositdoc_h union all"
                             " select doccode, docdate, docstatus from receipt_h) where coalesce(docstatus,0)=0"
                             " and substr(docdate,1,7)='%1' order by 1")
                             .arg(period));
    };
    const QStringList nowOpenings = openings(now);
    ASSERT_FALSE(nowOpenings.isEmpty());
    ASSERT_TRUE(openings(last).isEmpty()) << "last month holds no account balances";
    const QStringList lastDocuments = unconfirmed(last);
    const QStringList nowDocuments = unconfirmed(now);
    ASSERT_FALSE(lastDocuments.isEmpty());
    ASSERT_FALSE(nowDocuments.isEmpty());
    // Builds the expected refusal from the period, the number of unconfirmed codes and the codes
    // themselves joined.
    const auto refusal = [](const QString& period, const QStringList& codes) {
        return QStringLiteral("期间“%1”还有 %2 张未确认的单据（%3），请先确认或删除，没有结账")
            .arg(period)
            .arg(codes.size())
            .arg(codes.join(QStringLiteral("、")));
    };

    // The steps run in order on the fixture's database, so each one sees what the earlier steps
    // left behind.
    struct Step {
        QString period;
        QString fix;     // SQL run before the close: the clerk's work
        QString refusal; // "" for a close
    } steps[] = {
        {now, {}, QStringLiteral("之前的期间“%1”还没有结账，请按月份顺序先结账“%1”，没有结账“%2”").arg(last, now)},
        {last, {}, refusal(last, lastDocuments)},
        {last, QStringLiteral("update chargedoc_h set docstatus=1 where doccode in ('%1')").arg(lastDocuments.join("','")),
         {}},
        {now, {}, refusal(now, nowDocuments)},
        {now, QStringLiteral("delete from chargedoc_h where coalesce(docstatus,0)=0;"
                             "delete from meterdoc_h where coalesce(docstatus,0)=0;"
                             "delete from depositdoc_h where coalesce(docstatus,0)=0;"),
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE((step.period + " " + step.fix).toStdString());
        if (!step.fix.isEmpty())
            db.run(step.fix);
        messages.clear();
        Ttype22* op = openOp(77);
        ASSERT_TRUE(op);
        setParam(op, "periodid", step.period);
        op->BT_Post->click();
        if (step.refusal.isEmpty()) {
            EXPECT_EQ(messages.texts(), QStringList{"期间结账 执行完毕"});
            EXPECT_EQ(stateOf(step.period), QStringLiteral("已结账"));
            if (step.period == last) {
                // Closing last carries balances forward, yet the current month's openings must
                // come out unchanged.
                EXPECT_EQ(openings(now), nowOpenings) << "the next month's own openings stay";
            }
        } else {
            EXPECT_EQ(messages.texts(MessageKind::Plain), QStringList{step.refusal});
            EXPECT_EQ(stateOf(step.period), QStringLiteral("打开"));
            // A refused window stays open, so it is closed by hand before the next step opens
            // another.
            op->close();
        }
        flushDeletes();
    }
    // Only the two successful closes are logged, in the order they ran.
    EXPECT_EQ(log(), (QStringList{"管理员|结账|" + last, "管理员|结账|" + now}));
}
