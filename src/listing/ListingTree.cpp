/*
 * Builds the three kinds of node: the root under topLevelKey, categories attached to it through
 * that key, and items attached by their parent's number.
 */
#include "listing/ListingTree.h"

namespace Listing {
Node &addTopLevelNode(NodeCollection &tree)
{
    Node &top = tree.add({}, topLevelKey, topLevelText, imageClosed);
    top.setExpandedImage(imageOpen);
    return top;
}

Node &newCategoryNode(NodeCollection &tree, QString text, const QString &key)
{
    return tree.add(topLevelKey, key, std::move(text), imageClosed);
}

Node &newItemNode(NodeCollection &tree, const Node &parent, QString text)
{
    return tree.add(parent.index(), {}, std::move(text), imageLeaf);
}
} // namespace Listing
