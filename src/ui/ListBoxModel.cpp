/*
 * Passes a ListBox's changes on to Qt views. Entries are read from the list at each call and no
 * copy is kept, so the list's paired notices must bracket each change for views to stay in step.
 */
#include "ui/ListBoxModel.h"

#include "model/ShownText.h"

ListBoxModel::ListBoxModel(ListBox &list, QObject *parent)
    : QAbstractListModel(parent)
    , list_(list)
{
    list_.setObserver(this);
}

ListBoxModel::~ListBoxModel()
{
    // The list must outlive the model: it is still called here, to drop its pointer to this
    // observer.
    list_.setObserver(nullptr);
}

QModelIndex ListBoxModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || row >= list_.count() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, 0);
}

int ListBoxModel::rowCount(const QModelIndex &parent) const
{
    // Entries have no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : list_.count();
}

QVariant ListBoxModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= list_.count())
        return {};
    if (role == Qt::DisplayRole)
        return ShownText::of(list_.entry(index.row()).text);
    if (role == Qt::AccessibleTextRole)
        return list_.entry(index.row()).text;
    return {};
}

void ListBoxModel::entryAboutToBeAdded(int row)
{
    // Both ends are inclusive: row, row announces one new row.
    beginInsertRows({}, row, row);
}

void ListBoxModel::entryAdded()
{
    endInsertRows();
}

void ListBoxModel::entriesAboutToBeReplaced()
{
    beginResetModel();
}

void ListBoxModel::entriesReplaced()
{
    endResetModel();
}

void ListBoxModel::selectionChanged(int row)
{
    Q_EMIT selectionRequested(row, list_.isSelected(row));
}

void ListBoxModel::listIndexChanged(int row)
{
    Q_EMIT currentRequested(row);
}
