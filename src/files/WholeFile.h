#pragma once

#include <QByteArrayView>
#include <QString>

class Files;

namespace WholeFile {
// Writes the bytes to path whole or not at all: into a file of its own beside it, synced to disk, then put in
// place of the old one in one step. A new file gets the permissions given (less the umask); a file it replaces
// keeps its own. Failures throw NumberedError in the words a listing's save uses, and leave nothing behind.
void write(Files &files, const QString &path, QByteArrayView bytes, int permissions = 0666);
} // namespace WholeFile
