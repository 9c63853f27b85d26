/*
 * Checks and orders what a reader takes from a listing file. Single values are converted or
 * measured one by one, and those out of bounds end in a NumberedError. The check of the whole
 * listing compares neighbours only, so the categories must be sorted by number before it.
 */
#include "files/ListingRules.h"

#include "files/ListingErrors.h"
#include "model/NodeCollection.h"
#include "model/TextLimit.h"

#include <QVariant>

#include <algorithm>
#include <limits>
#include <numeric>

namespace ListingRules {
qint16 nodeNumber(qint64 stored)
{
    // Tested before the cast, which would wrap 32768 to -32768.
    if (stored < std::numeric_limits<qint16>::min() || stored > std::numeric_limits<qint16>::max())
        throw ListingErrors::overflow();
    return static_cast<qint16>(stored);
}

QString textOfNumber(double stored)
{
    return QVariant(stored).toString();
}

const QString &checkedText(const QString &text)
{
    // Counts UTF-16 units, so a character stored as a surrogate pair counts twice; exactly
    // MaxTextLength passes.
    if (text.size() > MaxTextLength)
        throw ListingErrors::textTooLong();
    return text;
}

void sortByNumber(std::vector<ListingRow> &rows)
{
    const auto before = [](const ListingRow &a, const ListingRow &b) { return a.number < b.number; };
    // No rows count as sorted, so below this the lowest and highest exist.
    if (std::is_sorted(rows.begin(), rows.end(), before))
        return;
    // Counted into their places in one pass, over the numbers the rows use.
    const auto [lowest, highest] = std::minmax_element(rows.begin(), rows.end(), before);
    const int low = lowest->number;
    std::vector<std::size_t> next(static_cast<std::size_t>(highest->number - low) + 1, 0);
    for (const ListingRow &row : rows)
        ++next[static_cast<std::size_t>(row.number - low)];
    // Turns counts into first places: numbers 5, 3, 5 give counts 1, 0, 2 and places 0, 1, 1, so
    // the 3 lands at 0 and the 5s at 1 and 2, in their old order.
    std::exclusive_scan(next.begin(), next.end(), next.begin(), std::size_t{0});
    std::vector<ListingRow> sorted(rows.size());
    for (ListingRow &row : rows)
        sorted[next[static_cast<std::size_t>(row.number - low)]++] = std::move(row);
    rows = std::move(sorted);
}

void checkTree(const ListingRows &rows)
{
    // In order of number, a shared number is one of a row's neighbour, the title's the first row's.
    qint16 previous = rows.titleKey;
    for (const ListingRow &category : rows.categories) {
        if (category.number == previous)
            throw NumberedError(
                ErrorNumber::KeyNotUnique,
                QStringLiteral("The listing holds more than one category numbered %1.").arg(category.number));
        previous = category.number;
    }
    // The 1 is the top-level node, kept as the title outside the categories.
    const std::size_t nodes = 1 + rows.categories.size() + rows.items.size();
    if (nodes > static_cast<std::size_t>(NodeCollection::MaxCount))
        throw NumberedError(ErrorNumber::Overflow,
                            QStringLiteral("The listing holds %1 entries; a tree holds %2 at most.")
                                .arg(nodes)
                                .arg(NodeCollection::MaxCount));
}
} // namespace ListingRules
