#pragma once

#include <QStringList>

// The listings last opened or saved, most recent first, kept in the desktop's settings folder
// (~/.config/sorvix/). The settings file is anyone's to edit, so what is read from it is checked like
// any other input: only absolute paths of a sane length, each once, at most maxCount of them.
namespace RecentListings {
inline constexpr int maxCount = 8;

QStringList paths();
// Puts the listing at the head of the list.
void remember(const QString &path);
// The same, given the list as paths() gave it a moment before: for a command that reads it while it waits.
void remember(const QString &path, const QStringList &known);
void forget(const QString &path);
void clear();
// Where the file dialogs start: the folder of the last listing, or the home folder when there is none or its disk
// does not answer at once.
QString lastFolder();
} // namespace RecentListings
