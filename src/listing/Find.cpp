/*
 * Finds a text in the listing's tree or in the list of selected rows, ignoring case and accents,
 * and selects the match. Texts and needle are compared in a folded form; ASCII texts skip the full
 * folding and are lowered while they are matched. A Search does its work in slices: resume returns
 * no value when its time is up, and the next call goes on from the position, the number of entries
 * looked at and the wrap flag kept in the object. An outcome is returned once a match is found or
 * as many entries as there are have been looked at.
 */
#include "listing/Find.h"

#include "document/MainState.h"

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
        // The chain runs from the node up to its root and is then read backwards, so places_ goes
        // from the root list down. For the third child of the second root it becomes {roots, 1},
        // {children, 2}.
        std::vector<const Node *> chain;
        for (const Node *node = &from; node; node = node->parent())
            chain.push_back(node);
        for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
            const Node *parent = (*node)->parent();
            places_.push_back({parent ? &parent->children() : &roots_, static_cast<std::size_t>((*node)->row())});
        }
    }

    Node *current() const { return (*places_.back().siblings)[places_.back().row]; }
    bool wrapped() const { return wrapped_; }

    void next()
    {
        if (const std::vector<Node *> &children = current()->children(); !children.empty()) {
            places_.push_back({&children, 0});
            return;
        }
        // A finished list is dropped and the parent's row moves on instead, over as many levels as
        // end here. When the root list ends too, the first root is put back, because current()
        // needs places_ to hold an entry.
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
        // Points into the tree's own lists, so a TreeOrder is good only while the tree stays
        // unchanged; resumeInListing builds a new one on each call.
        const std::vector<Node *> *siblings;
        std::size_t row;
    };
    const std::vector<Node *> &roots_;
    std::vector<Place> places_;
    bool wrapped_ = false;
};

// The node shown last in this subtree, which is the node itself when it has no children.
Node *lastUnder(Node *node)
{
    while (!node->children().empty())
        node = node->children().back();
    return node;
}

// The mirror of TreeOrder::next: the deepest last node under the sibling above, or else the
// parent. It sets wrapped but never clears it, and the tree must have at least one root.
Node *previousInOrder(const NodeCollection &tree, const Node *node, bool &wrapped)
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

Outcome outcome(bool wrapped)
{
    return wrapped ? Outcome::FoundAfterWrapping : Outcome::Found;
}

// Whether the node's text holds the needle, its text folded the first time only.
bool holds(NodeCollection &tree, Node &node, const Needle &needle)
{
    switch (tree.searchForm(node)) {
    case SearchForm::Unknown:
        if (isAscii(node.text())) {
            // Plain texts keep no folded copy, since isIn can lower their letters as it goes.
            tree.keepSearchForm(node, SearchForm::Plain);
            break;
        }
        tree.keepSearchForm(node, SearchForm::Folded, folded(node.text()));
        return needle.isIn(tree.foldedText(node), false);
    case SearchForm::Plain:
        break;
    case SearchForm::Folded:
        return needle.isIn(tree.foldedText(node), false);
    }
    return needle.isIn(node.text(), true);
}

// The clock is read now and then only: most looks take far less than reading it.
constexpr int looksBetweenClocks = 32;
} // namespace

QString folded(QStringView text)
{
    if (isAscii(text))
        return text.toString().toLower();
    // Decomposing splits an accented letter into its base and a mark, so that removing the marks
    // turns "É" into "e" once the case is folded.
    QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    decomposed.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return decomposed.toCaseFolded();
}

bool contains(QStringView text, const QString &foldedNeedle)
{
    const Needle needle(foldedNeedle);
    return isAscii(text) ? needle.isIn(text, true) : needle.isIn(folded(text), false);
}

Needle::Needle(QStringView text)
    : folded_(folded(text))
    , fallback_(static_cast<std::size_t>(folded_.size()))
{
    // Knuth, Morris and Pratt's table: a mismatch after a partial match goes on from the longest start of the
    // needle that ends there, so no character of the text is looked at twice.
    qsizetype matched = 0;
    for (qsizetype i = 1; i < folded_.size(); ++i) {
        while (matched > 0 && folded_[i] != folded_[matched])
            matched = fallback_[static_cast<std::size_t>(matched - 1)];
        if (folded_[i] == folded_[matched])
            ++matched;
        fallback_[static_cast<std::size_t>(i)] = matched;
    }
}

// With plain set, A to Z are lowered here; without it the text must already be folded, as the
// needle is. An empty needle is in every text.
bool Needle::isIn(QStringView text, bool plain) const
{
    const qsizetype length = folded_.size();
    if (length == 0)
        return true;
    const QChar *needle = folded_.constData();
    qsizetype matched = 0;
    for (const QChar c : text) {
        char16_t unit = c.unicode();
        if (plain && unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit + (u'a' - u'A'));
        while (matched > 0 && unit != needle[matched].unicode())
            matched = fallback_[static_cast<std::size_t>(matched - 1)];
        if (unit == needle[matched].unicode() && ++matched == length)
            return true;
    }
    return false;
}

