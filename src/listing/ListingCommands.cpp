#include "listing/ListingCommands.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "listing/ListingTree.h"
#include "listing/TreeChange.h"
#include "model/SelectedEntry.h"

#include <optional>
#include <utility>

namespace {
// The selected node's number; without one, asks for a selection and gives 0.
int requireSelection(MainState &state, const QString &askForSelection)
{
    const Node *selected = state.tvListing.selectedItem();
    if (!selected) {
        state.desktop.messageBox().show(askForSelection, MessageCode::Question, Messages::editTitle);
        state.tvListing.setFocus();
        return 0;
    }
    return selected->index();
}

const QString askWhereToInsert = QStringLiteral(
    "Please select the place where you want to insert the New Category (will be inserted AFTER the selected item).");

class Rename : public TreeChange
{
public:
    Rename(MainState &state, int number, QString oldText)
        : TreeChange(state, QStringLiteral("Edit Text"), CommandEvent::TextEdited)
        , number_(number)
        , oldText_(std::move(oldText))
        , newText_(state.tvListing.item(number).text())
    {}

    int number() const { return number_; }
    const QString &newText() const { return newText_; }

private:
    void make() override { tree().item(number_).setText(newText_); }
    void takeBack() override { tree().item(number_).setText(oldText_); }

    int number_;
    QString oldText_;
    QString newText_;
};

// A new category or item, the last node of the tree, shown: its ancestors are expanded, and fold again on undo.
// Made again, it is selected, as it was once made, but not edited again. Naming it in place is part of the same
// step: one undo takes back the node and its name.
class AddNode : public TreeChange
{
public:
    AddNode(MainState &state, const QString &text, int parentNumber, bool category)
        : TreeChange(state, text, CommandEvent::EditingCommandCompleted)
        , parentNumber_(parentNumber)
        , category_(category)
    {
        for (Node *node = &tree().item(parentNumber); node; node = node->parent())
            foldedBefore_.emplace_back(node->index(), node->isExpanded());
    }

private:
    void make() override
    {
        const QString &text = name_.value_or(Listing::placeholderText);
        Node &node = category_ ? Listing::newCategoryNode(tree(), text)
                               : Listing::newItemNode(tree(), tree().item(parentNumber_), text);
        number_ = node.index();
        node.ensureVisible();
        // A new node is there to be named: it is selected with its placeholder ready to be typed over, so that
        // the next Add Item goes under it or beside it.
        if (!named_) {
            named_ = true;
            node.setSelected(true);
            tree().startLabelEdit(node);
        }
    }
    bool absorb(const ListingChange &next) override
    {
        const auto *naming = dynamic_cast<const Rename *>(&next);
        if (!naming || naming->number() != number_ || name_)
            return false;
        name_ = naming->newText();
        setText(QStringLiteral("%1 '%2'").arg(text(), *name_));
        return true;
    }
    void takeBack() override
    {
        tree().remove(tree().count());
        for (const auto &[number, expanded] : foldedBefore_)
            tree().putExpanded(tree().item(number), expanded);
    }

    int parentNumber_;
    bool category_;
    bool named_ = false;
    int number_ = 0;
    // The text the node was given in place; none while it keeps its placeholder.
    std::optional<QString> name_;
    std::vector<std::pair<int, bool>> foldedBefore_;
};

// A node with everything under it. The Selected List's entries follow their categories' numbers, and get
// back the numbers and marks they had when the subtree comes back.
class RemoveSubtree : public TreeChange
{
public:
    RemoveSubtree(MainState &state, const QString &text, int number)
        : TreeChange(state, text, CommandEvent::EditingCommandCompleted)
        , number_(number)
    {}

private:
    void make() override
    {
        subtree_ = tree().subtree(number_);
        const ListBox &list = state_.lstSelected;
        entryData_.clear();
        entryData_.reserve(list.entries().size());
        for (const ListBox::Entry &entry : list.entries())
            entryData_.emplace_back(entry.itemData, entry.flags);
        std::vector<int> removed;
        removed.reserve(subtree_.nodes.size());
        for (const NodeCollection::Subtree::Entry &node : subtree_.nodes)
            removed.push_back(node.index);
        tree().remove(number_);
        followRemovedNodes(state_.lstSelected, removed);
    }
    void takeBack() override
    {
        tree().restore(subtree_);
        for (std::size_t row = 0; row < entryData_.size(); ++row)
            state_.lstSelected.setEntryData(static_cast<int>(row), entryData_[row].first, entryData_[row].second);
    }

    int number_;
    NodeCollection::Subtree subtree_;
    std::vector<std::pair<qint32, quint32>> entryData_;
};

} // namespace

void addCategory(MainState &state)
{
    if (requireSelection(state, askWhereToInsert) == 0 || !roomFor(state, 1))
        return;
    const int top = state.tvListing.findByKey(Listing::topLevelKey)->index();
    state.history.push(new AddNode(state, QStringLiteral("Add Category"), top, true));
}

void addItem(MainState &state)
{
    const int selection = requireSelection(state, askWhereToInsert);
    if (selection == 0 || !roomFor(state, 1))
        return;
    const Node &selected = *state.tvListing.selectedItem();
    const int parent = Listing::isItem(selected) ? selected.parent()->index() : selection;
    state.history.push(new AddNode(state, QStringLiteral("Add Item"), parent, false));
}

void removeSelection(MainState &state)
{
    const int selection = requireSelection(
        state, QStringLiteral("Please select the item you want to delete from the list; then press 'Delete'."));
    if (selection == 0)
        return;
    if (selection == 1) {
        state.desktop.messageBox().show(QStringLiteral("You cannot remove the top-level object from the list!"),
                                        MessageCode::Information, Messages::editTitle);
        return;
    }
    removeNode(state, selection, QStringLiteral("Remove Selection"));
}

void removeNode(MainState &state, int number, const QString &change)
{
    state.history.push(new RemoveSubtree(state, change, number));
}

void nodeTextEdited(MainState &state, int number, const QString &oldText)
{
    // A renamed node is as much a change as an added one: closing must offer to save it.
    state.history.push(new Rename(state, number, oldText));
}
