// The demo's documents and what they post, as a clerk works with them: the ledgers agree
// with the confirmed documents after every command, amounts are whole fen, a number past
// what a column holds is refused at entry, a processed document is not un-confirmed, a
// three-table document's header never stands over rows it does not add up, and a row-id
// counter set back does not block saving.
#include "support/DocFixture.h"

#include "shell/FormFactory.h"
#include "templates/documents/MyType05.h"
#include "templates/documents/MyType08.h"
#include "templates/documents/MyType16.h"
#include "templates/frame/DocLifecycle.h"
#include "templates/frame/DocumentFrame.h"
#include "templates/frame/Tcheckpost.h"

#include <QFile>

#include <cmath>
#include <functional>
#include <limits>

namespace zx::test {
namespace {

class Postings : public ::testing::Test {
protected:
    void SetUp() override
    {
        signIn(db.conn(), 1, {QStringLiteral("admin"), QStringLiteral("管理员")});
        Tcheckpost::modalRunner() = [](Tcheckpost&) { return int(QDialog::Accepted); };
    }
    void TearDown() override
    {
        Tcheckpost::modalRunner() = nullptr;
        closeTemplateWindows();
        delete mainform.data();
    }

    DocumentFrame* open(int type, int formId, const QString& code)
    {
        auto* w = qobject_cast<DocumentFrame*>(zx::openForm(
            type,
            [&](zx::FormTemplate& f) {
                f.FormId = formId;
                f.DocCode = code;
            },
            false));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // What the agreement script reports: nothing when every posting agrees.
    QStringList disagreements()
    {
        QFile f(sourcePath(QStringLiteral("scripts/check-postings.sql")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return db.stored(QString::fromUtf8(f.readAll()));
    }

    void confirm(DocumentFrame* w)
    {
        messages.answer(true);
        w->BT_postdataClick();
    }

    static void setField(zx::DataSet* ds, const char* field, const QVariant& v)
    {
        if (ds->state() == zx::DataSetState::Browse)
            ds->edit();
        ds->fieldByName(QString::fromLatin1(field))->setValue(v);
        ds->post();
    }

    QString text(const QString& sql) { return db.conn().scalar(sql).toString(); }

    TestDb db{demoScripts(), QStringLiteral("postings")};
    ScriptedMessages messages;
};

// A day's work on the demo's documents: after each command the fee ledger, the arrears,
// the meter usages and the deposits agree with the documents confirmed at that moment,
// for the customer a document had as for the one it has now.
TEST_F(Postings, TheLedgersAgreeWithTheDocumentsAfterEveryCommand)
{
    ASSERT_EQ(disagreements(), QStringList()) << "the demo starts in agreement";
    DocumentFrame* charge = open(5, 2001, QStringLiteral("SF00000002"));
    DocumentFrame* meters = open(8, 2005, QStringLiteral("CB00000001"));
    DocumentFrame* deposit = open(16, 2007, QStringLiteral("YJ00000001"));
    ASSERT_TRUE(charge && meters && deposit);
    const struct {
        const char* step;
        std::function<void()> run;
        const char* expected; // a posting the step leaves, read by the query after it
        const char* query;
    } cases[] = {
        {"确认 收费登记", [&] { confirm(charge); }, "2|288.24",
         "select count(*) || '|' || sum(amount) from feeledger where doccode='SF00000002'"},
        {"取消", [&] { charge->BT_cancelClick(); }, "0|42.0",
         "select (select count(*) from feeledger where doccode='SF00000002') || '|' "
         "|| (select amount from cltarrears where cltcode='K0003')"},
        {"换客户后确认",
         [&] {
             setField(charge->client_hdtable, "cltcode", QStringLiteral("K0004"));
             confirm(charge);
         },
         "42.0|1074.24",
         "select (select amount from cltarrears where cltcode='K0003') || '|' "
         "|| (select amount from cltarrears where cltcode='K0004')"},
        {"取消后删单",
         [&] {
             charge->BT_cancelClick();
             messages.answer(true);
             charge->BT_deldocClick();
         },
         "0|786.0",
         "select (select count(*) from chargedoc_h where doccode='SF00000002') || '|' "
         "|| (select amount from cltarrears where cltcode='K0004')"},
        {"确认 抄表登记", [&] { confirm(meters); }, "46",
         "select sum(usage) from meterusage where doccode='CB00000001'"},
        {"抄表登记 删除", [&] { db.run(QStringLiteral("delete from meterdoc_h where doccode='CB00000001'")); }, "0",
         "select count(*) from meterusage"},
        {"确认 押金收据", [&] { confirm(deposit); }, "K0003|2000.0",
         "select cltcode || '|' || amount from cltdeposit where doccode='YJ00000001'"},
        {"押金收据 取消确认", [&] { db.run(QStringLiteral("update depositdoc_h set docstatus=0 where doccode='YJ00000001'")); },
         "0", "select count(*) from cltdeposit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        c.run();
        EXPECT_EQ(text(QString::fromUtf8(c.query)), QString::fromUtf8(c.expected))
            << messages.texts().join('|').toStdString();
        EXPECT_EQ(disagreements(), QStringList());
    }
}

// Amounts are rounded to the fen at the line, a usage to the decimals of its readings;
// the header holds the sum of its stored lines, the ledger the same amounts.
TEST_F(Postings, AmountsAreWholeFenAndUsagesKeepTheirReadingsDecimals)
{
    auto* w = qobject_cast<Ttype05*>(open(5, 2001, QString()));
    ASSERT_NE(w, nullptr);
    setField(w->client_hdtable, "cltcode", QStringLiteral("K0001"));
    zx::DataSet* d = w->client_dttable;
    const struct {
        double price, quantity, amount;
    } lines[] = {{0.62, 88.8, 55.06}, {0.62, 0.1, 0.06}, {0.62, 0.1, 0.06}, {0.62, 0.1, 0.06}};
    for (const auto& l : lines) {
        w->BT_ADDClick();
        d->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F03"));
        d->fieldByName(QStringLiteral("price"))->setValue(l.price);
        d->fieldByName(QStringLiteral("quantity"))->setValue(l.quantity);
        d->post();
        EXPECT_EQ(d->fieldByName(QStringLiteral("totalmoney"))->asFloat(), l.amount);
    }
    confirm(w);
    const QString code = w->headText(QStringLiteral("doccode"));
    EXPECT_EQ(db.stored(QStringLiteral("select totalmoney from chargedoc_d where doccode='%1' order by docitem").arg(code)),
              QStringList({"55.06", "0.06", "0.06", "0.06"}));
    EXPECT_EQ(text(QStringLiteral("select totalmoney from chargedoc_h where doccode='%1'").arg(code)),
              QStringLiteral("55.24"));
    EXPECT_EQ(text(QStringLiteral("select round(sum(amount), 2) from feeledger where doccode='%1'").arg(code)),
              QStringLiteral("55.24"));
    EXPECT_EQ(disagreements(), QStringList());

    auto* m = qobject_cast<Ttype08*>(open(8, 2005, QStringLiteral("CB00000001")));
    ASSERT_NE(m, nullptr);
    zx::DataSet* s = m->client_detailtable;
    s->first();
    setField(s, "lastread", 100.1);
    setField(s, "thisread", 107.4);
    EXPECT_EQ(s->fieldByName(QStringLiteral("usage"))->asFloat(), 7.3);
    m->BT_saveClick();
    EXPECT_EQ(db.stored(QStringLiteral("select usage, typeof(usage) from meterdoc_s where detailrowid='090011'")),
              QStringList{QStringLiteral("7.3|real")});
    EXPECT_EQ(db.stored(QStringLiteral("select usage from meterdoc_d where rowid='090001'")),
              QStringList{QStringLiteral("25.3")});
    EXPECT_EQ(db.stored(QStringLiteral("select totalusage from meterdoc_h where doccode='CB00000001'")),
              QStringList{QStringLiteral("41.3")});
}

// A number that is not finite, or past what its field keeps to the fen (a double holds 15
// digits: an amount shown with 2 decimals stays below 10^13), typed or computed, is
// refused at entry with the caption of the field it would go into; nothing of it is
// stored, and the header holds the sum of its lines.
TEST_F(Postings, ANumberPastWhatItsFieldHoldsIsRefusedAtEntry)
{
    auto* w = qobject_cast<Ttype05*>(open(5, 2001, QString()));
    ASSERT_NE(w, nullptr);
    setField(w->client_hdtable, "cltcode", QStringLiteral("K0001"));
    zx::DataSet* d = w->client_dttable;
    zx::Field* header = w->client_hdtable->fieldByName(QStringLiteral("totalmoney"));
    const auto line = [d](const char* field) { return d->fieldByName(QString::fromLatin1(field))->asFloat(); };
    w->BT_ADDClick();
    d->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F04"));
    d->fieldByName(QStringLiteral("price"))->setValue(150);
    d->fieldByName(QStringLiteral("quantity"))->setValue(2);
    d->post();
    const struct {
        const char* field;
        QVariant value;
        const char* caption; // the field named in the refusal; nullptr: taken
    } cases[] = {
        {"quantity", QStringLiteral("inf"), "数量"},
        {"quantity", QStringLiteral("nan"), "数量"},
        {"quantity", std::numeric_limits<double>::infinity(), "数量"},
        {"quantity", QStringLiteral("9e305"), "数量"},
        {"quantity", QStringLiteral("1e12"), "金额"},  // 150 times it is 1.5e14
        {"price", QStringLiteral("1e14"), "单价"},
        {"price", 9.9e12, "金额"},                     // twice it
        {"quantity", QStringLiteral("66666666666.66"), nullptr}, // 9999999999999.00
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        const double quantity = line("quantity"), price = line("price"), amount = line("totalmoney");
        d->edit();
        try {
            d->fieldByName(QString::fromLatin1(c.field))->setValue(c.value);
            d->post();
            EXPECT_EQ(c.caption, nullptr) << "taken";
        } catch (const zx::Error& e) {
            ASSERT_NE(c.caption, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.caption))) << e.message().toStdString();
            EXPECT_EQ(line("quantity"), quantity) << "the entry is refused whole";
            EXPECT_EQ(line("price"), price);
            EXPECT_EQ(line("totalmoney"), amount);
            d->cancel();
        }
        EXPECT_TRUE(std::isfinite(line("totalmoney")));
        EXPECT_EQ(header->asFloat(), d->sum(QStringLiteral("totalmoney")));
    }
    EXPECT_EQ(line("totalmoney"), 9999999999999.0);

    // Lines each inside the bound whose sum is past it: the line that would carry the
    // header past it is refused, naming the header's field.
    w->BT_ADDClick();
    d->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F04"));
    d->fieldByName(QStringLiteral("price"))->setValue(150);
    const QVariant quantity = d->fieldByName(QStringLiteral("quantity"))->value();
    try {
        d->fieldByName(QStringLiteral("quantity"))->setValue(1);
        d->post();
        ADD_FAILURE() << "taken";
    } catch (const zx::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("合计金额"))) << e.message().toStdString();
    }
    EXPECT_EQ(d->fieldByName(QStringLiteral("quantity"))->value(), quantity) << "the entry is refused whole";
    EXPECT_EQ(line("totalmoney"), 0);
    EXPECT_EQ(header->asFloat(), d->sum(QStringLiteral("totalmoney")));
    d->deleteRecord();
    EXPECT_EQ(header->asFloat(), 9999999999999.0);

