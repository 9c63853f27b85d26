#include "store/ListingFile.h"

#include "listing/ListingTree.h"

namespace ListingFile {
ListingRows rowsOf(const NodeCollection &tree)
{
    ListingRows rows;
    const int count = tree.count();
    for (int i = 1; i <= count; ++i) {
        const Node &node = tree.item(i);
        const auto number = static_cast<qint16>(i);
        if (i == 1) {
            rows.titleKey = number;
            rows.title = node.text();
        } else if (!Listing::isItem(node)) {
            rows.categories.push_back({number, node.text()});
        } else {
            rows.items.push_back({static_cast<qint16>(node.parent()->index()), node.text()});
        }
    }
    return rows;
}

void rebuild(NodeCollection &tree, const ListingRows &rows)
{
    Node &top = Listing::addTopLevelNode(tree);
    top.setSelected(true);
    top.setText(rows.title);

    // Both in order of number: each category takes the run of items under its number, and the items between
    // runs name no category.
    std::vector<const ListingRow *> loose;
    auto item = rows.items.begin();
    for (const ListingRow &category : rows.categories) {
        for (; item != rows.items.end() && item->number < category.number; ++item)
            loose.push_back(&*item);
        Node &node =
            Listing::newCategoryNode(tree, category.text, QStringLiteral("UK") + QString::number(category.number));
        node.ensureVisible();
        for (; item != rows.items.end() && item->number == category.number; ++item)
            Listing::newItemNode(tree, node, item->text);
    }
    for (const ListingRow *unplaced : loose)
        Listing::newItemNode(tree, top, unplaced->text);
    for (; item != rows.items.end(); ++item)
        Listing::newItemNode(tree, top, item->text);
}
} // namespace ListingFile
