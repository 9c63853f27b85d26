#include "ui/ListBoxView.h"

#include <QScopedValueRollback>
#include <QTimer>

ListBoxView::ListBoxView(ListBox &list, QWidget *parent)
    : QListView(parent)
    , list_(list)
    , model_(new ListBoxModel(list, this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBoxView::takeSelection);
    connect(model_, &ListBoxModel::selectionRequested, this, &ListBoxView::showSelection);
    connect(model_, &ListBoxModel::currentRequested, this, &ListBoxView::showCurrent);
    // A reset forgets the view's current row and selection; the list's current entry and selected entries stay.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        const QScopedValueRollback guard(syncing_, true);
        QItemSelection selection;
        const std::vector<ListBox::Entry> &entries = list_.entries();
        for (std::size_t row = 0; row < entries.size();) {
            if (!entries[row].selected) {
                ++row;
                continue;
            }
            const std::size_t first = row;
            while (row < entries.size() && entries[row].selected)
                ++row;
            selection.select(model_->index(static_cast<int>(first)), model_->index(static_cast<int>(row - 1)));
        }
        if (!selection.isEmpty())
            selectionModel()->select(selection, QItemSelectionModel::Select);
        if (list_.listIndex() >= 0)
            selectionModel()->setCurrentIndex(model_->index(list_.listIndex()), QItemSelectionModel::NoUpdate);
    });
}

void ListBoxView::takeSelection(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (syncing_)
        return;
    const QScopedValueRollback guard(syncing_, true);
    for (const QModelIndex &index : deselected.indexes())
        list_.setSelected(index.row(), false);
    for (const QModelIndex &index : selected.indexes())
        list_.setSelected(index.row(), true);
}

void ListBoxView::showSelection(int row, bool selected)
{
    if (syncing_)
        return;
    const QScopedValueRollback guard(syncing_, true);
    selectionModel()->select(model_->index(row),
                             selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void ListBoxView::showCurrent()
{
    // A command that walks the list moves the current entry once per row and runs to its end
    // unseen; the view follows once, to where the walk stopped.
    if (currentPending_)
        return;
    currentPending_ = true;
    QTimer::singleShot(0, this, [this] {
        currentPending_ = false;
        const int row = list_.listIndex();
        if (row < 0) {
            selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
            return;
        }
        // The list takes the change through takeSelection, so only the rows that were selected are cleared.
        selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
        scrollTo(model_->index(row));
    });
}
