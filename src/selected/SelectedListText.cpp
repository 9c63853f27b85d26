/*
 * Turns the Selected List into groups in print order and writes those groups as plain text, HTML,
 * Markdown or CSV. The entries pass through one sorted map, which settles the order of the groups,
 * while a sorted list under each key settles the order inside it. The writers work on the finished
 * groups alone and don't look at the program's state, so each format shows the same headings and
 * entries in the same order. Each writer escapes texts by the rules of its own format.
 */
#include "selected/SelectedListText.h"

#include "document/MainState.h"
#include "model/SelectedEntry.h"
#include "print/PrintOrder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <map>

namespace {
// A group as the print orders them (PrintOrder::printSortKey): by category number, typed entries after the items
// of a real category of the same number, entries whose category is gone last.
struct GroupKey
{
    // The defaulted comparison goes through the members as declared, so their order is the print
    // order: category 3, typed entries numbered 3, category 4, then the orphans.
    bool orphan;
    qint32 number;
    bool misc;
    auto operator<=>(const GroupKey &) const = default;
};

// A group comes into being with its first entry, so none is empty, and a list without entries
// gives no groups at all.
std::vector<SelectedListText::Group> groupsOf(const MainState &state, bool selectedOnly)
{
    // Within a group the print orders entries by their text alone, in the language's order.
    std::map<GroupKey, SortedListBox> sorted;
    for (const ListBox::Entry &entry : state.lstSelected.entries()) {
        if (selectedOnly && !entry.selected)
            continue;
        const bool orphan = SelectedEntry::isOrphan(entry);
        // Orphans all get number 0, so that their old category numbers don't split them into
        // several groups.
        sorted[{orphan, orphan ? 0 : entry.itemData, SelectedEntry::isMisc(entry)}].addItem(entry.text);
    }
    std::vector<SelectedListText::Group> groups;
    groups.reserve(sorted.size());
    for (const auto &[key, entries] : sorted) {
        SelectedListText::Group group{PrintOrder::groupHeading(state.tvListing, key.number, key.misc, key.orphan), {}};
        group.entries.reserve(entries.count());
        for (int row = 0; row < entries.count(); ++row)
            group.entries.append(entries.entry(row).text);
        groups.push_back(std::move(group));
    }
    return groups;
}

// The text as HTML shows it; most texts need no escaping and stay shared.
QString htmlEscaped(const QString &text)
{
    const auto special = [](QChar c) { return c == u'<' || c == u'>' || c == u'&' || c == u'"'; };
    return std::any_of(text.cbegin(), text.cend(), special) ? text.toHtmlEscaped() : text;
}

// Marks that would make Markdown read a text as something else than plain words.
QString markdownEscaped(const QString &text)
{
    // Each of these gets a backslash before it: "a*b" is written as "a\*b". The backslash is
    // itself in the set, or one in the text would escape the character after it.
    static const QString marks = QStringLiteral("\\`*_[]<>#~|!&");
    QString escaped;
    escaped.reserve(text.size());
    // Put on one line first, as a line break would end the heading or the checklist item.
    for (const QChar c : SelectedListText::oneLine(text)) {
        if (marks.contains(c))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QString csvField(const QString &text)
{
    // A field with a comma, a quote or a line break is put in quotes and its own quotes are
    // doubled: 5" pipe becomes "5"" pipe". Line breaks stay in the field, unlike in the plain
    // text.
    static const QString needsQuotes = QStringLiteral(",\"\r\n");
    for (const QChar c : text) {
        if (needsQuotes.contains(c))
            return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                   QLatin1Char('"');
    }
    return text;
}
} // namespace

namespace SelectedListText {
QString oneLine(QString text)
{
    const auto isLineBreak = [](QChar c) {
        return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    // Most texts have none, and stay shared.
    if (std::none_of(text.cbegin(), text.cend(), isLineBreak))
        return text;
    // Each break character becomes one space, so the length stays the same, and CR LF leaves two
    // spaces. The text was taken by value, so the caller's stays as it was.
    std::replace_if(text.begin(), text.end(), isLineBreak, QLatin1Char(' '));
    return text;
}

std::vector<Group> groupsToCopy(const MainState &state)
{
    // With a single entry selected, or none, the whole list is taken.
    return groupsOf(state, state.lstSelected.selectedRows().size() >= 2);
}

std::vector<Group> allGroups(const MainState &state)
{
    return groupsOf(state, false);
}

QString plainText(const Group &group)
{
    QString text = oneLine(group.heading) + QLatin1Char('\n');
    for (const QString &entry : group.entries) {
        text += oneLine(entry);
        text += QLatin1Char('\n');
    }
    return text;
}

QString plainText(const std::vector<Group> &groups)
{
    QString text;
    qsizetype size = 0;
    for (const Group &group : groups) {
        // Two more for the heading's line end and the blank line before the group. Two groups of
        // heading "A" and entry "x" reserve 10 and use 9, as the first has no blank line before
        // it.
        size += group.heading.size() + 2;
        for (const QString &entry : group.entries)
            size += entry.size() + 1;
    }
    text.reserve(size);
    for (const Group &group : groups) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += plainText(group);
    }
    return text;
}

QString html(const std::vector<Group> &groups)
{
    QString text = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n");
    for (const Group &group : groups) {
        text += QStringLiteral("<h3>") + htmlEscaped(group.heading) + QStringLiteral("</h3>\n<ul>\n");
        for (const QString &entry : group.entries) {
            text += QLatin1String("<li>");
            text += htmlEscaped(entry);
            text += QLatin1String("</li>\n");
        }
        text += QStringLiteral("</ul>\n");
    }
    return text + QStringLiteral("</body></html>\n");
}

QString markdown(const std::vector<Group> &groups)
{
    QString text;
    for (const Group &group : groups) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QStringLiteral("## ") + markdownEscaped(group.heading) + QStringLiteral("\n\n");
        for (const QString &entry : group.entries)
            text += QStringLiteral("- [ ] ") + markdownEscaped(entry) + QLatin1Char('\n');
    }
    return text;
}

QString csv(const std::vector<Group> &groups)
{
    QString text = QStringLiteral("Category,Item\r\n");
    for (const Group &group : groups) {
        // The heading is repeated on each row, so a row still tells its category when the rows are
        // sorted elsewhere.
        const QString heading = csvField(group.heading);
        for (const QString &entry : group.entries)
            text += heading + QLatin1Char(',') + csvField(entry) + QStringLiteral("\r\n");
    }
    return text;
}

QMimeData *mimeData(const std::vector<Group> &groups)
{
    // The caller owns the object until it hands it on.
    auto *data = new QMimeData;
    data->setText(plainText(groups));
    data->setHtml(html(groups));
    return data;
}
} // namespace SelectedListText

void copySelectedList(MainState &state)
{
    // An empty list leaves the clipboard's content alone.
    if (state.lstSelected.count() == 0)
        return;
    // The clipboard takes the data over.
    QGuiApplication::clipboard()->setMimeData(SelectedListText::mimeData(SelectedListText::groupsToCopy(state)));
}
