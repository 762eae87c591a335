/*
 * Tests of the signed-in shell. The Shell fixture seeds a test database with one passwordless
 * admin user, one _sysinfo caption and a menu, signs in through the sign-in window, and then
 * drives the main window, the menu tree, the menu-id box, the shortcut buttons and the password
 * window. FakeTemplates stands in for every form type and records the fields the opener wrote by
 * the time Init() ran, so the tests can check what each way of opening passes on. TearDown closes
 * the shell after every test, and tests that sign in more than once close it themselves between
 * rounds. A last, separate test checks how guard splits a failed command between the message box
 * and the diagnostics window.
 */
#include "ShellFakes.h"

#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/PathTree.h"
#include "platform/widgets/TaskButton.h"
#include "shell/PasswordHash.h"
#include "shell/StartUp.h"
#include "shell/changeps.h"
#include "shell/debug.h"
#include "shell/login.h"
#include "shell/main.h"
#include "shell/menu.h"
#include "support/Picture.h"
#include "support/SignIn.h"
#include "support/TestDb.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace zx::test;

// A signed-in shell over a test database: what start-up leaves after a sign-in.
class Shell : public ::testing::Test {
protected:
    // Every test starts with one user, one caption row and an empty menu. Sign-in is left to each
    // test so that it can change the tables first.
    void SetUp() override
    {
        qputenv("ZORIX_BUILTIN_USER", "");
        // No password, so that these tests spend no time on hashing.
        db.run("insert into _sysuser (usercode, psword, username) values ('admin', '', '系统管理员')");
        // This single row is where the main window's title comes from, as
        // SignInHandsTheSessionToTheMainWindow checks.
        db.run("insert into _sysinfo (sysname) values ('Velmar物业收费')");
        menu(QString());
    }
    // Closing the shell after each test means the next SetUp finds no main window, menu or session
    // left behind.
    void TearDown() override { zx::closeShell(); }

    // Replaces the menu with `rows` (SQL value lists for rowid, menuid, menuname, formid,
    // formtype, treecontrol, actived).
    void menu(const QString& rows)
    {
        // Deleting first makes each call replace the menu instead of adding to it.
        db.run("delete from _sysmenu");
        // An empty argument leaves the table empty. SetUp uses this, and so do tests that blank
        // the menu.
        if (!rows.isEmpty())
            db.run("insert into _sysmenu (rowid, menuid, menuname, formid, formtype, treecontrol, actived) values "
                   + rows);
    }

    void signIn()
    {
        // An ASSERT in a void helper only returns from signIn, so a test still runs its own checks
        // after a failed sign-in.
        ASSERT_TRUE(zx::test::signInThroughWindow(db.path(), QString()));
    }

    void typeMenuId(const QString& id)
    {
        // The text is set, then Return is sent, because the box acts on Enter as it does when a
        // user types.
        mainform->main_runmenu->setText(id);
        QTest::keyClick(mainform->main_runmenu, Qt::Key_Return);
    }

    // Nodes come in nodesInOrder order, each indented by two spaces per ancestor. For example, a
    // node with two ancestors whose text is "13 楼盘" comes out as "    13 楼盘".
    QStringList treeTexts() const
    {
        QStringList out;
        for (QTreeWidgetItem* n : MENUFORM->TreeView1->nodesInOrder()) {
            QString t = n->text(0);
            for (QTreeWidgetItem* p = n->parent(); p; p = p->parent())
                t.prepend("  ");
            out << t;
        }
        return out;
    }

    // Its own connection: the shell opens CN_main itself.
    TestDb db{{}, QStringLiteral("shelltest")};
    // Collects the boxes the shell shows, read through shown() and texts() and emptied with
    // clear(), so no dialog waits for a click.
    zx::ScriptedMessages messages;
};

// After signing in the keyboard is in the main window's menu-id box, whatever window the
// start showed after it: a menu id and Enter open a window without the mouse.
TEST_F(Shell, TheKeyboardStartsInTheMenuIdBox)
{
    signIn();
    // Activation happens asynchronously, so the check polls with qWaitFor instead of reading
    // activeWindow() at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == mainform.data(); }));
    EXPECT_EQ(mainform->focusWidget(), mainform->main_runmenu);
}

