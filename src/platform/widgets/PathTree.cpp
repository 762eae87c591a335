#include "platform/widgets/PathTree.h"

#include <QHeaderView>

namespace zx {

PathTree::PathTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    // Nodes that come, go or move, and a path that changes, make the index of paths stale.
    QAbstractItemModel* m = model();
    const auto stale = [this] { m_pathsStale = true; };
    connect(m, &QAbstractItemModel::rowsInserted, this, stale);
    connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this, stale);
    connect(m, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(m, &QAbstractItemModel::rowsMoved, this, stale);
    connect(m, &QAbstractItemModel::modelReset, this, stale);
    connect(m, &QAbstractItemModel::layoutChanged, this, stale);
    connect(m, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(PathRole))
                    m_pathsStale = true;
            });
}

PathTree::~PathTree()
{
    // The tree's own teardown resets its model after this part is gone.
    disconnect(model(), nullptr, this, nullptr);
}

QString PathTree::pathOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, PathRole).toString() : QString();
}

QTreeWidgetItem* PathTree::addNode(QTreeWidgetItem* parent, const QString& text, const QString& path)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, PathRole, path);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

QTreeWidgetItem* PathTree::addSibling(QTreeWidgetItem* sibling, const QString& text, const QString& path)
{
    return addNode(sibling ? sibling->parent() : nullptr, text, path);
}

QList<QTreeWidgetItem*> PathTree::nodesInOrder() const
{
    QList<QTreeWidgetItem*> out;
    // Depth-first, each node before its children: the order of the tree's index.
    QList<QTreeWidgetItem*> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.append(topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem* n = stack.takeLast();
        out.append(n);
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.append(n->child(i));
    }
    return out;
}

void PathTree::indexPaths() const
{
    const QList<QTreeWidgetItem*> nodes = nodesInOrder();
    m_order.assign(nodes.begin(), nodes.end());
    m_byPath.clear();
    m_byPath.reserve(qsizetype(m_order.size()));
    for (int i = 0; i < int(m_order.size()); ++i)
        m_byPath.insert(pathOf(m_order[size_t(i)]), i);  // in index order: of two with one path, the later
    m_pathsUnique = m_byPath.size() == qsizetype(m_order.size());
    m_lastFound = -1;
    m_pathsStale = false;
}

QTreeWidgetItem* PathTree::searchNode(const QString& path) const
{
    if (m_pathsStale)
        indexPaths();
    // Stepping through the rows asks for the node after (or before) the last one found: it
    // is read where it lies, next to that one, not through the hash spread over a long tree.
    // Only while paths are unique: else the later of two nodes is the one to give.
    if (m_pathsUnique && m_lastFound >= 0) {
        for (const int at : {m_lastFound + 1, m_lastFound, m_lastFound - 1}) {
            if (at >= 0 && at < int(m_order.size()) && pathOf(m_order[size_t(at)]) == path) {
                m_lastFound = at;
                return m_order[size_t(at)];
            }
        }
    }
    int at = m_byPath.value(path, -1);
    if (at >= 0 && pathOf(m_order[size_t(at)]) != path) {
        indexPaths();  // a path changed without a word from the model
        at = m_byPath.value(path, -1);
    }
    if (at < 0)
        return nullptr;
    m_lastFound = at;
    return m_order[size_t(at)];
}

void PathTree::removeNode(QTreeWidgetItem* node)
{
    delete node; // takes its children with it and leaves the tree
}

bool PathTree::isInSubtree(const QTreeWidgetItem* node, const QTreeWidgetItem* root)
{
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        if (n == root)
            return true;
    return false;
}

bool PathTree::moveNode(QTreeWidgetItem* node, QTreeWidgetItem* target)
{
    if (!node || (target && isInSubtree(target, node)))
        return false;
    QTreeWidgetItem* current = currentItem();
    const bool keepCurrent = current && isInSubtree(current, node);
    const bool expanded = node->isExpanded();
    if (QTreeWidgetItem* p = node->parent())
        p->removeChild(node);
    else
        takeTopLevelItem(indexOfTopLevelItem(node));
    if (target)
        target->addChild(node);
    else
        addTopLevelItem(node);
    node->setExpanded(expanded);
    if (keepCurrent)
        setCurrentItem(current);
    return true;
}

void PathTree::beginUpdate()
{
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void PathTree::endUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        setUpdatesEnabled(true);
}

} // namespace zx
