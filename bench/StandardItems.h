#pragma once

// The baselines' side of a tree: the same nodes as QStandardItems, which a shown QTreeView of the same size and
// font draws as the program's view draws its own.
#include "model/NodeCollection.h"

#include <QStandardItem>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstddef>
#include <vector>

namespace StandardItems {
// The tree node by node, each under its parent.
inline void copyTree(QStandardItemModel &model, const NodeCollection &tree)
{
    std::vector<QStandardItem *> items(static_cast<std::size_t>(tree.count()) + 1);
    for (int i = 1; i <= tree.count(); ++i) {
        const Node &node = tree.item(i);
        auto *item = new QStandardItem(node.text());
        items[static_cast<std::size_t>(i)] = item;
        if (node.parent())
            items[static_cast<std::size_t>(node.parent()->index())]->appendRow(item);
        else
            model.appendRow(item);
    }
}

// What a Qt developer would show the standard items in, where the listing's view stands.
struct FloorView : QTreeView
{
    FloorView(const QTreeView &view, QStandardItemModel &model)
        : QTreeView(view.parentWidget())
    {
        setGeometry(view.geometry());
        setHeaderHidden(true);
        setUniformRowHeights(true);
        setModel(&model);
    }
};
} // namespace StandardItems
