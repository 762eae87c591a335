// A code typed or pasted into a lookup field, in a list's grid and in a document's header
// and lines, is looked up however the field is left, and stored with what its lookup
// fills; a code its lookup would not offer is refused at 保存 with the field's caption and
// nothing is stored; codes and numbers are stored as they read (no blanks around them,
// half-width as an input method may type them full-width).
#include "support/DemoDocuments.h"
#include "support/Keyboard.h"

#include "templates/frame/HeaderDetail.h"

#include <QDate>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace zx;
using namespace zx::test;

namespace {

enum class Way { Tab, Click, Save, Enter, Paste };

const char* nameOf(Way way)
{
    switch (way) {
    case Way::Tab: return "Tab";
    case Way::Click: return "click";
    case Way::Save: return "保存";
    case Way::Enter: return "Enter";
    case Way::Paste: return "paste";
    }
    return "";
}

class CodeEntry : public DemoDocuments {
protected:
    CodeEntry() : DemoDocuments(QStringLiteral("typedcodes")) {}

    // Where a code is typed: the window, the editor that takes it and what a click elsewhere
    // goes to; for a grid, the grid.
    struct Spot {
        ListFrame* window = nullptr;
        QWidget* editor = nullptr;
        QWidget* elsewhere = nullptr;
        QPoint at;                 // where in `elsewhere` the click goes
        DataGrid* grid = nullptr;
    };
    // One place a code goes into: how it is reached, what is stored of its row(s) (%1 the
    // document's code), and how its stored rows are put back as the demo has them.
    struct Place {
        const char* name;
        std::function<Spot()> reach;
        const char* stored;
        const char* putBack = "";
    };

    // A list as its menu entry opens it.
    static ListFrame* list(int type, int formId)
    {
        return qobject_cast<ListFrame*>(zx::openForm(
            type,
            [&](zx::FormTemplate& f) {
                f.FormId = formId;
                f.FormType = type;
            },
            false));
    }
    // The cell editor of `field` in the grid's current row, open for typing.
    // A click elsewhere goes to the cell of `elsewhereField` in row `elsewhereRow`.
    static Spot cell(ListFrame* w, DataGrid* g, const char* field, const char* elsewhereField, int elsewhereRow)
    {
        Spot f{w, nullptr, g->viewport(), {}, g};
        g->setSelectedField(QString::fromLatin1(elsewhereField));
        f.at = g->visualRect(g->model()->index(elsewhereRow, g->selectedIndex())).center();
        g->setSelectedField(QString::fromLatin1(field));
        giveKeyboard(g);
        QTest::keyClick(g, Qt::Key_F2);
        if (keyTarget(g) != g)
            f.editor = keyTarget(g);
        return f;
    }
    // A click elsewhere goes to the editor of `elsewhere`.
    static Spot header(DocumentFrame* w, const char* field, const char* elsewhere)
    {
        QWidget* editor = w->Panel3->field(QString::fromLatin1(field))->editor;
        QWidget* other = w->Panel3->field(QString::fromLatin1(elsewhere))->editor;
        giveKeyboard(editor);
        return {w, editor, other, QPoint(6, other->height() / 2), nullptr};
    }
    // Typed as an input method commits it, over what the editor held.
    static void typeInto(QWidget* editor, const QString& text)
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(editor, &commit);
    }
    static void leave(const Spot& f, Way way)
    {
        switch (way) {
        case Way::Tab:
            QTest::keyClick(f.editor, Qt::Key_Tab);
            break;
        case Way::Enter:
            QTest::keyClick(f.editor, Qt::Key_Return);
            break;
        case Way::Click:
            QTest::mouseClick(f.elsewhere, Qt::LeftButton, {}, f.at);
            break;
        case Way::Save:
        case Way::Paste:
            break;
        }
        QCoreApplication::processEvents();
    }
    QStringList stored(const Place& p, ListFrame* w)
    {
        QString sql = QString::fromUtf8(p.stored);
        if (const auto* d = qobject_cast<DocumentFrame*>(w); d && sql.contains(QStringLiteral("%1")))
            sql = sql.arg(d->headText(QStringLiteral("doccode")));
        return db.stored(sql);
    }

