// The document model: status texts, creator line, log rows; and the status display of
// the shared frame as a document window runs it when its header row moves.
#include "support/DocFixture.h"

#include "platform/db/Errors.h"
#include "platform/widgets/TaskButton.h"
#include "templates/frame/DocumentModel.h"

#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>

using namespace zx;
using namespace zx::test;
using Kind = TemplateKind;

namespace {

TEST(DocStatus, FourTestsLastHoldingWins)
{
    struct Case {
        int P, Q, status;
        const char* text; // nullptr: none of the tests holds
        bool editable;
    };
    const Case cases[] = {
        {0, 1, 0, "未确认", true},  {0, 1, 1, "已确认", false}, {0, 1, 5, "已处理", false},
        {1, 2, 0, "未送达", false}, {1, 1, 1, "已确认", false}, // P = Q: confirmed and locked
        {0, 5, 3, nullptr, false},                             // strictly between: nothing changes
        {0, 0, 0, "已确认", false},                             // both 0: every stored document
    };
    for (const Case& c : cases) {
        const auto s = doc::DocStatusText(c.P, c.Q, c.status);
        if (!c.text) {
            EXPECT_FALSE(s.has_value()) << c.P << c.Q << c.status;
            continue;
        }
        ASSERT_TRUE(s.has_value()) << c.P << c.Q << c.status;
        EXPECT_EQ(s->text, QString::fromUtf8(c.text)) << c.P << c.Q << c.status;
        EXPECT_EQ(s->editable, c.editable) << c.P << c.Q << c.status;
    }
    // Empty reads 0.
    for (const QVariant& v : {QVariant(), QVariant(QString()), QVariant(QStringLiteral("  ")), QVariant(0)})
        EXPECT_EQ(doc::statusNumber(v), 0);
    EXPECT_EQ(doc::statusNumber(QStringLiteral("2")), 2);
}

TEST(DocStatus, ButtonSetsPerTemplate)
{
    EXPECT_EQ(doc::statusButtons(TemplateKind::Type05),
              QStringList({"BT_postdata", "BT_add", "BT_DEL", "BT_save", "BT_deldoc"}));
    EXPECT_TRUE(doc::statusButtons(TemplateKind::Type08).contains(QStringLiteral("BT_cancel")));
    EXPECT_EQ(doc::statusButtons(TemplateKind::Type08).size(), 6);
    EXPECT_EQ(doc::statusButtons(TemplateKind::Type16),
              QStringList({"BT_postdata", "BT_save", "BT_deldoc", "BT_cancel"}));
}

TEST(DocStatus, CreatorLine)
{
    EXPECT_EQ(doc::creatorLine(QStringLiteral("张三"), QStringLiteral("2026-12-01 09:30:00"), {}, {}),
              QStringLiteral("制单: 张三 2026-12-01"));
    EXPECT_EQ(doc::creatorLine(QStringLiteral("张三"), QDate(2026, 12, 1), QStringLiteral("李四"),
                               QStringLiteral("2026-12-03 10:00:00")),
              QStringLiteral("制单: 张三 2026-12-01  单据确认: 李四 2026-12-03"));
    // No creator: no line, whatever the confirmer says.
    EXPECT_EQ(doc::creatorLine({}, {}, QStringLiteral("李四"), QStringLiteral("2026-12-03")), QString());
}

TEST_F(Docs, LogRowsPerEventAndTemplate)
{
    doc::LogRow row;
    row.formid = 7001;
    row.formname = QStringLiteral("O'Brien的单");
    row.hdtable = QStringLiteral("tdoc_h");
    row.doccode = QStringLiteral("SF'01");
    row.docdate = QStringLiteral("2026-12-01");
    row.docstatus = 0;
    row.usercode = QStringLiteral("u'1");
    row.username = QStringLiteral("张'三");
    struct Case {
        TemplateKind kind;
        doc::LogEvent event;
        const char* text;
    };
    const Case cases[] = {{TemplateKind::Type05, doc::LogEvent::Created, "创建"},
                          {TemplateKind::Type05, doc::LogEvent::Modified, "修改"},
                          {TemplateKind::Type08, doc::LogEvent::Confirmed, "确认"},
                          {TemplateKind::Type16, doc::LogEvent::Created, "创建"}};
    for (const Case& c : cases) {
        row.event = c.event;
        doc::writeLog(db.conn(), c.kind, row);
    }
    const QStringList rows = db.stored(QStringLiteral(
        "select formid, formname, doccode, docdate, docstatus, usercode, username, event from log_tdoc_h order by rowid"));
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows.at(i), QStringLiteral("7001|O'Brien的单|SF'01|2026-12-01|0|u'1|张'三|")
                                  + QString::fromUtf8(cases[i].text));
    // Every row has its time: the creation row of type 5 from the table's default.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (const QString& t : db.stored(QStringLiteral("select eventtime from log_tdoc_h")))
        EXPECT_TRUE(stamp.match(t).hasMatch()) << t.toStdString();
    row.event = doc::LogEvent::Created;
    EXPECT_FALSE(doc::logStatement(TemplateKind::Type05, row).contains(QStringLiteral("eventtime")));