TEST_F(Shell, SignInHandsTheSessionToTheMainWindow)
{
    signIn();
    EXPECT_EQ(mainform->UserCode, "admin");
    EXPECT_EQ(mainform->UserName, "系统管理员");
    EXPECT_EQ(mainform->FullRights, 1);
    ASSERT_NE(mainform->CN_main, nullptr);
    EXPECT_EQ(mainform->CN_main->path(), QFileInfo(db.path()).absoluteFilePath());
    EXPECT_EQ(mainform->FooterColor, QColor(0xD4, 0xD0, 0xC8));
    EXPECT_EQ(mainform->KeyInputColor, QColor(255, 255, 240));
    EXPECT_EQ(mainform->ReadOnlyColor, QColor(0xE7, 0xE7, 0xE7));
    EXPECT_EQ(mainform->windowTitle(), "Velmar物业收费");
    EXPECT_EQ(mainform->height(), 58);
    EXPECT_EQ(mainform->iconlist.size(), 17);
    // The task strip is the main window's toolbar. Later tests count the TaskButton children found
    // there.
    EXPECT_EQ(zx::taskStrip(), mainform->Toolbar_formlist);
    ASSERT_TRUE(MENUFORM && debugform && changePass);
    EXPECT_TRUE(MENUFORM->isVisible());
    // The menu is shown at a fixed place, while the diagnostics and password windows are made at
    // sign-in but left hidden.
    EXPECT_EQ(MENUFORM->pos(), QPoint(2, 86));
    EXPECT_FALSE(debugform->isVisible());
    EXPECT_FALSE(changePass->isVisible());
    EXPECT_EQ(debugform->pos(), QPoint(279, 220));
    EXPECT_EQ(changePass->pos(), QPoint(281, 186));
    // A clean sign-in shows no box at all.
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(Shell, TheCaptionComesFromExactlyOneSysinfoRow)
{
    // Zero rows or two rows give the default caption. A single row gives its name even when the
    // name is empty. Only a non-empty name also becomes the caption of the message and error
    // boxes.
    struct Case {
        const char* rows;
        const char* caption;
        const char* boxCaption;  // of the plain and error boxes; empty: the application's name
    };
    // The named database comes last but one, so that the next sign-in shows its name is not kept.
    const Case cases[] = {{"", "主窗体", ""},        {"('甲'), ('乙')", "主窗体", ""}, {"('')", "", ""},
                          {"('物业')", "物业", "物业"}, {"", "主窗体", ""}};
    for (const Case& c : cases) {
        db.run("delete from _sysinfo");
        // *c.rows is zero only for the empty string, which means the case inserts no row.
        if (*c.rows)
            db.run(QStringLiteral("insert into _sysinfo (sysname) values ") + QString::fromUtf8(c.rows));
        signIn();
        EXPECT_EQ(mainform->windowTitle(), QString::fromUtf8(c.caption)) << c.rows;
        messages.clear();
        zx::showMessage(QStringLiteral("提示"));
        zx::showError(QStringLiteral("错误"));
        // An empty boxCaption in a case means the boxes should carry the application's name.
        const QString box = *c.boxCaption ? QString::fromUtf8(c.boxCaption) : QCoreApplication::applicationName();
        ASSERT_EQ(messages.shown().size(), 2);
        EXPECT_EQ(messages.shown()[0].caption, box) << c.rows;
        EXPECT_EQ(messages.shown()[1].caption, box) << c.rows;
        EXPECT_FALSE(box.isEmpty());
        // Each round closes the shell so that the next signIn builds a fresh main window from that
        // round's rows.
        zx::closeShell();
    }
}

TEST_F(Shell, TheMenuTreeFollowsTheTreePaths)
{
    // Tree paths are six-character segments: '000001000003' sits under '000001', and
    // '000001000003000007' sits under that. '000077000006' has no row at '000077', so it lands at
    // the top. The inactive '000004' still appears in the tree.
    menu("('000001', 'A', '基础资料', null, 0, '000001', 1),"
         "('000002', 'B', '收费管理', null, 0, '000002', 1),"
         "('000003', '11', '费用项目', 1001, 1, '000001000003', 1),"
         "('000004', '12', '客户资料', 1002, 1, '000001000004', 0),"
         "('000005', '21', '收费登记', 2001, 9, '000002000005', 1),"
         "('000006', '99', '孤儿', 9, 1, '000077000006', 1),"
         "('000007', '13', '楼盘', 1003, 2, '000001000003000007', 1)");
    signIn();
    // An entry is named by its menu id, as the menu-id box takes it; a folder by its name.
    EXPECT_EQ(treeTexts(), (QStringList{" 基础资料", "  11 费用项目", "    13 楼盘", "  12 客户资料",
                                        " 收费管理", "  21 收费登记", "99 孤儿"}));
    // The first node is selected and the menu positioned on its row.
    EXPECT_EQ(MENUFORM->TreeView1->currentItem(), MENUFORM->TreeView1->topLevelItem(0));
    // currentRow() indexes sysmenu, so the selected first node maps back to the folder row.
    EXPECT_EQ(MENUFORM->sysmenu.at(MENUFORM->currentRow()).menuname, "基础资料");
}

TEST_F(Shell, RowsSharingATreePathAttachChildrenToTheLaterNode)
{
    // 'A' and 'C' share the path '000001'. 'D', whose parent path is '000001', is therefore
    // attached under 'C', the row listed later.
    menu("('000001', 'A', '甲', 1, 1, '000001', 1),"
         "('000002', 'B', '乙', 2, 1, 'X00001', 1),"
         "('X00001', 'C', '丙', 3, 1, '000001', 1),"
         "('000004', 'D', '丁', 4, 1, '000001000004', 1)");
    signIn();
    // '000002' is no top row (rowid differs from its path) and has no parent: top node.
    EXPECT_EQ(treeTexts(), (QStringList{"A 甲", "B 乙", "C 丙", "  D 丁"}));
    // Selecting the later node positions on the first row holding that path.
    MENUFORM->TreeView1->setCurrentItem(MENUFORM->TreeView1->topLevelItem(2));
    EXPECT_EQ(MENUFORM->sysmenu.at(MENUFORM->currentRow()).menuname, "甲");
}

TEST_F(Shell, AnEmptyMenuGivesAnEmptyTreeAndADoubleClickDoesNothing)
{
    // The fakes are in place before sign-in so that any opening, even one caused by the
    // double-click, would be recorded.
    FakeTemplates fakes;
    signIn();
    EXPECT_EQ(MENUFORM->TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(MENUFORM->TreeView1->currentItem(), nullptr);
    // The tree is empty and has no current item, so the call reaches no entry and opens nothing.
    MENUFORM->TreeView1DblClick();
    EXPECT_TRUE(fakes.opened.isEmpty());
}

TEST_F(Shell, ClosingTheMenuAndDoubleClickingTheLabelRebuildsIt)
{
    signIn();
    // SetUp left the menu empty, so the tree starts with no nodes.
    EXPECT_EQ(MENUFORM->TreeView1->topLevelItemCount(), 0);
    MENUFORM->close();
    EXPECT_FALSE(MENUFORM->isVisible());
    menu("('000001', 'A', '甲', 1, 1, '000001', 1)");
    // Moving the window away shows that the label's double-click puts it back at (2, 86), not just
    // that it shows it.
    MENUFORM->move(300, 300);
    QTest::mouseDClick(mainform->LB_menu, Qt::LeftButton);
    EXPECT_TRUE(MENUFORM->isVisible());
    EXPECT_EQ(MENUFORM->pos(), QPoint(2, 86));
    EXPECT_EQ(treeTexts(), QStringList{"A 甲"});
    // Already open: only moved and brought forward, the tree stays as it was.
    menu(QString());
    // This time the label's handler is called directly. The window is already visible, so the
    // emptied menu is not read again.
    mainform->LB_menuDblClick();
    EXPECT_EQ(treeTexts(), QStringList{"A 甲"});
}

TEST_F(Shell, ADoubleClickOpensAnEntryByTheMenusTable)
{
    struct Case {
        int formType;
        bool opens;
        bool shownAfterInit;
    };
    // shownAfterInit records what the opener itself shows, because these fakes never show
    // themselves. Types 1, 20, 10, 30 and 18 open but stay hidden, and 5, 8, 16 and 4 open
    // nothing.
    const Case cases[] = {{1, true, false},  {20, true, false}, {10, true, false}, {30, true, false},
                          {2, true, true},   {3, true, true},   {9, true, true},   {15, true, true},
                          {17, true, true},  {18, true, false}, {22, true, true},  {24, true, true},
                          {6, true, true},   {38, true, true},  {5, false, false}, {8, false, false},
                          {16, false, false}, {4, false, false}};
    signIn();
    for (const Case& c : cases) {
        // A fresh set per round makes opened hold only this round. Its destructor deletes the
        // round's windows and puts the saved creators back.
        FakeTemplates fakes;
        // An inactive entry is in the tree and opens all the same.
        menu(QStringLiteral("('000001', 'M', '窗体', 4711, %1, '000001', 0)").arg(c.formType));
        // Reloads the tree so that it holds only this round's single row before the click.
        MENUFORM->FormShow();
        // Mouse events go to the viewport, aimed at the centre of the first item's rect.
        QTest::mouseDClick(MENUFORM->TreeView1->viewport(), Qt::LeftButton, {},
                           MENUFORM->TreeView1->visualItemRect(MENUFORM->TreeView1->topLevelItem(0)).center());
        if (!c.opens) {
            EXPECT_TRUE(fakes.opened.isEmpty()) << c.formType;
            continue;
        }
        ASSERT_EQ(fakes.opened.size(), 1) << c.formType;
        const Opened& o = fakes.opened.first();
        EXPECT_EQ(o.formType, c.formType);
        EXPECT_EQ(o.FormId, 4711);
        // Types 9, 15 and 17 arrive as ListType with FormType 0, and a double-click on 24 leaves
        // FormType 0 as well. For example, type 15 gives ListType 15 and FormType 0, while type 2
        // gives ListType 0 and FormType 2.
        const bool list = c.formType == 9 || c.formType == 15 || c.formType == 17;
        EXPECT_EQ(o.ListType, list ? c.formType : 0) << c.formType;
        EXPECT_EQ(o.FormType, list || c.formType == 24 ? 0 : c.formType) << c.formType;
        EXPECT_EQ(o.window->isVisible(), c.shownAfterInit) << c.formType;
    }
}

TEST_F(Shell, TheMenuIdBoxOpensActiveEntriesByTheirId)
{
    struct Case {
        int formType;
        bool opens;
        bool returnHidden;
        bool shownAfterInit;
    };
    const Case cases[] = {{1, true, true, false},  {10, true, true, true},   {22, true, false, true},
                          {18, true, true, true},  {2, true, true, true},    {3, true, true, true},
                          {9, true, false, true},  {15, true, false, true},  {17, true, false, true},
                          {24, true, false, true}, {6, true, false, true},   {38, true, false, true},
                          {20, true, false, true}, {30, true, false, true},  {5, false, false, false},
                          {8, false, false, false}, {16, false, false, false}, {0, false, false, false}};
    // Signing in again each round makes the box's entries come from this round's menu. The fakes
    // are installed afterwards, so sign-in itself opens nothing through them.
    for (const Case& c : cases) {
        menu(QStringLiteral("('000001', 'Ab7', '窗体', 4711, %1, '000001', 1),"
                            "('000002', 'OFF', '停用', 4712, 1, '000002', 0)")
                 .arg(c.formType));
        signIn();
        FakeTemplates fakes;
        // Only this first typing matches an active entry, which is why exactly one opening is
        // expected.
        typeMenuId("aB7"); // letter case does not matter
        typeMenuId("OFF"); // inactive: not in the box's entries
        typeMenuId("nothing");
        if (!c.opens) {
            EXPECT_TRUE(fakes.opened.isEmpty()) << c.formType;
        } else {
            ASSERT_EQ(fakes.opened.size(), 1) << c.formType;
            const Opened& o = fakes.opened.first();
            EXPECT_EQ(o.FormId, 4711);
            const bool list = c.formType == 9 || c.formType == 15 || c.formType == 17;
            EXPECT_EQ(o.ListType, list ? c.formType : 0);
            // Unlike the double-click, the box passes type 24 through as FormType 24.
            EXPECT_EQ(o.FormType, list ? 0 : c.formType);
            // Every opening from the box writes returnVisible as false before Init.
            EXPECT_EQ(o.returnVisible, false);
            EXPECT_EQ(o.window->isVisible(), c.shownAfterInit) << c.formType;
        }
        EXPECT_EQ(mainform->main_runmenu->text(), "nothing"); // the box is not cleared
        EXPECT_TRUE(messages.shown().isEmpty());
        zx::closeShell();
    }
}

TEST_F(Shell, Typing9810AlwaysOpensATreeList)
{
    // A menu row with id 9810 exists and points elsewhere. The typed id must still open type 2
    // with FormId 9810.
    menu("('000001', '9810', '另一个', 5555, 1, '000001', 1)");
    signIn();
    FakeTemplates fakes;
    typeMenuId("9810");
    ASSERT_EQ(fakes.opened.size(), 1);
    EXPECT_EQ(fakes.opened[0].formType, 2);
    EXPECT_EQ(fakes.opened[0].FormId, 9810);
    EXPECT_EQ(fakes.opened[0].FormType, 2);
    EXPECT_TRUE(fakes.opened[0].window->isVisible());
}

TEST_F(Shell, ShortcutButtonsOpenTheirForms)
{
    // The menu is empty here, so the buttons' forms cannot come from _sysmenu rows.
    signIn();
    FakeTemplates fakes;
    for (QPushButton* b : {mainform->Button1, mainform->Button2, mainform->Button3, mainform->Button4,
                           mainform->Button5, mainform->Button6})
        b->click();
    ASSERT_EQ(fakes.opened.size(), 6);
    const int ids[] = {1001, 1002, 1006, 2001, 2003, 3001};
    // Types 9 go to ListType and types 1 to FormType. For example, Button4 opens FormId 2001 as
    // type 9, giving ListType 9 and FormType 0.
    const int types[] = {1, 1, 1, 9, 9, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fakes.opened[i].FormId, ids[i]);
        EXPECT_EQ(fakes.opened[i].formType, types[i]);
        EXPECT_EQ(fakes.opened[i].FormType, types[i] == 1 ? 1 : 0);
        EXPECT_EQ(fakes.opened[i].ListType, types[i] == 9 ? 9 : 0);
        EXPECT_FALSE(fakes.opened[i].returnVisible);
    }
    QStringList captions;
    for (QPushButton* b : {mainform->Button1, mainform->Button2, mainform->Button3, mainform->Button4,
                           mainform->Button5, mainform->Button6})
        captions << b->text();
    EXPECT_EQ(captions, (QStringList{"费用项目", "客户资料", "月份设置", "收费登记", "票据管理", "收费明细"}));
}

TEST_F(Shell, OpeningAFormWritesItsFieldsBeforeInitAndGivesEachOpeningItsOwnWindow)
{
    signIn();
    // With true, the fakes show themselves and add a task button in Init, so the strip reflects
    // real openings.
    FakeTemplates fakes(true);
    mainform->Button1->click();
    mainform->Button1->click();
    ASSERT_EQ(fakes.opened.size(), 2);
    EXPECT_EQ(fakes.opened[0].FormId, 1001); // recorded inside Init
    EXPECT_NE(fakes.opened[0].window, fakes.opened[1].window);
    EXPECT_EQ(mainform->Toolbar_formlist->findChildren<zx::TaskButton*>().size(), 2);

    fakes.opened[0].window->close();
    // The closed window is freed only once deferred deletes are delivered, hence the flush before
    // the QPointer and button checks.
    flushDeletes();
    EXPECT_TRUE(fakes.opened[0].window.isNull());
    EXPECT_EQ(mainform->Toolbar_formlist->findChildren<zx::TaskButton*>().size(), 1);
}

TEST_F(Shell, AWindowClosedInInitIsNeverShownAndIsFreed)
{
    signIn();
    FakeTemplates fakes(true);
    // Init will now close the window before it adds a task button or shows itself.
    fakes.closeInInit = true;
    // The lambda runs on the new form before Init, which is why the log sees LinkMode 1.
    zx::FormTemplate* w = zx::openForm(22, [](zx::FormTemplate& f) { f.LinkMode = 1; }, true);
    ASSERT_EQ(fakes.opened.size(), 1);
    EXPECT_EQ(fakes.opened[0].LinkMode, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isClosed());
    EXPECT_FALSE(w->isVisible());
    flushDeletes();
    EXPECT_TRUE(fakes.opened[0].window.isNull());
    EXPECT_TRUE(mainform->Toolbar_formlist->findChildren<zx::TaskButton*>().isEmpty());
}

TEST_F(Shell, AnInitErrorReachesTheGuardAndLeavesNoHiddenWindow)
{
    class Failing : public zx::FormTemplate {
    public:
        // The constructor hands itself to made, so the test can see afterwards whether the window
        // was freed.
        explicit Failing(QPointer<zx::FormTemplate>* self) { *self = this; }
        void Init() override { throw zx::DbError("no such table: gform"); }
    };
    QPointer<zx::FormTemplate> made;
    // registerForm returns the creator it replaces. It is put back right after the click so the
    // failing form reaches no other code.
    const zx::FormCreator saved = zx::registerForm(1, [&made] { return new Failing(&made); });
    signIn();
    mainform->Button1->click();
    zx::registerForm(1, saved);
    // The DbError thrown from Init is shown as an error box with its own text.
    EXPECT_EQ(messages.texts(zx::MessageKind::Error), QStringList{"no such table: gform"});
    flushDeletes();
    // After the flush the window is gone, rather than kept alive unseen.
    EXPECT_TRUE(made.isNull());
}

TEST_F(Shell, TaskButtonsFollowTheActiveWindow)
{
    signIn();
    FakeTemplates fakes(true);
    mainform->Button1->click();
    mainform->Button2->click();
    ASSERT_EQ(fakes.opened.size(), 2);
    zx::FormTemplate* a = fakes.opened[0].window;
    zx::FormTemplate* b = fakes.opened[1].window;
    // Clicking a task button activates its window. Checked state follows the active window and
    // clears when the main window takes over.
    a->taskButton()->click();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a));
    EXPECT_TRUE(a->taskButton()->isChecked());
    EXPECT_FALSE(b->taskButton()->isChecked());
    mainform->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainform));
    EXPECT_FALSE(a->taskButton()->isChecked());
}

