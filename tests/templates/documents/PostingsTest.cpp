// The demo's documents and what they post, as a clerk works with them: the ledgers agree
// with the confirmed documents after every command, amounts are whole fen, a number past
// what a column holds is refused at entry, a processed document is not un-confirmed, a
// three-table document's header never stands over rows it does not add up, and a row-id
// counter set back does not block saving.
#include "support/DemoDocuments.h"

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

class Postings : public DemoDocuments {
protected:
    Postings() : DemoDocuments(QStringLiteral("postings")) {}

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

// A charge line whose code was never looked up (no name, no price) charges nothing: it
// stops 确认, nothing is posted and the document stays unconfirmed.
TEST_F(Postings, AChargeLineWithoutAPriceStopsTheConfirmation)
{
    auto* w = qobject_cast<Ttype05*>(open(5, 2001, QString()));
    ASSERT_NE(w, nullptr);
    setField(w->client_hdtable, "cltcode", QStringLiteral("K0001"));
    zx::DataSet* d = w->client_dttable;
    w->BT_ADDClick();
    d->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F05"));
    d->fieldByName(QStringLiteral("quantity"))->setValue(1);
    d->post();
    confirm(w);
    const QString code = w->headText(QStringLiteral("doccode"));
    EXPECT_EQ(text(QStringLiteral("select docstatus || '|' || (select count(*) from feeledger f where f.doccode=h.doccode) "
                                  "from chargedoc_h h where doccode='%1'")
                       .arg(code)),
              QStringLiteral("0|0"));
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    EXPECT_EQ(disagreements(), QStringList());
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
        {"price", 9.9e12, "单价"},                     // past what a price kept to 4 decimals holds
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
            d->discardEdit();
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
// before, is refused the save of a change of its header (it would store a header over
// rows it never saw) and shows header, rooms and meters as stored; from there its saves
// store the header with the sums of the rows stored.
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
    setField(a->client_hdtable, "building", QStringLiteral("1栋X"));
    a->BT_saveClick();
    EXPECT_EQ(messages.texts(), QStringList{doc::ChangedByOthers});
    EXPECT_EQ(text(QString::fromLatin1(sums)), QStringLiteral("214.0|214.0|214.0"));
    EXPECT_EQ(text(QStringLiteral("select building from meterdoc_h where doccode='CB00000001'")), QStringLiteral("1栋"));
    EXPECT_EQ(a->headText(QStringLiteral("building")), QStringLiteral("1栋"));
    messages.clear();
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
    // Its receipt let go of it first: a document a receipt names stays.
    db.run(QStringLiteral("update receipt_h set docstatus=0 where doccode='PJ00000001';"
                          "update receipt_h set refcode=null where doccode='PJ00000001'"));
    messages.answer(true);
    w->BT_deldocClick();
    ASSERT_LT(w->client_hdtable->currentRow(), 0);
    EXPECT_EQ(reports(), QStringList{QStringLiteral("收费收据(off)")});

    db.run(QStringLiteral("delete from chargedoc_h where doccode='SF00000002'"));
    w = open(5, 2001, QStringLiteral("SF00000002"));
    EXPECT_EQ(reports(), QStringList{QStringLiteral("收费收据(off)")});
}

// A price or an amount typed with more decimals than it shows is stored as the window
// shows it, in every document kind: a 单价 to four decimals (a tariff), an amount to the
// fen; a line's 单价 × 数量 rounded to the fen is its 金额, the lines add up to the total
// printed under them, and the deposit posted is the one on the receipt.
TEST_F(Postings, ATypedThirdDecimalIsStoredAsTheWindowShowsIt)
{
    const auto line = [](DocumentFrame* w, const char* item, const char* field, const char* typed) {
        w->BT_ADDClick();
        zx::DataSet* d = w->client_dttable;
        d->fieldByName(QStringLiteral("itemcode"))->setValue(QString::fromLatin1(item));
        d->fieldByName(QString::fromLatin1(field))->setAsString(QString::fromLatin1(typed));
        if (d->hasField(QStringLiteral("quantity")))
            d->fieldByName(QStringLiteral("quantity"))->setAsString(QStringLiteral("3"));
        d->post();
    };
    const struct {
        const char* kind;
        std::function<QString()> enter; // the code of the document entered
        const char* query;               // %1: that code
        const char* stored;
    } cases[] = {
        {"收费登记 单价",
         [&] {
             DocumentFrame* w = open(5, 2001, QString());
             setField(w->client_hdtable, "cltcode", QStringLiteral("K0001"));
             line(w, "F03", "price", "0.52835");
             line(w, "F02", "price", "33.333");
             w->BT_saveClick();
             return w->headText(QStringLiteral("doccode"));
         },
         "select group_concat(price || '×' || quantity || '=' || totalmoney, ' ') || ' 合计 ' "
         "|| (select totalmoney from chargedoc_h where doccode='%1') "
         "from (select * from chargedoc_d where doccode='%1' order by docitem)",
         "0.5284×3.0=1.59 33.333×3.0=100.0 合计 101.59"},
        {"票据管理 金额",
         [&] {
             DocumentFrame* w = open(5, 2003, QString());
             setField(w->client_hdtable, "receiptno", QStringLiteral("0012002"));
             setField(w->client_hdtable, "cltcode", QStringLiteral("K0001"));
             line(w, "F01", "totalmoney", "0.125");
             line(w, "F02", "totalmoney", "9.999");
             line(w, "F03", "totalmoney", "0.005");
             w->BT_saveClick();
             return w->headText(QStringLiteral("doccode"));
         },
         "select group_concat(totalmoney, ' ') || ' 合计 ' || (select totalmoney from receipt_h where doccode='%1') "
         "from (select * from receipt_d where doccode='%1' order by docitem)",
         "0.13 10.0 0.01 合计 10.14"},
        {"押金收据 金额",
         [&] {
             DocumentFrame* w = open(16, 2007, QStringLiteral("YJ00000001"));
             w->client_hdtable->edit();
             w->client_hdtable->fieldByName(QStringLiteral("amount"))->setAsString(QStringLiteral("99.995"));
             w->client_hdtable->post();
             confirm(w);
             return QStringLiteral("YJ00000001");
         },
         "select h.amount || '|' || p.amount from depositdoc_h h join cltdeposit p on p.doccode = h.doccode "
         "where h.doccode='%1'",
         "100.0|100.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        messages.clear();
        const QString code = c.enter();
        EXPECT_EQ(text(QString::fromUtf8(c.query).arg(code)), QString::fromUtf8(c.stored))
            << messages.texts().join('|').toStdString();
        EXPECT_EQ(disagreements(), QStringList());
    }
}

// A code that names no row of its list is not confirmed: not a customer that is none
// (its arrears would stand for nobody), not a fee line of no fee item (a blank line
// posted and printed). The save before the confirm refuses it already, naming the field;
// nothing is stored as confirmed, nothing is posted.
TEST_F(Postings, ACodeThatMatchesNothingIsNotConfirmed)
{
    QStringList checked; // the lines of the posting check
    Tcheckpost::modalRunner() = [&](Tcheckpost& dlg) {
        for (int r = 0; r < dlg.data_error->rowCount(); ++r)
            checked << dlg.data_error->text(r, dlg.data_error->fieldIndex(QStringLiteral("infomessage")));
        return int(QDialog::Accepted);
    };
    const auto charge = [&](const char* customer, const char* item) {
        DocumentFrame* w = newCharge(customer, item);
        confirm(w);
        return w;
    };
    const struct {
        const char* code;
        std::function<DocumentFrame*()> confirmIt;
        const char* told;
        const char* posted; // what the posting tables hold of the document, %1 its code
    } cases[] = {
        {"K9999", [&] { return charge("K9999", "F01"); }, "客户编码“K9999”不存在",
         "select (select count(*) from feeledger where doccode='%1') || '|' "
         "|| (select count(*) from cltarrears where cltcode='K9999')"},
        {"78", [&] { return charge("K0001", "78"); }, "收费项目“78”不存在",
         "select (select count(*) from feeledger where doccode='%1') || '|' "
         "|| (select count(*) from feeledger where itemcode='78')"},
        {"押金 K9999",
         [&] {
             DocumentFrame* w = open(16, 2007, QStringLiteral("YJ00000001"));
             setField(w->client_hdtable, "cltcode", QStringLiteral("K9999"));
             confirm(w);
             return w;
         },
         "客户编码“K9999”不存在",
         "select (select count(*) from cltdeposit where doccode='%1') || '|' "
         "|| (select count(*) from cltdeposit where cltcode='K9999')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        messages.clear();
        checked.clear();
        DocumentFrame* w = c.confirmIt();
        const QString code = w->headText(QStringLiteral("doccode"));
        EXPECT_NE(w->statusLable->text(), QStringLiteral("已确认"));
        EXPECT_EQ(text(QStringLiteral("select count(*) from %1 where doccode='%2' and docstatus>=1")
                           .arg(w->gformText(QStringLiteral("hdtable")), code)),
                  QStringLiteral("0"));
        EXPECT_TRUE((checked + messages.texts()).join('|').contains(QString::fromUtf8(c.told)))
            << (checked + messages.texts()).join('|').toStdString();
        EXPECT_EQ(text(QString::fromUtf8(c.posted).arg(code)), QStringLiteral("0|0"));
        EXPECT_EQ(disagreements(), QStringList());
    }
}

// A refund is a 押金收据 with a negative amount: it takes back no more than the customer
// holds of that kind of deposit, never money the customer did not pay.
TEST_F(Postings, ARefundTakesBackNoMoreThanTheCustomerHolds)
{
    confirm(open(16, 2007, QStringLiteral("YJ00000001"))); // K0003 pays 2000 装修押金
    const struct {
        const char* customer;
        const char* kind;
        double amount;
        bool confirmed;
        const char* held; // what the customer holds afterwards
    } cases[] = {
        {"K0002", "装修押金", -100.50, false, "0.00"},
        {"K0003", "钥匙押金", -100.00, false, "2000.00"},
        {"K0003", "装修押金", -500.00, true, "1500.00"},
        {"K0003", "装修押金", -1500.01, false, "1500.00"},
        {"K0003", "装修押金", -1500.00, true, "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + c.customer);
        messages.clear();
        DocumentFrame* w = open(16, 2007, QString());
        setField(w->client_hdtable, "cltcode", QString::fromLatin1(c.customer));
        setField(w->client_hdtable, "deposittype", QString::fromUtf8(c.kind));
        setField(w->client_hdtable, "amount", c.amount);
        confirm(w);
        EXPECT_EQ(w->statusLable->text() == QStringLiteral("已确认"), c.confirmed)
            << messages.texts().join('|').toStdString();
        if (!c.confirmed) {
            EXPECT_TRUE(messages.texts().join('|').contains(QStringLiteral("退还的押金超过客户交存的该类押金")))
                << messages.texts().join('|').toStdString();
        }
        EXPECT_EQ(text(QStringLiteral("select printf('%.2f', total(amount)) from cltdeposit where cltcode='%1'").arg(c.customer)),
                  QString::fromUtf8(c.held));
        EXPECT_EQ(disagreements(), QStringList());
        w->close();
    }
}

// 票据管理 takes a receipt number once, and a 收费单号 only of a charge document there is;
// a refused save stores nothing and says why.
TEST_F(Postings, AReceiptNumberIsTakenOnceAndRefersToAChargeThatExists)
{
    const struct {
        const char* receiptno;
        const char* refcode;
        const char* told; // empty: saved
    } cases[] = {
        {"0012001", "SF00000002", "票据号码“0012001”已存在"},
        {"0012002", "SF00000999", "收费单号“SF00000999”不存在"},
        {"0012002", "SF00000002", ""},
        {"0012002", "", "票据号码“0012002”已存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.receiptno + std::string(" ") + c.refcode);
        messages.clear();
        const QString before = text(QStringLiteral("select count(*) from receipt_h"));
        DocumentFrame* w = open(5, 2003, QString());
        setField(w->client_hdtable, "receiptno", QString::fromLatin1(c.receiptno));
        setField(w->client_hdtable, "cltcode", QStringLiteral("K0003"));
        setField(w->client_hdtable, "refcode", QString::fromLatin1(c.refcode));
        w->BT_ADDClick();
        setField(w->client_dttable, "itemcode", QStringLiteral("F01"));
        setField(w->client_dttable, "totalmoney", 42);
        w->BT_saveClick();
        const bool saved = !*c.told;
        EXPECT_EQ(text(QStringLiteral("select count(*) from receipt_h")).toInt(), before.toInt() + (saved ? 1 : 0));
        if (saved)
            EXPECT_EQ(messages.texts(), QStringList());
        else
            EXPECT_TRUE(messages.texts().join('|').contains(QString::fromUtf8(c.told)))
                << messages.texts().join('|').toStdString();
        w->close();
    }
}

} // namespace
} // namespace zx::test