    // A table name that is no plain name never reaches the database.
    row.hdtable = QStringLiteral("tdoc_h; drop table tdoc_d");
    EXPECT_THROW(doc::writeLog(db.conn(), TemplateKind::Type08, row), zx::DbError);
    EXPECT_EQ(db.stored(QStringLiteral("select count(*) from tdoc_d")).value(0), QStringLiteral("7"));
}

TEST_F(Docs, StatusDisplayFollowsTheHeaderRow)
{
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"));
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_EQ(w->Editable, 1);
    EXPECT_EQ(w->client_dttable->recordCount(), 2);
    EXPECT_EQ(w->Label2->text(), QStringLiteral("制单: 张三 2026-12-01"));
    EXPECT_EQ(w->taskButton()->text(), QStringLiteral("收费单--D001"));

    // The header query brings another document: the after-scroll display runs.
    w->client_hdtable->close();
    w->client_hdtable->setCommandText(QStringLiteral("select * from tdoc_h where doccode in ('D001','D002') order by doccode"));
    w->client_hdtable->open();
    w->client_hdtable->last();
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("已确认"));
    EXPECT_EQ(w->Editable, 0);
    for (const QString& name : doc::statusButtons(TemplateKind::Type05))
        EXPECT_TRUE(w->button(name)->isHidden()) << name.toStdString();
    EXPECT_FALSE(w->BT_cancel->isHidden()); // type 5 never touches "取消"
    EXPECT_EQ(w->dbg1->allowedOperations(), zx::DataGrid::Operations{});
    EXPECT_EQ(w->client_dttable->recordCount(), 1);
    EXPECT_EQ(w->Label2->text(), QStringLiteral("制单: 张三 2026-12-02  单据确认: 李四 2026-12-03"));
    EXPECT_EQ(w->taskButton()->text(), QStringLiteral("收费单--D002"));

    // Back to the open one: the rights come back.
    w->client_hdtable->first();
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    for (const QString& name : doc::statusButtons(TemplateKind::Type05))
        EXPECT_FALSE(w->button(name)->isHidden()) << name.toStdString();
    EXPECT_EQ(w->dbg1->allowedOperations(), zx::DataGrid::AllOperations);

    // A new document: no creator line of the one before, no stored rows of its own.
    w->client_hdtable->append();
    w->client_hdtable->fieldByName(QStringLiteral("doccode"))->setAsString(doc::NewDocCode);
    w->client_hdtableAfterScroll();
    EXPECT_EQ(w->Label2->text(), QString());
    EXPECT_EQ(w->client_dttable->recordCount(), 0);
    EXPECT_EQ(w->taskButton()->text(), QStringLiteral("收费单--新单"));
}

