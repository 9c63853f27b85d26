#pragma once

#include "model/ListBox.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

struct MainState;

// The recovery copy of the window's work: everything needed to put the tree, the Selected List and the
// file commands back as they were. Taking one copies the texts by reference (QString shares them), so the
// window's thread only pays for the bookkeeping; encoding happens elsewhere.
//
// The file: the magic "SORVIXRC", a 32-bit version, the payload's length and its CRC-32, then the payload
// (little-endian): time, flags, dbName, the nodes in node-number order, the selected node, the entries.
namespace RecoveryCopy {
inline constexpr std::uint32_t version = 1;
// Larger than any copy the program writes: the longest texts in a full tree and a long Selected List.
inline constexpr qint64 maxFileSize = qint64(512) << 20;

// The tree's pictures as the copy numbers them: none (for a node without an expanded picture), "open",
// "closed" and "leaf".
enum Picture : quint8
{
    NoPicture,
    OpenPicture,
    ClosedPicture,
    LeafPicture,
    // What the tree would show if it ever had a picture of its own; such a copy is not written.
    UnknownPicture = 0xff
};

struct NodeRecord
{
    QString text;
    QString key;
    // The parent's node number; 0 for the top-level node.
    int parent = 0;
    Picture image = ClosedPicture;
    Picture expandedImage = NoPicture;
    bool expanded = false;
};

struct Snapshot
{
    // When the work was done, in milliseconds since the epoch.
    qint64 time = 0;
    std::vector<NodeRecord> nodes;
    // The selected node's number, 0 for none.
    int selectedNode = 0;
    std::vector<ListBox::Entry> entries;
    int listIndex = -1;
    QString dbName;
    bool bSaved = true;
    // Save, Save As, Print and Remove Listing, in the order of Command.
    std::array<bool, 4> enabled{};
};

// Copies the state; cheap enough for the window's thread at a full tree.
Snapshot take(const MainState &state, qint64 time);
// The same into a snapshot taken before, whose room it keeps, so that a copy taken again and again needs no new
// memory.
void take(const MainState &state, qint64 time, Snapshot &into);
// The file's bytes. Throws NumberedError for a node with an unknown picture.
QByteArray encode(const Snapshot &snapshot);
// Reads a file's bytes as untrusted input: every length and count is checked before it is used, and
// the tree must be one the node collection can rebuild. Throws NumberedError (Corrupt) saying what is wrong.
Snapshot decode(QByteArrayView bytes);
// Puts the state back exactly as it was taken.
void restore(MainState &state, const Snapshot &snapshot);

// The name the work goes by: the listing file's name, or the top-level node's text when it has no file.
QString listingName(const Snapshot &snapshot);

// The CRC-32 (as zlib and PNG compute it) that the header holds for the payload.
std::uint32_t checksum(QByteArrayView bytes);
} // namespace RecoveryCopy
