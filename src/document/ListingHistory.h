#pragma once

#include <QUndoCommand>
#include <QUndoStack>

#include <cstdint>

// One change the person made, which the history can take back and make again. redo() also makes it the
// first time. A change either changes the tree or only the Selected List, which is never stored and so
// never makes the listing unsaved.
class ListingChange : public QUndoCommand
{
public:
    ListingChange(const QString &text, bool changesTree)
        : QUndoCommand(text)
        , changesTree_(changesTree)
    {}

protected:
    // Whether this change takes the one made right after it into its own undo step; that one is then gone.
    virtual bool absorb(const ListingChange &) { return false; }

private:
    friend class ListingHistory;
    int id() const final { return 0; }
    bool mergeWith(const QUndoCommand *next) final;
    bool changesTree_;
    // The tree as it is before and after the change, each state of the tree named by a number of its own.
    std::uint64_t treeBefore_ = 0;
    std::uint64_t treeAfter_ = 0;
};

// The undo history of the listing, and with it the unsaved flag: the listing is saved exactly while its tree
// is the one last saved, however the person got back to it.
class ListingHistory
{
public:
    explicit ListingHistory(bool &bSaved);

    // Makes the change and keeps it to be undone.
    void push(ListingChange *change);
    void undo() { stack_.undo(); }
    void redo() { stack_.redo(); }
    // A new document: nothing to undo or redo. The tree as it is now counts as saved if bSaved says so.
    void startAfresh();
    // The tree as it is now is the one in the listing file.
    void markSaved();

    QUndoStack &stack() { return stack_; }

private:
    std::uint64_t treeAt(int index) const;
    void indexChanged(int index);

    static constexpr std::uint64_t neverSaved = 0;
    bool &bSaved_;
    QUndoStack stack_;
    std::uint64_t firstTree_ = 1;
    std::uint64_t nextTree_ = 2;
    std::uint64_t savedTree_ = 1;
    std::uint64_t currentTree_ = 1;
};
