// The references between the demo's records, broken every way a clerk or another program
// can: a row deleted or recoded in its list while others name it, a document deleted from
// under the receipt that names it, a code named after another program took it away, a
// deposit taken from by a refund, a confirmed document's lines changed below its window,
// and the same as plain SQL. Each is refused with words that name what the change
// concerns, nothing is stored, and the postings agree with the documents throughout.
#include "support/DemoDocuments.h"

#include "platform/data/Field.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/PathTree.h"
#include "shell/FormFactory.h"
#include "templates/frame/DocumentFrame.h"
#include "templates/lists/MyType20.h"
#include "templates/lists/mytype02.h"
#include "templates/lists/mytype1.h"

#include <QFile>
#include <QToolButton>

#include <functional>

namespace zx::test {
namespace {

struct Case;

// Each case on a demo database of its own.
class References : public DemoDocuments, public ::testing::WithParamInterface<Case> {
public:
    References() : DemoDocuments(QStringLiteral("references")) {}
    using DemoDocuments::db;
    using DemoDocuments::newCharge;
    using DemoDocuments::setField;
    using DemoDocuments::messages;
    using DemoDocuments::open;
    using DemoDocuments::text;

    QStringList disagreements()
    {
        QFile f(sourcePath(QStringLiteral("scripts/check-postings.sql")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return db.stored(QString::fromUtf8(f.readAll()));
    }

    template <class Window>
    Window* openList(int type, int formId)
    {
        auto* w = qobject_cast<Window*>(zx::openForm(
            type, [&](zx::FormTemplate& f) { f.FormId = formId; }, false));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // A list row found by its code, deleted, and the list saved.
    void deleteInList(int formId, const char* field, const char* code)
    {
        auto* w = openList<Ttype01>(1, formId);
        ASSERT_TRUE(w->client_hdtable->locate(QString::fromLatin1(field), QString::fromLatin1(code)));
        w->BT_DelClick();
        w->BT_saveClick();
    }

    void recodeInList(int formId, const char* field, const char* code, const char* to)
    {
        auto* w = openList<Ttype01>(1, formId);
        ASSERT_TRUE(w->client_hdtable->locate(QString::fromLatin1(field), QString::fromLatin1(code)));
        setField(w->client_hdtable, field, QString::fromLatin1(to));
        w->BT_saveClick();
    }

    // 楼盘房间 with the node at `path` current.
    Ttype02* estateAt(const char* path)
    {
        auto* w = openList<Ttype02>(2, 1003);
        if (QTreeWidgetItem* n = w ? w->TreeView1->searchNode(QString::fromLatin1(path)) : nullptr)
            w->TreeView1->setCurrentItem(n);
        return w;
    }

    // A 票据管理 receipt of `customer` naming the charge document `refcode`, saved.
    void saveReceipt(const char* receiptno, const char* customer, const char* refcode)
    {
        DocumentFrame* w = open(5, 2003, QString());
        setField(w->client_hdtable, "receiptno", QString::fromLatin1(receiptno));
        setField(w->client_hdtable, "cltcode", QString::fromLatin1(customer));
        setField(w->client_hdtable, "refcode", QString::fromLatin1(refcode));
        w->BT_ADDClick();
        setField(w->client_dttable, "itemcode", QStringLiteral("F01"));
        setField(w->client_dttable, "totalmoney", 42);
        w->BT_saveClick();
    }

    void confirm(DocumentFrame* w)
    {
        messages.answer(true);
        w->BT_postdataClick();
    }

    // A 押金收据 of `amount` for K0003's 装修押金, confirmed; its code.
    QString confirmedDeposit(double amount)
    {
        DocumentFrame* w = open(16, 2007, QString());
        setField(w->client_hdtable, "cltcode", QStringLiteral("K0003"));
        setField(w->client_hdtable, "deposittype", QStringLiteral("装修押金"));
        setField(w->client_hdtable, "amount", amount);
        confirm(w);
        return w->headText(QStringLiteral("doccode"));
    }

    // What a statement another program runs is told; empty when it is done.
    QString plainSql(const QString& sql)
    {
        try {
            db.run(sql);
        } catch (const zx::Error& e) {
            return e.message();
        }
        return {};
    }

    // The words of what the data layer refused of `rows` when asked to write it.
    static QString written(zx::DataSet* rows)
    {
        rows->applyUpdates();
        return zx::rejectedReasons(*rows).join('|');
    }

    // A deposit of K0003 confirmed, and a refund taking part of it confirmed after.
    void refundedDeposit()
    {
        deposit = confirmedDeposit(2000);
        refund = confirmedDeposit(-600);
    }

    QString told() const { return messages.texts().join('|'); }

    QString deposit, refund;
};

// A reference broken one way: what the clerk or the other program is told (the words,
// %1 the refund the case made), and a query of what must stay as it was; `before` makes
// what the case breaks, where the demo lacks it.
struct Case {
    const char* kind;
    const char* way;
    std::function<QString(References&)> run;
    const char* told;
    const char* kept;
    std::function<void(References&)> before = {};
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.kind << ", " << c.way;
}

const Case cases[] = {
    {"fee item", "deleted in its list",
     [](References& t) {
         t.deleteInList(1001, "itemcode", "F05");
         return t.told();
     },
     "收费项目已被使用，不能删除或修改编码：收费登记 SF00000001、收费登记 SF00000006、收费登记 SF00000008 等",
     "select group_concat(itemcode) from feeitem"},
    {"fee item", "recoded in its list",
     [](References& t) {
         t.recodeInList(1001, "itemcode", "F02", "F22");
         return t.told();
     },
     "收费项目已被使用，不能删除或修改编码：收费登记 SF00000001", "select group_concat(itemcode) from feeitem"},
    {"fee item", "taken away by another program before a line names it",
     [](References& t) {
         t.db.run(QStringLiteral("insert into feeitem (rowid, itemcode, itemname, price) values ('000007', 'F07', '临时', 5)"));
         DocumentFrame* charge = t.newCharge("K0001", "F07");
         t.deleteInList(1001, "itemcode", "F07");
         t.messages.clear();
         charge->BT_saveClick();
         return t.told();
     },
     "收费项目“F07”不存在", "select count(*) from chargedoc_h"},
    {"fee item", "plain SQL", [](References& t) { return t.plainSql(QStringLiteral("delete from feeitem where itemcode='F04'")); },
     "收费项目已被使用，不能删除或修改编码", "select group_concat(itemcode) from feeitem"},
    {"customer", "deleted in its list",
     [](References& t) {
         t.deleteInList(1002, "cltcode", "K0001");
         return t.told();
     },
     "客户已被使用，不能删除或修改编码：收费登记 SF00000001、收费登记 SF00000004、票据管理 PJ00000001 等",
     "select group_concat(cltcode) from customer"},
    {"customer", "taken away by another program before a document names it",
     [](References& t) {
         t.db.run(QStringLiteral("insert into customer (rowid, cltcode, cltname) values ('000201', 'K0201', '新客户')"));
         DocumentFrame* charge = t.newCharge("K0201", "F01");
         t.deleteInList(1002, "cltcode", "K0201");
         t.messages.clear();
         charge->BT_saveClick();
         return t.told();
     },
     "客户编码“K0201”不存在", "select count(*) from chargedoc_h"},
    {"customer", "plain SQL",
     [](References& t) { return t.plainSql(QStringLiteral("update customer set cltcode='K0101' where cltcode='K0003'")); },
     "客户已被使用，不能删除或修改编码", "select group_concat(cltcode) from customer"},
    {"fee category", "deleted in its tree",
     [](References& t) {
         auto* w = t.openList<Ttype20>(20, 1007);
         w->client_hdtable->fieldByName(QStringLiteral("building"))->setAsString(QStringLiteral("1栋"));
         w->TreeView1->setCurrentItem(w->TreeView1->searchNode(QStringLiteral("000504000505")));
         w->BT_DelClick();
         w->BT_saveClick();
         return t.told();
     },
     "费用类别已被使用，不能删除或修改编码：分类收费标准", "select group_concat(catcode) from feecategory"},
    {"fee category", "plain SQL",
     [](References& t) { return t.plainSql(QStringLiteral("update feecategory set catcode='C9' where catcode='C101'")); },
     "费用类别已被使用，不能删除或修改编码", "select group_concat(catcode) from feecategory"},
    {"charge document named by a receipt", "deleted after another program's receipt named it",
     [](References& t) {
         DocumentFrame* charge = t.open(5, 2001, QStringLiteral("SF00000002"));
         t.saveReceipt("0012002", "K0003", "SF00000002");
         t.messages.clear();
         t.messages.answer(true);
         charge->BT_deldocClick();
         return t.told();
     },
     "收费单已被票据使用，不能删除或修改单号和客户：票据管理 PJ00000002", "select count(*) from chargedoc_h"},
    {"charge document named by a receipt", "named by a receipt of another customer",
     [](References& t) {
         t.saveReceipt("0012003", "K0002", "SF00000004");
         return t.told();
     },
     "收费单号不是该客户的收费单：SF00000004", "select count(*) from receipt_h"},
    {"charge document named by a receipt", "plain SQL",
     [](References& t) { return t.plainSql(QStringLiteral("delete from chargedoc_h where doccode='SF00000001'")); },
     "收费单已被票据使用，不能删除或修改单号和客户", "select count(*) from chargedoc_h"},
    {"tree parent", "deleted by another program before the node beneath it is saved",
     [](References& t) {
         Ttype02* b = t.estateAt("000101000105");
         b->BT_addchildClick();
         References::setField(b->client_hdtable, "housecode", QStringLiteral("010204"));
         References::setField(b->client_hdtable, "housename", QStringLiteral("204室"));
         Ttype02* a = t.estateAt("000101000105");
         a->BT_DelClick();
         a->BT_saveClick();
         EXPECT_EQ(t.told(), QString()) << "the other program deletes the unit and its room";
         b->BT_saveClick();
         return t.told();
     },
     "上级节点“0102 2单元”不存在", "select count(*) from house where housecode = '010204'"},
    {"tree parent", "deleted by another program after a node beneath it was saved",
     [](References& t) {
         Ttype02* a = t.estateAt("000101000105");
         Ttype02* b = t.estateAt("000101000105");
         b->BT_addchildClick();
         References::setField(b->client_hdtable, "housecode", QStringLiteral("010204"));
         References::setField(b->client_hdtable, "housename", QStringLiteral("204室"));
         b->BT_saveClick();
         EXPECT_EQ(t.told(), QString());
         a->BT_DelClick();
         a->BT_saveClick();
         return t.told();
     },
     "节点下还有下级节点，不能删除：楼盘房间 010204 204室", "select count(*) from house where housecode = '0102'"},
    {"tree parent", "plain SQL",
     [](References& t) {
         return t.plainSql(QStringLiteral("insert into feecategory (rowid, treecontrol, parentrowid, building, catcode)"
                                          " values ('000599', '000598000599', '000598', '1栋', 'C9')"));
     },
     "上级节点不存在", "select count(*) from feecategory"},
    {"refunded deposit", "deleted by the data layer",
     [](References& t) {
         DocumentFrame* w = t.open(16, 2007, t.deposit);
         w->client_hdtable->deleteRecord();
         return References::written(w->client_hdtable);
     },
     "押金已被退还一部分，不能取消确认或删除：押金收据 %1", "select printf('%.2f', total(amount)) from cltdeposit",
     [](References& t) { t.refundedDeposit(); }},
    {"refunded deposit", "un-confirmed by plain SQL",
     [](References& t) {
         return t.plainSql(QStringLiteral("update depositdoc_h set docstatus=0 where doccode='%1'").arg(t.deposit));
     },
     "押金已被退还一部分，不能取消确认或删除", "select printf('%.2f', total(amount)) from cltdeposit",
     [](References& t) { t.refundedDeposit(); }},
    {"confirmed document's lines", "changed by the data layer",
     [](References& t) {
         DocumentFrame* w = t.open(5, 2001, QStringLiteral("SF00000001"));
         w->client_dttable->first();
         References::setField(w->client_dttable, "quantity", 1.25);
         return References::written(w->client_dttable);
     },
     "单据已确认，不能修改金额或明细", "select group_concat(quantity) from chargedoc_d where doccode='SF00000001'"},
    {"confirmed document's lines", "a line added by plain SQL",
     [](References& t) {
         return t.plainSql(QStringLiteral("insert into receipt_d (rowid, doccode, itemcode, totalmoney)"
                                          " values ('000499', 'PJ00000001', 'F01', 5)"));
     },
     "单据已确认，不能修改金额或明细", "select group_concat(totalmoney) from receipt_d"},
    {"confirmed document's lines", "a reading changed by plain SQL",
     [](References& t) {
         t.confirm(t.open(8, 2005, QStringLiteral("CB00000001")));
         return t.plainSql(QStringLiteral("update meterdoc_s set thisread = 140 where detailrowid = '090011'"));
     },
     "单据已确认，不能修改金额或明细", "select group_concat(thisread) from meterdoc_s"},
    {"confirmed document's lines", "a deposit's amount changed by plain SQL",
     [](References& t) {
         t.confirm(t.open(16, 2007, QStringLiteral("YJ00000001")));
         return t.plainSql(QStringLiteral("update depositdoc_h set amount = 200 where doccode = 'YJ00000001'"));
     },
     "单据已确认，不能修改金额或明细", "select group_concat(amount) from depositdoc_h"},
};

// Each reference broken one way: the clerk or the other program is told why, naming the
// row the change concerns; the database holds what it held before; the postings agree.
TEST_P(References, IsRefusedNamingWhatItConcerns)
{
    const Case& c = GetParam();
    if (c.before)
        c.before(*this);
    messages.clear();
    const QString kept = text(QString::fromUtf8(c.kept));
    const QString told = c.run(*this);
    QString words = QString::fromUtf8(c.told);
    words.replace(QStringLiteral("%1"), refund);
    EXPECT_TRUE(told.contains(words)) << told.toStdString();
    EXPECT_EQ(text(QString::fromUtf8(c.kept)), kept);
    EXPECT_EQ(disagreements(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Demo, References, ::testing::ValuesIn(cases));

class TreeDeletes : public References {};

// A node deleted with what lies beneath it is saved in both trees: the save deletes the
// nodes from the leaves up, so that none goes while a node beneath it stays.
TEST_F(TreeDeletes, ASubtreeGoesWholeFromItsLeavesUp)
{
    {
        SCOPED_TRACE("楼盘房间");
        Ttype02* w = estateAt("000101000105"); // 0102 2单元, its room 010201 beneath
        w->BT_DelClick();
        w->BT_saveClick();
        EXPECT_EQ(told(), QString());
        EXPECT_EQ(db.stored(QStringLiteral("select housecode from house where housecode like '0102%'")), QStringList());
    }
    {
        SCOPED_TRACE("费用类别");
        auto* w = openList<Ttype20>(20, 1007);
        w->client_hdtable->fieldByName(QStringLiteral("building"))->setAsString(QStringLiteral("2栋"));
        for (const char* code : {"C3", "C301", "C30101"}) {
            if (w->client_dttable->rowCount() == 0)
                w->BT_ADDClick();
            else
                w->BT_addchildClick();
            setField(w->client_dttable, "catcode", QString::fromLatin1(code));
        }
        w->BT_saveClick();
        ASSERT_EQ(db.stored(QStringLiteral("select count(*) from feecategory where building='2栋'")), QStringList{"3"});
        w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(0));
        w->BT_DelClick();
        w->BT_saveClick();
        EXPECT_EQ(told(), QString());
        EXPECT_EQ(db.stored(QStringLiteral("select count(*) from feecategory where building='2栋'")), QStringList{"0"});
    }
    EXPECT_EQ(disagreements(), QStringList());
}

} // namespace
} // namespace zx::test
