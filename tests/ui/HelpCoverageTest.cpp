#include "support/ProgramWindow.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextTable>

#include <map>

namespace {
// A caption as the help writes it: no access-key marker, single spaces, no "..." after it.
QString plain(QString caption)
{
    caption.remove(QLatin1Char('&'));
    caption = caption.simplified();
    if (caption.endsWith(QStringLiteral("...")))
        caption.chop(3);
    return caption;
}

// The caption's access key as it is pressed: Alt+C for a button or a menu in the menu bar.
QString accessKey(const QString &caption)
{
    return QKeySequence::mnemonic(caption).toString(QKeySequence::PortableText);
}

// The letter pressed in an open menu for the caption's access key.
QString accessLetter(const QString &caption)
{
    return accessKey(caption).section(QLatin1Char('+'), -1);
}

// The rows of every table in the help, as the help window lays them out: the first cell, written as
// plain() writes a caption, to the keys named in the second cell.
std::map<QString, QStringList> helpRows(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    auto cellText = [](const QTextTableCell &cell) {
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    std::map<QString, QStringList> rows;
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table || table->columns() < 2)
            continue;
        for (int row = 0; row < table->rows(); ++row) {
            rows[plain(cellText(table->cellAt(row, 0)))] =
                cellText(table->cellAt(row, 1))
                    .split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
        }
    }
    return rows;
}

struct CommandKeys
{
    // As the help names it: the menus it is in and its caption, or a button's caption.
    QString name;
    // Each shortcut, then the access keys that reach it.
    QStringList keys;
};

void addMenuCommands(QMenu *menu, const QString &path, const QStringList &accessKeys,
                     std::vector<CommandKeys> &commands)
{
    // Open Recent fills itself as it shows.
    Q_EMIT menu->aboutToShow();
    for (QAction *action : menu->actions()) {
        // The numbered recent listings are whatever was opened last, not commands of their own.
        if (action->isSeparator() || action->objectName().startsWith(QStringLiteral("mnuRecent_")))
            continue;
        const QString name = path + QStringLiteral(", ") + plain(action->text());
        QStringList keys;
        for (const QKeySequence &shortcut : action->shortcuts())
            keys << shortcut.toString(QKeySequence::PortableText);
        QStringList reach = accessKeys;
        if (const QString letter = accessLetter(action->text()); !letter.isEmpty())
            reach << letter;
        commands.push_back({name, keys + reach});
        if (action->menu())
            addMenuCommands(action->menu(), name, reach, commands);
    }
}
} // namespace

// Every menu command and button of the real window, with its shortcuts and access keys, has its row in the
// help's tables: a command added to the window without its help, or a key changed in one place only, fails.
TEST(HelpCoverageTest, TheHelpNamesEveryCommandWithItsKeys)
{
    QFile file(QStringLiteral(SORVIX_HELP_SOURCE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << SORVIX_HELP_SOURCE;
    const std::map<QString, QStringList> rows = helpRows(QString::fromUtf8(file.readAll()));

    Program p;
    std::vector<CommandKeys> commands;
    for (QAction *top : p.window.menuBar()->actions()) {
        if (top->menu())
            addMenuCommands(top->menu(), plain(top->text()), {accessKey(top->text())}, commands);
    }
    const std::size_t menuCommands = commands.size();
    for (QPushButton *button : p.window.findChildren<QPushButton *>()) {
        const QString key = accessKey(button->text());
        commands.push_back({plain(button->text()), key.isEmpty() ? QStringList() : QStringList{key}});
    }
    ASSERT_GT(menuCommands, 0u);
    ASSERT_GT(commands.size(), menuCommands);

    for (const CommandKeys &command : commands) {
        const auto row = rows.find(command.name);
        if (row == rows.end()) {
            ADD_FAILURE() << "The help has no row for " << command.name.toStdString();
            continue;
        }
        for (const QString &key : command.keys) {
            EXPECT_TRUE(row->second.contains(key))
                << command.name.toStdString() << ": " << key.toStdString() << " is not in \""
                << row->second.join(QLatin1Char(' ')).toStdString() << "\"";
        }
    }
}
