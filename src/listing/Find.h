#pragma once

#include <QString>
#include <QStringView>

struct MainState;

// Finding a text in the listing or the Selected List, as the person types it: case-blind, and blind to accents
// ("apfel" finds "Äpfel").
namespace Find {
enum class Direction
{
    Next,
    Previous
};

enum class Outcome
{
    Found,
    // Found after going round from the end to the start, or from the start to the end.
    FoundAfterWrapping,
    NotFound
};

// The text as the search compares it: without accents, in case-folded form.
QString folded(QStringView text);
// Whether the text holds the already folded needle.
bool contains(QStringView text, const QString &foldedNeedle);

// Selects the first node, in the order the tree shows them, whose text holds the needle: from the selected node
// on (or from the one after it, or before it, with from current false), going round at the end. The node is
// shown, its category expanded. When nothing holds it, the selection stays as it was.
Outcome inListing(MainState &state, const QString &needle, Direction direction, bool fromCurrent);
// The same for the Selected List's entries, from its current entry; the entry found becomes the current and
// only selected one.
Outcome inSelectedList(MainState &state, const QString &needle, Direction direction, bool fromCurrent);
} // namespace Find
