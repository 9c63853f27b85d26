#include "listing/ListingTree.h"

namespace Listing {
Node &addTopLevelNode(NodeCollection &tree)
{
    Node &top = tree.add({}, topLevelKey, topLevelText, imageClosed);
    top.setExpandedImage(imageOpen);
    return top;
}
} // namespace Listing