    w->BT_saveClick();
    const QString code = w->headText(QStringLiteral("doccode"));
    EXPECT_EQ(db.stored(QStringLiteral("select h.totalmoney || '|' || sum(d.totalmoney) || '|' || count(*) from chargedoc_h h "
                                       "join chargedoc_d d on d.doccode = h.doccode where h.doccode='%1'")
                            .arg(code)),
              QStringList{QStringLiteral("9999999999999.0|9999999999999.0|1")});
}

// A typed amount whose sum the header cannot keep is refused whole: the line keeps the
// amount it had, and the header the sum of the lines.
TEST_F(Postings, ATypedAmountWhoseSumIsPastTheHeaderIsRefused)
{
    auto* w = qobject_cast<Ttype05*>(open(5, 2003, QString()));
    ASSERT_NE(w, nullptr);
    zx::DataSet* d = w->client_dttable;
    zx::Field* amount = d->fieldByName(QStringLiteral("totalmoney"));
    for (const double typed : {6e12, 6e12}) {
        w->BT_ADDClick();
        d->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F01"));
        const QVariant before = amount->value();
        try {
            amount->setValue(typed);
            d->post();
        } catch (const zx::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("票面金额"))) << e.message().toStdString();
            EXPECT_EQ(amount->value(), before) << "the entry is refused whole";
        }
        EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("totalmoney"))->asFloat(),
                  d->sum(QStringLiteral("totalmoney")));
    }
    EXPECT_EQ(d->sum(QStringLiteral("totalmoney")), 6e12);
}

