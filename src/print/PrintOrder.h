#pragma once

#include "model/ListBox.h"

class NodeCollection;

#include <QString>

// How the Selected List is ordered for printing: by category number, typed (misc) entries after
// the items of a real category with the same number, entries whose category was removed last, then by
// entry text.
namespace PrintOrder {
// Six digits of the category number, one mark that is 1 for a typed entry and 0 otherwise, then
// the entry's text; compared as text without regard to case.
QString printSortKey(const ListBox::Entry &entry);
// The entry's text back out of its sort key.
QString entryText(const QString &sortKey);
// The heading a group of entries prints under: its category's text, "Misc. Items" for typed entries.
QString groupHeading(const NodeCollection &tree, qint32 number, bool misc, bool orphan);
} // namespace PrintOrder
