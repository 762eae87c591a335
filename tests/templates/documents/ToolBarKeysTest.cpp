// The keyboard without a mouse on the demo's 收费登记: every tool-bar button has a key
// that clicks it (only while it is shown and enabled; a link's own key stays the link's),
// a customer code left by Tab fills the customer's name as Enter does, and the document
// list opens a new document by its key with the keyboard on the first header editor.
// Keys go to the widget that has the keyboard in its window; no test waits for the window
// system to activate a window.
#include "support/DocFixture.h"
#include "support/Keyboard.h"

#include "platform/widgets/DataEditors.h"
#include "shell/FormFactory.h"
#include "templates/documents/MyType05.h"
#include "templates/documents/mytype09.h"

#include <QTest>
#include <QTimer>

using namespace zx;
using namespace zx::test;

namespace {

class ToolBarKeys : public ::testing::Test {
protected:
    void SetUp() override { signIn(db.conn(), 1, {QStringLiteral("admin"), QStringLiteral("管理员")}); }
    void TearDown() override
    {
        closeTemplateWindows();
        delete mainform.data();
    }
    // A new 收费登记, opened as the document list opens it.
    Ttype05* newCharge()
    {
        return qobject_cast<Ttype05*>(zx::openForm(
            5,
            [](zx::FormTemplate& f) {
                f.FormId = 2001;
                f.DocCode = QString();
            },
            false));
    }
    static QWidget* focusIn(QWidget* w) { return w->window()->focusWidget(); }
    TestDb db{demoScripts(), QStringLiteral("toolbarkeys")};
    ScriptedMessages messages;
};

// Each key clicks its button once, wherever the keyboard is in the window (a header
// editor, the detail grid); a button whose click is counted here runs nothing else.
TEST_F(ToolBarKeys, EachKeyClicksItsButton)
{
    Ttype05* w = newCharge();
    ASSERT_NE(w, nullptr);
    struct Case {
        QKeyCombination key;
        const char* button;
    };
    const Case cases[] = {
        {Qt::CTRL | Qt::Key_N, "BT_adddoc"},    {Qt::CTRL | Qt::Key_I, "BT_add"},
        {Qt::CTRL | Qt::Key_S, "BT_save"},      {Qt::CTRL | Qt::Key_Q, "BT_cancel"},
        {Qt::CTRL | Qt::Key_Return, "BT_postdata"}, {Qt::CTRL | Qt::Key_Enter, "BT_postdata"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_D, "BT_deldoc"}, {QKeyCombination(Qt::Key_F3), "BT_find"},
        {Qt::CTRL | Qt::Key_PageUp, "bt_PREDOC"}, {Qt::CTRL | Qt::Key_PageDown, "bt_NEXTDOC"},
        {Qt::CTRL | Qt::Key_W, "BT_exit"},
    };
    QHash<QString, int> clicks;
    for (QToolButton* b : w->findChildren<QToolButton*>()) {
        QObject::disconnect(b, &QToolButton::clicked, nullptr, nullptr);
        QObject::connect(b, &QToolButton::clicked, w, [&clicks, b] { ++clicks[b->objectName()]; });
    }
    QWidget* header = w->Panel3->field(QStringLiteral("cltcode"))->editor;
    for (QWidget* at : {header, static_cast<QWidget*>(w->dbg1)}) {
        for (const Case& c : cases) {
            clicks.clear();
            giveKeyboard(at);
            press(at, c.key.key(), c.key.keyboardModifiers());
            const QString name = QString::fromLatin1(c.button);
            EXPECT_EQ(clicks.value(name), 1) << c.button << " from " << at->objectName().toStdString();
            EXPECT_EQ(clicks.size(), 1) << c.button;
        }
    }
    // The tooltip says the key; the caption stays the system's.
    EXPECT_EQ(w->BT_save->text(), QStringLiteral("保存"));
    EXPECT_TRUE(w->BT_save->toolTip().contains(QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText)))
        << w->BT_save->toolTip().toStdString();
    EXPECT_TRUE(w->BT_adddoc->toolTip().contains(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText)));
}

