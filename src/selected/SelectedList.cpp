#include "selected/SelectedList.h"

#include "app/MainState.h"
#include "app/Messages.h"
#include "listing/ListingTree.h"
#include "platform/TextLimit.h"

#include <algorithm>

namespace {
// Only spaces are trimmed: a tab or other white space typed into the entry stays part of it.
QString trimSpaces(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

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
    list.clear();
}

void removeSelected(MainState &state)
{
    state.lstSelected.removeSelected();
}

void addMisc(MainState &state)
{
    const QString text = trimSpaces(
        state.desktop.inputBox().ask(QStringLiteral("Enter a miscellaneous item to add:"), Messages::editTitle));
    // Only a desktop whose box takes longer lines than it should gives one; such a text is not kept.
    if (text.isEmpty() || text.size() > MaxTextLength)
        return;
    state.lstSelected.addItem(text, SelectedEntry::miscCategory, SelectedEntry::miscFlag);
    state.commands.apply(CommandEvent::SelectedEntryAdded);
}

void addPickedItem(MainState &state)
{
    const Node *node = state.tvListing.selectedItem();
    if (!node || !node->parent())
        return;
    if (node->text() == Listing::placeholderText || !Listing::isItem(*node))
        return;
    const int row = state.lstSelected.addItem(node->text(), node->parent()->index());
    state.lstSelected.setListIndex(row);
    state.commands.apply(CommandEvent::SelectedEntryAdded);
}

void followRemovedNodes(ListBox &list, const std::vector<int> &removed)
{
    for (int row = 0; row < list.count(); ++row) {
        const ListBox::Entry &entry = list.entry(row);
        if (SelectedEntry::isMisc(entry) || SelectedEntry::isOrphan(entry))
            continue;
        const auto below = std::lower_bound(removed.begin(), removed.end(), entry.itemData);
        if (below != removed.end() && *below == entry.itemData)
            list.setEntryData(row, 0, entry.flags | SelectedEntry::orphanFlag);
        else
            list.setEntryData(row, entry.itemData - static_cast<qint32>(below - removed.begin()), entry.flags);
    }
}