TEST_F(Shell, APickerLosesItsCallerWhenTheCallerCloses)
{
    signIn();
    FakeTemplates fakes(true);
    mainform->Button1->click(); // the caller
    mainform->Button2->click(); // a picker opened from it
    ASSERT_EQ(fakes.opened.size(), 2);
    zx::FormTemplate* caller = fakes.opened[0].window;
    zx::FormTemplate* picker = fakes.opened[1].window;
    // The data set and the grid are children of the caller, so freeing the caller frees them too.
    // ListForm points at the caller itself.
    auto* callerData = new zx::DataSet(caller);
    auto* callerGrid = new QWidget(caller);
    picker->TargetData = callerData;
    picker->CallerFieldDefs = callerData;
    picker->CallerGrid = callerGrid;
    picker->ListForm = caller;
    picker->OriginHeadData = callerData;

    caller->close();
    flushDeletes();
    // Each caller link in the picker is a guarded pointer, so all five read null once the caller
    // is deleted.
    EXPECT_TRUE(picker->TargetData.isNull());
    EXPECT_TRUE(picker->CallerFieldDefs.isNull());
    EXPECT_TRUE(picker->CallerGrid.isNull());
    EXPECT_TRUE(picker->ListForm.isNull());
    EXPECT_TRUE(picker->OriginHeadData.isNull());
}

