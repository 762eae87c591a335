// Two windows on one document of the demo, of each kind: window B saves a change; window
// A, which read the document before, is refused every command that would write (保存,
// 确认, 取消, 删单) with the message of a document changed meanwhile, and writes nothing.
// Where it refused a command that leaves its edits (取消, 删单) it shows the document as
// stored, header, lines and status together; where it keeps its edits, its own whole.
#include "support/DemoDocuments.h"

#include "shell/FormFactory.h"
#include "templates/documents/MyType05.h"
#include "templates/documents/MyType08.h"
#include "templates/documents/MyType16.h"
#include "templates/frame/DocLifecycle.h"
#include "templates/frame/DocumentFrame.h"
#include "templates/frame/Tcheckpost.h"

#include <functional>

namespace zx::test {
namespace {

class StaleWindows : public DemoDocuments {
protected:
    StaleWindows() : DemoDocuments(QStringLiteral("stalewindows")) {}

    static void setField(zx::DataSet* ds, const QString& field, const QVariant& v)
    {
        if (ds->state() == zx::DataSetState::Browse)
            ds->edit();
        ds->fieldByName(field)->setValue(v);
        ds->post();
    }
};

// One value of a document that both windows change: where it lies in the window, and
// what the database holds of it.
struct Value {
    std::function<zx::DataSet*(DocumentFrame*)> rows; // positioned on the row it lies in
    QString field;
    QString stored;
};

TEST_F(StaleWindows, AWindowThatReadTheDocumentBeforeAnotherSavedItWritesNothing)
{
    const auto firstLine = [](DocumentFrame* w) {
        w->client_dttable->first();
        return w->client_dttable;
    };
    const auto firstMeter = [](DocumentFrame* w) {
        w->client_dttable->first();
        w->followDetailRow();
        w->client_detailtable->first();
        return w->client_detailtable;
    };
    const auto header = [](DocumentFrame* w) { return w->client_hdtable; };
    const struct {
        const char* document;
        int type, formId;
        const char* code;
        Value value;
        const char* header; // the header table, its change counter and status
    } documents[] = {
        {"收费登记", 5, 2001, "SF00000002",
         {firstLine, "quantity", "select quantity from chargedoc_d where rowid='000304'"}, "chargedoc_h"},
        {"抄表登记", 8, 2005, "CB00000001",
         {firstMeter, "thisread", "select thisread from meterdoc_s where detailrowid='090011'"}, "meterdoc_h"},
        {"押金收据", 16, 2007, "YJ00000001",
         {header, "amount", "select amount from depositdoc_h where doccode='YJ00000001'"}, "depositdoc_h"},
    };
    const struct {
        const char* command;
        bool showsStored; // the window then shows the document as stored (else its own edit)
        std::function<void(DocumentFrame*)> run;
    } commands[] = {
        {"保存", false, [](DocumentFrame* w) { w->BT_saveClick(); }},
        {"确认", false,
         [this](DocumentFrame* w) {
             messages.answer(true);
             w->BT_postdataClick();
         }},
        {"取消", true,
         [this](DocumentFrame* w) {
             messages.answer(true); // 押金收据 asks first
             w->BT_cancelClick();
         }},
        {"删单", true,
         [this](DocumentFrame* w) {
             messages.answer(true);
             w->BT_deldocClick();
         }},
    };
    int value = 200;
    for (const auto& d : documents) {
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(d.document) + " " + c.command);
            const QString code = QString::fromLatin1(d.code);
            DocumentFrame* a = open(d.type, d.formId, code);
            DocumentFrame* b = open(d.type, d.formId, code);
            ASSERT_TRUE(a && b);
            const int saved = ++value;
            setField(d.value.rows(b), d.value.field, saved);
            b->BT_saveClick();
            ASSERT_EQ(text(d.value.stored).toDouble(), saved) << messages.texts().join('|').toStdString();
            const QString state = QStringLiteral("select docstatus || '|' || CT || '|' || (select count(*) from log_%1 "
                                                 "where doccode='%2') from %1 where doccode='%2'")
                                      .arg(QString::fromLatin1(d.header), code);
            const QString before = text(state);
            messages.clear();

            setField(d.value.rows(a), d.value.field, 15);
            c.run(a);
            EXPECT_EQ(messages.texts().value(messages.texts().size() - 1), doc::ChangedByOthers)
                << messages.texts().join('|').toStdString();
            EXPECT_EQ(text(d.value.stored).toDouble(), saved);
            EXPECT_EQ(text(state), before) << "nothing written";
            EXPECT_EQ(d.value.rows(a)->fieldByName(d.value.field)->asFloat(), c.showsStored ? saved : 15);
            // Whichever it shows, its header adds up the lines it shows, under their status.
            if (a->hasDetailLines()) {
                const bool charge = d.type == 5;
                EXPECT_DOUBLE_EQ(a->client_hdtable->fieldByName(charge ? QStringLiteral("totalmoney")
                                                                       : QStringLiteral("totalusage"))
                                     ->asFloat(),
                                 a->client_dttable->sum(charge ? QStringLiteral("totalmoney") : QStringLiteral("usage")));
            }
            EXPECT_EQ(a->statusLable->text(), QStringLiteral("未确认"));
        }
    }
}

// A window that shows a document as stored after a refusal works on from there: its
// 取消 of the document another window confirmed meanwhile un-confirms it.
TEST_F(StaleWindows, AfterARefusalTheWindowWorksOnTheDocumentAsStored)
{
    DocumentFrame* a = open(5, 2001, QStringLiteral("SF00000002"));
    DocumentFrame* b = open(5, 2001, QStringLiteral("SF00000002"));
    ASSERT_TRUE(a && b);
    b->client_dttable->last();
    setField(b->client_dttable, QStringLiteral("quantity"), 2);
    messages.answer(true);
    b->BT_postdataClick();
    ASSERT_EQ(text(QStringLiteral("select docstatus || '|' || totalmoney from chargedoc_h where doccode='SF00000002'")),
              QStringLiteral("1|438.24"));
    messages.clear();
    messages.answer(true);
    a->BT_deldocClick();
    EXPECT_EQ(messages.texts().last(), doc::ChangedByOthers);
    EXPECT_EQ(a->statusLable->text(), QStringLiteral("已确认"));
    EXPECT_DOUBLE_EQ(a->client_hdtable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 438.24);
    EXPECT_DOUBLE_EQ(a->client_dttable->sum(QStringLiteral("totalmoney")), 438.24);

    messages.clear();
    a->BT_cancelClick();
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(text(QStringLiteral("select docstatus from chargedoc_h where doccode='SF00000002'")), QStringLiteral("0"));
    EXPECT_EQ(a->statusLable->text(), QStringLiteral("未确认"));
}

} // namespace
} // namespace zx::test
