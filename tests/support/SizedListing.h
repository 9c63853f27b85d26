#pragma once

#include "listing/ListingTree.h"
#include "model/NodeCollection.h"

// A listing of a given number of nodes whose every text names its owner: 100 categories, the items spread
// over them in turn. Programs that save one each can tell from the file whose listing it holds.
inline void fillSizedListing(NodeCollection &tree, const QString &owner, int nodes)
{
    tree.replaceAll([&] {
        Listing::addTopLevelNode(tree).setText(owner);
        for (int c = 0; c < 100; ++c)
            Listing::newCategoryNode(tree, QStringLiteral("category %1 of %2").arg(c).arg(owner));
        for (int i = 0; tree.count() < nodes; ++i)
            Listing::newItemNode(tree, tree.item(2 + i % 100), QStringLiteral("item %1 of %2").arg(i).arg(owner));
    });
}
