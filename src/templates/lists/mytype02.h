#pragma once
// The tree list (form type 2): one table whose rows form a tree by their paths. The
// tree is on the left; on the right a record card of the current row, or the grid of
// all rows. Nodes are added as siblings or children, deleted with their subtree, and
// dragged onto another node to move under it; the paths of a moved subtree are coded
// again. It is also the lookup picker of fields whose lookup form is a tree.
#include "templates/frame/ListFrame.h"
#include "templates/lists/TreePath.h"

#include <QColor>
#include <QList>

#include <memory>

class QSplitter;
class QTreeWidgetItem;

namespace zx {
class EditorPanel;
class PathTree;
} // namespace zx

class Ttype02 : public ListFrame {
    Q_OBJECT
public:
    static constexpr int TreeWidth = 393;

    Ttype02();

    // --- Components
    zx::PathTree* TreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* paneldbg = nullptr;
    zx::EditorPanel* Panel3 = nullptr; // the record card
    QToolButton* BT_addchild = nullptr; // "增加下级"
    zx::DataSet* Data_treetable = nullptr; // the form's _systreeset row
    // The labels and editors of the card, in the order they were made.
    QList<QWidget*> CardControls;

    void Init() override;

    // Builds the tree from the rows (the window's show handler). With `dropOrphans`, a
    // row whose parent path matches no node is left out instead of becoming a top node.
    void FormShow(bool dropOrphans = false);

    // The code column's value, a blank and the text column's value of the current row.
    QString nodeText() const;
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent);
    QTreeWidgetItem* AddNode2(QTreeWidgetItem* sibling);
    QTreeWidgetItem* SearchNode(const QString& path) const;

    // Moves `node` with its subtree under `target` and codes the moved rows' paths again.
    // Nothing happens when the target is the node itself or lies below it.
    void TreeView1DragDrop(QTreeWidgetItem* node, QTreeWidgetItem* target);
    void updatetreecontrol(QTreeWidgetItem* node, const QString& path, const QString& parentRowid);
    // Deletes the rows at these paths with their subtrees and nodes, in one pass.
    void deleteSubtrees(const QStringList& roots);

public slots:
    void BT_ADDClick() override;
    void BT_addchildClick();
    void BT_DelClick() override;
    // The list's save (saveRows): every pending change in one transaction; rows the
    // database rejects are reported ("更新失败") and every change stays pending. When the
    // form reads the list again after a save, the tree is built anew from it.
    void BT_saveClick() override;
    void BT_cancelClick() override;
    void BT_findClick() override;
    void Action1Execute(int tag) override;
    void TreeView1Change();
    void HDTable();
    // The card's ellipsis button, and Enter in a card lookup editor.
    void HDpop(const QString& fieldId);
    void HDKeyDown(const QString& fieldId);

protected:
    void initButtonRights() override;
    void addBuiltInActions() override;
    void initBaseQuery() override;
    bool initOpenAndReturn() override;
    void initColumns() override;
    void initChangeHandlers() override;
    void initShow() override;
    void client_hdtableAfterInsert() override;
    void client_HDChange(zx::Field& field) override;
    void focusNewRow() override;
    void showEvent(QShowEvent* event) override;

private:
    // "增加" and "增加下级": a blank row beside or under the current one, its node current.
    enum class NewRow { Sibling, Child };
    void addRow(NewRow where);
    void buildTreeUi();
    void initTreeSettings();
    // The record card for a column unit of `cardWidth` pixels.
    void buildCard(int cardWidth);
    void buildCardField(int cardWidth);
    QString codeColumn() const;
    QString textColumn() const;
    QString rowText(const char* field) const;
    bool locatePath(const QString& path);
    void deleteSelected(const QList<qint64>& bookmarks);  // the grid's rows, with their subtrees
    // True while the selected node shows the current row (or the tree is empty): the
    // only state in which add, delete and drop may act.
    bool nodeInStep() const;
    void showCard(bool card);

    QList<int> m_changeHandlers;
    std::unique_ptr<zx::tree::RowsByPath> m_rowsByPath;  // what locatePath() looks in
    int m_cardWidth = 0;
    bool m_cardShown = false;
};
