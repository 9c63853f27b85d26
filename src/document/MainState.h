#pragma once

#include "desktop/Desktop.h"
#include "document/CommandAvailability.h"
#include "document/ListingHistory.h"
#include "files/FileIdentity.h"
#include "files/ListingLock.h"
#include "model/ListBox.h"
#include "model/NodeCollection.h"
#include "model/SortedListBox.h"

#include <QString>

#include <memory>
#include <optional>

// Whether a dbName names a listing file. The program says "no file" with an empty text; a single space, which a
// recovery copy may hold, means no file as well.
inline bool namesListingFile(const QString &dbName)
{
    return !dbName.isEmpty() && dbName != QStringLiteral(" ");
}

// Everything the running program knows, owned by the main window for the life of the program.
// Commands are plain functions on it, so they run in tests without a window on screen.
struct MainState
{
    explicit MainState(Desktop &desktop)
        : desktop(desktop)
    {}

    Desktop &desktop;
    // The listing itself: the program keeps no other copy of it.
    NodeCollection tvListing;
    ListBox lstSelected;
    // Puts the Selected List in print order.
    SortedListBox lstSortSelected;
    // Path of the current listing file; empty when there is none (see namesListingFile).
    QString dbName;
    // The listing file the Selected List was picked from: the one last opened or saved, none after New Listing
    // (which keeps dbName for the next save).
    QString picksListing;
    // The version of dbName's file that the window last read or wrote; none when it holds no file of its own.
    std::optional<FileIdentity> listingVersion;
    // Tells other Sorvix programs that this one has dbName's file open; none when another had it first.
    std::unique_ptr<ListingLock> listingLock;
    // Opened read-only beside another Sorvix that has it open: Save goes to Save As.
    bool readOnly = false;
    // True while the tree holds no change made since the last load, save, open or removal.
    bool bSaved = true;
    // Every change since the listing was started or opened, to undo and redo; it keeps bSaved in step.
    ListingHistory history{bSaved};
    CommandAvailability commands;
    QString helpFile;
};
