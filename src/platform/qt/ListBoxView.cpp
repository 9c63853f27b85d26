/*
 * Shows a ListBox and keeps its selection in step with the view's. Changes in the view are copied
 * to the list, and requests from the model are carried out in the view. Both directions share
 * syncing_, so a change ends where it was sent instead of coming back as a new one.
 */
#include "platform/qt/ListBoxView.h"

#include <QScopedValueRollback>

ListBoxView::ListBoxView(ListBox &list, QWidget *parent)
    : QListView(parent)
    , list_(list)
    , model_(new ListBoxModel(list, this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // Must follow setModel(), which gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBoxView::takeSelection);
    connect(model_, &ListBoxModel::selectionRequested, this, &ListBoxView::showSelection);
    connect(model_, &ListBoxModel::currentRequested, this, &ListBoxView::showCurrent);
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

void ListBoxView::showCurrent(int row)
{
    if (syncing_)
        return;
    const QScopedValueRollback guard(syncing_, true);
    if (row < 0) {
        // NoUpdate takes away the current row but leaves the selected rows as they are.
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    } else {
        selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
        // The guard makes takeSelection() ignore the view's change, so the list's own flags are
        // set here, leaving just this row selected.
        for (int i = 0; i < list_.count(); ++i)
            list_.setSelected(i, i == row);
        scrollTo(model_->index(row));
    }
}