// 取消 takes back a confirmation only: a document processed further stays as it is; and
// a document stored as confirmed is not confirmed (posted) again by a window that shows it.
TEST_F(Postings, ProcessedDocumentsStayAndConfirmedOnesAreNotConfirmedAgain)
{
    const QString log = QStringLiteral("select count(*) from log_chargedoc_h where doccode='%1'");
    DocumentFrame* processed = open(5, 2001, QStringLiteral("SF00000005"));
    ASSERT_EQ(processed->statusLable->text(), QStringLiteral("已处理"));
    const QString before = text(QStringLiteral("select docstatus || '|' || ifnull(postname,'') from chargedoc_h "
                                               "where doccode='SF00000005'"));
    processed->BT_cancelClick();
    EXPECT_EQ(messages.texts(), QStringList{doc::NotCancellable});
    EXPECT_EQ(text(QStringLiteral("select docstatus || '|' || ifnull(postname,'') from chargedoc_h "
                                  "where doccode='SF00000005'")),
              before);
    EXPECT_EQ(processed->statusLable->text(), QStringLiteral("已处理"));

    messages.clear();
    DocumentFrame* confirmed = open(5, 2001, QStringLiteral("SF00000001"));
    const QString logged = text(log.arg(QStringLiteral("SF00000001")));
    db.run(QStringLiteral("update feeledger set amount = amount where doccode='SF00000001'"));
    confirm(confirmed);
    EXPECT_EQ(messages.texts(), QStringList{doc::NotConfirmable});
    EXPECT_EQ(text(log.arg(QStringLiteral("SF00000001"))), logged);
    EXPECT_EQ(disagreements(), QStringList());
}

