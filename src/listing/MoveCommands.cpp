/*
 * Rearranges the listing tree by moving, sorting, cutting, copying, pasting and dropping nodes
 * around the selected one. A command checks that it can run, works out node numbers and rows, and
 * pushes a change onto the history, whose make and takeBack do and undo the work. Nodes are
 * numbered in tree order and the Selected List names categories by number, so a rearrangement
 * notes the node behind each entry first, changes the tree, and then writes the new numbers into
 * the entries. Paste and drops from elsewhere meet in addNodes, while a drag within the tree
 * becomes a move.
 */
#include "listing/MoveCommands.h"

#include "listing/ListingCommands.h"
#include "listing/ListingTree.h"
#include "listing/NodeTransfer.h"
#include "listing/TreeChange.h"
#include "model/SelectedEntry.h"

#include <QClipboard>
#include <QCollator>
#include <QGuiApplication>

#include <algorithm>
#include <numeric>
#include <optional>

namespace {
using NodeTransfer::Nodes;

// A node's text in a change's name, short enough for a menu.
QString quoted(const QString &text)
{
    // A text of 40 characters is shown whole; one of 41 keeps its first 39 and the ellipsis takes
    // the 40th place.
    constexpr int longest = 40;
    const QString shown = text.size() > longest ? text.left(longest - 1) + QChar(0x2026) : text;
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

// The Selected List's entries name their categories by number: when nodes are numbered afresh, each entry
// follows its category to its new number.
std::vector<const Node *> entryCategories(const MainState &state)
{
    // Pointers are kept because a node stays the same object while its number changes. The result
    // runs parallel to the list's rows, with null for an entry that names no category, and must be
    // gathered before the tree changes.
    std::vector<const Node *> categories;
    categories.reserve(state.lstSelected.entries().size());
    for (const ListBox::Entry &entry : state.lstSelected.entries()) {
        // The range check comes before item() is asked, so a number the tree doesn't have counts
        // as naming no category.
        const bool named = !SelectedEntry::isMisc(entry) && !SelectedEntry::isOrphan(entry) && entry.itemData >= 1 &&
                           entry.itemData <= state.tvListing.count();
        categories.push_back(named ? &state.tvListing.item(entry.itemData) : nullptr);
    }
    return categories;
}

// Second half of entryCategories, run once the tree has its new numbers. It reads index() through
// the pointers, so the nodes must still exist: this suits moves and insertions, not removals.
void followCategories(MainState &state, const std::vector<const Node *> &categories)
{
    ListBox &list = state.lstSelected;
    for (std::size_t row = 0; row < categories.size(); ++row) {
        const ListBox::Entry &entry = list.entry(static_cast<int>(row));
        if (categories[row] && categories[row]->index() != entry.itemData)
            list.setEntryData(static_cast<int>(row), categories[row]->index(), entry.flags);
    }
}

// A change that renumbers nodes. Undoing it gives the Selected List's entries back the numbers they had.
class Rearrangement : public TreeChange
{
public:
    using TreeChange::TreeChange;

protected:
    // Keeps what the entries carry before the change, and gives the node each one names, to follow after it.
    std::vector<const Node *> keepEntries()
    {
        // make runs again on redo, so what an earlier run kept has to go first.
        entryData_.clear();
        entryData_.reserve(state_.lstSelected.entries().size());
        for (const ListBox::Entry &entry : state_.lstSelected.entries())
            entryData_.emplace_back(entry.itemData, entry.flags);
        return entryCategories(state_);
    }
    // Matches by row, so it counts on the list having the same rows in the same order as when
    // keepEntries ran.
    void restoreEntries()
    {
        for (std::size_t row = 0; row < entryData_.size(); ++row)
            state_.lstSelected.setEntryData(static_cast<int>(row), entryData_[row].first, entryData_[row].second);
    }

private:
    std::vector<std::pair<qint32, quint32>> entryData_;
};

// A node with everything under it to another place. An item that leaves its category takes its entries on the
// Selected List along to the new category's heading, unless an item of the same text stays behind to own them.
class MoveNode : public Rearrangement
{
public:
    // The row is counted among the new parent's children with the moved node already taken out.
    MoveNode(MainState &state, const QString &text, int number, int parentNumber, int row)
        : Rearrangement(state, text, CommandEvent::EditingCommandCompleted)
        , number_(number)
        , parentNumber_(parentNumber)
        , row_(row)
    {}

private:
    // number_ and parentNumber_ hold for the tree before the move. Undoing gives those numbers
    // back through back_, which is why a redo can use them unchanged.
    void make() override
    {
        const std::vector<const Node *> categories = keepEntries();
        Node &node = tree().item(number_);
        const Node &oldParent = *node.parent();
        // The old row has to be read before the move; the numbers below are read after it, because
        // takeBack starts from the tree as the move left it.
        fromRow_ = node.row();
        back_ = tree().move(number_, parentNumber_, row_);
        movedTo_ = node.index();
        from_ = oldParent.index();
        // This must come before followItem, which looks for entries carrying the old parent's new
        // number.
        followCategories(state_, categories);
        if (Listing::isItem(node) && node.parent() != &oldParent)
            followItem(node, oldParent);
        // A dropped node is the selected one, as a node that moved by the keys stays.
        node.setSelected(true);
        node.ensureVisible();
    }
    // The node goes back to its old row under its old parent, and back_ restores the numbering
    // from before. The entries are then put back from the kept copy, which also reverts what
    // followItem changed.
    void takeBack() override
    {
        tree().move(movedTo_, from_, fromRow_, &back_);
        restoreEntries();
    }

    void followItem(const Node &item, const Node &oldParent)
    {
        // The move is already done, so the moved item is no longer among these children and can't
        // match itself. Entries know an item by its text and category alone, so a twin left behind
        // keeps them.
        for (const Node *stayed : oldParent.children()) {
            if (Listing::isItem(*stayed) && stayed->text() == item.text())
                return;
        }
        ListBox &list = state_.lstSelected;
        for (int row = 0; row < list.count(); ++row) {
            const ListBox::Entry &entry = list.entry(row);
            if (!SelectedEntry::isMisc(entry) && !SelectedEntry::isOrphan(entry) &&
                entry.itemData == oldParent.index() && entry.text == item.text())
                list.setEntryData(row, item.parent()->index(), entry.flags);
        }
    }

    int number_;
    int parentNumber_;
    int row_;
    int movedTo_ = 0;
    int from_ = 0;
    int fromRow_ = 0;
    NodeCollection::Numbering back_;
};

// Puts the children of one node in a new order. rows_[r] is the old row of the child that comes to
// stand at row r, so rows_ must hold each row from 0 up exactly once.
class ReorderChildren : public Rearrangement
{
public:
    ReorderChildren(MainState &state, const QString &text, int parentNumber, std::vector<int> rows)
        : Rearrangement(state, text, CommandEvent::EditingCommandCompleted)
        , parentNumber_(parentNumber)
        , rows_(std::move(rows))
    {}

private:
    void make() override
    {
        const std::vector<const Node *> categories = keepEntries();
        back_ = tree().reorder(parentNumber_, rows_);
        followCategories(state_, categories);
    }
    void takeBack() override
    {
        // Undoing needs the opposite mapping. With rows_ {2, 0, 1}, children A B C became C A B;
        // the inverse is {1, 2, 0}, which picks A B C out of that again.
        std::vector<int> inverse(rows_.size());
        for (std::size_t r = 0; r < rows_.size(); ++r)
            inverse[static_cast<std::size_t>(rows_[r])] = static_cast<int>(r);
        tree().reorder(parentNumber_, inverse, &back_);
        restoreEntries();
    }

    int parentNumber_;
    std::vector<int> rows_;
    NodeCollection::Numbering back_;
};

// New nodes at row of the parent (-1: after its last child). They take numbers in a block of their own there,
// which undoing takes away again, so that every other node gets its number back.
class PasteNodes : public Rearrangement
{
public:
    PasteNodes(MainState &state, const QString &text, Nodes nodes, int parentNumber, int row)
        : Rearrangement(state, text, CommandEvent::EditingCommandCompleted)
        , nodes_(std::move(nodes))
        , parentNumber_(parentNumber)
        , row_(row)
    {}

private:
    void make() override
    {
        const std::vector<const Node *> categories = keepEntries();
        const Node &parent = tree().item(parentNumber_);
        // Row -1 is turned into a real row here rather than in the constructor, from the children
        // present when the change is made.
        const int row = row_ < 0 ? static_cast<int>(parent.children().size()) : row_;
        Node *last = nullptr;
        if (nodes_.category) {
            // The category has to be in the tree first, since its items are inserted under the
            // number it receives.
            tree().insert(parentNumber_, row, {nodes_.text}, Listing::imageClosed);
            last = parent.children()[static_cast<std::size_t>(row)];
            tree().insert(last->index(), 0, nodes_.items, Listing::imageLeaf);
            tops_ = 1;
        } else {
            tree().insert(parentNumber_, row, nodes_.items, Listing::imageLeaf);
            tops_ = static_cast<int>(nodes_.items.size());
            // Three items put in at row 2 stand at rows 2 to 4, so the last is at 2 + 3 - 1. This
            // counts on at least one item.
            last = parent.children()[static_cast<std::size_t>(row + tops_ - 1)];
        }
        first_ = parent.children()[static_cast<std::size_t>(row)]->index();
        followCategories(state_, categories);
        last->setSelected(true);
        last->ensureVisible();
    }
    void takeBack() override
    {
        // The last first, so that the numbers of the others stay as they were.
        const int total = nodes_.category ? 1 : tops_;
        // Three items numbered from 5 are removed as 7, 6, 5. A pasted category takes one step, as
        // its items go with it.
        for (int i = total - 1; i >= 0; --i)
            tree().remove(first_ + i);
        restoreEntries();
    }

    Nodes nodes_;
    int parentNumber_;
    int row_;
    int first_ = 0;
    int tops_ = 0;
};

// A target for new nodes: the parent's number, and a row among its children or -1 for after the
// last.
struct Place
{
    int parent;
    int row;
};

// Where Paste puts nodes: an item under the selected category or top-level node, or right after the selected
// item; a category, which only the top-level node holds, right after the category holding the selection.
std::optional<Place> pastePlace(const NodeCollection &tree, bool category)
{
    const Node *selected = tree.selectedItem();
    if (!selected)
        return std::nullopt;
    if (category) {
        if (!selected->parent())
            return Place{selected->index(), -1};
        // Climbs to the ancestor directly under the top-level node. The selection has a parent
        // here, so the first test is sound. An item inside the category at row 1 gives row 2; an
        // item directly under the top-level node is itself the one to go after.
        const Node *topChild = selected;
        while (topChild->parent()->parent())
            topChild = topChild->parent();
        return Place{topChild->parent()->index(), topChild->row() + 1};
    }
    if (!Listing::isItem(*selected))
        return Place{selected->index(), -1};
    return Place{selected->parent()->index(), selected->row() + 1};
}

QString pasteName(const Nodes &nodes)
{
    if (nodes.category)
        return QStringLiteral("Paste ") + quoted(nodes.text);
    if (nodes.items.size() == 1)
        return QStringLiteral("Paste ") + quoted(nodes.items.front());
    return QStringLiteral("Paste %1 Items").arg(nodes.items.size());
}

// Shared end of Paste and of drops from elsewhere. Room is checked for the whole lot, a category's
// items included, before anything is pushed, so nodes are added all together or not at all.
void addNodes(MainState &state, const Nodes &nodes, const Place &place)
{
    if (!roomFor(state, NodeTransfer::nodeCount(nodes)))
        return;
    state.history.push(new PasteNodes(state, pasteName(nodes), nodes, place.parent, place.row));
}

// The node a drag out of this very tree carries, if it is still there.
const Node *draggedNode(const NodeCollection &tree, const QMimeData &data)
{
    // The cast gives null for data of another kind, such as another program's text. A number means
    // something only in the tree it came from, and that tree may have shrunk during the drag,
    // hence the other checks.
    const auto *own = dynamic_cast<const NodeTransfer::NodesMimeData *>(&data);
    if (!own || own->draggedFrom() != &tree || own->draggedNumber() < 1 || own->draggedNumber() > tree.count())
        return nullptr;
    return &tree.item(own->draggedNumber());
}

// Callers must have checked canMoveNodeUp or canMoveNodeDown, as the node and its parent are used
// without a test. In A B C, moving B down asks for row 2: with B taken out, that is the place
// after C.
void moveSelected(MainState &state, int by, const QString &change)
{
    const Node *node = state.tvListing.selectedItem();
    state.history.push(new MoveNode(state, change, node->index(), node->parent()->index(), node->row() + by));
}

// The node whose children Sort Items puts in order.
const Node *sortedParent(const NodeCollection &tree)
{
    const Node *selected = tree.selectedItem();
    if (!selected)
        return nullptr;
    return Listing::isItem(*selected) ? selected->parent() : selected;
}
} // namespace

bool canMoveNodeUp(const NodeCollection &tree)
{
    const Node *node = tree.selectedItem();
    // The top-level node has no parent and so can't move.
    return node && node->parent() && node->row() > 0;
}

bool canMoveNodeDown(const NodeCollection &tree)
{
    const Node *node = tree.selectedItem();
    return node && node->parent() && static_cast<std::size_t>(node->row()) + 1 < node->parent()->children().size();
}

bool canSortItems(const NodeCollection &tree)
{
    const Node *parent = sortedParent(tree);
    return parent && parent->children().size() > 1;
}

bool canCutOrCopyNode(const NodeCollection &tree)
{
    const Node *node = tree.selectedItem();
    return node && node->parent();
}

bool canPasteNodes(const NodeCollection &tree, const QMimeData *clipboard)
{
    return tree.selectedItem() && clipboard && NodeTransfer::holdsNodes(*clipboard);
}

void moveNodeUp(MainState &state)
{
    if (canMoveNodeUp(state.tvListing))
        moveSelected(state, -1, QStringLiteral("Move Up"));
}

void moveNodeDown(MainState &state)
{
    if (canMoveNodeDown(state.tvListing))
        moveSelected(state, 1, QStringLiteral("Move Down"));
}

void sortItems(MainState &state)
{
    const Node *parent = sortedParent(state.tvListing);
    if (!parent)
        return;
    const QCollator collator = sortCollator();
    const std::vector<Node *> &children = parent->children();
    // One sort key per child is computed up front, so that comparisons during the sort don't have
    // to analyse the texts again.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(children.size());
    for (const Node *child : children)
        keys.push_back(collator.sortKey(child->text()));
    // Sorts row numbers, not nodes, which yields the order ReorderChildren wants. "Item 10", "item
    // 2", "Apple" give {2, 1, 0}. The stable sort leaves children that compare equal in their
    // present order.
    std::vector<int> rows(children.size());
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&keys](int a, int b) {
        return keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]) < 0;
    });
    // Rows still ascending mean the children were in order already, or there are fewer than two,
    // and no empty step enters the history.
    if (std::is_sorted(rows.begin(), rows.end()))
        return;
    state.history.push(new ReorderChildren(state, QStringLiteral("Sort Items"), parent->index(), std::move(rows)));
}

