// The demo's document forms: the "收费登记" panel built from the demo database shows
// every control type with the open document's values, each field whole in the window's
// picture; the fee-line formula and the sum into the header work on the demo's own
// definitions.
#include "support/DocFixture.h"
#include "support/Keyboard.h"

#include "platform/db/Procedures.h"
#include "platform/widgets/DataEditors.h"
#include "shell/FormFactory.h"
#include "support/Picture.h"
#include "templates/documents/MyType05.h"
#include "templates/frame/DocLifecycle.h"
#include "templates/frame/Tcheckpost.h"

#include <QPushButton>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace zx;
using namespace zx::test;
using Kind = TemplateKind;

namespace {

class DemoDocs : public ::testing::Test {
protected:
    void SetUp() override
    {
        signIn(db.conn(), 1, {QStringLiteral("admin"), QStringLiteral("管理员")});
    }
    void TearDown() override
    {
        closeTemplateWindows();
        delete mainform.data();
    }
    // A new 收费登记 of customer K0001, through the opener as the menu opens it.
    Ttype05* newCharge()
    {
        auto* w = qobject_cast<Ttype05*>(zx::openForm(
            5,
            [](zx::FormTemplate& f) {
                f.FormId = 2001;
                f.DocCode = QString();
            },
            false));
        if (!w)
            return nullptr;
        zx::DataSet* h = w->client_hdtable;
        h->edit();
        h->fieldByName(QStringLiteral("cltcode"))->setValue(QStringLiteral("K0001"));
        h->fieldByName(QStringLiteral("cltname"))->setValue(QStringLiteral("王建国"));
        h->post();
        return w;
    }
    DocWindow* open(int formId, const QString& code)
    {
        auto* w = new DocWindow(Kind::Type05);
        w->FormId = formId;
        w->DocCode = code;
        w->Init();
        return w;
    }
    TestDb db{demoScripts(), QStringLiteral("demodocs")};
    ScriptedMessages messages;
};

TEST_F(DemoDocs, ChargePanelShowsEveryControlType)
{
    DocWindow* w = open(2001, QStringLiteral("SF00000002"));
    ASSERT_TRUE(w && w->isVisible()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    FieldPanel* p = w->Panel3;
    QSet<int> codes;
    for (const auto& f : p->fields())
        codes << f.controlType;
    EXPECT_EQ(codes, QSet<int>({1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(p->height(), FieldPanel::panelHeight(4));
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    const auto text = [p](const char* id) { return p->field(QString::fromLatin1(id))->editor->property("text").toString(); };
    EXPECT_EQ(text("doccode"), QStringLiteral("SF00000002"));
    EXPECT_EQ(text("cltname"), QStringLiteral("张伟"));
    EXPECT_EQ(text("payway"), QStringLiteral("微信"));
    EXPECT_EQ(qobject_cast<DbComboBox*>(p->field(QStringLiteral("payway"))->editor)->items(),
              QStringList({"现金", "银行转账", "微信", "支付宝"}));
    EXPECT_EQ(qobject_cast<DbComboBox*>(p->field(QStringLiteral("cltcode"))->editor)->buttonStyle(),
              DbComboBox::ButtonStyle::Ellipsis);
    EXPECT_TRUE(qobject_cast<DbCheckBox*>(p->field(QStringLiteral("needinvoice"))->editor));
    // The period the document is stored in shows, read-only (a label alone showed nothing).
    EXPECT_EQ(text("periodid"),
              db.conn().scalar(QStringLiteral("select periodid from chargedoc_h where doccode='SF00000002'")).toString());
    EXPECT_GT(w->client_dttable->recordCount(), 0);

    // The picture of the window shows every field of the panel whole: its label and its
    // editor lie inside the window, and are drawn.
    w->resize(800, 420);
    QCoreApplication::processEvents();
    const QImage shot = w->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(800, 420));
    for (const auto& f : p->fields()) {
        for (const QWidget* part : {static_cast<const QWidget*>(f.label.data()), static_cast<const QWidget*>(f.editor.data())}) {
            if (!part || !part->isVisibleTo(w))
                continue;
            const QRect r = placeIn(part, w);
            EXPECT_TRUE(shot.rect().contains(r)) << f.fieldId.toStdString();
            EXPECT_GT(inkIn(shot, r), 0) << f.fieldId.toStdString();
        }
    }
}

TEST_F(DemoDocs, ChargeLinesCarryTheirTotalToTheHeader)
{
    DocWindow* w = open(2001, QStringLiteral("SF00000002"));
    ASSERT_TRUE(w && w->isVisible());
    w->client_dttable->first();
    const double others = w->client_dttable->sum(QStringLiteral("totalmoney"))
        - w->client_dttable->fieldByName(QStringLiteral("totalmoney"))->asFloat();
    const double price = w->client_dttable->fieldByName(QStringLiteral("price"))->asFloat();
    w->client_dttable->edit();
    w->client_dttable->fieldByName(QStringLiteral("quantity"))->setAsFloat(10);
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), price * 10);
    EXPECT_NEAR(w->client_hdtable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), others + price * 10, 1e-9);

    DocWindow* receipt = open(2003, QStringLiteral("PJ00000001"));
    ASSERT_TRUE(receipt && receipt->isVisible());
    EXPECT_EQ(receipt->statusLable->text(), QStringLiteral("已确认"));
    EXPECT_EQ(receipt->Editable, 0);
}

TEST_F(DemoDocs, PeriodsAroundTodayAreOpen)
{
    QSqlQuery q = db.conn().query(QStringLiteral(
        "select count(*) from gperiod where state='打开' and periodid in (strftime('%Y-%m','now','localtime','start of month','-1 month'),"
        " strftime('%Y-%m','now','localtime'), strftime('%Y-%m','now','localtime','start of month','+1 month'))"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
}

// Whether a line edit shows its whole text: a paint with the cursor at the end did not
// scroll its start out of sight.
bool showsWholeText(QLineEdit* e)
{
    e->setCursorPosition(0);
    e->grab();
    const int home = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    e->setCursorPosition(int(e->text().size()));
    e->grab();
    e->setCursorPosition(0);
    const int start = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    e->grab();
    return start == home;
}

// The panels' narrow editors show a whole date and a whole code (one cut at either end
// reads as another); typing goes on in the editor's own font.
TEST_F(DemoDocs, NarrowEditorsShowTheWholeDateAndCode)
{
    db.run(QStringLiteral("update chargedoc_h set docdate = '2026-12-14' where doccode = 'SF00000002';"
                          "update meterdoc_h set docdate = '2026-12-14' where doccode = 'CB00000001';"));
    DocWindow* charge = open(2001, QStringLiteral("SF00000002"));
    ASSERT_TRUE(charge && charge->isVisible());
    zx::FormTemplate* f = zx::openForm(
        8,
        [](zx::FormTemplate& w) {
            w.FormId = 2005;
            w.DocCode = QStringLiteral("CB00000001");
        },
        false);
    auto* meters = qobject_cast<TemplateFrame*>(f);
    ASSERT_NE(meters, nullptr);
    QCoreApplication::processEvents();
    const struct {
        TemplateFrame* w;
        const char* field;
        const char* text;
    } cases[] = {{charge, "docdate", "2026-12-14"},
                 {charge, "doccode", "SF00000002"},
                 {meters, "docdate", "2026-12-14"},
                 {meters, "doccode", "CB00000001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto* e = qobject_cast<QLineEdit*>(c.w->Panel3->editorFor(QString::fromLatin1(c.field))->widget());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->text(), QString::fromLatin1(c.text));
        EXPECT_TRUE(showsWholeText(e)) << e->width();
    }
    auto* date = qobject_cast<QLineEdit*>(charge->Panel3->editorFor(QStringLiteral("docdate"))->widget());
    activate(charge);
    date->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(date->font(), charge->Panel3->font());
}

// A clerk without a mouse: Tab goes through the header's editors in reading order, past
// those that take no input, from the last one into the detail grid; Enter in a plain
// header editor moves on as Tab does.
TEST_F(DemoDocs, TabWalksTheHeaderIntoTheDetailGrid)
{
    Ttype05* w = newCharge();
    ASSERT_NE(w, nullptr);
    w->show();
    activate(w);
    QVector<FieldPanel::PanelField> fields = w->Panel3->fields();
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        return a.rowNo != b.rowNo ? a.rowNo < b.rowNo : a.colNo < b.colNo;
    });
    QStringList editable;
    QStringList readOnly;
    for (const auto& f : fields)
        if (f.editor && f.editor->isVisible())
            (dynamic_cast<zx::DataEditor*>(f.editor.data())->readOnly() ? readOnly : editable) << f.fieldId;
    ASSERT_FALSE(readOnly.isEmpty()) << "the demo's charge header shows read-only fields";
    ASSERT_GE(editable.size(), 2);

    auto focused = [] { return QApplication::focusWidget(); };
    auto fieldOf = [&](QWidget* at) {
        for (const auto& f : fields)
            if (at && f.editor == at)
                return f.fieldId;
        return QString();
    };
    w->Panel3->editorFor(editable.first())->widget()->setFocus(Qt::TabFocusReason);
    QStringList walked;
    for (int i = 0; i < 40 && focused() && w->Panel3->isAncestorOf(focused()); ++i) {
        walked << fieldOf(focused());
        QTest::keyClick(focused(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, editable);
    EXPECT_EQ(focused(), w->dbg1) << (focused() ? focused()->objectName().toStdString() : "none");

    // Enter in the plain editors: the same walk, from the first one that opens no picker.
    const auto plain = std::find_if(fields.begin(), fields.end(), [&](const auto& f) {
        return editable.contains(f.fieldId) && f.controlType == 1;
    });
    ASSERT_NE(plain, fields.end());
    plain->editor->setFocus(Qt::TabFocusReason);
    QTest::keyClick(plain->editor, Qt::Key_Return);
    const qsizetype at = editable.indexOf(plain->fieldId);
    if (at + 1 < editable.size())
        EXPECT_EQ(fieldOf(focused()), editable.at(at + 1));
    else
        EXPECT_EQ(focused(), w->dbg1);
    EXPECT_EQ(messages.texts(), QStringList());
}

// Every form's counter stands past the codes the demo stores, so the first new document
// of each takes the counter's own next number and no code is passed over.
TEST_F(DemoDocs, NumberingStartsPastEveryStoredCode)
{
    QSqlQuery q = db.conn().query(QStringLiteral(
        "select g.formid, ifnull(g.codeflag,''), g.curcode, f.hdtable from gdoctype g join gform f on f.formid = g.formid"));
    int forms = 0;
    while (q.next()) {
        ++forms;
        const int formid = q.value(0).toInt();
        const QString flag = q.value(1).toString();
        SCOPED_TRACE(formid);
        const QString highest = db.conn()
                                    .scalar(QStringLiteral("select max(doccode) from ") + q.value(3).toString()
                                                + QStringLiteral(" where doccode like ?"),
                                            {flag + QLatin1Char('%')})
                                    .toString();
        const QString next = mainform->newdoccode(formid);
        EXPECT_EQ(next, zx::proc::formatDocCode(flag, q.value(2).toLongLong() + 1));
        EXPECT_GT(next, highest);
    }
    EXPECT_EQ(forms, 4);
}

} // namespace

// The demo's 收费登记 posted as a user would: a new document with a line, a warning on
// the way, confirmed into the fee ledger and the customer's arrears, un-confirmed and
// confirmed again with the ledger holding the line once.
TEST_F(DemoDocs, ChargeDocumentConfirmPostsIntoLedgerOnce)
{
    TemplateFrame* w = newCharge();
    ASSERT_NE(w, nullptr);
    zx::DataSet* d = w->client_dttable;
    d->append();
    d->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F01"));
    d->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("物业费"));
    d->fieldByName(QStringLiteral("price"))->setValue(3);
    d->fieldByName(QStringLiteral("quantity"))->setValue(0);
    d->post();
    int shown = 0;
    Tcheckpost::modalRunner() = [&](Tcheckpost& dlg) {
        ++shown;
        return dlg.BT_ok->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    messages.answer(true);
    QMetaObject::invokeMethod(w->BT_postdata, "click");
    Tcheckpost::modalRunner() = nullptr;
    EXPECT_EQ(shown, 1); // the line without a quantity warns
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("已确认")) << messages.texts().join('|').toStdString();
    const QString code = w->headText(QStringLiteral("doccode"));
    EXPECT_EQ(code, QStringLiteral("SF00000095")); // after every code the demo stores
    const auto count = [&](const QString& sql) { return db.conn().scalar(sql, {code}).toInt(); };
    EXPECT_EQ(count(QStringLiteral("select count(*) from feeledger where doccode=?")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cltarrears where cltcode='K0001' and ?<>''")), 1);

    QMetaObject::invokeMethod(w->BT_cancel, "click");
    EXPECT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    messages.answer(true);
    Tcheckpost::modalRunner() = [](Tcheckpost&) { return int(QDialog::Accepted); };
    QMetaObject::invokeMethod(w->BT_postdata, "click");
    Tcheckpost::modalRunner() = nullptr;
    EXPECT_EQ(count(QStringLiteral("select count(*) from feeledger where doccode=?")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from log_chargedoc_h where doccode=? and event='确认'")), 2);
}

// A clerk confirms a 收费登记 of three lines, takes the confirmation back, deletes the
// third line and confirms again: the fee ledger holds the two lines the document has.
TEST_F(DemoDocs, AReconfirmAfterALineWasDeletedLeavesTheLedgerEqualToTheDocument)
{
    Ttype05* w = newCharge();
    ASSERT_NE(w, nullptr);
    zx::DataSet* d = w->client_dttable;
    for (double amount : {243.0, 150.0, 10.0}) {
        w->BT_ADDClick();
        d->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F04"));
        d->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("停车费"));
        d->fieldByName(QStringLiteral("price"))->setValue(amount);
        d->fieldByName(QStringLiteral("quantity"))->setValue(1);
        d->post();
    }
    Tcheckpost::modalRunner() = [](Tcheckpost&) { return int(QDialog::Accepted); };
    const auto confirm = [&] {
        messages.answer(true);
        w->BT_postdataClick();
        ASSERT_EQ(w->statusLable->text(), QStringLiteral("已确认")) << messages.texts().join('|').toStdString();
    };
    confirm();
    const QString code = w->headText(QStringLiteral("doccode"));
    const auto text = [&](const char* sql) { return db.conn().scalar(QString::fromUtf8(sql), {code}).toString(); };
    const char* ledger = "select count(*) || '|' || printf('%.2f', sum(amount)) from feeledger where doccode=?";
    EXPECT_EQ(text(ledger), QStringLiteral("3|403.00"));

    w->BT_cancelClick();
    ASSERT_EQ(w->statusLable->text(), QStringLiteral("未确认"));
    d->last();
    w->BT_DelClick();
    confirm();
    Tcheckpost::modalRunner() = nullptr;
    EXPECT_EQ(text("select count(*) || '|' || printf('%.2f', sum(totalmoney)) from chargedoc_d where doccode=?"),
              QStringLiteral("2|393.00"));
    EXPECT_EQ(text(ledger), QStringLiteral("2|393.00"));
}

// Every posting group of the demo posts a document anew each time it runs: what the
// ledger holds of it afterwards is what the document holds, lines removed or changed
// since the last posting included.
TEST_F(DemoDocs, EveryPostingGroupPostsTheDocumentAsItIsNow)
{
    struct Case {
        TemplateKind kind;
        const char* group;
        const char* code;
        const char* change; // made between the two postings
        const char* ledger;
        const char* document;
    } cases[] = {
        {TemplateKind::Type05, "SF", "SF00000002", "delete from chargedoc_d where rowid='000305'",
         "select group_concat(rowid || ':' || amount) from (select * from feeledger where doccode=? order by rowid)",
         "select group_concat(rowid || ':' || totalmoney) from (select * from chargedoc_d where doccode=? order by rowid)"},
        {TemplateKind::Type08, "51", "CB00000001", "delete from meterdoc_d where rowid='090002'",
         "select group_concat(rowid || ':' || usage) from (select * from meterusage where doccode=? order by rowid)",
         "select group_concat(rowid || ':' || usage) from (select * from meterdoc_d where doccode=? and usage<>0 "
         "order by rowid)"},
        {TemplateKind::Type16, "71", "YJ00000001", "update depositdoc_h set amount=1500 where doccode='YJ00000001'",
         "select group_concat(cltcode || ':' || amount) from cltdeposit where doccode=?",
         "select group_concat(cltcode || ':' || amount) from depositdoc_h where doccode=?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const QString code = QString::fromLatin1(c.code);
        const auto text = [&](const char* sql) { return db.conn().scalar(QString::fromUtf8(sql), {code}).toString(); };
        doc::runSteps(db.conn(), c.kind, QString::fromLatin1(c.group), code);
        ASSERT_FALSE(text(c.ledger).isEmpty());
        EXPECT_EQ(text(c.ledger), text(c.document));
        db.run(QString::fromUtf8(c.change));
        doc::runSteps(db.conn(), c.kind, QString::fromLatin1(c.group), code);
        EXPECT_EQ(text(c.ledger), text(c.document));
    }
}

// A 收费登记 of many long lines saved on a nearly full disk: SQLite ends the save's
// transaction by itself. No line of it is left, the code counter is where it was, the
// clerk reads that the disk is full and keeps the document; with room made, the same save
// stores it once.
TEST_F(DemoDocs, ASaveOnAFullDiskLeavesNoLineAndSavesOnceThereIsRoom)
{
    Ttype05* w = newCharge();
    ASSERT_NE(w, nullptr);
    zx::DataSet* d = w->client_dttable;
    const QString memo(1024, QChar(0x5907));
    constexpr int kLines = 300;
    for (int i = 0; i < kLines; ++i) {
        d->append();
        d->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F01"));
        d->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("物业费"));
        d->fieldByName(QStringLiteral("price"))->setValue(2);
        d->fieldByName(QStringLiteral("quantity"))->setValue(1);
        d->fieldByName(QStringLiteral("memo"))->setValue(memo);
        d->post();
    }
    Connection& c = db.conn();
    const auto number = [&](const char* sql) { return c.scalar(QString::fromLatin1(sql)).toLongLong(); };
    const qint64 counter = number("select curcode from gdoctype where formid=2001");
    const qint64 lines = number("select count(*) from chargedoc_d");
    const qint64 headers = number("select count(*) from chargedoc_h");
    c.rawExec(QStringLiteral("PRAGMA max_page_count=%1").arg(number("PRAGMA page_count") + 24));

    QMetaObject::invokeMethod(w->BT_save, "click");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("磁盘已满，保存失败")});
    EXPECT_EQ(number("select count(*) from chargedoc_d"), lines) << "lines of the failed save were left behind";
    EXPECT_EQ(number("select count(*) from chargedoc_h"), headers);
    EXPECT_EQ(number("select curcode from gdoctype where formid=2001"), counter);
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(d->recordCount(), kLines) << "the document stays as the clerk made it";

    messages.clear();
    c.rawExec(QStringLiteral("PRAGMA max_page_count=1073741823"));
    QMetaObject::invokeMethod(w->BT_save, "click");
    EXPECT_EQ(messages.texts(), QStringList());
    const QString code = w->headText(QStringLiteral("doccode"));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from chargedoc_d where doccode=?"), {code}).toInt(), kLines);
    EXPECT_EQ(number("select count(*) from chargedoc_d"), lines + kLines) << "saved once";
    EXPECT_EQ(c.scalar(QStringLiteral("select totalmoney from chargedoc_h where doccode=?"), {code}).toDouble(),
              2.0 * kLines);
}
// Down in the empty detail grid adds a line whose first cell that takes input is current:
// the fee item code typed at once goes into it.
TEST_F(DemoDocs, ALineAddedWithDownTakesWhatIsTypedAtOnce)
{
    Ttype05* w = newCharge();
    ASSERT_NE(w, nullptr);
    w->show();
    activate(w);
    w->dbg1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->dbg1, Qt::Key_Down);
    ASSERT_EQ(w->client_dttable->rowCount(), 1);
    for (QChar c : QStringLiteral("F02"))
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w->client_dttable->fieldByName(QStringLiteral("itemcode"))->asString(), "F02");
    EXPECT_EQ(w->client_dttable->fieldByName(QStringLiteral("itemname"))->asString(), "水费");
    EXPECT_EQ(messages.texts(), QStringList());
}

// A fee item's code typed into a line is looked up however the cell is left, as Enter
// looks it up: by Tab, or by 保存 pressed while the cell is still open. The line takes the
// item's name and price, and is stored so.
TEST_F(DemoDocs, ACodeTypedIntoALineIsLookedUpHoweverTheCellIsLeft)
{
    const struct {
        const char* way;
        std::function<void(Ttype05*)> leave;
        bool saves;
    } ways[] = {
        {"Tab", [](Ttype05* w) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w->dbg1, Qt::Key_Tab); }, false},
        {"保存", [](Ttype05* w) { w->BT_save->click(); }, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        Ttype05* w = newCharge();
        ASSERT_NE(w, nullptr);
        w->show();
        zx::DataSet* d = w->client_dttable;
        w->dbg1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->dbg1, Qt::Key_Down);
        ASSERT_EQ(d->rowCount(), 1);
        ASSERT_EQ(w->dbg1->selectedField().toLower(), "itemcode");
        d->fieldByName(QStringLiteral("quantity"))->setValue(1);
        for (QChar c : QStringLiteral("F05"))
            QTest::sendKeyEvent(QTest::Click, w->focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        way.leave(w);
        EXPECT_TRUE(QTest::qWaitFor(
            [d] { return d->fieldByName(QStringLiteral("itemname"))->asString() == QStringLiteral("垃圾清运费"); }, 3000))
            << d->fieldByName(QStringLiteral("itemname"))->asString().toStdString();
        EXPECT_EQ(d->fieldByName(QStringLiteral("itemcode"))->asString(), QStringLiteral("F05"));
        EXPECT_EQ(d->fieldByName(QStringLiteral("price"))->asFloat(), 10);
        if (way.saves) {
            EXPECT_EQ(db.stored(QStringLiteral("select itemcode || '|' || itemname || '|' || price from chargedoc_d "
                                               "where doccode='%1'")
                                    .arg(w->headText(QStringLiteral("doccode")))),
                      QStringList{QStringLiteral("F05|垃圾清运费|10.0")})
                << messages.texts().join('|').toStdString();
        }
    }
}

