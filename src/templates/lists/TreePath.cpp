#include "templates/lists/TreePath.h"

namespace zx::tree {

QString parentPath(const QString& path)
{
    if (path.size() <= TreeSegmentLength)
        return {};
    return path.left(path.size() - TreeSegmentLength);
}

int depth(const QString& path)
{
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
    return (path.size() - root.size()) % TreeSegmentLength == 0;
}

} // namespace zx::tree
