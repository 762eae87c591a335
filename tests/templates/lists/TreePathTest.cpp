// Tree paths: one six-character row id per level.
#include "templates/lists/TreePath.h"

#include <gtest/gtest.h>

using namespace zx::tree;

TEST(TreePath, ParentDepthAndNewPaths)
{
    struct Case {
        const char* path;
        const char* parent;
        int depth;
        const char* sibling; // of a new row "000009"
        const char* child;
    } cases[] = {
        {"", "", 0, "000009", "000009"},
        {"12", "", 1, "000009", "12000009"},                       // shorter than one segment
        {"000001", "", 1, "000009", "000001000009"},               // a top row
        {"000001000002", "000001", 2, "000001000009", "000001000002000009"},
        {"000001000002000003", "000001000002", 3, "000001000002000009", "000001000002000003000009"},
        {"0000010000023", "0000010", 3, "0000010000009", "0000010000023000009"}, // a short last id
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parentPath(c.path), c.parent) << c.path;
        EXPECT_EQ(depth(c.path), c.depth) << c.path;
        EXPECT_EQ(siblingPath(c.path, "000009"), c.sibling) << c.path;
        EXPECT_EQ(childPath(c.path, "000009"), c.child) << c.path;
    }
}

TEST(TreePath, SubtreeTakesWholeSegmentsOnly)
{
    struct Case {
        const char* path;
        const char* root;
        bool inside;
    } cases[] = {
        {"000001", "000001", true},
        {"000001000002", "000001", true},
        {"000001000002000003", "000001", true},
        {"000002", "000001", false},
        {"0000010", "000001", false},       // a longer id that starts alike is not below it
        {"123", "12", false},
        {"12000003", "12", true},
        {"000001", "000001000002", false},  // an ancestor is not in its child's subtree
        {"000001", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inSubtree(c.path, c.root), c.inside) << c.path << " under " << c.root;
}
