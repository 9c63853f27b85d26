/*
 * Searches the tree and the flat list with the same test, contains, against a needle folded once
 * per search. Both loops look at no more entries than there are, so a search without a match ends
 * after one round, and one that starts just past the selection reaches the selected entry last.
 * Forward steps through the tree use TreeOrder, which keeps its path from the root; backward steps
 * are worked out from the node by previousInOrder. The selection changes only after a match, when
 * the walk is over.
 */
#include "listing/Find.h"

#include "app/MainState.h"

#include <algorithm>

namespace Find {
namespace {
bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Walks the nodes in the order the tree shows them, from a node on, going round from the last to the first.
// It steps along the lists of children, so that most steps touch only the next node.
class TreeOrder
{
public:
    TreeOrder(const NodeCollection &tree, const Node &from)
        : roots_(tree.roots())
    {
        std::vector<const Node *> chain;
        for (const Node *node = &from; node; node = node->parent())
            chain.push_back(node);
        // places_ ends as the path from a root down to the node: for the third child of the first
        // root it holds row 0 of roots_, then row 2 of that root's children.
        for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
            const Node *parent = (*node)->parent();
            places_.push_back({parent ? &parent->children() : &roots_, static_cast<std::size_t>((*node)->row())});
        }
    }

    const Node *current() const { return (*places_.back().siblings)[places_.back().row]; }
    bool wrapped() const { return wrapped_; }

    void next()
    {
        if (const std::vector<Node *> &children = current()->children(); !children.empty()) {
            places_.push_back({&children, 0});
            return;
        }
        // Past the last sibling, the level is dropped and its parent steps on, repeated upward
        // until a level has a sibling left. When even the roots run out, the walk starts over at
        // the first one.
        while (++places_.back().row == places_.back().siblings->size()) {
            places_.pop_back();
            if (places_.empty()) {
                wrapped_ = true;
                places_.push_back({&roots_, 0});
                return;
            }
        }
    }

private:
    struct Place
    {
        const std::vector<Node *> *siblings;
        std::size_t row;
    };
    const std::vector<Node *> &roots_;
    std::vector<Place> places_;
    bool wrapped_ = false;
};

const Node *lastUnder(const Node *node)
{
    while (!node->children().empty())
        node = node->children().back();
    return node;
}

// The reverse of TreeOrder::next: before a node comes the last node under its previous sibling, or
// its parent when it is a first child. wrapped is only set here, not cleared, so it holds for the
// rest of the search.
const Node *previousInOrder(const NodeCollection &tree, const Node *node, bool &wrapped)
{
    if (node->row() > 0) {
        const std::vector<Node *> &siblings = node->parent() ? node->parent()->children() : tree.roots();
        return lastUnder(siblings[static_cast<std::size_t>(node->row()) - 1]);
    }
    if (node->parent())
        return node->parent();
    wrapped = true;
    return lastUnder(tree.roots().back());
}

Outcome outcome(bool found, bool wrapped)
{
    if (!found)
        return Outcome::NotFound;
    return wrapped ? Outcome::FoundAfterWrapping : Outcome::Found;
}
} // namespace

QString folded(QStringView text)
{
    if (isAscii(text))
        return text.toString().toLower();
    // Decomposing comes first because only then is an accent a character of its own: "Ä" becomes
    // "A" and U+0308, the mark is dropped, and "A" folds to "a".
    QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    decomposed.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return decomposed.toCaseFolded();
}

bool contains(QStringView text, const QString &foldedNeedle)
{
    // Most labels are plain ASCII, and for them a case-blind search is the whole comparison.
    if (isAscii(text))
        return text.contains(foldedNeedle, Qt::CaseInsensitive);
    return folded(text).contains(foldedNeedle);
}

Outcome inListing(MainState &state, const QString &needle, Direction direction, bool fromCurrent)
{
    NodeCollection &tree = state.tvListing;
    if (needle.isEmpty() || tree.count() == 0)
        return Outcome::NotFound;
    const QString sought = folded(needle);
    auto select = [&](const Node *found, bool wrapped) {
        Node &node = tree.item(found->index());
        node.setSelected(true);
        node.ensureVisible();
        return outcome(true, wrapped);
    };
    const Node *start = tree.selectedItem();
    if (direction == Direction::Next) {
        TreeOrder order(tree, start ? *start : *tree.roots().front());
        if (start && !fromCurrent)
            order.next();
        for (int seen = 0; seen < tree.count(); ++seen, order.next()) {
            if (contains(order.current()->text(), sought))
                return select(order.current(), order.wrapped());
        }
        return Outcome::NotFound;
    }
    bool wrapped = false;
    // With nothing selected, going back looks at the first node, then wraps to the last.
    const Node *node = start ? (fromCurrent ? start : previousInOrder(tree, start, wrapped)) : tree.roots().front();
    for (int seen = 0; seen < tree.count(); ++seen, node = previousInOrder(tree, node, wrapped)) {
        if (contains(node->text(), sought))
            return select(node, wrapped);
    }
    return Outcome::NotFound;
}

Outcome inSelectedList(MainState &state, const QString &needle, Direction direction, bool fromCurrent)
{
    ListBox &list = state.lstSelected;
    const int count = list.count();
    if (needle.isEmpty() || count == 0)
        return Outcome::NotFound;
    const QString sought = folded(needle);
    const int forward = direction == Direction::Next ? 1 : -1;
    const int current = list.listIndex();
    // This may start at -1 or count; the loop brings it round before reading an entry.
    int row = current < 0 ? (forward > 0 ? 0 : count - 1) : (fromCurrent ? current : current + forward);
    bool wrapped = false;
    for (int seen = 0; seen < count; ++seen, row += forward) {
        if (row >= count || row < 0) {
            // Adding count keeps the remainder from being negative: with 5 entries, -1 gives 4 and
            // 5 gives 0.
            row = (row + count) % count;
            wrapped = true;
        }
        if (contains(list.entry(row).text, sought)) {
            // selectedRows gives a separate vector, so clearing flags does not disturb this loop.
            for (int selected : list.selectedRows())
                list.setSelected(selected, false);
            list.setSelected(row, true);
            list.setListIndex(row);
            return outcome(true, wrapped);
        }
    }
    return Outcome::NotFound;
}
} // namespace Find
