/*
 * Copies the tree's nodes, the list's entries and the saved flag out of a MainState into plain
 * values, so that later changes to the state leave the copy as it was. A test takes one copy
 * before an action and one after it and compares them with ==, which goes through both vectors in
 * order. PrintTo writes a copy as text for a failed comparison.
 */
#pragma once

#include "document/MainState.h"

#include <QString>

#include <ostream>
#include <vector>

// Everything a person can see of the listing and the Selected List, and the unsaved flag, for comparing the
// program's state at two moments.
struct ListingSnapshot
{
    struct NodeState
    {
        // A parent of 0 means a node at the top level.
        int number, parent;
        QString text, image, expandedImage, key;
        bool expanded;
        bool operator==(const NodeState &) const = default;
    };
    struct EntryState
    {
        QString text;
        qint32 category;
        quint32 marks;
        bool selected;
        bool operator==(const EntryState &) const = default;
    };
    std::vector<NodeState> nodes;
    int selectedNode = 0;
    std::vector<EntryState> entries;
    int currentEntry = -1;
    bool bSaved = true;

    bool operator==(const ListingSnapshot &) const = default;

    static ListingSnapshot of(const MainState &state)
    {
        ListingSnapshot shot;
        const NodeCollection &tree = state.tvListing;
        // The collection counts from 1, so count() itself is included; node 1 lands in nodes[0].
        for (int i = 1; i <= tree.count(); ++i) {
            const Node &node = tree.item(i);
            shot.nodes.push_back({node.index(), node.parent() ? node.parent()->index() : 0, node.text(), node.image(),
                                  node.expandedImage(), node.key(), node.isExpanded()});
        }
        // 0 stands for no selection, so a lost selection shows up as a difference too.
        shot.selectedNode = tree.selectedItem() ? tree.selectedItem()->index() : 0;
        for (const ListBox::Entry &entry : state.lstSelected.entries())
            shot.entries.push_back({entry.text, entry.itemData, entry.flags, entry.selected});
        shot.currentEntry = state.lstSelected.listIndex();
        shot.bSaved = state.bSaved;
        return shot;
    }

    // GoogleTest finds this friend through its argument's type; without it a failed comparison
    // would have no readable text for the struct.
    friend void PrintTo(const ListingSnapshot &shot, std::ostream *out)
    {
        *out << "saved " << shot.bSaved << ", selected node " << shot.selectedNode << ", current entry "
             << shot.currentEntry << "\n";
        for (const NodeState &node : shot.nodes)
            *out << "  " << node.number << " under " << node.parent << " '" << node.text.toStdString() << "' "
                 << node.image.toStdString() << '/' << node.expandedImage.toStdString() << " key '"
                 << node.key.toStdString() << "'" << (node.expanded ? " expanded" : "") << "\n";
        for (const EntryState &entry : shot.entries)
            *out << "  entry '" << entry.text.toStdString() << "' " << entry.category << " marks " << entry.marks
                 << (entry.selected ? " selected" : "") << "\n";
    }
};
