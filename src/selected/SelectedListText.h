#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QMimeData;
struct MainState;

// The Selected List as text for other programs, grouped and ordered as it prints.
namespace SelectedListText {
struct Group
{
    QString heading;
    QStringList entries;
};

// Every entry, or only the selected ones when two or more are selected, in print order.
std::vector<Group> groupsToCopy(const MainState &state);
// Every entry, in print order.
std::vector<Group> allGroups(const MainState &state);

// Each heading on a line, its entries one a line under it, a blank line between groups.
QString plainText(const std::vector<Group> &groups);
// A text on one line: a line break inside it would split an entry in two, so it becomes a space.
QString oneLine(QString text);
// One group's lines, as plainText writes them, without the blank line before it.
QString plainText(const Group &group);
// A heading and a list for each group, every text escaped.
QString html(const std::vector<Group> &groups);
// A checklist: "## heading", then "- [ ] entry" lines.
QString markdown(const std::vector<Group> &groups);
// "Category,Item", then one row an entry, quoted where a field needs it, lines ended by CR LF.
QString csv(const std::vector<Group> &groups);

// The clipboard's content for the groups: the plain text and the HTML.
QMimeData *mimeData(const std::vector<Group> &groups);
} // namespace SelectedListText

// Puts the Selected List on the clipboard (only the selected entries when two or more are selected).
void copySelectedList(MainState &state);
