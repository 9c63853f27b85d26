#include "store/ListingFile.h"

#include "listing/ListingTree.h"

#include <algorithm>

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

    // Each category's items linked in stored order, first and last per category and the next one per item, so
    // that a listing of tens of thousands of items needs no list of them; the last group holds the items that
    // name no category.
    const std::vector<ListingRow> &categories = rows.categories;
    const std::vector<ListingRow> &items = rows.items;
    const auto groupOf = [&](const ListingRow &item) {
        const auto found =
            std::lower_bound(categories.begin(), categories.end(), item.number,
                             [](const ListingRow &category, qint16 number) { return category.number < number; });
        return found != categories.end() && found->number == item.number
                   ? static_cast<std::size_t>(found - categories.begin())
                   : categories.size();
    };
    constexpr quint16 none = 0xffff;
    std::vector<quint16> first(categories.size() + 1, none), last(categories.size() + 1, none);
    std::vector<quint16> next(items.size(), none);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t group = groupOf(items[i]);
        (first[group] == none ? first[group] : next[last[group]]) = static_cast<quint16>(i);
        last[group] = static_cast<quint16>(i);
    }

    for (std::size_t c = 0; c < categories.size(); ++c) {
        Node &node = Listing::newCategoryNode(tree, categories[c].text,
                                              QStringLiteral("UK") + QString::number(categories[c].number));
        node.ensureVisible();
        for (quint16 i = first[c]; i != none; i = next[i])
            Listing::newItemNode(tree, node, items[i].text);
    }
    // Under the top-level node in order of the number they name.
    std::vector<ListingRow> loose;
    for (quint16 i = first[categories.size()]; i != none; i = next[i])
        loose.push_back(items[i]);
    ListingRules::sortByNumber(loose);
    for (const ListingRow &item : loose)
        Listing::newItemNode(tree, top, item.text);
}
} // namespace ListingFile
