#include "selected/SelectedList.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "listing/ListingTree.h"
#include "model/TextLimit.h"
#include "store/KeptPicks.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

namespace {
// Only spaces are trimmed: a tab or other white space typed into the entry stays part of it.
QString trimSpaces(const QString &text)
{
    // In a text of nothing but spaces, start reaches end, the second loop does not run and the
    // result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

// A change of the Selected List alone. Undoing it puts back the entries with their category numbers and
// marks, and the selection and current entry as they were before. It keeps only the entries it changed.
class ListChange : public ListingChange
{
public:
    // The selection is recorded here and not in redo(), so a command must be built before the list
    // is touched.
    ListChange(MainState &state, const QString &text)
        : ListingChange(text, false)
        , state_(state)
        , selectedBefore_(state.lstSelected.selectedRows())
        , listIndexBefore_(state.lstSelected.listIndex())
    {}

    void undo() override
    {
        // The entries go back first, because the saved rows count positions in the list as it was
        // before the change.
        takeBack();
        state_.lstSelected.restoreSelection(selectedBefore_, listIndexBefore_);
    }

protected:
    virtual void takeBack() = 0;
    ListBox &list() { return state_.lstSelected; }
    const std::vector<int> &selectedBefore() const { return selectedBefore_; }
    MainState &state_;

private:
    std::vector<int> selectedBefore_;
    int listIndexBefore_;
};

// A new last entry; a picked item also becomes the current and only selected entry, as the list shows it.
class AddEntry : public ListChange
{
public:
    AddEntry(MainState &state, const QString &text, const QString &entry, qint32 category, quint32 flags, bool pick)
        : ListChange(state, text)
        , entry_(entry)
        , category_(category)
        , flags_(flags)
        , pick_(pick)
    {}

    void redo() override
    {
        if (pick_) {
            for (int row : list().selectedRows())
                list().setSelected(row, false);
        }
        const int row = list().addItem(entry_, category_, flags_);
        if (pick_) {
            list().setSelected(row, true);
            list().setListIndex(row);
        }
        state_.commands.apply(CommandEvent::SelectedEntryAdded);
    }

private:
    // The entry was added at the end, and later changes are undone before this one, so the last
    // row is the one to take.
    void takeBack() override { list().takeRows({list().count() - 1}); }

    QString entry_;
    qint32 category_;
    quint32 flags_;
    bool pick_;
};

// Takes out the given rows, or without them the selected ones: those are the selection the change keeps to put back.
class RemoveEntries : public ListChange
{
public:
    RemoveEntries(MainState &state, const QString &text, std::optional<std::vector<int>> rows = std::nullopt)
        : ListChange(state, text)
        , rows_(std::move(rows))
    {}

    void redo() override { taken_ = list().takeRows(rows()); }

private:
    void takeBack() override { list().putBackRows(rows(), std::move(taken_)); }
    const std::vector<int> &rows() const { return rows_ ? *rows_ : selectedBefore(); }

    std::optional<std::vector<int>> rows_;
    ListBox::TakenEntries taken_;
};
} // namespace

void removeAllItems(MainState &state)
{
    ListBox &list = state.lstSelected;
    if (list.count() == 0)
        return;
    if (list.count() > 1) {
        const MessageAnswer answer =
            state.desktop.messageBox().show(QStringLiteral("Are you sure you want to remove") + Messages::lineBreak +
                                                QStringLiteral("ALL the items from the Selected List?"),
                                            MessageCode::YesNoQuestion, Messages::editTitle);
        if (answer != MessageAnswer::Yes)
            return;
    }
    std::vector<int> rows(static_cast<std::size_t>(list.count()));
    std::iota(rows.begin(), rows.end(), 0);
    state.history.push(new RemoveEntries(state, QStringLiteral("Remove All Items"), std::move(rows)));
    KeptPicks::forget(state);
}

void removeSelected(MainState &state)
{
    if (state.lstSelected.hasSelection())
        state.history.push(new RemoveEntries(state, QStringLiteral("Remove Selected")));
}

void addMisc(MainState &state)
{
    const QString text = trimSpaces(
        state.desktop.inputBox().ask(QStringLiteral("Enter a miscellaneous item to add:"), Messages::editTitle));
    // Only a desktop whose box takes longer lines than it should gives one; such a text is not kept.
    if (text.isEmpty() || text.size() > MaxTextLength)
        return;
    // The last argument leaves the selection and the current entry alone, unlike a picked item.
    state.history.push(new AddEntry(state, QStringLiteral("Add Misc"), text, SelectedEntry::miscCategory,
                                    SelectedEntry::miscFlag, false));
}

void addPickedItem(MainState &state)
{
    const Node *node = state.tvListing.selectedItem();
    // A node without a parent is the top-level one, which holds the title and is no item.
    if (!node || !node->parent())
        return;
    if (node->text() == Listing::placeholderText || !Listing::isItem(*node))
        return;
    // Stores the parent's node number as it is now; followRemovedNodes() must adjust it when nodes
    // go.
    state.history.push(
        new AddEntry(state, QStringLiteral("Add to Selected List"), node->text(), node->parent()->index(), 0, true));
}
