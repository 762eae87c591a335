#pragma once
// A tree whose nodes carry a text and a path (the tree path of the row they show,
// e.g. `treecontrol`). Shared by the menu window and the tree templates.
//
// Beside the nodes it keeps an index of their paths, for searchNode(). While the index is
// not stale, m_order holds every node in index order (each node, then its children) and
// m_byPath, for each path, the place in m_order of the last node holding it. A change of
// the model that may add, remove or move a node or change a path marks it stale, and the
// next search makes it again. It does not own the paths (they stay in the nodes) and does
// not see a path changed without the model saying so.
#include <QString>
#include <QTreeWidget>

#include <vector>

namespace zx {

class PathTree : public QTreeWidget {
    Q_OBJECT
public:
    // The item data role that holds a node's path.
    static constexpr int PathRole = Qt::UserRole;

    explicit PathTree(QWidget* parent = nullptr);
    ~PathTree() override;

    static QString pathOf(const QTreeWidgetItem* node);

    // Adds a node as the last child of `parent`, or as the last top node without one.
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& text, const QString& path);
    // Adds a node as the last sibling of `sibling` (a top node when `sibling` is a top
    // node or null).
    QTreeWidgetItem* addSibling(QTreeWidgetItem* sibling, const QString& text, const QString& path);

    // The node holding exactly `path` (case-sensitive); of two nodes with one path, the
    // later in index order (each node, then its children). Nullptr when none.
    QTreeWidgetItem* searchNode(const QString& path) const;

    // Every node in index order.
    QList<QTreeWidgetItem*> nodesInOrder() const;

    // Removes a node with its subtree.
    void removeNode(QTreeWidgetItem* node);

    // Moves `node` with its subtree to be the last child of `target` (the last top node
    // when `target` is null). Refused, returning false, when `target` is the node
    // itself or lies below it.
    bool moveNode(QTreeWidgetItem* node, QTreeWidgetItem* target);
    static bool isInSubtree(const QTreeWidgetItem* node, const QTreeWidgetItem* root);

    // Many nodes about to change their paths: the view lays itself out once, when next
    // shown or asked.
    void deferLayout() { scheduleDelayedItemsLayout(); }

    // Suspends repainting while many nodes are added; calls nest.
    void beginUpdate();
    void endUpdate();

private:
    void indexPaths() const;

    int m_updateDepth = 0;
    // Where a path's node is in m_order: -1 when no node holds it.
    int placeOf(const QString& path) const;
    template <class F>
    void visitInOrder(F visit) const;

    // A slot of the index by path (open addressing): a part of the path's hash and the
    // node's place in m_order (-1: empty).
    struct PathSlot {
        quint32 hash = 0;
        int at = -1;
    };
    mutable std::vector<QTreeWidgetItem*> m_order;  // every node in index order
    mutable std::vector<PathSlot> m_byPath;          // open addressing, at least twice the nodes
    mutable bool m_pathsUnique = false;              // no two nodes share a path
    mutable int m_lastFound = -1;                    // place of the node the last search found
    mutable bool m_pathsStale = true;                // the index is to be made again
};

} // namespace zx