Search::Search(MainState &state, QStringView needle, Direction direction, bool fromCurrent, bool inSelectedList)
    : state_(state)
    , needle_(needle)
    , direction_(direction)
    , inSelectedList_(inSelectedList)
    , fromCurrent_(fromCurrent)
{}

std::optional<Outcome> Search::resume(std::chrono::steady_clock::duration slice)
{
    const auto until = std::chrono::steady_clock::now() + slice;
    return inSelectedList_ ? resumeInSelectedList(until) : resumeInListing(until);
}

std::optional<Outcome> Search::resumeInListing(std::chrono::steady_clock::time_point until)
{
    NodeCollection &tree = state_.tvListing;
    if (needle_.isEmpty() || tree.count() == 0)
        return Outcome::NotFound;
    const bool forward = direction_ == Direction::Next;
    if (!started_) {
        started_ = true;
        const Node *start = tree.selectedItem();
        next_ = start ? start->index() : tree.roots().front()->index();
        // Starting one step past the selected node makes it the last one looked at. With three
        // childless roots and the second selected, Next looks at the third, the first, then the
        // second, and the last two count as found after wrapping.
        if (start && !fromCurrent_) {
            if (forward) {
                TreeOrder order(tree, *start);
                order.next();
                wrapped_ = order.wrapped();
                next_ = order.current()->index();
            } else {
                next_ = previousInOrder(tree, start, wrapped_)->index();
            }
        }
    }
    // The position is kept between slices as an index, not as a pointer, and the tree may have
    // shrunk since; the search then goes on from the first root.
    if (next_ > tree.count())
        next_ = tree.roots().front()->index();
    auto select = [&](Node &found) {
        found.setSelected(true);
        found.ensureVisible();
        return outcome(wrapped_);
    };
    Node *node = &tree.item(next_);
    std::optional<TreeOrder> order;
    if (forward)
        order.emplace(tree, *node);
    // Counting looks from 1 puts the first clock reading after 32 of them, so even a slice of no
    // length makes progress.
    for (int looks = 1; seen_ < tree.count(); ++looks) {
        if (holds(tree, *node, needle_))
            return select(*node);
        ++seen_;
        if (forward) {
            order->next();
            // The order is new in each slice and starts unwrapped, so a wrap from an earlier slice
            // has to be carried over.
            wrapped_ = wrapped_ || order->wrapped();
            node = order->current();
        } else {
            node = previousInOrder(tree, node, wrapped_);
        }
        if (looks % looksBetweenClocks == 0 && std::chrono::steady_clock::now() >= until) {
            next_ = node->index();
            return std::nullopt;
        }
    }
    return Outcome::NotFound;
}

std::optional<Outcome> Search::resumeInSelectedList(std::chrono::steady_clock::time_point until)
{
    ListBox &list = state_.lstSelected;
    const int count = list.count();
    if (needle_.isEmpty() || count == 0)
        return Outcome::NotFound;
    const int forward = direction_ == Direction::Next ? 1 : -1;
    if (!started_) {
        started_ = true;
        const int current = list.listIndex();
        // Without a current row the search starts at the end it moves away from. The step from the
        // current row may give -1 or count, which the loop brings back into range.
        next_ = current < 0 ? (forward > 0 ? 0 : count - 1) : (fromCurrent_ ? current : current + forward);
    }
    for (int looks = 1; seen_ < count; ++looks, ++seen_, next_ += forward) {
        if (next_ >= count || next_ < 0) {
            // The remainder of a negative number is negative in C++, hence the added count: with 5
            // rows, -1 becomes 4 and 5 becomes 0.
            next_ = (next_ % count + count) % count;
            wrapped_ = true;
        }
        const QString &text = list.entry(next_).text;
        // Unlike the tree's nodes, rows keep no folded form, so a text that is not ASCII is folded
        // at each look.
        if (isAscii(text) ? needle_.isIn(text, true) : needle_.isIn(folded(text), false)) {
            for (int selected : list.selectedRows())
                list.setSelected(selected, false);
            list.setSelected(next_, true);
            list.setListIndex(next_);
            return outcome(wrapped_);
        }
        if (looks % looksBetweenClocks == 0 && std::chrono::steady_clock::now() >= until) {
            // Returning skips the loop's own step, so it is done here; otherwise the next slice
            // would look at this row again.
            ++seen_;
            next_ += forward;
            return std::nullopt;
        }
    }
    return Outcome::NotFound;
}
} // namespace Find
