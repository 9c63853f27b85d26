#pragma once

#include "document/ListingHistory.h"
#include "document/MainState.h"

#include <QString>

// Node numbers are 16-bit in listing files; a tree without room for that many more nodes says so instead of
// failing, and gives false.
bool roomFor(MainState &state, int nodes);

// The selected node's number, 0 for none; selecting number 0 leaves the tree with no selected node.
int selectedNumber(const NodeCollection &tree);
void selectNumber(NodeCollection &tree, int number);

// A change of the tree. Undoing it puts the tree's selection back as it was before; making it again, as it was
// after it was first made. Either way Save, Save As and Print become available as after the command itself.
class TreeChange : public ListingChange
{
public:
    TreeChange(MainState &state, const QString &text, CommandEvent event)
        : ListingChange(text, true)
        , state_(state)
        , event_(event)
        , selectedBefore_(selectedNumber(state.tvListing))
    {}

    void redo() final
    {
        make();
        if (made_)
            selectNumber(state_.tvListing, selectedAfter_);
        selectedAfter_ = selectedNumber(state_.tvListing);
        made_ = true;
        state_.commands.apply(event_);
    }
    void undo() final
    {
        takeBack();
        selectNumber(state_.tvListing, selectedBefore_);
        state_.commands.apply(event_);
    }

protected:
    virtual void make() = 0;
    virtual void takeBack() = 0;
    NodeCollection &tree() { return state_.tvListing; }
    MainState &state_;

private:
    CommandEvent event_;
    int selectedBefore_;
    int selectedAfter_ = 0;
    bool made_ = false;
};
