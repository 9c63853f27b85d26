#pragma once

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>
#include <vector>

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

// A needle, folded, that a text is searched for in one pass over the text whatever the two hold.
class Needle
{
public:
    explicit Needle(QStringView text);
    bool isEmpty() const { return folded_.isEmpty(); }
    // Whether the folded text holds the needle; a plain ASCII text is folded on the way.
    bool isIn(QStringView text, bool plain) const;

private:
    QString folded_;
    // For each length matched, the longest proper end of it that is also a start of the needle.
    std::vector<qsizetype> fallback_;
};

// A search, run a slice at a time so that the window answers between slices however long it takes. In the
// tree it selects the first node, in the order the tree shows them, whose text holds the needle: from the
// selected node on (or from the one after it, or before it, with from current false), going round at the end.
// The node is shown, its category expanded. In the Selected List it does the same from its current entry, and
// the entry found becomes the current and only selected one. When nothing holds it, the selection stays as it
// was. Between slices it keeps only numbers, so that a tree changed meanwhile is searched as it is then.
class Search
{
public:
    Search(MainState &state, QStringView needle, Direction direction, bool fromCurrent, bool inSelectedList);
    // Searches on for about that long; the outcome once it is known.
    std::optional<Outcome> resume(std::chrono::steady_clock::duration slice);

private:
    std::optional<Outcome> resumeInListing(std::chrono::steady_clock::time_point until);
    std::optional<Outcome> resumeInSelectedList(std::chrono::steady_clock::time_point until);

    MainState &state_;
    Needle needle_;
    Direction direction_;
    bool inSelectedList_;
    bool started_ = false;
    bool fromCurrent_;
    // The node number or row looked at next, how many were looked at, and whether the search went round.
    int next_ = 0;
    int seen_ = 0;
    bool wrapped_ = false;
};
} // namespace Find