void copyNode(MainState &state)
{
    if (!canCutOrCopyNode(state.tvListing))
        return;
    // The clipboard takes ownership of the new object.
    QGuiApplication::clipboard()->setMimeData(
        new NodeTransfer::NodesMimeData(NodeTransfer::nodesOf(*state.tvListing.selectedItem())));
}

void cutNode(MainState &state)
{
    if (!canCutOrCopyNode(state.tvListing))
        return;
    // The copy has to be taken while the node is still in the tree. Undoing a cut brings the node
    // back but leaves the clipboard as it is.
    copyNode(state);
    const Node &node = *state.tvListing.selectedItem();
    removeNode(state, node.index(), QStringLiteral("Cut ") + quoted(node.text()));
}

void pasteNodes(MainState &state)
{
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    if (!canPasteNodes(state.tvListing, clipboard))
        return;
    const std::optional<Nodes> nodes = NodeTransfer::nodesIn(*clipboard);
    // Holding nodes and yielding them are separate questions, so an empty result is dealt with
    // here as well.
    if (!nodes)
        return;
    if (const std::optional<Place> place = pastePlace(state.tvListing, nodes->category))
        addNodes(state, *nodes, *place);
}

bool canDropNodes(const NodeCollection &tree, const QMimeData &data, int parentNumber, int row)
{
    if (parentNumber < 1 || parentNumber > tree.count() || !NodeTransfer::holdsNodes(data))
        return false;
    const Node &parent = tree.item(parentNumber);
    // An item can't be a parent, and a category may go only where the parent has no parent itself,
    // which is the top-level node.
    if (Listing::isItem(parent) || (NodeTransfer::holdsCategory(data) && parent.parent()))
        return false;
    const Node *dragged = draggedNode(tree, data);
    if (!dragged)
        return true;
    // Refuses to drop a node onto itself or anywhere inside its own subtree, which would leave it
    // under itself.
    for (const Node *above = &parent; above; above = above->parent()) {
        if (above == dragged)
            return false;
    }
    // A drop where the node already is changes nothing.
    if (dragged->parent() != &parent)
        return true;
    // A drop row names a gap between children. For a node at row 1, gaps 1 and 2 are the ones on
    // either side of it, and both would leave it where it is.
    const int last = static_cast<int>(parent.children().size());
    const int at = row < 0 ? last : row;
    return at != dragged->row() && at != dragged->row() + 1;
}

