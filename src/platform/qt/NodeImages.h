#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// The tree's image list: pictures looked up by image key.
class NodeImages
{
public:
    // Loads the pictures "open", "closed" and "leaf".
    NodeImages();
    QIcon icon(const QString &key) const { return icons_.value(key); }
    bool contains(const QString &key) const { return icons_.contains(key); }

private:
    QHash<QString, QIcon> icons_;
};
