#include "selected/SelectedListText.h"

#include "app/MainState.h"
#include "print/PrintOrder.h"
#include "selected/SelectedList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
std::vector<SelectedListText::Group> groupsOf(const MainState &state, bool selectedOnly)
{
    const ListBox &list = state.lstSelected;
    SortedListBox sorted;
    for (const ListBox::Entry &entry : list.entries()) {
        if (!selectedOnly || entry.selected)
            sorted.addItem(PrintOrder::printSortKey(entry), entry.itemData, entry.flags);
    }
    std::vector<SelectedListText::Group> groups;
    bool first = true;
    qint32 number = 0;
    quint32 flags = 0;
    for (int row = 0; row < sorted.count(); ++row) {
        const SortedListBox::Entry &entry = sorted.entry(row);
        const quint32 groupFlags = entry.flags & (SelectedEntry::miscFlag | SelectedEntry::orphanFlag);
        // Entries whose category is gone share one group, whatever number they carry.
        const bool orphan = (groupFlags & SelectedEntry::orphanFlag) != 0;
        if (first || groupFlags != flags || (!orphan && entry.itemData != number)) {
            groups.push_back({PrintOrder::groupHeading(state.tvListing, entry.itemData,
                                                       (groupFlags & SelectedEntry::miscFlag) != 0, orphan),
                              {}});
            first = false;
            number = entry.itemData;
            flags = groupFlags;
        }
        groups.back().entries.append(PrintOrder::entryText(entry.text));
    }
    return groups;
}

// Marks that would make Markdown read a text as something else than plain words.
QString markdownEscaped(const QString &text)
{
    static const QString marks = QStringLiteral("\\`*_[]<>#~|!&");
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : SelectedListText::oneLine(text)) {
        if (marks.contains(c))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QString csvField(const QString &text)
{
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
    for (const QChar lineBreak :
         {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        text.replace(lineBreak, QLatin1Char(' '));
    return text;
}

std::vector<Group> groupsToCopy(const MainState &state)
{
    return groupsOf(state, state.lstSelected.selectedRows().size() >= 2);
}

std::vector<Group> allGroups(const MainState &state)
{
    return groupsOf(state, false);
}

QString plainText(const Group &group)
{
    QString text = oneLine(group.heading) + QLatin1Char('\n');
    for (const QString &entry : group.entries)
        text += oneLine(entry) + QLatin1Char('\n');
    return text;
}

QString plainText(const std::vector<Group> &groups)
{
    QString text;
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
        text += QStringLiteral("<h3>") + group.heading.toHtmlEscaped() + QStringLiteral("</h3>\n<ul>\n");
        for (const QString &entry : group.entries)
            text += QStringLiteral("<li>") + entry.toHtmlEscaped() + QStringLiteral("</li>\n");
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
        const QString heading = csvField(group.heading);
        for (const QString &entry : group.entries)
            text += heading + QLatin1Char(',') + csvField(entry) + QStringLiteral("\r\n");
    }
    return text;
}

QMimeData *mimeData(const std::vector<Group> &groups)
{
    auto *data = new QMimeData;
    data->setText(plainText(groups));
    data->setHtml(html(groups));
    return data;
}
} // namespace SelectedListText

void copySelectedList(MainState &state)
{
    if (state.lstSelected.count() == 0)
        return;
    // The clipboard takes the data over.
    QGuiApplication::clipboard()->setMimeData(SelectedListText::mimeData(SelectedListText::groupsToCopy(state)));
}
