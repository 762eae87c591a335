/*
 * Runs a list whose rows are filed under categories: a category tree on the left, and on the right
 * the grid with a query panel over it. Outside a picker the list opens empty. Selecting a category
 * calls chooseCategory and can turn add and delete off, while a double-click reopens the rows with
 * the chosen condition and turns them back on. The bottom radio buttons reopen the list with the
 * unassigned rows or with all rows, and every reopen resets the key fields. New rows are filed
 * under the chosen category after insert.
 */
#include "templates/lists/mytype03.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/PathTree.h"
#include "shell/main.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/CategoryTree.h"
#include "templates/lists/TreePath.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>

using zx::tpl::textOf;

namespace svc = zx::svc;

Ttype03::Ttype03() : Pane(this)
{
    setObjectName(QStringLiteral("Ttype03"));
    buildCategoryUi();
}

// ---------------------------------------------------------------- layout

void Ttype03::buildCategoryUi()
{
    BT_exit->setText(QStringLiteral("退 出"));
    // Every toolbar button loses its tooltip and is made 34 pixels wide.
    for (QToolButton* b : ToolBar1->findChildren<QToolButton*>()) {
        b->setToolTip(QString());
        b->setFixedWidth(34);
    }

    // The grid's area becomes the category tree on the left and, on the right, the grid
    // with the query panel over it.
    Panel3 = splitCategoryPane(dbg1, Panelquery, QStringLiteral("Panel3"), 5, TreeWidth, DesignWidth);
    TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { run([this] { TreeView1Change(); }); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { run([this] { TreeView1DblClick(); }); });
    Panelquery->setStacked(248, 3);
    Panelquery->setOperators(QueryPanel::Operators::ByChooser);

    // Bottom panel: the counter, then the four filters, left to right.
    Panel1->setFixedHeight(39);
    // Panel1 must lay out with a QHBoxLayout; Label1 moves to index 0 so the filters inserted from
    // index 1 follow it.
    auto* bottom = static_cast<QHBoxLayout*>(Panel1->layout());
    bottom->removeWidget(Label1);
    bottom->insertWidget(0, Label1);
    Label1->setFixedWidth(49);
    Label1->setText(QStringLiteral("0/0"));
    // Category filters go into the bottom panel, after the counter.
    addCategoryFilters(Panel1, bottom, 1);
    connect(RB_left, &QRadioButton::clicked, this, [this] { run([this] { RB_leftClick(); }); });
    connect(RB_all, &QRadioButton::clicked, this, [this] { run([this] { RB_allClick(); }); });

    // Opening the print menu selects the first category, as the print button did.
    connect(printmenu, &QMenu::aboutToShow, this, [this] {
        run([this] {
            if (TreeView1->topLevelItemCount() > 0)
                TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
        });
    });
}

// ---------------------------------------------------------------- Init

void Ttype03::Init()
{
    initWindow();
    initDefinitions();
    initButtonRights();
    initOpenerLists();
    initPrintMenu();
    initTableKey();
    initCategorySettings();
    initCaption();
    initLinks();
    initBaseQuery();
    if (!initOpenAndReturn())
        return;
    initSavedQueries();
    initColumns();
    initChangeHandlers();
    initKeyFields();
    initShow();
}

void Ttype03::initButtonRights()
{
    showEditButtons();
    applyQueryForm();
    applyGridOperations();
}

void Ttype03::initCategorySettings()
{
    openCategories(conn(), FormId);
}

void Ttype03::addBuiltInActions()
{
    addBuiltInKeys({ActionMetaForm, ActionDelete});
}

void Ttype03::initBaseQuery()
{
    ListFrame::initBaseQuery();
    // Outside a picker the list opens empty and fills when a category is applied.
    if (!TargetData)
        client_hdtable->setCommandText(BaseSQL + QStringLiteral(" and 1=2"));
}

void Ttype03::initKeyFields()
{
    if (!client_hdtable)
        return;
    // Until Init finishes, the list's own key fields are used.
    if (!Ready) {
        ListFrame::initKeyFields();
        return;
    }
    // After a re-query: the table's key fields, else "autoid", else what Init keys on (the
    // row id, else every field). Every field would find no row whose values the list holds
    // otherwise than stored, and a saved row could then be neither edited nor deleted.
    QStringList keys;
    // Keys come from the one definition row, split on ';' with blanks dropped, so "code; name;"
    // gives code and name.
    if (data_tablekey->isActive() && data_tablekey->rowCount() == 1)
        for (const QString& k : data_tablekey->fieldByName(QStringLiteral("keyfields"))->asString().split(QLatin1Char(';')))
            if (!k.trimmed().isEmpty())
                keys << k.trimmed();
    if (keys.isEmpty() && client_hdtable->findField(QStringLiteral("autoid")))
        keys << client_hdtable->findField(QStringLiteral("autoid"))->fieldName();
    if (keys.isEmpty())
        ListFrame::initKeyFields();
    else
        client_hdtable->setKeyFields(keys);
}