TEST_F(Docs, StatusBetweenAndGridRules)
{
    // Between P and Q: nothing of the display changes, the rows are still reloaded.
    db.run(QStringLiteral("update gform set postdocstatus=5 where formid=7001; update tdoc_h set docstatus=3 where doccode='D002'"));
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"));
    w->client_hdtable->close();
    w->client_hdtable->setCommandText(QStringLiteral("select * from tdoc_h where doccode in ('D001','D002') order by doccode"));
    w->client_hdtable->open();
    w->client_hdtable->last();
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_EQ(w->Editable, 1);
    EXPECT_EQ(w->client_dttable->recordCount(), 1);

    // Type 5 without row buttons and without "保存": the grid keeps its operations.
    DocWindow* bare = open(Kind::Type05, 7001, QStringLiteral("D001"), [](DocWindow& d) { d.withoutRowRights = true; });
    bare->BT_save->hide();
    bare->Rights[QStringLiteral("BT_save")] = false;
    bare->dbg1->setAllowedOperations(zx::DataGrid::OpUpdate | zx::DataGrid::OpDelete);
    bare->client_hdtable->refresh();
    bare->client_hdtableAfterScroll();
    EXPECT_EQ(bare->dbg1->allowedOperations(), zx::DataGrid::OpUpdate | zx::DataGrid::OpDelete);

    // Type 8 without row rights still gets all four after a move.
    DocWindow* three = open(Kind::Type08, 7002, QStringLiteral("T001"), [](DocWindow& d) { d.withoutRowRights = true; });
    three->dbg1->setAllowedOperations({});
    three->client_hdtableAfterScroll();
    EXPECT_EQ(three->dbg1->allowedOperations(), zx::DataGrid::AllOperations);
}

TEST_F(Docs, OpeningStatusIsNotTheScrollDisplay)
{
    // A query-only type 5 form: the row buttons hidden, yet an open document is editable
    // with all four operations.
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"), [](DocWindow& d) { d.withoutRowRights = true; });
    EXPECT_EQ(w->dbg1->allowedOperations(), zx::DataGrid::AllOperations);
    EXPECT_TRUE(w->BT_ADD->isHidden());
    EXPECT_EQ(w->Editable, 1);

    // Type 8 leaves dbg1's operations of an unconfirmed document alone; a confirmed
    // document's grid takes no edit, and its "取消" is hidden.
    const auto presetUpdate = [](DocWindow& d) { d.dbg1->setAllowedOperations(zx::DataGrid::OpUpdate); };
    DocWindow* unconfirmed = open(Kind::Type08, 7002, QStringLiteral("T001"), presetUpdate);
    EXPECT_EQ(unconfirmed->dbg1->allowedOperations(), zx::DataGrid::OpUpdate);
    db.run(QStringLiteral("update tdoc_h set docstatus=1 where doccode='T001'"));
    DocWindow* t = open(Kind::Type08, 7002, QStringLiteral("T001"), presetUpdate);
    EXPECT_EQ(t->dbg1->allowedOperations(), zx::DataGrid::Operations{});
    EXPECT_TRUE(t->BT_cancel->isHidden());
    EXPECT_FALSE(t->BT_adddoc->isHidden());
    EXPECT_EQ(t->statusLable->text(), QStringLiteral("已确认"));
}

TEST_F(Docs, NewDocumentLoadsNoStoredRows)
{
    // Rows stored under the placeholder or an empty code are no new document's rows.
    DocWindow* five = open(Kind::Type05, 7001, QString());
    EXPECT_EQ(five->client_dttable->recordCount(), 0);
    EXPECT_EQ(five->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_EQ(five->taskButton()->text(), QStringLiteral("收费单--新单"));
    DocWindow* eight = open(Kind::Type08, 7002, QString());
    EXPECT_EQ(eight->client_dttable->recordCount(), 0);
    eight->client_detailtable->setFiltered(false);
    EXPECT_EQ(eight->client_detailtable->recordCount(), 0);

    // A stored document's sub-detail rows are loaded and filtered to the current detail row.
    DocWindow* t = open(Kind::Type08, 7002, QStringLiteral("T001"));
    EXPECT_EQ(t->client_detailtable->recordCount(), 2);
    t->client_detailtable->setFiltered(false);
    EXPECT_EQ(t->client_detailtable->recordCount(), 3);
}

TEST_F(Docs, NewDocumentWithHigherEnteredStatusIsNotDelivered)
{
    db.run(QStringLiteral("update gform set predocstatus=1, postdocstatus=2 where formid=7004"));
    DocWindow* w = open(Kind::Type16, 7004, QString());
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未送达"));
    EXPECT_TRUE(w->BT_save->isHidden());
    EXPECT_TRUE(w->BT_postdata->isHidden());
    EXPECT_EQ(w->Editable, 0);
}

TEST_F(Docs, WindowWritesItsLogRow)
{
    DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
    w->writeLog(doc::LogEvent::Modified);
    EXPECT_EQ(db.stored(QStringLiteral("select formid, formname, doccode, docstatus, usercode, username, event from log_tdoc_h")),
              QStringList{QStringLiteral("7002|三级单|T001|0|u1|张三|修改")});
}

} // namespace
