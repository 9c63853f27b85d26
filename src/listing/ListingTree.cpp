#include "listing/ListingTree.h"

namespace Listing {
Node &addTopLevelNode(NodeCollection &tree)
{
    Node &top = tree.add({}, topLevelKey, topLevelText, imageClosed);
    top.setExpandedImage(imageOpen);
    return top;
}

Node &newCategoryNode(NodeCollection &tree, const QString &text, const QString &key)
{
    return tree.add(topLevelKey, key, text, imageClosed);
}

Node &newItemNode(NodeCollection &tree, const Node &parent, const QString &text)
{
    return tree.add(parent.index(), {}, text, imageLeaf);
}
} // namespace Listing
