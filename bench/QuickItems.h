#pragma once

#include <QList>
#include <QQuickItem>
#include <QString>

namespace Bench {

// The first item named `objectName` in `root`'s tree, depth first, or null.
inline QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    if (root->objectName() == objectName)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    return nullptr;
}

} // namespace Bench