// Two windows on one meter document. B stores a new reading; A, which read the document
// before, saves a change of its header: the header stored holds the sums of the rows
// stored, and A shows header, rooms and meters as stored.
TEST_F(Postings, AStaleThreeTableWindowStoresNoHeaderOverRowsItNeverSaw)
{
    auto* a = qobject_cast<Ttype08*>(open(8, 2005, QStringLiteral("CB00000001")));
    auto* b = qobject_cast<Ttype08*>(open(8, 2005, QStringLiteral("CB00000001")));
    ASSERT_TRUE(a && b);
    b->client_detailtable->first();
    setField(b->client_detailtable, "thisread", 300);
    b->BT_saveClick();
    const char* sums = "select h.totalusage || '|' || (select sum(usage) from meterdoc_d where doccode=h.doccode) || '|' "
                       "|| (select sum(usage) from meterdoc_s where doccode=h.doccode) from meterdoc_h h "
                       "where doccode='CB00000001'";
    ASSERT_EQ(text(QString::fromLatin1(sums)), QStringLiteral("214.0|214.0|214.0"));
    for (int save = 0; save < 2; ++save) {
        setField(a->client_hdtable, "building", QStringLiteral("1栋") + QString(save + 1, QLatin1Char('A')));
        a->BT_saveClick();
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(text(QString::fromLatin1(sums)), QStringLiteral("214.0|214.0|214.0"));
        EXPECT_EQ(a->client_hdtable->fieldByName(QStringLiteral("totalusage"))->asFloat(), 214);
        EXPECT_EQ(a->client_dttable->sum(QStringLiteral("usage")), 214);
        a->client_dttable->first();
        a->followDetailRow();
        a->client_detailtable->first();
        EXPECT_EQ(a->client_detailtable->fieldByName(QStringLiteral("thisread"))->asFloat(), 300);
    }
    confirm(a);
    EXPECT_EQ(text(QStringLiteral("select sum(usage) from meterusage where doccode='CB00000001'")), QStringLiteral("214"));
    EXPECT_EQ(disagreements(), QStringList());
}

// 取消 in a meter document after a meter was added and another deleted: the sums are
// carried again from the rows left, meters into the room and rooms into the header.
TEST_F(Postings, CancelInAThreeTableDocumentCarriesTheSumsAgain)
{
    auto* w = qobject_cast<Ttype08*>(open(8, 2005, QStringLiteral("CB00000001")));
    ASSERT_NE(w, nullptr);
    zx::DataSet* d = w->client_dttable;
    zx::DataSet* s = w->client_detailtable;
    d->first();
    w->followDetailRow();
    s->append();
    s->fieldByName(QStringLiteral("lastread"))->setValue(50);
    s->fieldByName(QStringLiteral("thisread"))->setValue(57);
    s->post();
    s->first();
    s->deleteRecord();
    w->BT_cancelClick();
    const double room = d->fieldByName(QStringLiteral("usage"))->asFloat();
    EXPECT_EQ(room, s->sum(QStringLiteral("usage")));
    EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("totalusage"))->asFloat(), d->sum(QStringLiteral("usage")));
    EXPECT_EQ(room, 18 + 7);
}

