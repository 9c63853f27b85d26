#include "print/PrintCommands.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "document/ProductNotice.h"
#include "model/NumberedError.h"
#include "model/SelectedEntry.h"
#include "model/ShownText.h"
#include "print/PrintOrder.h"

#include <optional>

namespace {
constexpr int entryColumn = 5;
// A text in the groups that wraps goes on this much further in, so that its next line reads as no new entry.
constexpr int groupHangingIndent = 2;

// What decides the heading an entry is printed under. The marks are compared along with the
// number, so typed entries, which carry 9999, stay apart from items of a real category 9999.
struct Group
{
    qint32 number = 0;
    bool misc = false;
    bool orphan = false;
    bool operator==(const Group &) const = default;
};

// Fills the hidden sorted list; false when an entry's number is beyond what this version prints.
bool sortEntries(MainState &state)
{
    state.lstSortSelected.clear();
    ListBox &list = state.lstSelected;
    for (int row = 0; row < list.count(); ++row) {
        list.setListIndex(row);
        const ListBox::Entry &entry = list.entry(row);
        // Five characters are the limit: 99999 passes, 100000 stops the printing before anything
        // is written.
        if (QString::number(entry.itemData).size() > 5) {
            state.desktop.messageBox().show(
                QStringLiteral("This version of Sorvix is restricted to 1 million items!  You may create additional "
                               "(smaller) databases with Sorvix to get around this limitation, or contact us for "
                               "possible upgrades (see the Help About box for information on how to contact us)."),
                MessageCode::Critical, QStringLiteral("Sorvix Information"));
            return false;
        }
        // The sort key takes the place of the entry's text, which puts category before text:
        // "Bolt" in category 12 is stored as "0000120Bolt".
        state.lstSortSelected.addItem(PrintOrder::printSortKey(entry), entry.itemData, entry.flags);
    }
    return true;
}

// Writes the whole document; the caller ends it by printing or previewing it.
void writeDocument(MainState &state, const QString &subtitle)
{
    Printer &printer = state.desktop.printer();
    const NodeCollection &tree = state.tvListing;
    // The page's rules: a margin of at least 15 mm, whatever the printer could reach, and numbered pages.
    printer.setMinimumMargins(15);
    printer.setPageNumbers(QStringLiteral("Page %1 of %2"), 6);
    printer.printLine({});
    printer.setBold(true);
    printer.setFontSize(18);
    printer.printLine(ShownText::of(tree.item(1).text()));
    printer.setBold(false);
    printer.setFontSize(12);
    if (!subtitle.trimmed().isEmpty())
        printer.printAtTab(entryColumn, ShownText::of(subtitle));
    printer.printLine({});

    printer.setHangingIndent(groupHangingIndent);
    Group previous;
    for (int row = 0; row < state.lstSortSelected.count(); ++row) {
        const SortedListBox::Entry &entry = state.lstSortSelected.entry(row);
        const Group group{entry.itemData, (entry.flags & SelectedEntry::miscFlag) != 0,
                          (entry.flags & SelectedEntry::orphanFlag) != 0};
        if (!(group == previous)) {
            const QString heading =
                ShownText::of(PrintOrder::groupHeading(tree, group.number, group.misc, group.orphan));
            printer.setContinuedHeading({});
            printer.setBold(true);
            printer.printLine({});
            printer.keepWithNext();
            printer.printLine(heading);
            printer.setContinuedHeading(heading + QStringLiteral(" (continued)"));
            previous = group;
        }
        printer.setBold(false);
        printer.printAtTab(entryColumn, ShownText::of(PrintOrder::entryText(entry.text)));
    }

    printer.setContinuedHeading({});
    printer.setHangingIndent(0);
    printer.printLine({});
    printer.setBold(true);
    printer.setFontSize(6);
    printer.printLine(QStringLiteral("Created with 'Sorvix 32-1.0'  ") + ProductNotice::ownership);
    printer.setBold(false);
    printer.setFontSize(10);
}

// Asks for the subtitle and puts the entries in print order; nothing when there is nothing to print.
std::optional<QString> subtitleAndOrder(MainState &state)
{
    const QString subtitle =
        state.desktop.inputBox().ask(QStringLiteral("Enter a SUBTITLE for the '") + state.tvListing.item(1).text() +
                                         QStringLiteral("' list or select 'CANCEL' to print "
                                                        "without one:"),
                                     Messages::editTitle);
    if (!sortEntries(state))
        return std::nullopt;
    return subtitle;
}
} // namespace

QString printSelectedList(MainState &state)
{
    try {
        const std::optional<QString> subtitle = subtitleAndOrder(state);
        // The print dialog comes last, just before the pages go where it says.
        if (!subtitle || !state.desktop.printerDialog().showPrint())
            return {};
        writeDocument(state, *subtitle);
        Printer &printer = state.desktop.printer();
        printer.endDoc();
        return printer.outputFile();
    } catch (const NumberedError &error) {
        Messages::showError(state.desktop.messageBox(), error);
        return {};
    }
}

void previewSelectedList(MainState &state)
{
    try {
        if (const std::optional<QString> subtitle = subtitleAndOrder(state)) {
            writeDocument(state, *subtitle);
            state.desktop.printer().previewDoc();
        }
    } catch (const NumberedError &error) {
        Messages::showError(state.desktop.messageBox(), error);
    }
}

void printSetup(MainState &state)
{
    state.desktop.printerDialog().showPrinter();
}
