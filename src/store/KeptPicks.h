#pragma once

#include "model/ListBox.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class NodeCollection;
struct MainState;

// The Selected List of each listing file, kept outside the listing between one time it is closed and the next
// time it opens: one file for each listing, in the desktop's state folder, readable by the person alone.
//
// The file is JSON: the format's name and version, the listing's absolute path, and the entries in list order,
// each with its text and, unless it was typed, the text of its category.
namespace KeptPicks {
// Larger than any list the program keeps: a long Selected List of the longest texts.
inline constexpr qint64 maxFileSize = qint64(64) << 20;
inline constexpr int maxEntries = 1 << 20;

// The file that keeps the picks of the listing at listingPath, in the desktop's state folder.
QString fileFor(const QString &listingPath);

QByteArray encode(const QString &listingPath, const NodeCollection &tree, const ListBox &list);
// Reads a file's bytes as untrusted input, for the listing at listingPath now in the tree: each entry comes back
// under the category of its text that holds an item of its text, or else as a typed entry. Throws NumberedError
// (Corrupt) saying what is wrong.
std::vector<ListBox::Entry> decode(QByteArrayView bytes, const QString &listingPath, const NodeCollection &tree);

// The listing is being closed: the Selected List is kept for the listing file it was picked from, or what was
// kept for it goes when the list is empty.
void listingClosed(MainState &state);
// The listing file at path has just been opened: the picks kept for it come back. A damaged or foreign file is
// set aside with a message.
void listingOpened(MainState &state, const QString &path);
// Nothing stays kept for the listing file the Selected List was picked from.
void forget(MainState &state);
} // namespace KeptPicks
