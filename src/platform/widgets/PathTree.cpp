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

template <class F>
void PathTree::visitInOrder(F visit) const
{
    // Depth-first, each node before its children: the order of the tree's index.
    std::vector<QTreeWidgetItem*> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        visit(n);
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.push_back(n->child(i));
    }
}

QList<QTreeWidgetItem*> PathTree::nodesInOrder() const
{
    QList<QTreeWidgetItem*> out;
    visitInOrder([&out](QTreeWidgetItem* n) { out.append(n); });
    return out;
}

namespace {

quint32 pathHash(const QString& path)
{
    const size_t h = qHash(path);
    return quint32(h ^ (quint64(h) >> 32));
}

} // namespace

void PathTree::indexPaths() const
{
    m_order.clear();
    visitInOrder([this](QTreeWidgetItem* n) { m_order.push_back(n); });
    size_t room = 16;
    while (room < 2 * m_order.size())
        room *= 2;
    m_byPath.assign(room, PathSlot{});
    const size_t mask = room - 1;
    m_pathsUnique = true;
    // The hashes first, then the slots, each slot prefetched some nodes ahead.
    std::vector<quint32> hashes;
    hashes.reserve(m_order.size());
    for (QTreeWidgetItem* n : m_order)
        hashes.push_back(pathHash(pathOf(n)));
    constexpr size_t ahead = 16;
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (i + ahead < hashes.size())
            __builtin_prefetch(&m_byPath[hashes[i + ahead] & mask], 1);
        const quint32 h = hashes[i];
        size_t s = h & mask;
        for (; m_byPath[s].at >= 0; s = (s + 1) & mask) {
            if (m_byPath[s].hash == h && pathOf(m_order[size_t(m_byPath[s].at)]) == pathOf(m_order[i])) {
                m_pathsUnique = false;  // in index order: of two with one path, the later
                break;
            }
        }
        m_byPath[s] = {h, int(i)};
    }
    m_lastFound = -1;
    m_pathsStale = false;
}

int PathTree::placeOf(const QString& path) const
{
    const quint32 h = pathHash(path);
    const size_t mask = m_byPath.size() - 1;
    for (size_t s = h & mask; m_byPath[s].at >= 0; s = (s + 1) & mask)
        if (m_byPath[s].hash == h && pathOf(m_order[size_t(m_byPath[s].at)]) == path)
            return m_byPath[s].at;
    return -1;
}

QTreeWidgetItem* PathTree::searchNode(const QString& path) const
{
    if (m_pathsStale)
        indexPaths();
    // Stepping through the rows asks for the node after (or before) the last one found:
    // those are tried first, while paths are unique (else the later of two is to be given).
    if (m_pathsUnique && m_lastFound >= 0) {
        for (const int at : {m_lastFound + 1, m_lastFound, m_lastFound - 1}) {
            if (at >= 0 && at < int(m_order.size()) && pathOf(m_order[size_t(at)]) == path) {
                m_lastFound = at;
                return m_order[size_t(at)];
            }
        }
    }
    // The index compares the path a node holds now: a path changed without a word from
    // the model is found by neither its old path nor its new one until the index is made again.
    const int at = placeOf(path);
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
    // The view forgets which nodes of a branch taken out were open: the branch keeps its shape.
    std::vector<QTreeWidgetItem*> open;
    std::vector<QTreeWidgetItem*> stack{node};
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        if (n->childCount() == 0 || !n->isExpanded())
            continue;
        open.push_back(n);
        for (int i = 0; i < n->childCount(); ++i)
            stack.push_back(n->child(i));
    }
    if (QTreeWidgetItem* p = node->parent())
        p->removeChild(node);
    else
        takeTopLevelItem(indexOfTopLevelItem(node));
    if (target)
        target->addChild(node);
    else
        addTopLevelItem(node);
    scheduleDelayedItemsLayout();  // the nodes opened again are laid out once, not one by one
    for (QTreeWidgetItem* n : open)
        n->setExpanded(true);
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
