/*
 * Tests for PathTree, a tree widget in which each node carries a path string under PathRole. Nodes
 * are added as last children or last siblings, found by path, and moved together with their
 * subtrees, and repaints are held off by nested update brackets. Most checks read the tree back
 * through nodesInOrder, which, as the expected lists show, gives each node before its children and
 * its children before its next sibling.
 */
#include "platform/widgets/PathTree.h"

#include <gtest/gtest.h>

namespace {

// Returns the first-column text of each node in nodesInOrder's order, so a whole tree shape can be
// compared in one check.
QStringList texts(const zx::PathTree& t)
{
    QStringList out;
    for (QTreeWidgetItem* n : t.nodesInOrder())
        out << n->text(0);
    return out;
}

TEST(PathTree, AddsLastChildAndLastSiblingInIndexOrder)
{
    zx::PathTree t;
    auto* a = t.addNode(nullptr, "A", "000001");
    auto* a1 = t.addNode(a, "A1", "000001000001");
    t.addSibling(a1, "A2", "000001000002");
    auto* b = t.addSibling(a, "B", "000002");
    t.addNode(a1, "A1x", "000001000001000001");
    EXPECT_EQ(t.topLevelItemCount(), 2);
    EXPECT_EQ(texts(t), (QStringList{"A", "A1", "A1x", "A2", "B"}));
    EXPECT_EQ(zx::PathTree::pathOf(b), "000002");
    // Given a null node, addSibling makes a new top-level node.
    EXPECT_EQ(t.addSibling(nullptr, "C", "000003")->parent(), nullptr);
}

TEST(PathTree, SearchNodeTakesTheLastMatchAndIsCaseSensitive)
{
    zx::PathTree t;
    auto* first = t.addNode(nullptr, "first", "P1");
    auto* child = t.addNode(first, "child of first", "P2");
    auto* second = t.addNode(nullptr, "second", "P1");
    // Two nodes share P1, and the later one in index order is returned.
    EXPECT_EQ(t.searchNode("P1"), second);
    // Index order visits children before later top nodes.
    auto* late = t.addNode(nullptr, "late", "P2");
    EXPECT_EQ(t.searchNode("P2"), late);
    // With late gone, the only P2 left is the child, which is found in place of the removed node.
    t.removeNode(late);
    EXPECT_EQ(t.searchNode("P2"), child);
    EXPECT_EQ(t.searchNode("P1"), second);  // not the node next to the one just found
    EXPECT_EQ(t.searchNode("p1"), nullptr);
    EXPECT_EQ(t.searchNode("none"), nullptr);
}

TEST(PathTree, StepsThroughTheNodesEitherWayAndFollowsAChangedPath)
{
    zx::PathTree t;
    QList<QTreeWidgetItem*> nodes;
    QStringList paths;
    // Twenty top nodes with three children each make 80 nodes. The top of group i sits at index
    // 4i, so nodes[40] is a top node and nodes[41] is its first child.
    for (int i = 0; i < 20; ++i) {
        const QString top = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        QTreeWidgetItem* n = t.addNode(nullptr, top, top);
        nodes << n;
        paths << top;
        for (int k = 0; k < 3; ++k) {
            nodes << t.addNode(n, QString(), top + QString::number(k));
            paths << top + QString::number(k);
        }
    }
    for (int i = 0; i < nodes.size(); ++i)
        ASSERT_EQ(t.searchNode(paths[i]), nodes[i]) << i;
    // Searching backward and then jumping about checks that a search does not depend on where the
    // previous one ended.
    for (int i = int(nodes.size()) - 1; i >= 0; --i)
        ASSERT_EQ(t.searchNode(paths[i]), nodes[i]) << i;
    for (int i : {40, 3, 79, 0, 41})
        EXPECT_EQ(t.searchNode(paths[i]), nodes[i]) << i;

    // The path is changed on the item itself rather than through PathTree, and searchNode still
    // finds the item by its new path.
    nodes[42]->setData(0, zx::PathTree::PathRole, QStringLiteral("renamed"));
    EXPECT_EQ(t.searchNode(paths[41]), nodes[41]);
    EXPECT_EQ(t.searchNode(paths[42]), nullptr);
    EXPECT_EQ(t.searchNode(QStringLiteral("renamed")), nodes[42]);
    // A second node given that path: the later one is the node.
    nodes[43]->setData(0, zx::PathTree::PathRole, QStringLiteral("renamed"));
    EXPECT_EQ(t.searchNode(paths[44]), nodes[44]);
    EXPECT_EQ(t.searchNode(QStringLiteral("renamed")), nodes[43]);
    EXPECT_EQ(t.searchNode(paths[41]), nodes[41]);
    EXPECT_EQ(t.searchNode(QStringLiteral("renamed")), nodes[43]);
}

TEST(PathTree, MovesASubtreeButNeverOntoItselfOrBelowItself)
{
    zx::PathTree t;
    auto* a = t.addNode(nullptr, "A", "a");
    auto* a1 = t.addNode(a, "A1", "a1");
    auto* a1x = t.addNode(a1, "A1x", "a1x");
    auto* a1xy = t.addNode(a1x, "A1xy", "a1xy");
    auto* b = t.addNode(nullptr, "B", "b");
    t.addNode(b, "B1", "b1");
    t.setCurrentItem(a1x);
    t.expandAll();

    // A node cannot move onto itself or under its own child or grandchild. Each refusal returns
    // false and leaves the tree as it was.
    EXPECT_FALSE(t.moveNode(a, a));
    EXPECT_FALSE(t.moveNode(a, a1));
    EXPECT_FALSE(t.moveNode(a, a1x));
    EXPECT_EQ(texts(t), (QStringList{"A", "A1", "A1x", "A1xy", "B", "B1"}));

    EXPECT_TRUE(t.moveNode(a1, b));
    EXPECT_EQ(a1->parent(), b);
    EXPECT_EQ(a1x->parent(), a1);
    EXPECT_EQ(texts(t), (QStringList{"A", "B", "B1", "A1", "A1x", "A1xy"}));
    // The current item lies inside the moved branch and stays current after the move.
    EXPECT_EQ(t.currentItem(), a1x);
    // The branch keeps its shape: what was open below the moved node is open still.
    EXPECT_TRUE(a1->isExpanded());
    EXPECT_TRUE(a1x->isExpanded());
    EXPECT_FALSE(a1xy->isExpanded());  // a leaf
    a1x->setExpanded(false);
    EXPECT_TRUE(t.moveNode(a1, a));
    EXPECT_TRUE(a1->isExpanded());
    EXPECT_FALSE(a1x->isExpanded());
    EXPECT_TRUE(t.moveNode(a1, b));

    // Null target: the last top node.
    EXPECT_TRUE(t.moveNode(a1, nullptr));
    EXPECT_EQ(t.topLevelItemCount(), 3);
    EXPECT_EQ(t.topLevelItem(2), a1);
    // Moving the first node under a later sibling is allowed.
    EXPECT_TRUE(t.moveNode(a, b));
    EXPECT_EQ(texts(t), (QStringList{"B", "B1", "A", "A1", "A1x", "A1xy"}));
}

TEST(PathTree, UpdatesResumeOnlyAfterTheOutermostEnd)
{
    zx::PathTree t;
    // Two begins need two ends, and updates resume only when the count is back to zero.
    t.beginUpdate();
    t.beginUpdate();
    EXPECT_FALSE(t.updatesEnabled());
    t.endUpdate();
    EXPECT_FALSE(t.updatesEnabled());
    t.endUpdate();
    EXPECT_TRUE(t.updatesEnabled());
    t.endUpdate(); // an extra end does no harm
    EXPECT_TRUE(t.updatesEnabled());
}

} // namespace