TEST_F(Shell, PasswordChangeStoresAHashAndReportsFailures)
{
    signIn();
    mainform->N3->trigger();
    ASSERT_TRUE(changePass->isVisible());

    // Two refusals come first: an empty password, then two entries that differ. Each gives a box
    // and leaves the window open.
    changePass->Edit2->setText("");
    changePass->Button1->click();
    changePass->Edit2->setText("新密码1");
    changePass->Edit3->setText("新密码2");
    changePass->Button1->click();
    EXPECT_EQ(messages.texts(), (QStringList{"密码不可为空", "两次输入密码不同"}));
    EXPECT_TRUE(changePass->isVisible());

    // Each success hides the window and stores an argon2id hash that matches the typed text.
    // Reopening shows both fields emptied.
    for (const char* pw : {"新密码1", "again"}) {
        changePass->Edit2->setText(pw);
        changePass->Edit3->setText(pw);
        changePass->Button1->click();
        EXPECT_FALSE(changePass->isVisible());
        const QVariant stored = db.conn().scalar("select psword from _sysuser where usercode='admin'");
        EXPECT_TRUE(stored.toString().startsWith("$argon2id$"));
        EXPECT_TRUE(zx::passwordMatches(stored, QString::fromUtf8(pw)));
        mainform->N3->trigger();
        EXPECT_TRUE(changePass->Edit2->text().isEmpty());
        EXPECT_TRUE(changePass->Edit3->text().isEmpty());
    }
    // Successful changes add no box, so the count stays at the two refusals.
    EXPECT_EQ(messages.texts().size(), 2);

    // A user without a row (the built-in one) is told, and the window stays open.
    mainform->UserCode = "korval";
    changePass->Edit2->setText("x");
    changePass->Edit3->setText("x");
    changePass->Button1->click();
    EXPECT_TRUE(changePass->isVisible());
    EXPECT_EQ(messages.texts().last(), "修改密码失败：用户 korval 不存在");
    EXPECT_EQ(db.conn().scalar("select count(*) from _sysuser").toInt(), 1);

    changePass->Button2->click();
    EXPECT_FALSE(changePass->isVisible());
}