// A keyboard alone: from the grid's line to what follows it and back to the header. Tab
// past the last cell posts the line and leaves; a blank line added by Down and left with
// ctrl+Tab is dropped; shift+Tab in the first cell goes back to the last header editor.
// Keys go to the window's focus widget, active or not.
TEST_F(DemoDocs, TabLeavesTheDetailGridWithItsLinePosted)
{
    Ttype05* w = newCharge();
    ASSERT_NE(w, nullptr);
    w->show();
    zx::DataSet* d = w->client_dttable;
    const auto inGrid = [w] { return w->focusWidget() == w->dbg1 || w->dbg1->isAncestorOf(w->focusWidget()); };
    const auto key = [w](int k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w->dbg1, Qt::Key(k), mods);
        QCoreApplication::processEvents();
    };
    const auto type = [&](const QString& text) {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, w->focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
    w->dbg1->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    ASSERT_EQ(d->rowCount(), 1);
    type(QStringLiteral("F04"));
    key(Qt::Key_Return);
    for (int i = 0; i < 10 && w->dbg1->selectedField().compare("quantity", Qt::CaseInsensitive) != 0; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(w->dbg1->selectedField().toLower(), "quantity");
    type(QStringLiteral("2"));
    int most = 1;
    for (int i = 0; i < 10 && inGrid(); ++i) {
        key(Qt::Key_Tab);
        most = std::max(most, d->rowCount());
    }
    EXPECT_FALSE(inGrid());
    EXPECT_EQ(most, 1) << "Tab past the last cell leaves rather than adds a line";
    EXPECT_EQ(d->state(), zx::DataSetState::Browse);
    EXPECT_EQ(d->rowCount(), 1);
    EXPECT_EQ(d->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 300);

    w->dbg1->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    ASSERT_EQ(d->rowCount(), 2);
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(inGrid());
    EXPECT_EQ(d->rowCount(), 1) << "the blank line is dropped";

    w->dbg1->setFocus(Qt::TabFocusReason);
    w->dbg1->setSelectedIndex(0);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    QString backTo;
    for (const auto& f : w->Panel3->fields())
        if (f.editor && (f.editor == w->focusWidget() || f.editor->isAncestorOf(w->focusWidget())))
            backTo = f.fieldId;
    EXPECT_EQ(backTo, "hdtext") << "备注, the last header editor that takes input";

    w->BT_saveClick();
    EXPECT_EQ(messages.texts(), QStringList());
    const QString code = w->headText(QStringLiteral("doccode"));
    EXPECT_EQ(db.stored(QStringLiteral("select h.totalmoney || '|' || count(*) || '|' || sum(d.quantity) from chargedoc_h h "
                                       "join chargedoc_d d on d.doccode = h.doccode where h.doccode='%1'")
                            .arg(code)),
              QStringList{QStringLiteral("300.0|1|2.0")});
}
