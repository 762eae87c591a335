#pragma once
// The category tree of the category-filtered templates (form types 3 and 30): the rows
// of another form's table (the category form named by the form's _systreeset row) shown
// as a tree by their paths, and the conditions by which a chosen category filters rows.
#include <QString>

#include <optional>

class QBoxLayout;
class QObject;
class QRadioButton;
class QSplitter;
class QTreeWidgetItem;
class QWidget;

namespace zx {
class Connection;
class DataSet;
class PathTree;
} // namespace zx

namespace zx::category {

// The category set-up: the category form of `formId`; `treeset` left open on the category
// form's _systreeset row, `gformLeft` on its gform row, `leftTree` holding the category
// rows, shorter paths first, then by code. Returns the category form's id (0 without one).
// A missing category form leaves no table or column to read: the error stops the caller.
int open(zx::Connection& conn, int formId, zx::DataSet& treeset, zx::DataSet& gformLeft, zx::DataSet& leftTree);

// The category code column (named alike in both tables), the text column and the table.
QString codeColumn(const zx::DataSet& treeset);
QString textColumn(const zx::DataSet& treeset);
QString table(const zx::DataSet& gformLeft);

// Builds the tree from the category rows: a row whose path is its id is a top node; any
// other hangs under the last node holding its parent path, and without one it is left
// out, with everything below it. Nothing is selected.
void buildTree(zx::PathTree& tree, zx::DataSet& leftTree, const QString& codeColumn, const QString& textColumn);

// The chosen node's code: its text up to the first blank.
QString codeOf(const QTreeWidgetItem* node);

// " and <code> in (...)": rows of the category at `path` or of any category below it.
QString childCondition(const QString& codeColumn, const QString& table, const QString& path);
// " and <code>= '<code>'": rows of exactly that category.
QString currentCondition(const QString& codeColumn, const QString& code);
// Rows filed under no known category, a row without a category among them.
QString unassignedCondition(const QString& codeColumn, const QString& table);

// The layout of the category-filtered lists: the area holding `grid` and `queryPanel`
// becomes a splitter with the category tree on the left (`treeWidth` of `totalWidth`) and,
// on the right, a panel named `rightName` with the grid and the query panel over it (the
// grid shown). The caller wires the tree's signals.
struct TreeSplit {
    QSplitter* splitter = nullptr;
    zx::PathTree* tree = nullptr;
    QWidget* right = nullptr;
};
TreeSplit splitGridWithTree(QWidget* grid, QWidget* queryPanel, const QString& rightName, int handleWidth,
                            int treeWidth, int totalWidth);

// The category pane, one piece for both templates: the tree beside the rows, the category
// form's rows it shows, the chosen category and the four filters under the rows. A window
// derives from it beside its frame and wires the tree's and the filters' signals to its
// own handlers, which read the rows the pane's conditions select.
class Pane {
public:
    zx::PathTree* TreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QRadioButton* RB_normal = nullptr; // "当前分类"
    QRadioButton* RB_child = nullptr;  // "包含子分类"
    QRadioButton* RB_left = nullptr;   // "未分配"
    QRadioButton* RB_all = nullptr;    // "所有"
    zx::DataSet* Data_treetable = nullptr; // the category form's _systreeset row
    zx::DataSet* data_gformleft = nullptr; // the category form's gform row
    zx::DataSet* data_lefttree = nullptr;  // the category rows, shorter paths first, read once

    int TreeFormId = 0;
    QString ChosenCode; // the selected node's code (its text up to the first blank)
    QString ChosenPath; // the selected node's treecontrol

    // The category code column (shared by both tables) and the category table.
    QString categoryColumn() const;
    QString categoryTable() const;

protected:
    // The three datasets, owned by the window.
    explicit Pane(QObject* window);

    // The grid's area becomes the tree beside the grid (splitGridWithTree); the panel on
    // the right is returned.
    QWidget* splitCategoryPane(QWidget* grid, QWidget* queryPanel, const QString& rightName, int handleWidth,
                               int treeWidth, int totalWidth);
    // The four filters into `bottom` of `panel` from position `at` on, "包含子分类" chosen.
    void addCategoryFilters(QWidget* panel, QBoxLayout* bottom, int at);
    // The category form of `formId` and its rows (open above).
    void openCategories(zx::Connection& conn, int formId);
    // The tree from the rows read; nothing is selected.
    void buildCategoryTree();
    // `node` becomes the chosen category, and "未分配" or "所有" give way to "包含子分类".
    // False without a node: the choice stands.
    bool chooseCategory(const QTreeWidgetItem* node);
    // The condition the chosen category adds under the filter chosen: it and every category
    // below it, or it alone; none under "未分配" and "所有", which apply on their own.
    std::optional<QString> chosenCondition() const;
    // Rows filed under no known category.
    QString unassignedRows() const;
    // A new row is filed under the chosen category.
    void fileUnderChosen(zx::DataSet& rows) const;
};

} // namespace zx::category
