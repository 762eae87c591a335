#pragma once
// The master–detail tree (form type 20): an in-memory header record at the top whose
// datalink fields select the rows of the form's detail table; the rows are shown as a
// tree by their paths (`treecontrol`) beside the detail grid, and are added beside or
// beneath a node, deleted with their subtree, moved by drag and drop, and saved together.
#include "templates/frame/HeaderDetail.h"

class QTreeWidgetItem;
class QSplitter;
class QFrame;

namespace zx {
class PathTree;
}

class Ttype20 : public HeaderDetailFrame {
    Q_OBJECT
public:
    static constexpr int TreeWidth = 393;

    Ttype20();

    zx::PathTree* TreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* paneldbg = nullptr;
    // The editor panel: one label and editor per visible detail field, on the current row.
    QWidget* panel_v = nullptr;
    QToolButton* BT_addchild = nullptr; // "增加下级"
    // The node columns named by the form's _systreeset row.
    QString NodeIdField;
    QString ListField;

    void Init() override;

    // The detail query for the current header: BaseSQL (with the access filter) and one
    // condition per datalink field.
    QString detailQuery() const;

    // The text of the node that shows the current detail row.
    QString nodeText() const;
    // The rebuild: every loaded row gets its node, beneath its parent path's node.
    void rebuildTree();
    // Re-codes the rows beneath `node`: each child's path becomes `path` + its row id.
    void updatetreecontrol(QTreeWidgetItem* node, const QString& path, const QString& parentId);
    // Moves the selected node with its subtree beneath `target` and re-codes the rows.
    void dropOn(QTreeWidgetItem* target);

public slots:
    void BT_ADDClick() override;   // "增加同级"
    void BT_addchildClick();       // "增加下级"
    void BT_DelClick() override;   // "删除"
    void BT_cancelClick() override;
    void BT_findClick() override;
    void BT_returnClick() override;
    // The detail grid has no lookups of its own: the editor panel's editors have them.
    void dbg1EditButtonClick() override {}
    void dbg1KeyDown() override {}
    void Action1Execute(int tag) override;
    void TreeView1Change();
    void DTpop(const QString& fieldId);
    void DTKeyDown(const QString& fieldId);

protected:
    void initButtonRights() override;
    void addBuiltInActions() override;

    void client_HDChange(zx::Field& field) override;
    QString newDetailRowId() override;
    void client_DTChange(zx::Field& field);
    void dtTableAfterScroll() override;
    void focusNewRow() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadDetail();
    // Positions the rows on the row whose path equals `path`, ignoring case.
    bool locatePath(const QString& path);
    // True while the selected node shows the current row (or the tree is empty): the
    // only state in which add, delete and drop may act.
    bool nodeInStep() const;
    QString current(const QString& field) const;
    void setCurrent(const QString& field, const QString& value);
    // A new row beside the current node's row (a sibling) or beneath it (a child): the
    // placeholder code and name, its parent row, its path, and its node made current.
    void addTreeRow(bool beneath);
    void addDetailEditor();

    QTreeWidgetItem* m_dragged = nullptr;
};