void dropNodes(MainState &state, const QMimeData &data, int parentNumber, int row)
{
    NodeCollection &tree = state.tvListing;
    if (!canDropNodes(tree, data, parentNumber, row))
        return;
    const Node &parent = tree.item(parentNumber);
    if (const Node *dragged = draggedNode(tree, data)) {
        const bool sameParent = dragged->parent() == &parent;
        // In A B C D, dropping A at gap 3 becomes row 2, since taking A out shifts the later
        // children up; the result is B C A D. Under another parent nothing shifts and the row
        // stands.
        int to = row < 0 ? static_cast<int>(parent.children().size()) : row;
        // The row is counted among the children as they stand, the node included.
        if (sameParent && to > dragged->row())
            --to;
        state.history.push(
            new MoveNode(state, QStringLiteral("Move ") + quoted(dragged->text()), dragged->index(), parentNumber, to));
        return;
    }
    if (const std::optional<Nodes> nodes = NodeTransfer::nodesIn(data))
        addNodes(state, *nodes, Place{parentNumber, row});
}

QCollator sortCollator()
{
    // A default-constructed QLocale is the program's default locale, which follows the system
    // unless the program sets another.
    QLocale language;
    if (language.language() == QLocale::C)
        language = QLocale(QLocale::English);
    QCollator collator(language);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}
