#include "print/PrintOrder.h"

#include "model/NodeCollection.h"
#include "model/SelectedEntry.h"

namespace PrintOrder {
namespace {
constexpr qsizetype numberWidth = 6;
}

QString printSortKey(const ListBox::Entry &entry)
{
    // Entries whose category is gone come last, after every number an entry can carry.
    if (SelectedEntry::isOrphan(entry))
        return QStringLiteral("9999992") + entry.text;
    const QString number = (QStringLiteral("000000") + QString::number(entry.itemData)).right(numberWidth);
    return number + (SelectedEntry::isMisc(entry) ? QLatin1Char('1') : QLatin1Char('0')) + entry.text;
}

QString entryText(const QString &sortKey)
{
    return sortKey.mid(numberWidth + 1);
}

QString groupHeading(const NodeCollection &tree, qint32 number, bool misc, bool orphan)
{
    if (misc)
        return QStringLiteral("Misc. Items");
    if (!orphan && number >= 1 && number <= tree.count())
        return tree.item(number).text();
    // The entry's category was removed, or the listing reloaded, after the entry was picked.
    return QStringLiteral("(A category no longer in the listing)");
}
} // namespace PrintOrder
