// 收费登记 as a clerk keys it: a line typed, Down past it and Insert leave no blank line
// that refuses the save; the line typed is stored, nothing else.
#include "support/DocFixture.h"

#include "shell/FormFactory.h"
#include "templates/documents/MyType05.h"

#include <QTest>

using namespace zx;
using namespace zx::test;

namespace {

// Each test gets its own demo database named "blankline", signed in as user 1, with the messages
// the forms show collected in messages.
class BlankLine : public ::testing::Test {
protected:
    void SetUp() override { signIn(db.conn(), 1, {QStringLiteral("admin"), QStringLiteral("管理员")}); }
    void TearDown() override
    {
        // Template windows go first; the main form is then deleted through its pointer, which is
        // null if it is already gone.
        closeTemplateWindows();
        delete mainform.data();
    }
    TestDb db{demoScripts(), QStringLiteral("blankline")};
    ScriptedMessages messages;
};

} // namespace

TEST_F(BlankLine, DownThenInsertAfterATypedLineSavesOnlyThatLine)
{
    // The same keystrokes run twice: once with the typed line still being edited when Down is
    // pressed, once with it already posted.
    for (const bool lastPosted : {false, true}) {
        SCOPED_TRACE(lastPosted ? "the typed line posted first" : "the typed line still new");
        // Form type 5 with FormId 2001 and an empty DocCode opens a new 收费登记; a null cast means it
        // did not open, and the messages say why.
        auto* w = qobject_cast<Ttype05*>(zx::openForm(
            5,
            [](zx::FormTemplate& f) {
                f.FormId = 2001;
                f.DocCode = QString();
            },
            false));
        ASSERT_NE(w, nullptr) << messages.texts().join('|').toStdString();
        zx::DataSet* h = w->client_hdtable;
        h->edit();
        h->fieldByName(QStringLiteral("cltcode"))->setValue(QStringLiteral("K0001"));
        h->fieldByName(QStringLiteral("cltname"))->setValue(QStringLiteral("王建国"));
        h->post();
        zx::DataSet* d = w->client_dttable;
        w->BT_ADD->click();
        const QAbstractItemModel* m = w->dbg1->model();
        int item = -1, qty = -1;
        // The grid's columns are looked up by field name, since their order comes from the form's
        // definition; -1 stays when a field is absent.
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString f = w->dbg1->column(c)->fieldName();
            if (f == QLatin1String("itemcode"))
                item = c;
            if (f == QLatin1String("quantity"))
                qty = c;
        }
        ASSERT_GE(item, 0);
        ASSERT_GE(qty, 0);
        w->dbg1->model()->setData(m->index(0, item), QStringLiteral("F04"));
        w->dbg1->model()->setData(m->index(0, qty), QStringLiteral("1"));
        if (lastPosted)
            d->post();
        w->dbg1->setFocus();
        w->dbg1->setCurrentIndex(m->index(0, item));
        // Down past the only line and Insert would each offer a new blank line; the save below
        // must neither refuse it nor store it.
        QTest::keyClick(w->dbg1, Qt::Key_Down);
        QTest::keyClick(w->dbg1, Qt::Key_Insert);
        w->BT_save->click();
        EXPECT_EQ(messages.texts(), QStringList());
        const QString code = w->headText(QStringLiteral("doccode"));
        // "1|F04" means exactly one stored line, the typed one.
        EXPECT_EQ(db.conn().scalar(QStringLiteral("select count(*) || '|' || group_concat(itemcode) from chargedoc_d "
                                                  "where doccode=?"),
                                   {code})
                      .toString(),
                  QStringLiteral("1|F04"));
        // Cleared and closed so the second pass starts with no messages and no window left open.
        messages.clear();
        w->close();
        closeTemplateWindows();
    }
}