void Ttype03::initShow()
{
    Ready = true;
    addTaskButton(gformText(QStringLiteral("formname")));
    show();
}

void Ttype03::showEvent(QShowEvent* event)
{
    ListFrame::showEvent(event);
    // The tree is built on the first show only; later shows keep it while it has nodes.
    if (!event->spontaneous() && Ready && TreeView1->topLevelItemCount() == 0)
        run([this] { FormShow(); });
}

// ---------------------------------------------------------------- the category tree

QTreeWidgetItem* Ttype03::AddNode(QTreeWidgetItem* parent)
{
    // The caption joins the category row's code column and its listfield column with a blank; the
    // node carries that row's path.
    const zx::Field* code = data_lefttree->findField(categoryColumn());
    const zx::Field* text = data_lefttree->findField(textOf(*Data_treetable, "listfield"));
    const QString caption =
        (code ? code->asString() : QString()) + QLatin1Char(' ') + (text ? text->asString() : QString());
    QTreeWidgetItem* node = TreeView1->addNode(parent, caption, textOf(*data_lefttree, "treecontrol"));
    if (parent)
        parent->setExpanded(true);
    return node;
}

QTreeWidgetItem* Ttype03::SearchNode(const QString& path) const
{
    return TreeView1->searchNode(path);
}

void Ttype03::FormShow()
{
    buildCategoryTree();
    if (TreeView1->topLevelItemCount() > 0)
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
}

void Ttype03::TreeView1Change()
{
    if (!Ready)
        return;
    // When chooseCategory returns true, add and delete stay off until a double-click reopens the
    // rows for it.
    if (!chooseCategory(TreeView1->currentItem()))
        return;
    BT_ADD->setEnabled(false);
    BT_Del->setEnabled(false);
}

void Ttype03::reopenWith(const QString& sql)
{
    if (!client_hdtable)
        return;
    zx::tpl::openWith(*client_hdtable, conn(), sql);
    client_hdtable->first();
    // Every reopen resets the key fields; once Init is done, Ready is true and initKeyFields takes
    // its re-query branch.
    initKeyFields();
}

void Ttype03::TreeView1DblClick()
{
    if (!client_hdtable)
        return;
    const std::optional<QString> chosen = chosenCondition();
    // Without a chosen condition, the current query is read again.
    reopenWith(chosen ? BaseSQL + *chosen : client_hdtable->commandText());
    BT_ADD->setEnabled(true);
    BT_Del->setEnabled(true);
}

void Ttype03::RB_leftClick()
{
    reopenWith(BaseSQL + unassignedRows());
}

void Ttype03::RB_allClick()
{
    reopenWith(BaseSQL);
}

// ---------------------------------------------------------------- rows

void Ttype03::client_hdtableAfterInsert()
{
    ListFrame::client_hdtableAfterInsert();
    fileUnderChosen(*client_hdtable);
}

void Ttype03::BT_ADDClick()
{
    // isEnabled is checked too, so the key and action paths respect the disabling done in
    // TreeView1Change; BT_DelClick checks it the same way.
    if (shown(BT_ADD) && BT_ADD->isEnabled() && client_hdtable)
        client_hdtable->append();
}

void Ttype03::BT_DelClick()
{
    if (shown(BT_Del) && BT_Del->isEnabled() && client_hdtable && client_hdtable->rowCount() > 0)
        client_hdtable->deleteRecord();
}

void Ttype03::BT_saveClick()
{
    saveRows();
}

void Ttype03::BT_cancelClick()
{
    if (client_hdtable)
        client_hdtable->discardEdit();
}

void Ttype03::lookUpCell(const QString& field)
{
    if (!client_hdtable)
        return;
    // Posts any pending edit before the cell's lookup opens over the grid.
    client_hdtable->checkBrowseMode();
    mainform->emptyrefdata(caller(), field, svc::Side::Head);
    mainform->ButtonClick(caller(), field, svc::Side::Detail, svc::ByButton::Enter, dbg1);
}

void Ttype03::Action1Execute(int tag)
{
    if (tag == ActionDelete)
        BT_DelClick();
    if (tag == ActionMetaForm)
        ListFrame::Action1Execute(ActionMetaForm);
    // After a built-in action, the link whose sortid equals the tag runs too, as long as the link
    // table is open.
    if (data_linktable->isActive() && data_linktable->locate(QStringLiteral("sortid"), tag))
        mainform->linkClick(data_linktable, caller());
}

void Ttype03::PopupMenuItemsClick(QAction* item)
{
    // Menu items carry a link's sortid as their data; an id with no link does nothing.
    if (!data_linktable->locate(QStringLiteral("sortid"), item->data().toInt()))
        return;
    mainform->linkClick(data_linktable, caller());
}