// A row-id counter standing behind the ids a table stores: the next row takes the first
// id the table does not hold, and the save stores it.
TEST_F(Postings, ARowIdCounterBehindStoredIdsSkipsThem)
{
    db.run(QStringLiteral("insert into chargedoc_d (rowid, doccode) values ('100001', 'X'), ('100002', 'X');"
                          "insert into meterdoc_s (detailrowid, rowid, doccode) values ('100001', 'x', 'X'),"
                          " ('100002', 'x', 'X');"));
    const struct {
        int type, form;
        const char* code;
        const char* table;
        const char* column;
        const char* expected;
    } cases[] = {
        {5, 2001, "SF00000002", "chargedoc_d", "rowid", "100003"},
        {8, 2005, "CB00000001", "meterdoc_s", "detailrowid", "100003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        db.run(QStringLiteral("update _sysParameters set nodeid=100000 where nodename='rowid'"));
        DocumentFrame* w = open(c.type, c.form, QString::fromLatin1(c.code));
        zx::DataSet* rows = c.type == 8 ? w->client_detailtable : w->client_dttable;
        w->client_dttable->first();
        w->followDetailRow();
        rows->append();
        if (c.type == 8) {
            rows->fieldByName(QStringLiteral("thisread"))->setValue(1);
        } else {
            rows->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F05"));
            rows->fieldByName(QStringLiteral("quantity"))->setValue(1);
        }
        rows->post();
        EXPECT_EQ(rows->fieldByName(QString::fromLatin1(c.column))->asString(), QString::fromLatin1(c.expected));
        w->BT_saveClick();
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(text(QStringLiteral("select doccode from %1 where %2='%3'")
                           .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column), QString::fromLatin1(c.expected))),
                  QString::fromLatin1(c.code));
    }
}

// 确认 names the confirmer on the status line at once, in every kind of document, not
// only after the document is opened again.
TEST_F(Postings, ConfirmNamesTheConfirmerOnTheStatusLineAtOnce)
{
    struct Case {
        int type;
        int formId;
        const char* code;
    };
    const Case cases[] = {{5, 2001, "SF00000002"}, {8, 2005, "CB00000001"}, {16, 2007, "YJ00000001"}};
    for (const Case& c : cases) {
        DocumentFrame* w = open(c.type, c.formId, QString::fromLatin1(c.code));
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(w->Label2->text().contains(QStringLiteral("单据确认"))) << c.code;
        confirm(w);
        EXPECT_EQ(messages.texts(zx::MessageKind::Error), QStringList()) << c.code;
        EXPECT_TRUE(w->Label2->text().contains(QStringLiteral("单据确认: 管理员"))) << w->Label2->text().toStdString();
        closeTemplateWindows();
    }
}

// After 取消 the status line no longer names the confirmer; a window without a document
// (after 删单) offers no report to print.
TEST_F(Postings, CancelClearsTheConfirmerAndAWindowWithoutADocumentPrintsNothing)
{
    DocumentFrame* w = open(5, 2001, QStringLiteral("SF00000001"));
    ASSERT_NE(w, nullptr);
    const auto reports = [w] {
        QStringList out;
        for (const QAction* a : w->printmenu->actions())
            if (!a->isSeparator() && !a->data().toString().isEmpty())
                out << a->text() + (a->isEnabled() ? QString() : QStringLiteral("(off)"));
        return out;
    };
    ASSERT_EQ(reports(), QStringList{QStringLiteral("收费收据")});
    ASSERT_TRUE(w->Label2->text().contains(QStringLiteral("单据确认"))) << w->Label2->text().toStdString();
    w->BT_cancelClick();
    EXPECT_FALSE(w->Label2->text().contains(QStringLiteral("单据确认"))) << w->Label2->text().toStdString();
    messages.answer(true);
    w->BT_deldocClick();
    ASSERT_LT(w->client_hdtable->currentRow(), 0);
    EXPECT_EQ(reports(), QStringList{QStringLiteral("收费收据(off)")});

    db.run(QStringLiteral("delete from chargedoc_h where doccode='SF00000002'"));
    w = open(5, 2001, QStringLiteral("SF00000002"));
    EXPECT_EQ(reports(), QStringList{QStringLiteral("收费收据(off)")});
}

} // namespace
} // namespace zx::test
