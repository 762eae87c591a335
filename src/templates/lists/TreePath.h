#pragma once
// Tree paths (`treecontrol`): a row's place in a tree as the row ids of its ancestors
// and itself, one fixed-length segment each. The path of a top row is its own row id.
#include <QHash>
#include <QString>

class QTreeWidgetItem;

namespace zx {
class DataSet;
class PathTree;
} // namespace zx

namespace zx::tree {

// Characters of one path segment (one row id).
constexpr int TreeSegmentLength = 6;

// The path without its last segment; empty for a path of one segment or less.
QString parentPath(const QString& path);

// Depth of a path: top rows are at depth 1; an empty path is at depth 0. A path whose
// length is not a whole number of segments counts its last, short segment.
int depth(const QString& path);

// The path of a new child of the row at `path`.
QString childPath(const QString& path, const QString& rowid);

// The path of a new sibling of the row at `path`: its parent path followed by the new row
// id, or the row id alone when the row is a top row (or its path is shorter than a segment).
QString siblingPath(const QString& path, const QString& rowid);

// True when `path` is `root` itself or lies below it: it begins with `root` and the rest
// is made of whole segments. A shorter id that happens to be a prefix ("12" and "123")
// does not make a row part of the other's subtree.
bool inSubtree(const QString& path, const QString& root);

// The new row that `data` is inserting takes `id` as its tree id. An id of another length
// than one segment (a counter that was never seeded) would break every path below it: the
// new row is dropped and the add refused with an error naming the id.
void requireSegmentId(zx::DataSet& data, const QString& id);

// Builds `tree` anew from every row of `rows`, in path order whatever order the rows
// are in (shorter paths first, so that a parent always comes before its children, then
// by the code column, then by path). A node's text is the code and the text columns'
// values with a blank between. A row whose parent path holds no node is a top node, or
// left out with `dropOrphans`; of two rows with one path, the later takes the children.
void buildTree(zx::PathTree& tree, const zx::DataSet& rows, const QString& codeField, const QString& textField,
               bool dropOrphans);

// A new row of `data` is posted only with a path in `pathField`: a row made any other way
// than by the tree's own adds (rows a picker returns, say) would be stored as part of no
// tree. Its post is refused with the message of a required field.
void requirePathOnNewRows(zx::DataSet& data, const QString& pathField);

// A new row cancelled in the grid (Esc) leaves, but its node would stay behind and stand
// for no row: every node whose path no row of `rows` holds in `pathField` is removed (one
// that still has children with rows is kept).
void dropNodesWithoutRow(zx::PathTree& tree, const zx::DataSet& rows, const QString& pathField);

// The rows of `data`'s view by case-folded path in `pathField`, each path giving the first
// row that holds it (the row DataSet::locate finds), read once.
QHash<QString, qint64> bookmarksByPath(const zx::DataSet& data, const QString& pathField);

// Re-codes the rows beneath `node`, which has just moved in the tree: the row of each child
// (found by the path its node had) takes `path` + its `rowid` as its `treecontrol` and
// `parentRowid` as its `parentrowid`, and so on down; each node takes its row's new path.
// The rows are found through one index made first, not by a search per node; the views
// of the rows and the tree hear of it once.
void rewriteBranch(zx::DataSet& data, QTreeWidgetItem* node, const QString& path, const QString& parentRowid);

// Moves `data` to the row whose `pathField` holds `path` (ignoring case), as
// DataSet::locate does, by an index of the rows by path made once while the rows stand:
// stepping through every node of a tree finds each node's row at once. The index is made
// again when the rows changed (DataSet::rowsStamp) or when a row it names left the view.
class RowsByPath {
public:
    RowsByPath(zx::DataSet& data, const QString& pathField) : m_data(data), m_field(pathField) {}
    bool locate(const QString& path);

private:
    void index();

    zx::DataSet& m_data;
    QString m_field;
    QHash<QString, qint64> m_rows;  // case-folded path -> bookmark of the first row of the view
    quint64 m_stamp = 0;
    bool m_made = false;
};

} // namespace zx::tree
