#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// The tree's image list: pictures looked up by image key.
class NodeImages
{
public:
    // Loads the pictures "open", "closed" and "leaf", drawn 13 pixels square, and enlarges them to
    // pixels square for screens with more dots to the inch.
    explicit NodeImages(int pixels = drawnSize);
    static constexpr int drawnSize = 13;
    QIcon icon(const QString &key) const { return icons_.value(key); }
    // The program's own picture, for its window.
    static QIcon programIcon();

private:
    QHash<QString, QIcon> icons_;
};