    // A new 收费登记 for K0001 with one line of F01, as the document list opens it.
    DocumentFrame* newCharge(bool withCustomer, bool withLine)
    {
        DocumentFrame* w = open(5, 2001, QString());
        zx::DataSet* h = w->client_hdtable;
        if (withCustomer) {
            h->edit();
            h->fieldByName(QStringLiteral("cltcode"))->setValue(QStringLiteral("K0001"));
            h->fieldByName(QStringLiteral("cltname"))->setValue(QStringLiteral("王建国"));
            h->fieldByName(QStringLiteral("roomno"))->setValue(QStringLiteral("101"));
            h->post();
        }
        w->show();
        w->BT_ADD->click();
        zx::DataSet* d = w->client_dttable;
        d->fieldByName(QStringLiteral("quantity"))->setValue(1);
        if (withLine) {
            d->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F01"));
            d->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("物业管理费"));
            d->fieldByName(QStringLiteral("price"))->setValue(1.8);
        }
        d->post();
        return w;
    }

    const Place customersItem{"客户资料 收费项目", [this] {
        ListFrame* w = list(1, 1002);
        w->show();
        w->client_hdtable->locate(QStringLiteral("cltcode"), QStringLiteral("K0004"));
        return cell(w, w->dbg1, "itemcode", "cltname", w->client_hdtable->currentRow() + 1);
    }, "select cltcode||'|'||itemcode||'|'||ifnull(itemname,'')||'|'||price||'|'||monthfee from customer "
       "where cltcode in ('K0004','K0005') order by cltcode",
       "update customer set itemcode='F01', itemname='物业管理费', price=1.8, monthfee=round(area*1.8, 2), "
       "yearfee=round(area*1.8*12, 2) where cltcode in ('K0004','K0005')"};
    const Place standardsItem{"收费标准 项目编码", [this] {
        auto* w = qobject_cast<HeaderDetailFrame*>(list(10, 1005));
        w->show();
        w->client_hdtable->fieldByName(QStringLiteral("monthid"))
            ->setAsString(QString::number(QDate::currentDate().year()) + QStringLiteral("-01"));
        w->client_hdtable->fieldByName(QStringLiteral("building"))->setAsString(QStringLiteral("1栋"));
        w->client_dttable->locate(QStringLiteral("itemcode"), QStringLiteral("F02"));
        return cell(w, w->dbg1, "itemcode", "memo", w->client_dttable->currentRow() == 0 ? 1 : 0);
    }, "select itemcode||'|'||itemname||'|'||price from feestandard where rowid='000402'",
       "update feestandard set itemcode='F02', itemname='水费', price=3.5 where rowid='000402'"};
    const Place chargeCustomer{"收费登记 客户编码", [this] {
        return header(newCharge(false, true), "cltcode", "monthid");
    }, "select cltcode||'|'||cltname||'|'||roomno from chargedoc_h where doccode='%1'"};
    const Place chargeLine{"收费登记 收费项目", [this] {
        DocumentFrame* w = newCharge(true, false);
        return cell(w, w->dbg1, "itemcode", "memo", 0);
    }, "select itemcode||'|'||itemname||'|'||price from chargedoc_d where doccode='%1' order by docitem"};
    // A code typed over one that was looked up before.
    const Place depositCustomer{"押金收据 客户编码", [this] {
        DocumentFrame* w = open(16, 2007, QStringLiteral("YJ00000001"));
        w->show();
        return header(w, "cltcode", "amount");
    }, "select cltcode||'|'||cltname||'|'||roomno from depositdoc_h where doccode='YJ00000001'",
       "update depositdoc_h set cltcode='K0003', cltname='张伟', roomno='501' where doccode='YJ00000001'"};
};

} // namespace

// Every way a clerk leaves a code: it is looked up and stored with what its lookup fills,
// in a list's grid, a parameter list's grid, a document's header and its lines. A paste of
// two codes into a grid looks up both.
TEST_F(CodeEntry, ACodeIsLookedUpHoweverItsFieldIsLeft)
{
    const struct {
        const Place& place;
        const char* code;
        QStringList stored; // after 保存; a paste puts the second code into the next row
        const char* pasted = nullptr;
        QStringList storedPasted = {};
    } places[] = {
        {customersItem, "F05", {"K0004|F05|垃圾清运费|10.0|1350.0", "K0005|F01|物业管理费|1.8|177.48"}, "F05\nF04",
         {"K0004|F05|垃圾清运费|10.0|1350.0", "K0005|F04|停车费|150.0|14790.0"}},
        {standardsItem, "F05", {"F05|垃圾清运费|10.0"}},
        {chargeCustomer, "K0004", {"K0004|刘芳|1203"}},
        {chargeLine, "F05", {"F05|垃圾清运费|10.0"}, "F05\nF04", {"F05|垃圾清运费|10.0", "F04|停车费|150.0"}},
        {depositCustomer, "K0005", {"K0005|陈静|803"}},
    };
    for (const auto& p : places) {
        for (Way way : {Way::Tab, Way::Click, Way::Save, Way::Enter, Way::Paste}) {
            if (way == Way::Paste && !p.pasted)
                continue;
            SCOPED_TRACE(std::string(p.place.name) + " " + nameOf(way));
            messages.clear();
            const Spot f = p.place.reach();
            ASSERT_NE(f.editor, nullptr);
            if (way == Way::Paste) {
                QTest::keyClick(f.editor, Qt::Key_Escape);
                f.grid->paste(QString::fromLatin1(p.pasted));
                // A line the paste added takes its quantity as the clerk types it.
                if (zx::Field* q = f.grid->dataSet()->findField(QStringLiteral("quantity"))) {
                    f.grid->dataSet()->edit();
                    q->setValue(1);
                }
            } else {
                typeInto(f.editor, QString::fromLatin1(p.code));
            }
            leave(f, way);
            f.window->BT_save->click();
            EXPECT_EQ(messages.texts(), QStringList());
            EXPECT_EQ(stored(p.place, f.window), way == Way::Paste ? p.storedPasted : p.stored);
            closeTemplateWindows();
            db.run(QString::fromUtf8(p.place.putBack));
        }
    }
}

