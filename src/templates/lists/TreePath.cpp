/*
 * Works on `treecontrol` paths: string helpers for parent, child and sibling paths, depth and
 * subtree tests, plus the dataset and tree work built on them. `buildTree` fills a `PathTree` from
 * rows sorted by path. `requireSegmentId` and `requirePathOnNewRows` refuse new rows that would
 * break paths, and `dropNodesWithoutRow` prunes nodes whose row has gone. `bookmarksByPath`
 * indexes rows by case-folded path for both `rewriteBranch`, which re-codes a moved subtree, and
 * `RowsByPath`, which keeps that index until `rowsStamp` changes or an indexed row no longer
 * matches.
 */
#include "templates/lists/TreePath.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/widgets/PathTree.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <vector>

namespace zx::tree {

QString parentPath(const QString& path)
{
    // "000012000034" gives "000012"; "000012" or anything shorter gives an empty string.
    if (path.size() <= TreeSegmentLength)
        return {};
    return path.left(path.size() - TreeSegmentLength);
}

int depth(const QString& path)
{
    // Rounds up: a 13-character path gives (13 + 5) / 6 = 3.
    return int((path.size() + TreeSegmentLength - 1) / TreeSegmentLength);
}

QString childPath(const QString& path, const QString& rowid)
{
    return path + rowid;
}

QString siblingPath(const QString& path, const QString& rowid)
{
    return parentPath(path) + rowid;
}

bool inSubtree(const QString& path, const QString& root)
{
    if (root.isEmpty() || !path.startsWith(root))
        return false;
    // With root "000012", "000012000034" leaves 6 characters (true), "0000123" leaves 1 (false),
    // and the root itself leaves 0 (true).
    return (path.size() - root.size()) % TreeSegmentLength == 0;
}

void requireSegmentId(zx::DataSet& data, const QString& id)
{
    if (id.size() == TreeSegmentLength)
        return;
    // The pending insert is dropped before the throw, so the refused row does not stay in the
    // dataset.
    if (data.state() == zx::DataSetState::Insert)
        data.discardEdit();
    throw zx::Error(QStringLiteral("新行号\"%1\"不是%2位,不能增加").arg(id).arg(TreeSegmentLength));
}

void buildTree(zx::PathTree& tree, const zx::DataSet& rows, const QString& codeField, const QString& textField,
               bool dropOrphans)
{
    const int rowidAt = rows.fieldIndex(QStringLiteral("rowid"));
    const int pathAt = rows.fieldIndex(QStringLiteral("treecontrol"));
    const int codeAt = codeField.isEmpty() ? -1 : rows.fieldIndex(codeField);
    const int textAt = textField.isEmpty() ? -1 : rows.fieldIndex(textField);
    tree.beginUpdate();
    tree.clear();
    if (pathAt < 0) {
        tree.endUpdate();
        return;
    }
    // Paths are read once per row; the sort then reorders row indexes only, leaving the dataset's
    // own order alone.
    std::vector<QString> paths(size_t(rows.rowCount()));
    std::vector<int> order(paths.size());
    for (int r = 0; r < rows.rowCount(); ++r) {
        paths[size_t(r)] = rows.text(r, pathAt);
        order[size_t(r)] = r;
    }
    const zx::FieldDef* code = codeAt >= 0 ? &rows.field(codeAt)->def() : nullptr;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString& pa = paths[size_t(a)];
        const QString& pb = paths[size_t(b)];
        // Length first: a child's path is one segment longer than its parent's, so every parent
        // already has its node when its children are placed.
        if (pa.size() != pb.size())
            return pa.size() < pb.size();
        if (code) {
            if (const int c = zx::Field::compare(*code, rows.value(a, codeAt), rows.value(b, codeAt)))
                return c < 0;
        }
        return pa < pb;
    });
    // The last node made for a path, as a search over the tree finds it.
    QHash<QString, QTreeWidgetItem*> byPath;
    for (int r : order) {
        const QString& path = paths[size_t(r)];
        const QString text = (codeAt >= 0 ? rows.text(r, codeAt) : QString()) + QLatin1Char(' ')
            + (textAt >= 0 ? rows.text(r, textAt) : QString());
        QTreeWidgetItem* parent = nullptr;
        // A row whose rowid is its whole path is a top row and looks up no parent; without a rowid
        // column every row looks for its parent path.
        if (rowidAt < 0 || rows.text(r, rowidAt) != path) {
            parent = byPath.value(parentPath(path));
            if (!parent && dropOrphans)
                continue;
        }
        // Insert replaces any earlier node of the same path, so later children hang under the last
        // row that held it.
        byPath.insert(path, tree.addNode(parent, text, path));
    }
    tree.expandAll();
    tree.endUpdate();
}

void requirePathOnNewRows(zx::DataSet& data, const QString& pathField)
{
    data.on(zx::DataSetEvent::BeforePost, [pathField](zx::DataSet& ds) {
        if (ds.state() != zx::DataSetState::Insert)
            return;
        const zx::Field* path = ds.findField(pathField);
        if (path && path->asString().trimmed().isEmpty())
            throw zx::FieldError(QStringLiteral("字段 '%1' 必须有值").arg(path->displayLabel()));
    });
}

