/*
 * Reads a form's category set-up from _systreeset and gform, shows the category form's rows as a
 * tree keyed by their treecontrol paths, and turns a chosen node into SQL conditions on the
 * category code column. open must run first: codeColumn, textColumn and table read the rows it
 * leaves current, buildTree relies on its shorter-paths-first order, and the condition builders
 * take the column and table it found. Pane keeps the datasets, widgets and choice a window needs
 * and routes each call through these free functions. splitCategoryPane and addCategoryFilters must
 * have made TreeView1 and the radio buttons before buildCategoryTree, chooseCategory or
 * chosenCondition use them.
 */
#include "templates/lists/CategoryTree.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/PathTree.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/lists/TreePath.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHash>
#include <QRadioButton>
#include <QSplitter>

namespace zx::category {

using zx::tpl::openWith;
using zx::tpl::textOf;

int open(zx::Connection& conn, int formId, zx::DataSet& treeset, zx::DataSet& gformLeft, zx::DataSet& leftTree)
{
    // The first query only yields treeformid. The set is then reopened on the category form's own
    // row, so codeColumn and textColumn read the category form's settings, not those of formId.
    openWith(treeset, conn, QStringLiteral("select * from _systreeset where formid=%1").arg(formId));
    int treeFormId = 0;
    // With no row for formId, treeFormId stays 0 and the queries below ask for form 0.
    if (!treeset.isEmpty())
        treeFormId = treeset.fieldByName(QStringLiteral("treeformid"))->asInteger();
    treeset.close();
    openWith(treeset, conn, QStringLiteral("select * from _systreeset where formid=%1 and 1=1 ").arg(treeFormId));
    openWith(gformLeft, conn, QStringLiteral("select * from gform where formid=%1").arg(treeFormId));
    // Ordering by path length puts every parent row before its children, which buildTree needs.
    // The table and code column come from the two sets opened just above.
    openWith(leftTree, conn,
             QStringLiteral("select * from ") + zx::sql::identifier(table(gformLeft))
                 + QStringLiteral("  order by len(treecontrol), ") + zx::sql::identifier(codeColumn(treeset)));
    return treeFormId;
}

QString codeColumn(const zx::DataSet& treeset)
{
    return textOf(treeset, "nodeid");
}

QString textColumn(const zx::DataSet& treeset)
{
    return textOf(treeset, "listfield");
}

QString table(const zx::DataSet& gformLeft)
{
    return textOf(gformLeft, "hdtable");
}

void buildTree(zx::PathTree& tree, zx::DataSet& leftTree, const QString& codeColumn, const QString& textColumn)
{
    tree.beginUpdate();
    tree.clear();
    const int rowidAt = leftTree.fieldIndex(QStringLiteral("rowid"));
    const int pathAt = leftTree.fieldIndex(QStringLiteral("treecontrol"));
    const int codeAt = leftTree.fieldIndex(codeColumn);
    const int textAt = leftTree.fieldIndex(textColumn);
    // The last node made for a path, as a search over the tree in node order finds it.
    QHash<QString, QTreeWidgetItem*> byPath;
    // Without a treecontrol column, no node is made and the tree stays empty.
    for (int r = 0; r < leftTree.rowCount() && pathAt >= 0; ++r) {
        const QString path = leftTree.text(r, pathAt);
        QTreeWidgetItem* parent = nullptr;
        // A row is a top node when its rowid equals its path, or when the set has no rowid column
        // at all.
        if (rowidAt < 0 || leftTree.text(r, rowidAt) != path) {
            // Parents are looked up only among rows already placed. A skipped row's path is never
            // inserted, so every row below it misses as well.
            parent = byPath.value(zx::tree::parentPath(path));
            if (!parent)
                continue; // an orphan, and with it everything below it
        }
        // The node text is code, blank, text, e.g. "01 Drinks". codeOf gets "01" back by cutting
        // at the first blank.
        const QString text = (codeAt >= 0 ? leftTree.text(r, codeAt) : QString()) + QLatin1Char(' ')
            + (textAt >= 0 ? leftTree.text(r, textAt) : QString());
        byPath.insert(path, tree.addNode(parent, text, path));
    }
    tree.expandAll();
    tree.endUpdate();
}

QString codeOf(const QTreeWidgetItem* node)
{
    return node ? node->text(0).section(QLatin1Char(' '), 0, 0) : QString();
}

QString childCondition(const QString& codeColumn, const QString& table, const QString& path)
{
    const QString code = zx::sql::identifier(codeColumn);
    // A prefix match on the path: with path "0102", left(treecontrol,4)='0102' picks category 0102
    // and, say, 010203 below it. Rows are kept when their code is among those categories' codes.
    return QStringLiteral(" and ") + code + QStringLiteral(" in (select ") + code + QStringLiteral(" from ")
        + zx::sql::identifier(table) + QStringLiteral(" where left(treecontrol,") + QString::number(path.size())
        + QStringLiteral(")=") + zx::sql::quoted(path) + QStringLiteral(")");
}

QString currentCondition(const QString& codeColumn, const QString& code)
{
    return QStringLiteral(" and ") + zx::sql::identifier(codeColumn) + QStringLiteral("= ") + zx::sql::quoted(code);
}

QString unassignedCondition(const QString& codeColumn, const QString& table)
{
    // A row without a category is unassigned too, and one category row without a code
    // must not make "not in" match nothing at all.
    const QString code = zx::sql::identifier(codeColumn);
    return QStringLiteral(" and (") + code + QStringLiteral(" is null or ") + code + QStringLiteral(" not in (select ")
        + code + QStringLiteral(" from ") + zx::sql::identifier(table) + QStringLiteral(" where ") + code
        + QStringLiteral(" is not null))");
}

TreeSplit splitGridWithTree(QWidget* grid, QWidget* queryPanel, const QString& rightName, int handleWidth,
                            int treeWidth, int totalWidth)
{
    QWidget* middle = grid->parentWidget();
    // The grid's parent must be laid out by a QGridLayout, and the splitter later takes its cell
    // 0,0.
    auto* stack = static_cast<QGridLayout*>(middle->layout());
    stack->removeWidget(grid);
    stack->removeWidget(queryPanel);

    TreeSplit out;
    out.splitter = new QSplitter(Qt::Horizontal, middle);
    out.splitter->setObjectName(QStringLiteral("Splitter1"));
    out.splitter->setChildrenCollapsible(false);
    out.splitter->setHandleWidth(handleWidth);
    out.tree = new zx::PathTree(out.splitter);
    out.tree->setObjectName(QStringLiteral("TreeView1"));
    out.tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    out.tree->setExpandsOnDoubleClick(false);
    out.tree->setIndentation(19);

    out.right = new QWidget(out.splitter);
    out.right->setObjectName(rightName);
    auto* right = new QGridLayout(out.right);
    right->setContentsMargins(0, 0, 0, 0);
    grid->setParent(out.right);
    queryPanel->setParent(out.right);
    right->addWidget(grid, 0, 0);
    // Grid and query panel share one cell, so showing one and hiding the other swaps them in
    // place.
    right->addWidget(queryPanel, 0, 0);
    grid->show();
    queryPanel->hide();

    out.splitter->addWidget(out.tree);
    out.splitter->addWidget(out.right);
    // Stretch 0 keeps the tree's width when the window resizes, and the rows panel takes all the
    // growth.
    out.splitter->setStretchFactor(0, 0);
    out.splitter->setStretchFactor(1, 1);
    // The right side gets what the tree and the handle leave: treeWidth 200, totalWidth 800 and a
    // handle of 4 give sizes 200 and 596.
    out.splitter->setSizes({treeWidth, totalWidth - treeWidth - out.splitter->handleWidth()});
    stack->addWidget(out.splitter, 0, 0);
    return out;
}

// ---------------------------------------------------------------- the pane

Pane::Pane(QObject* window)
    : Data_treetable(zx::tpl::newDataSet(window, "Data_treetable")),
      data_gformleft(zx::tpl::newDataSet(window, "data_gformleft")),
      data_lefttree(zx::tpl::newDataSet(window, "data_lefttree"))
{
}

QString Pane::categoryColumn() const
{
    return codeColumn(*Data_treetable);
}

QString Pane::categoryTable() const
{
    return table(*data_gformleft);
}

QWidget* Pane::splitCategoryPane(QWidget* grid, QWidget* queryPanel, const QString& rightName, int handleWidth,
                                 int treeWidth, int totalWidth)
{
    const TreeSplit split = splitGridWithTree(grid, queryPanel, rightName, handleWidth, treeWidth, totalWidth);
    Splitter1 = split.splitter;
    TreeView1 = split.tree;
    return split.right;
}

void Pane::addCategoryFilters(QWidget* panel, QBoxLayout* bottom, int at)
{
    // `at` is captured by reference and advanced on each call, so the four buttons land in order
    // at at, at+1, at+2 and at+3.
    const auto radio = [&](const char* name, const QString& caption) {
        auto* rb = new QRadioButton(caption, panel);
        rb->setObjectName(QString::fromLatin1(name));
        bottom->insertWidget(at++, rb);
        return rb;
    };
    RB_normal = radio("RB_normal", QStringLiteral("当前分类"));
    RB_child = radio("RB_child", QStringLiteral("包含子分类"));
    RB_left = radio("RB_left", QStringLiteral("未分配"));
    RB_all = radio("RB_all", QStringLiteral("所有"));
    RB_child->setChecked(true);
}

void Pane::openCategories(zx::Connection& conn, int formId)
{
    // TreeFormId stays 0 when formId has no category form.
    TreeFormId = open(conn, formId, *Data_treetable, *data_gformleft, *data_lefttree);
}

void Pane::buildCategoryTree()
{
    // Needs TreeView1, which splitCategoryPane creates.
    buildTree(*TreeView1, *data_lefttree, categoryColumn(), textColumn(*Data_treetable));
}

bool Pane::chooseCategory(const QTreeWidgetItem* node)
{
    if (!node)
        return false;
    ChosenPath = zx::PathTree::pathOf(node);
    ChosenCode = codeOf(node);
    // Under 所有 or 未分配, chosenCondition gives no condition from the node, so the choice switches to
    // the filter that uses it.
    if (RB_all->isChecked() || RB_left->isChecked())
        RB_child->setChecked(true);
    return true;
}

std::optional<QString> Pane::chosenCondition() const
{
    if (RB_child->isChecked())
        return childCondition(categoryColumn(), categoryTable(), ChosenPath);
    if (RB_normal->isChecked())
        return currentCondition(categoryColumn(), ChosenCode);
    return std::nullopt;
}

QString Pane::unassignedRows() const
{
    return unassignedCondition(categoryColumn(), categoryTable());
}

void Pane::fileUnderChosen(zx::DataSet& rows) const
{
    // A row set without the category column is left unchanged.
    if (zx::Field* category = rows.findField(categoryColumn()))
        category->setAsString(ChosenCode);
}

} // namespace zx::category
