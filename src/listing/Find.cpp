#include "listing/Find.h"

#include "app/MainState.h"

#include <algorithm>

namespace Find {
namespace {
bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The node after this one in the order the tree shows them, or the first one after the last.
const Node *nextInOrder(const NodeCollection &tree, const Node *node, bool &wrapped)
{
    if (!node->children().empty())
        return node->children().front();
    for (; node; node = node->parent()) {
        const std::vector<Node *> &siblings = node->parent() ? node->parent()->children() : tree.roots();
        if (static_cast<std::size_t>(node->row()) + 1 < siblings.size())
            return siblings[static_cast<std::size_t>(node->row()) + 1];
    }
    wrapped = true;
    return tree.roots().front();
}

const Node *lastUnder(const Node *node)
{
    while (!node->children().empty())
        node = node->children().back();
    return node;
}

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
    bool wrapped = false;
    auto step = [&](const Node *node) {
        return direction == Direction::Next ? nextInOrder(tree, node, wrapped) : previousInOrder(tree, node, wrapped);
    };
    const Node *start = tree.selectedItem();
    const Node *node = start ? (fromCurrent ? start : step(start)) : tree.roots().front();
    for (int seen = 0; seen < tree.count(); ++seen, node = step(node)) {
        if (contains(node->text(), sought)) {
            Node &found = tree.item(node->index());
            found.setSelected(true);
            found.ensureVisible();
            return outcome(true, wrapped);
        }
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
    int row = current < 0 ? (forward > 0 ? 0 : count - 1) : (fromCurrent ? current : current + forward);
    bool wrapped = false;
    for (int seen = 0; seen < count; ++seen, row += forward) {
        if (row >= count || row < 0) {
            row = (row + count) % count;
            wrapped = true;
        }
        if (contains(list.entry(row).text, sought)) {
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