// A code its lookup would not offer is refused at 保存, with the field's caption, and
// nothing is stored: one that matches nothing, and one the lookup's filter leaves out (F06
// is no active fee item). A document meets the same rule as a list.
TEST_F(CodeEntry, ACodeTheLookupWouldNotOfferIsRefusedAtSave)
{
    // The charge lines offer active fee items only, as the customers' fee item does.
    db.run(QStringLiteral("update gfield set efilter='actived=1' where formid=2001 and fieldid='itemcode'"));
    const struct {
        const Place& place;
        const char* code;
        Way way;
        const char* told;
    } cases[] = {
        {customersItem, "F06", Way::Tab, "收费项目“F06”不在可选范围内"},
        {customersItem, "78", Way::Save, "收费项目“78”不存在"},
        {standardsItem, "F06", Way::Click, "项目编码“F06”不在可选范围内"},
        {chargeLine, "F06", Way::Save, "收费项目“F06”不在可选范围内"},
        {chargeCustomer, "K9999", Way::Click, "客户编码“K9999”不存在"},
        {depositCustomer, "K9999", Way::Save, "客户编码“K9999”不存在"},
    };
    const QString charges = text(QStringLiteral("select count(*) from chargedoc_h"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.place.name) + " " + c.code);
        messages.clear();
        const Spot f = c.place.reach();
        ASSERT_NE(f.editor, nullptr);
        const QStringList before = stored(c.place, f.window);
        typeInto(f.editor, QString::fromLatin1(c.code));
        leave(f, c.way);
        // A picker the code opened offers nothing: it is no choice to wait for.
        f.window->BT_save->click();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.told)});
        EXPECT_EQ(stored(c.place, f.window), before);
        closeTemplateWindows();
    }
    EXPECT_EQ(text(QStringLiteral("select count(*) from chargedoc_h")), charges);
}

// Codes and numbers are kept as they read, however they come in: typed with blanks around
// them or in full-width characters (as an input method types them), pasted, or written by
// the window itself. A receipt number with a blank after it is the number it reads as,
// taken already; the database refuses a padded or full-width code from anywhere else.
TEST_F(CodeEntry, CodesAreKeptWithoutBlanksAndInHalfWidth)
{
    const struct {
        const Place& place;
        const char* typed;
        QStringList stored;
    } cases[] = {
        {customersItem, " F05 ", {"K0004|F05|垃圾清运费|10.0|1350.0", "K0005|F01|物业管理费|1.8|177.48"}},
        {customersItem, "ｆ０５", {"K0004|F05|垃圾清运费|10.0|1350.0", "K0005|F01|物业管理费|1.8|177.48"}},
        {chargeCustomer, "ｋ０００４　", {"K0004|刘芳|1203"}},
        {chargeLine, "\tＦ０４", {"F04|停车费|150.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.place.name) + " " + c.typed);
        messages.clear();
        const Spot f = c.place.reach();
        ASSERT_NE(f.editor, nullptr);
        typeInto(f.editor, QString::fromUtf8(c.typed));
        leave(f, Way::Click);
        f.window->BT_save->click();
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(stored(c.place, f.window), c.stored);
        closeTemplateWindows();
        db.run(QString::fromUtf8(c.place.putBack));
    }

    // A number that is no lookup code: 票据号码.
    const auto receipt = [&](const QString& number) {
        messages.clear();
        DocumentFrame* w = open(5, 2003, QString());
        w->show();
        zx::DataSet* h = w->client_hdtable;
        h->edit();
        h->fieldByName(QStringLiteral("cltcode"))->setValue(QStringLiteral("K0003"));
        h->post();
        w->BT_ADD->click();
        w->client_dttable->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F01"));
        w->client_dttable->fieldByName(QStringLiteral("totalmoney"))->setValue(42);
        w->client_dttable->post();
        const Spot f = header(w, "receiptno", "hdtext");
        typeInto(f.editor, number);
        w->BT_save->click();
        const QString stored = w->headText(QStringLiteral("receiptno"));
        closeTemplateWindows();
        return stored;
    };
    EXPECT_EQ(receipt(QStringLiteral("0012001 ")), QStringLiteral("0012001"));
    EXPECT_EQ(messages.texts().join('|').contains(QStringLiteral("票据号码“0012001”已存在")), true)
        << messages.texts().join('|').toStdString();
    EXPECT_EQ(receipt(QStringLiteral("００１２００")), QStringLiteral("001200"));
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(db.stored(QStringLiteral("select receiptno from receipt_h order by receiptno")),
              (QStringList{"001200", "0012001"}));

    // Another program's plain SQL meets the same rule.
    for (const char* sql : {"update receipt_h set receiptno='0012001 ' where receiptno='0012001'",
                            "update customer set cltcode='Ｋ0001' where cltcode='K0001'",
                            "insert into feeitem (rowid, itemcode) values ('x', ' F09')"})
        EXPECT_THROW(db.run(QString::fromUtf8(sql)), zx::DbError) << sql;
}
