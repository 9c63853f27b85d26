#pragma once

#include "model/ListBox.h"

#include <QAbstractListModel>

// Shows a ListBox's entries to a view, one row each.
class ListBoxModel : public QAbstractListModel, private ListBox::Observer
{
    Q_OBJECT
public:
    explicit ListBoxModel(ListBox &list, QObject *parent = nullptr);
    ~ListBoxModel() override;

    // A list view asks for every row's index as it lays the rows out: this one answers without asking the
    // model for its row and column counts through virtual calls.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void selectionRequested(int row, bool selected);
    void currentRequested(int row);

private:
    void entryAboutToBeAdded(int row) override;
    void entryAdded() override;
    void entriesAboutToBeReplaced() override;
    void entriesReplaced() override;
    void selectionChanged(int row) override;
    void listIndexChanged(int row) override;

    ListBox &list_;
};