// 打印 drops its menu by its key, as a press with the mouse does.
TEST_F(ToolBarKeys, PrintKeyDropsThePrintMenu)
{
    Ttype05* w = newCharge();
    ASSERT_NE(w, nullptr);
    bool shown = false;
    QObject::connect(w->printmenu, &QMenu::aboutToShow, w, [&shown, w] {
        shown = true;
        QTimer::singleShot(0, w->printmenu, &QMenu::close);
    });
    giveKeyboard(w->dbg1);
    press(w->dbg1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(shown);
}

// A key does what the click does, checks and all: ctrl+S stores the document, and
// ctrl+Enter stores and confirms it (after its question), with the line whose quantity is
// still being typed in its cell.
TEST_F(ToolBarKeys, SaveAndConfirmKeysStoreTheCellBeingTyped)
{
    struct Case {
        QKeyCombination key;
        int status;
    };
    for (const Case& c : {Case{Qt::CTRL | Qt::Key_S, 0}, Case{Qt::CTRL | Qt::Key_Return, 1}}) {
        SCOPED_TRACE(c.status);
        Ttype05* w = newCharge();
        ASSERT_NE(w, nullptr);
        zx::DataSet* h = w->client_hdtable;
        h->edit();
        h->fieldByName(QStringLiteral("cltcode"))->setValue(QStringLiteral("K0002"));
        h->fieldByName(QStringLiteral("cltname"))->setValue(QStringLiteral("李秀英"));
        h->post();
        zx::DataSet* d = w->client_dttable;
        d->append();
        d->fieldByName(QStringLiteral("itemcode"))->setValue(QStringLiteral("F01"));
        d->fieldByName(QStringLiteral("itemname"))->setValue(QStringLiteral("物业费"));
        d->fieldByName(QStringLiteral("price"))->setValue(150);
        d->fieldByName(QStringLiteral("quantity"))->setValue(1);
        d->post();
        giveKeyboard(w->dbg1);
        for (int i = 0; i < 10 && w->dbg1->selectedField().compare("quantity", Qt::CaseInsensitive) != 0; ++i)
            press(w->dbg1, Qt::Key_Tab);
        ASSERT_EQ(w->dbg1->selectedField().toLower(), "quantity");
        type(w->dbg1, QStringLiteral("3")); // the cell's editor opens on what is typed
        ASSERT_NE(focusIn(w), w->dbg1);

        messages.answer(true);
        press(w->dbg1, c.key.key(), c.key.keyboardModifiers());
        const QString code = w->headText(QStringLiteral("doccode"));
        ASSERT_NE(code, doc::NewDocCode) << messages.texts().join('\n').toStdString();
        EXPECT_EQ(db.stored(QStringLiteral("select h.cltname || '|' || h.totalmoney || '|' || d.quantity || '|' || "
                                           "h.docstatus from chargedoc_h h join chargedoc_d d on d.doccode = h.doccode "
                                           "where h.doccode='%1'")
                                .arg(code)),
                  QStringList{QStringLiteral("李秀英|450.0|3.0|%1").arg(c.status)});
        closeTemplateWindows();
        messages.clear();
    }
}

// A key runs nothing while its button is hidden (the form without that right) or
// disabled; a link whose own key is the same keeps it.
TEST_F(ToolBarKeys, AKeyFollowsItsButtonAndLeavesALinksKey)
{
    struct Case {
        const char* what;
        const char* setup;  // run on the database before the window opens
        bool disable;       // 保存 disabled once the window is open
        bool linkRuns;
    };
    const Case cases[] = {
        {"shown", "", false, false},
        {"hidden (showsave 0)", "update gform set showsave=0 where formid=2001", false, false},
        {"disabled", "", true, false},
        {"a link holds ctrl+S",
         "insert into _sysfunclink (origformid, origformtype, linkformid, linkformtype, linkdescribe, sortid, hotkey, "
         "linkmode, refresh_origform) values (2001, 5, '1001', 1, '客户资料', 7, 'ctrl+S', 0, 0)",
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.setup)
            db.run(QString::fromUtf8(c.setup));
        Ttype05* w = newCharge();
        ASSERT_NE(w, nullptr);
        int saves = 0;
        QObject::connect(w->BT_save, &QToolButton::clicked, w, [&saves] { ++saves; });
        int linkRuns = 0;
        for (const QPointer<QAction>& a : w->LinkActions)
            if (a && a->data().toInt() == 7)
                QObject::connect(a, &QAction::triggered, w, [&linkRuns] { ++linkRuns; });
        if (c.disable)
            w->BT_save->setEnabled(false);
        const bool canSave = !w->BT_save->isHidden() && w->BT_save->isEnabled() && !c.linkRuns;
        giveKeyboard(w->dbg1);
        press(w->dbg1, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(saves, canSave ? 1 : 0);
        EXPECT_EQ(linkRuns, c.linkRuns ? 1 : 0);
        // The tooltip shows a key only where the button holds it.
        EXPECT_EQ(w->BT_save->toolTip().contains(QStringLiteral("Ctrl+S")), !c.linkRuns);
        closeTemplateWindows();
        db.run(QStringLiteral("update gform set showsave=1 where formid=2001; delete from _sysfunclink where origformid=2001"));
        messages.clear();
    }
}

// Tab (or shift+Tab) out of a typed customer code fills the customer's name and room, as
// Enter does, and the keyboard goes on where the lookup puts it: the next field still
// empty (收费月份). Tab over a code not typed in keeps what stands and moves on.
TEST_F(ToolBarKeys, TabOutOfACodeLooksItUp)
{
    struct Case {
        const char* typed;  // empty: nothing typed
        Qt::Key key;
        const char* name;
        const char* room;
        const char* focusAfter;
    };
    const Case cases[] = {
        {"K0002", Qt::Key_Tab, "李秀英", "202", "monthid"},
        {"K0004", Qt::Key_Backtab, "刘芳", "1203", "monthid"},
        {"", Qt::Key_Tab, "王建国", "101", "roomno"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Ttype05* w = newCharge();
        ASSERT_NE(w, nullptr);
        zx::DataSet* h = w->client_hdtable;
        h->edit();
        h->fieldByName(QStringLiteral("cltcode"))->setValue(QStringLiteral("K0001"));
        h->fieldByName(QStringLiteral("cltname"))->setValue(QStringLiteral("王建国"));
        h->fieldByName(QStringLiteral("roomno"))->setValue(QStringLiteral("101"));
        h->post();
        QWidget* code = w->Panel3->field(QStringLiteral("cltcode"))->editor;
        giveKeyboard(code);
        if (*c.typed) {
            QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(code, QString::fromLatin1(c.typed));
        }
        QTest::keyClick(code, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(h->fieldByName(QStringLiteral("cltcode"))->asString(), *c.typed ? c.typed : "K0001");
        EXPECT_EQ(h->fieldByName(QStringLiteral("cltname"))->asString(), QString::fromUtf8(c.name));
        EXPECT_EQ(h->fieldByName(QStringLiteral("roomno"))->asString(), QString::fromLatin1(c.room));
        EXPECT_EQ(focusIn(w), w->Panel3->field(QString::fromLatin1(c.focusAfter))->editor.data());
        EXPECT_EQ(messages.texts(), QStringList());
        closeTemplateWindows();
    }
}

// The menu-id box opens the document list; Enter in it opens the current document, and
// its key for 新单 a new one with the keyboard on the first header editor that takes input.
TEST_F(ToolBarKeys, TheDocumentListIsUsedByKeys)
{
    const QString menuId = db.conn().scalar(QStringLiteral("select menuid from _sysmenu where formid=2001 and formtype=9")).toString();
    ASSERT_FALSE(menuId.isEmpty());
    mainform->main_runmenu->setText(menuId);
    giveKeyboard(mainform->main_runmenu);
    press(mainform->main_runmenu, Qt::Key_Return);
    Ttype09* list = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<Ttype09*>(t); l && l->isVisible())
            list = l;
    ASSERT_NE(list, nullptr) << messages.texts().join('\n').toStdString();
    const auto openDocument = [] {
        Ttype05* doc = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Ttype05*>(t); d && d->isVisible())
                doc = d;
        return doc;
    };

    list->client_hdtable->last();
    const QString listed = list->client_hdtable->fieldByName(QStringLiteral("doccode"))->asString();
    ASSERT_FALSE(listed.isEmpty());
    giveKeyboard(list->dbg1);
    press(list->dbg1, Qt::Key_Return);
    Ttype05* doc = openDocument();
    ASSERT_NE(doc, nullptr) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(doc->headText(QStringLiteral("doccode")), listed);
    doc->close();
    QCoreApplication::processEvents();

    giveKeyboard(list->dbg1);
    press(list->dbg1, Qt::Key_N, Qt::ControlModifier);
    doc = openDocument();
    ASSERT_NE(doc, nullptr) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(doc->headText(QStringLiteral("doccode")), doc::NewDocCode);
    EXPECT_EQ(doc->focusWidget(), doc->Panel3->field(QStringLiteral("docdate"))->editor);
}

} // namespace