void dropNodesWithoutRow(zx::PathTree& tree, const zx::DataSet& rows, const QString& pathField)
{
    const int at = rows.fieldIndex(pathField);
    if (at < 0)
        return;
    QSet<QString> held;
    for (int r = 0; r < rows.rowCount(); ++r)
        held.insert(rows.text(r, at));
    // Children before their parents, so that a parent is looked at without them.
    const QList<QTreeWidgetItem*> nodes = tree.nodesInOrder();
    // Walking backwards visits a parent after its children, so a parent emptied by these removals
    // is itself removed in the same pass.
    for (auto it = nodes.crbegin(); it != nodes.crend(); ++it)
        if ((*it)->childCount() == 0 && !held.contains(zx::PathTree::pathOf(*it)))
            tree.removeNode(*it);
}

// ---------------------------------------------------------------- rows by path

QHash<QString, qint64> bookmarksByPath(const zx::DataSet& data, const QString& pathField)
{
    QHash<QString, qint64> rows;
    const int field = data.fieldByName(pathField)->index();
    rows.reserve(data.rowCount());
    // Earlier rows overwrite later ones, so each path maps to its first row in the view.
    for (int row = data.rowCount(); row-- > 0;)  // from the last: the first row of a path stays
        rows.insert(data.text(row, field).toCaseFolded(), data.bookmarkAt(row));
    return rows;
}

namespace {

struct BranchFields {
    zx::Field* path;
    zx::Field* rowid;
    zx::Field* parent;  // none in a table without it
};

void rewriteBelow(zx::DataSet& data, const BranchFields& f, const QHash<QString, qint64>& rows,
                  QTreeWidgetItem* node, const QString& path, const QString& parentRowid)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        // The child is found by its old path, before it is overwritten below; a child with no row
        // keeps its path, and its subtree is skipped.
        const auto row = rows.constFind(zx::PathTree::pathOf(child).toCaseFolded());
        if (row == rows.cend() || !data.gotoBookmark(row.value()))
            continue;
        data.edit();
        const QString rowid = f.rowid->asString();
        // Path "000012" and rowid "000034" give "000012000034"; this rowid then becomes the parent
        // rowid of the grandchildren.
        const QString renewed = childPath(path, rowid);
        f.path->setAsString(renewed);
        if (f.parent)
            f.parent->setAsString(parentRowid);
        child->setData(0, zx::PathTree::PathRole, renewed);
        rewriteBelow(data, f, rows, child, renewed, rowid);
    }
}

} // namespace

void rewriteBranch(zx::DataSet& data, QTreeWidgetItem* node, const QString& path, const QString& parentRowid)
{
    // Any edit in progress is posted first, so the index reflects the rows as they now stand.
    data.checkBrowseMode();
    // The grid and the card hear of the rewritten rows once, not row by row, and the tree
    // lays itself out once, not per node it finds among the rows it shows.
    data.disableControls();
    // Controls are re-enabled even if a row edit throws midway.
    const auto enable = qScopeGuard([&data] { data.enableControls(); });
    if (auto* tree = qobject_cast<zx::PathTree*>(node->treeWidget()))
        tree->deferLayout();
    const QString pathField = QStringLiteral("treecontrol");
    const BranchFields fields{data.fieldByName(pathField), data.fieldByName(QStringLiteral("rowid")),
                              data.findField(QStringLiteral("parentrowid"))};
    rewriteBelow(data, fields, bookmarksByPath(data, pathField), node, path, parentRowid);
}

void RowsByPath::index()
{
    m_rows = bookmarksByPath(m_data, m_field);
    // The stamp lets `locate` tell when the rows changed since this index was made.
    m_stamp = m_data.rowsStamp();
    m_made = true;
}

bool RowsByPath::locate(const QString& path)
{
    // A closed dataset, or one still reading, answers as locate does.
    if (!m_data.isActive() || m_data.canFetchMore())
        return m_data.locate(m_field, path, zx::CaseInsensitive);
    m_data.checkBrowseMode();
    const QString key = Field::text(FieldDef{}, path).toCaseFolded();
    const int field = m_data.fieldByName(m_field)->index();
    bool fresh = false;
    if (!m_made || m_stamp != m_data.rowsStamp()) {
        index();
        fresh = true;
    }
    for (;;) {
        // The index may have been made before the view changed (another filter): a row it
        // names must still be in the view with that path, and a path it lacks is looked
        // for once more in a new one.
        const auto it = m_rows.constFind(key);
        // `rowOfBookmark` gives -1 for a bookmark no longer in the view, which falls through to a
        // rebuild.
        const int row = it == m_rows.cend() ? -1 : m_data.rowOfBookmark(it.value());
        if (row >= 0 && m_data.text(row, field).toCaseFolded() == key)
            return m_data.gotoBookmark(it.value());
        // At most two passes: a miss in a freshly made index means no row holds the path.
        if (fresh)
            return false;
        index();
        fresh = true;
    }
}

} // namespace zx::tree

