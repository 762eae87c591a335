// The shared frame: what its table of differences shows, the size toggle, the freeze rule,
// closing, the link arguments, the dialogs' form type, and an Init that fails.
#include "support/DocFixture.h"

#include "platform/widgets/GridColumn.h"
#include "platform/widgets/TaskButton.h"
#include "shell/myprintformat.h"
#include "templates/frame/DocumentFrame.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QTimer>

using namespace zx;
using namespace zx::test;
using Kind = TemplateKind;

namespace {

// Each table of differences gives a template its own row; a template the table does not
// serve has none there, rather than another template's.
TEST(TemplateTables, EachTableGivesItsTemplatesTheirOwnRowAndNoneToTheOthers)
{
    for (std::size_t i = 0; i < TemplateKinds; ++i) {
        const auto k = TemplateKind(i);
        EXPECT_EQ(TemplateFrame::traits(k).kind, k) << i;
        if (i < PanelKinds)
            EXPECT_EQ(FieldPanel::traits(k).kind, k) << i;
        else
            EXPECT_THROW(FieldPanel::traits(k), std::logic_error) << i;
        if (isDocumentKind(k)) {
            EXPECT_EQ(DocumentFrame::docTraits(k).kind, k) << i;
            EXPECT_EQ(doc::lifecycleTraits(k).kind, k) << i;
            EXPECT_FALSE(doc::statusButtons(k).isEmpty()) << i;
        } else {
            EXPECT_THROW(DocumentFrame::docTraits(k), std::logic_error) << i;
            EXPECT_THROW(doc::lifecycleTraits(k), std::logic_error) << i;
            EXPECT_THROW(doc::statusButtons(k), std::logic_error) << i;
        }
    }
}

TEST_F(Docs, FrameShowsWhatTheTableSays)
{
    DocWindow sixteen(Kind::Type16);
    EXPECT_FALSE(sixteen.N_excel->isEnabled());
    EXPECT_TRUE(sixteen.N_excel->isVisible());
    EXPECT_FALSE(sixteen.BT_ADD->isVisibleTo(&sixteen));
    EXPECT_EQ(sixteen.statusLable->text(), QStringLiteral("未确认"));
    DocWindow op(Kind::Type22);
    EXPECT_TRUE(op.BT_print->isHidden());
    EXPECT_TRUE(op.BT_link->isHidden());
    DocWindow five(Kind::Type05);
    EXPECT_EQ(five.BT_find->text(), QStringLiteral("清单"));
    EXPECT_EQ(five.dbg1->dataSet(), five.client_dttable);
    EXPECT_EQ(five.dbg1->contextMenuPolicy(), Qt::CustomContextMenu);
    DocWindow eight(Kind::Type08);
    EXPECT_EQ(eight.dbg1->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(Docs, SizeToggleAlternatesUntilMoved)
{
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"));
    // Top and left 0, 0 equal the starting toggle position: the standard bounds.
    w->move(0, 0);
    w->AC_fill->trigger();
    EXPECT_EQ(w->geometry(), QRect(ListFrame::DesignLeft, ListFrame::DesignTop, ListFrame::DesignWidth,
                                   ListFrame::DesignHeight));
    w->AC_fill->trigger();
    const QPoint filled = w->pos();
    EXPECT_EQ(QPoint(w->FilledLeft, w->FilledTop), filled);
    w->AC_fill->trigger();
    EXPECT_EQ(w->size(), QSize(ListFrame::DesignWidth, ListFrame::DesignHeight));
    // Moved in between: the next toggle fills again.
    w->move(300, 200);
    w->AC_fill->trigger();
    EXPECT_EQ(w->pos(), filled);
}

TEST_F(Docs, FreezeRulePerTemplate)
{
    DocWindow* five = open(Kind::Type05, 7001, QStringLiteral("D001"));
    const int last = five->dbg1->columnCount() - 1;
    ASSERT_GT(last, 1);
    five->dbg1->setSelectedIndex(0);
    five->FrosenClick();
    EXPECT_EQ(five->dbg1->frozenColumns(), 0);
    five->dbg1->setSelectedIndex(last);
    five->FrosenClick();
    EXPECT_EQ(five->dbg1->frozenColumns(), last); // all but the last

    DocWindow* report = open(Kind::Type05, 7001, QStringLiteral("D001"));
    DocWindow list(Kind::Type18);
    list.dbg1->setDataSet(report->client_dttable);
    for (int i = 0; i < report->dbg1->columnCount(); ++i)
        list.dbg1->addColumn(report->dbg1->column(i)->fieldName());
    list.dbg1->setSelectedIndex(list.dbg1->columnCount() - 1);
    list.FrosenClick();
    EXPECT_EQ(list.dbg1->frozenColumns(), 0); // the last column: nothing changes
    list.dbg1->setSelectedIndex(1);
    list.FrosenClick();
    EXPECT_EQ(list.dbg1->frozenColumns(), 1);
    list.FrosenFreeClick();
    EXPECT_EQ(list.dbg1->frozenColumns(), 0);
}

TEST_F(Docs, CloseDiscardsChangesAndFreesDatasets)
{
    DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
    QPointer<DataSet> head = w->client_hdtable, detail = w->client_dttable, third = w->client_detailtable;
    QPointer<TaskButton> strip = w->taskButton();
    w->client_dttable->first();
    w->client_dttable->edit();
    w->client_dttable->fieldByName(QStringLiteral("itemname"))->setAsString(QStringLiteral("改过"));
    QPointer<DocWindow> guard(w);
    w->close();
    EXPECT_FALSE(head);
    EXPECT_FALSE(detail);
    EXPECT_FALSE(third);
    w->close(); // a second request frees nothing twice
    flushDeletes();
    EXPECT_FALSE(guard);
    EXPECT_FALSE(strip);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(db.stored(QStringLiteral("select itemname from tdoc_d where rowid='r4'")), QStringList{QStringLiteral("物业费")});
}

TEST_F(Docs, LinkArgumentsPerTemplate)
{
    // A link that opens the customer list preset with a value of the document: the link
    // service finds the value in the records the template passes, and the row that
    // receives a returned value follows the template's row source.
    db.run(QStringLiteral(R"(
insert into _sysfunclink (origformid, origformtype, sortid, linkdescribe, linkformid, linkformtype, origfields,
  linkfields, link_datafields, self_datafields)
values ('7001', 5, 1, '客户', '7010', 1, 'itemname', 'cltname', 'cltname', 'itemname'),
       ('7002', 8, 1, '客户', '7010', 1, 'itemname', 'cltname', 'cltname', 'cltname');
)"));
    struct Opened {
        QString sql;
        DataSet* target = nullptr;
        bool canReturn = false;
    };
    auto follow = [](DocWindow* w) {
        Opened o;
        QAction* entry = w->linkmenu->actions().value(0);
        EXPECT_TRUE(entry);
        if (!entry)
            return o;
        w->PopupMenuItemsClick(entry);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<ListFrame*>(top); t && t != w && !t->isClosed() && t->FormId == 7010) {
                o = {t->client_hdtable->commandText(), t->TargetData.data(), t->returnVisible()};
                t->close();
            }
        return o;
    };
    // Type 5 passes its detail rows and has values returned into the detail row.
    DocWindow* five = open(Kind::Type05, 7001, QStringLiteral("D001"));
    Opened o = follow(five);
    EXPECT_TRUE(o.sql.contains(QStringLiteral("'物业费'"))) << o.sql.toStdString();
    EXPECT_EQ(o.target, five->client_dttable);
    EXPECT_TRUE(o.canReturn);
    // Type 8 has them returned into the header; a confirmed document returns nothing.
    DocWindow* eight = open(Kind::Type08, 7002, QStringLiteral("T001"));
    eight->Editable = 0;
    o = follow(eight);
    EXPECT_EQ(o.target, eight->client_hdtable);
    EXPECT_FALSE(o.canReturn);
}

// (A report row always has its name: the table refuses a null one.)
TEST_F(Docs, NullLinkCaptionReadsEmpty)
{
    db.run(QStringLiteral(R"(
insert into _sysfunclink (origformid, origformtype, sortid, linkdescribe, linkformid, linkformtype, hotkey)
values ('7001', 5, 4, null, '7010', 1, null);
)"));
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"));
    ASSERT_TRUE(w->isVisible()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(w->linkmenu->actions().size(), 1);
    EXPECT_EQ(w->linkmenu->actions().first()->text(), QString());
}

TEST_F(Docs, DialogsOfTheDocumentListUseItsListType)
{
    DocWindow list(Kind::Type09);
    list.FormId = 7001;
    list.ListType = 15;
    list.FormType = 9;
    Tprintformat::setDesignerRunner([](zx::report::Designer&) {});
    int seenType = -1;
    // The report dialog is modal: look at it as it opens.
    QTimer::singleShot(0, [&seenType] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Tprintformat*>(top)) {
                seenType = d->FormType;
                d->close();
            }
    });
    list.initDefinitionsForTest();
    list.printdesignClick();
    EXPECT_EQ(seenType, 15);
    EXPECT_EQ(list.FormType, 9);
    Tprintformat::setDesignerRunner(nullptr);
}

TEST_F(Docs, InitThatFailsShowsTheErrorAndFreesTheWindow)
{
    QPointer<DocWindow> w = open(Kind::Type05, 9999, QString());
    EXPECT_FALSE(messages.shown().isEmpty());
    ASSERT_TRUE(w.isNull() || w->isClosed());
    EXPECT_FALSE(w && w->isVisible());
    flushDeletes();
    EXPECT_TRUE(w.isNull());
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TaskButton*>(top));
}

} // namespace
