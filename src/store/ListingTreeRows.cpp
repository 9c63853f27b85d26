#include "store/ListingTreeRows.h"

#include "files/ListingRules.h"
#include "listing/ListingTree.h"

#include <algorithm>

namespace ListingTreeRows {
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

void rebuild(NodeCollection &tree, ListingRows rows)
{
    Node &top = Listing::addTopLevelNode(tree);
    top.setSelected(true);
    top.setText(rows.title);

    // Each category's items linked in stored order, first and last per category and the next one per item, so
    // that a listing of tens of thousands of items needs no list of them; the last group holds the items that
    // name no category. A category is found by its number in a table of the numbers from the lowest category's
    // to the highest's, as few as there are categories when they are numbered one after another; where two
    // categories share a number, the first takes its items.
    std::vector<ListingRow> &categories = rows.categories;
    std::vector<ListingRow> &items = rows.items;
    constexpr quint16 none = 0xffff;
    const auto groups = static_cast<quint16>(categories.size());
    const auto [lowest, highest] =
        std::minmax_element(categories.begin(), categories.end(),
                            [](const ListingRow &a, const ListingRow &b) { return a.number < b.number; });
    const int low = categories.empty() ? 0 : lowest->number;
    const std::size_t span = categories.empty() ? 0 : static_cast<std::size_t>(highest->number - low) + 1;
    std::vector<quint16> groupOf(span, groups);
    const auto groupFor = [&](qint16 number) {
        const auto at = static_cast<std::size_t>(number - low);
        return number >= low && at < span ? groupOf[at] : groups;
    };
    for (std::size_t c = categories.size(); c-- > 0;)
        groupOf[static_cast<std::size_t>(categories[c].number - low)] = static_cast<quint16>(c);
    std::vector<quint16> first(categories.size() + 1, none), last(categories.size() + 1, none);
    std::vector<int> sizes(categories.size() + 1, 0);
    std::vector<quint16> next(items.size(), none);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const quint16 group = groupFor(items[i].number);
        (first[group] == none ? first[group] : next[last[group]]) = static_cast<quint16>(i);
        last[group] = static_cast<quint16>(i);
        ++sizes[group];
    }

    tree.reserve(static_cast<int>(1 + categories.size() + items.size()));
    tree.reserveChildren(top, static_cast<int>(categories.size()) + sizes[groups]);
    for (std::size_t c = 0; c < categories.size(); ++c) {
        Node &node = Listing::newCategoryNode(tree, std::move(categories[c].text),
                                              QStringLiteral("UK") + QString::number(categories[c].number));
        node.ensureVisible();
        tree.reserveChildren(node, sizes[c]);
        for (quint16 i = first[c]; i != none; i = next[i])
            Listing::newItemNode(tree, node, std::move(items[i].text));
    }
    // Under the top-level node in order of the number they name.
    std::vector<ListingRow> loose;
    for (quint16 i = first[groups]; i != none; i = next[i])
        loose.push_back(std::move(items[i]));
    ListingRules::sortByNumber(loose);
    for (ListingRow &item : loose)
        Listing::newItemNode(tree, top, std::move(item.text));
}
} // namespace ListingTreeRows
