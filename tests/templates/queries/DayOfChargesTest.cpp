// A day at the fee office on the demo: charges of several items and payment ways, a
// deposit taken and one refunded, each confirmed and posted as the window's 确认 posts it.
// The day's takings (收费日报), the fee summary (收费汇总), the ledgers and the arrears
// (欠费查询) then tell the same story to the fen.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/DataGrid.h"
#include "shell/FormFactory.h"
#include "templates/frame/DocLifecycle.h"
#include "templates/queries/SignedInFixture.h"
#include "templates/queries/mytype38.h"

#include <QDate>
#include <QSqlQuery>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zx;

namespace {

class DayOfCharges : public SignedInFixture {
protected:
    DayOfCharges() : SignedInFixture(test::demoScripts()) {}

    void SetUp() override
    {
        SignedInFixture::SetUp();
        day = QDate::currentDate().toString("yyyy-MM-dd");
    }

    // Confirms a stored document and posts it through its form's posting steps.
    void confirm(const char* table, const QString& code, TemplateKind kind, const char* group)
    {
        db.run(QString("update %1 set docstatus=1 where doccode='%2'").arg(table, code));
        doc::runSteps(db.conn(), kind, group, code);
    }

    double scalar(const QString& sql, const QVariantList& args = {})
    {
        return db.conn().scalar(sql, args).toDouble();
    }

    Ttype38* run(int formId, const std::function<void(DataSet&)>& parameters, const char* definition)
    {
        QPointer<FormTemplate> opened =
            openForm(38, [formId](FormTemplate& f) { f.FormId = formId; f.FormType = 38; }, false);
        auto* w = qobject_cast<Ttype38*>(opened.data());
        if (!w)
            return nullptr;
        w->client_hdtable->edit();
        parameters(*w->client_hdtable);
        if (!w->data_reportlist->locate("StatisName", QString::fromUtf8(definition)))
            return nullptr;
        w->BT_open->click();
        return w;
    }

    QString day;
};

} // namespace

TEST_F(DayOfCharges, TakingsSummaryLedgersAndArrearsAgreeDepositsIncluded)
{
    const auto paid = [&](const char* clt) {
        return scalar("select paidfee from varrears where cltcode=?", {QString(clt)});
    };
    const double k0004PaidBefore = paid("K0004");

    // The day: 张伟's deposit taken by bank transfer and 500.00 of it refunded in cash; 刘芳
    // pays only for parking, by WeChat; a deposit and a charge entered but not confirmed.
    db.run(QString(R"(
insert into depositdoc_h (doccode, formid, docdate, docstatus, periodid, cltcode, cltname, roomno, deposittype, amount, payway)
values ('YJ00000002', 2007, '%1', 0, substr('%1',1,7), 'K0003', '张伟', '501', '装修押金', -500, '现金'),
       ('YJ00000003', 2007, '%1', 0, substr('%1',1,7), 'K0002', '李秀英', '202', '钥匙押金', 300, '现金');
insert into chargedoc_h (doccode, formid, docdate, docstatus, periodid, monthid, cltcode, cltname, roomno, payway, totalmoney)
values ('SF00000020', 2001, '%1', 0, substr('%1',1,7), substr('%1',1,7), 'K0004', '刘芳', '1203', '微信', 150);
insert into chargedoc_d (rowid, doccode, docitem, itemcode, itemname, unit, price, quantity, totalmoney)
values ('000320', 'SF00000020', 1, 'F04', '停车费', '月', 150, 1, 150);
)").arg(day));
    confirm("depositdoc_h", "YJ00000001", TemplateKind::Type16, "71");
    confirm("depositdoc_h", "YJ00000002", TemplateKind::Type16, "71");
    confirm("chargedoc_h", "SF00000020", TemplateKind::Type05, "SF");

    // The ledgers by hand: the day's posted charge lines and deposits, per payment way.
    const QString charges = "select ifnull(sum(l.amount),0) from feeledger l join chargedoc_h h on h.doccode=l.doccode"
                            " where date(h.docdate)=? and h.payway like ?";
    const QString deposits = "select ifnull(sum(c.amount),0) from cltdeposit c join depositdoc_h p on p.doccode=c.doccode"
                             " where date(p.docdate)=? and p.payway like ?";
    const auto ledger = [&](const QString& way) {
        return scalar(charges, {day, way}) + scalar(deposits, {day, way});
    };
    ASSERT_NEAR(scalar(deposits, {day, "%"}), 1500, 1e-9);

    // 收费日报: charges and deposits, to the fen, per payment way and in all.
    Ttype38* daily = run(
        3008, [&](DataSet& p) { p.fieldByName("begindate")->setAsDateTime(QDateTime(QDate::currentDate(), QTime())); },
        "按收费项目和付款方式");
    ASSERT_TRUE(daily);
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    for (const auto& [way, field] : {std::pair{"现金", "cash"}, std::pair{"银行转账", "bank"}, std::pair{"微信", "wechat"},
                                     std::pair{"支付宝", "alipay"}, std::pair{"%", "amount"}}) {
        SCOPED_TRACE(way);
        EXPECT_NEAR(daily->dbg1->footerValue(field), ledger(QString::fromUtf8(way)), 1e-9);
    }
    EXPECT_NEAR(daily->dbg1->footerValue("cash"), 393.00 - 500, 1e-9);
    QStringList deposited;
    for (daily->client_dttable->first(); !daily->client_dttable->eof(); daily->client_dttable->next())
        if (daily->client_dttable->fieldByName("itemname")->asString().startsWith("装修押金"))
            deposited << daily->client_dttable->fieldByName("itemname")->asString() + " " +
                             daily->client_dttable->fieldByName("amount")->asString();
    EXPECT_EQ(deposited, (QStringList{"装修押金（收取） 2000", "装修押金（退还） -500"}));

    // 收费汇总 from today, confirmed: the charges alone, and each document counted once.
    Ttype38* summary = run(
        3007,
        [&](DataSet& p) {
            p.fieldByName("begindate")->setAsDateTime(QDateTime(QDate::currentDate(), QTime()));
            p.fieldByName("flag")->setAsString("1");
        },
        "按区域汇总");
    ASSERT_TRUE(summary);
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_NEAR(summary->dbg1->footerValue("amount"), scalar(charges, {day, "%"}), 1e-9);
    EXPECT_NEAR(summary->dbg1->footerValue("doccode"),
                scalar("select count(distinct l.doccode) from feeledger l join chargedoc_h h on h.doccode=l.doccode"
                       " where date(h.docdate)=?",
                       {day}),
                1e-9);

    // 欠费查询: what each customer paid of the fee billed to him, as the ledger holds it;
    // parking paid does not lessen 刘芳's property fee owed.
    QSqlQuery q = db.conn().rawQuery(
        "select v.cltcode, v.paidfee, round(ifnull((select sum(l.amount) from feeledger l join chargedoc_h h on"
        " h.doccode=l.doccode where h.cltcode=c.cltcode and l.itemcode=c.itemcode and"
        " h.docdate>=(select min(begindate) from feemonth)),0),2) from varrears v join customer c on c.cltcode=v.cltcode");
    int customers = 0;
    while (q.next()) {
        ++customers;
        EXPECT_NEAR(q.value(1).toDouble(), q.value(2).toDouble(), 1e-9) << q.value(0).toString().toStdString();
    }
    EXPECT_EQ(customers, 5);
    EXPECT_NEAR(paid("K0004"), k0004PaidBefore, 1e-9);
    EXPECT_NEAR(paid("K0001"), 161.10, 1e-9) << "water and refuse collection are not the property fee";
}