TEST_F(Shell, ClosingTheMainWindowFreesItAndEndsTheSession)
{
    signIn();
    // A guarded pointer shows whether closing led to the window being deleted once deferred
    // deletes ran.
    QPointer<Tmainform> m = mainform.data();
    mainform->close();
    flushDeletes();
    EXPECT_TRUE(m.isNull());
    // Ending the session also drops the connection registered under CN_main.
    EXPECT_EQ(zx::Connection::byName("CN_main"), nullptr);
}

// The pictures of the windows a user meets first show what they hold, whole: the open
// windows' buttons in the main window's strip, the menu's entries, the sign-in's fields.
TEST_F(Shell, TheFirstWindowsShowWhatTheyHoldWhole)
{
    // The demo script supplies the menu and forms, and the replace leaves the admin row from SetUp
    // in place if the script inserts the same user.
    db.run("delete from _sysmenu; delete from gform");
    for (const QString& script : {QStringLiteral("db/demo/20_shell.sql")}) {
        QFile f(sourcePath(script));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        db.run(QString::fromUtf8(f.readAll()).replace("INSERT INTO _sysuser", "INSERT OR IGNORE INTO _sysuser"));
    }
    signIn();
    MENUFORM->TreeView1->expandAll();
    FakeTemplates fakes(true); // the strip shows two open windows
    mainform->Button4->click();
    mainform->Button1->click();
    // Lets the strip lay out its new buttons before the picture is grabbed.
    QCoreApplication::processEvents();
    const QList<zx::TaskButton*> strip = mainform->Toolbar_formlist->findChildren<zx::TaskButton*>();
    ASSERT_EQ(strip.size(), 2);
    EXPECT_TRUE(strip.first()->isVisible());
    const QImage mainPicture = mainform->grab().toImage();
    for (zx::TaskButton* b : strip) {
        const QRect r = placeIn(b, mainform.data());
        EXPECT_TRUE(mainPicture.rect().contains(r)) << b->text().toStdString();
        // The rect is shrunk by two pixels on each side so that the button's frame alone cannot
        // pass the ink check.
        EXPECT_GT(inkIn(mainPicture, r.adjusted(2, 2, -2, -2)), 0) << b->text().toStdString();
    }

    EXPECT_GE(MENUFORM->TreeView1->topLevelItemCount(), 4);
    const QImage menuPicture = MENUFORM->grab().toImage();
    zx::PathTree* tree = MENUFORM->TreeView1;
    const QRect viewport = placeIn(tree->viewport(), MENUFORM);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        const QRect r = tree->visualItemRect(item).translated(viewport.topLeft());
        // Items below the viewport would be clipped in the picture, so checking stops at the first
        // of them.
        if (r.bottom() > viewport.bottom())
            break; // the rest scroll into view
        EXPECT_TRUE(viewport.contains(r)) << i;
        EXPECT_GT(inkIn(menuPicture, r), 0) << item->text(0).toStdString();
    }

    // A fresh sign-in window, grabbed without being shown, is checked for its three fields.
    TloginForm login;
    const QImage signInPicture = login.grab().toImage();
    for (QWidget* field : {static_cast<QWidget*>(login.ED_usercode), static_cast<QWidget*>(login.ED_password),
                           static_cast<QWidget*>(login.BT_enter)}) {
        const QRect r = placeIn(field, &login);
        EXPECT_TRUE(signInPicture.rect().contains(r)) << field->objectName().toStdString();
        EXPECT_GT(inkIn(signInPicture, r), 0) << field->objectName().toStdString();
    }
}

} // namespace

