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
//
// Beside it, a journal of what changed since: the magic "SORVIXRJ", its version, the length and CRC-32 of the
// copy it follows, then records, each its length, its CRC-32 and what changed: the small fields whole, and
// the nodes and entries as one run replaced by another, so that a record costs what the change costs.
namespace RecoveryCopy {
inline constexpr std::uint32_t version = 1;
// Larger than any copy the program writes: the longest texts in a full tree and a long Selected List.
inline constexpr qint64 maxFileSize = qint64(512) << 20;
inline constexpr qsizetype headerSize = 20;
inline constexpr qsizetype journalHeaderSize = 20;
// The levels a listing has: the top-level node, its categories and their items.
inline constexpr int maxLevels = 3;

// A copy in a format newer than this program reads: kept for the program that wrote it.
struct NewerFormat
{
    std::uint32_t version;
};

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
// The header of a journal that follows the copy with these bytes (at least its header).
QByteArray journalHeader(QByteArrayView copy);
// The record that turns one state into the next; empty when nothing differs.
QByteArray journalRecord(const Snapshot &from, const Snapshot &to);
// Applies a journal's records in order to the state its copy holds. A journal that follows another copy is
// left unread and a torn last record, cut short by a crash, is ignored; a damaged record ends the replay and
// its problem is returned, the snapshot left as the records before it made it. Throws only NewerFormat.
struct Replay
{
    int records = 0;
    QString problem;
};
Replay replay(Snapshot &snapshot, QByteArrayView copy, QByteArrayView journal);

// Puts the state back exactly as it was taken.
void restore(MainState &state, const Snapshot &snapshot);

// The name the work goes by: the listing file's name, or the top-level node's text when it has no file.
QString listingName(const Snapshot &snapshot);

// The CRC-32 (as zlib and PNG compute it) that the header holds for the payload.
std::uint32_t checksum(QByteArrayView bytes);
} // namespace RecoveryCopy
