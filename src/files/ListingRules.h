#pragma once

#include "files/ListingRows.h"

#include <QString>

#include <vector>

// The rules a listing's rows keep, whichever reader read them.
namespace ListingRules {
inline const QString categoryTable = QStringLiteral("Category");
inline const QString itemTable = QStringLiteral("Item");
inline const QString markerField = QStringLiteral("SX_Valid_Table");
inline const QString keyField = QStringLiteral("Key");
inline const QString descField = QStringLiteral("Desc");
inline const QString catField = QStringLiteral("Cat");

// A stored number as a Key or Cat: a whole number within 16 bits.
qint16 nodeNumber(qint64 stored);
// A stored real number as a text: the way the person would write it.
QString textOfNumber(double stored);
// A text as the tree may hold it: no longer than MaxTextLength.
const QString &checkedText(const QString &text);
// Puts rows in order of their numbers, rows of equal number keeping their places, as ORDER BY on a 16-bit
// column gives them: for rows that a file cannot order, or not as fast.
void sortByNumber(std::vector<ListingRow> &rows);
// Refuses rows, read in order, that no tree can be built from: categories that share a number, more rows than a
// tree holds.
void checkTree(const ListingRows &rows);
} // namespace ListingRules