// A failed command tells the user what failed, and why in the user's words; the statement
// and SQLite's own text go to the diagnostics window ("错误和效率"), not into the box.
TEST(Diagnostics, TheStatementOfAFailedCommandGoesToTheDiagnosticsWindow)
{
    TestDb db;
    // The primary key makes the first case fail on a duplicate code.
    db.run("create table fee (code text primary key, amount real)");
    zx::ScriptedMessages messages;
    // While this window exists, guard adds one entry per failure to ListBox1. After it is deleted,
    // statements are no longer recorded.
    auto* diagnostics = new Tdebugform;
    const struct {
        const char* sql;
        const char* shown;
        // The statement's kind picks the box text: insert gives a save failure, delete a delete
        // failure, select a read failure. The unique-constraint failure adds a second line saying
        // that the record already exists.
        const char* reason;
    } cases[] = {
        {"insert into fee values ('A', 1), ('A', 2)", "保存失败\n已有相同的记录", "UNIQUE constraint failed: fee.code"},
        {"delete from nosuch where code='A'", "删除失败", "no such table: nosuch"},
        {"select nosuch from fee", "读取数据失败", "no such column: nosuch"},
    };
    for (const auto& c : cases) {
        messages.clear();
        // guard returns false when the command throws, and the box text holds no SQL.
        EXPECT_FALSE(zx::guard(nullptr, [&] { db.conn().exec(QString::fromUtf8(c.sql)); }));
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown()[0].text, QString::fromUtf8(c.shown));
        ASSERT_GT(diagnostics->ListBox1->count(), 0);
        const QString noted = diagnostics->ListBox1->item(diagnostics->ListBox1->count() - 1)->text();
        // The last entry ends with the statement and contains SQLite's own reason.
        EXPECT_TRUE(noted.endsWith(c.sql)) << noted.toStdString();
        EXPECT_TRUE(noted.contains(c.reason)) << noted.toStdString();
    }
    EXPECT_EQ(diagnostics->ListBox1->count(), 3);
    delete diagnostics;
    // Without the window the statement goes nowhere, and the box is the same.
    messages.clear();
    // With no diagnostics window left, the box still shows only the delete failure.
    zx::guard(nullptr, [&] { db.conn().exec("delete from nosuch"); });
    EXPECT_EQ(messages.texts(), QStringList{"删除失败"});
}
