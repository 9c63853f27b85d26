#pragma once

#include "model/NodeCollection.h"

#include <QString>

// What the nodes of the listing tree mean. A node's role is told by its picture alone.
namespace Listing {
inline const QString placeholderText = QStringLiteral("single click TWICE to edit text");
inline const QString topLevelKey = QStringLiteral("r");
inline const QString topLevelText = QStringLiteral("My List");

inline const QString imageOpen = QStringLiteral("open");
inline const QString imageClosed = QStringLiteral("closed");
inline const QString imageLeaf = QStringLiteral("leaf");

// Items are the leaves; every other node, the top-level node included, is stored as a category.
inline bool isItem(const Node &node)
{
    return node.image() == imageLeaf;
}

// Adds the listing's root into an empty tree, which makes it node number 1.
Node &addTopLevelNode(NodeCollection &tree);
// A category: the last child of the top-level node, with a key only when rebuilt from a file.
Node &newCategoryNode(NodeCollection &tree, QString text, const QString &key = {});
// An item: the last child of a category, or of the top-level node.
Node &newItemNode(NodeCollection &tree, const Node &parent, QString text);
} // namespace Listing
