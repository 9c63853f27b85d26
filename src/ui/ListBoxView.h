#pragma once

#include "ui/ListBoxModel.h"

#include <QListView>

// A list box with extended multi-selection: the view's selection and current row are the ListBox's.
class ListBoxView : public QListView
{
    Q_OBJECT
public:
    explicit ListBoxView(ListBox &list, QWidget *parent = nullptr);

private:
    void takeSelection(const QItemSelection &selected, const QItemSelection &deselected);
    void showSelection(int row, bool selected);
    void showCurrent();

    ListBox &list_;
    ListBoxModel *model_;
    bool syncing_ = false;
    bool currentPending_ = false;
};
