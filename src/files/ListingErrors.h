#pragma once

#include "model/NumberedError.h"

#include <QString>

#include <cstddef>

// The errors of reading and writing listing files, in the numbers and words the listing commands know
// (model/NumberedError.h), whichever reader or writer meets them.
namespace ListingErrors {
// A file without the table.
NumberedError tableNotFound(const QString &name);
// A file that is a database but cannot be read.
NumberedError databaseDamaged(const QString &path);
// A table that gives more rows than a tree holds.
NumberedError tooManyRows(std::size_t maxRows);
NumberedError outOfMemory();
// A text longer than MaxTextLength.
NumberedError textTooLong();
// A field that the table does not have.
NumberedError fieldNotFound(const QString &field);
// A value of the wrong kind for its field: a number stored as text, a text stored as bytes.
NumberedError typeMismatch(const QString &field);
// A Key or Cat beyond 16 bits.
NumberedError overflow();
// The first Category row asked for in a table that has none.
NumberedError noCurrentRecord();
// A file the person may not read or write.
NumberedError cannotOpen(const QString &path);
// A read of the database file that failed part-way.
NumberedError diskError(const QString &path, int error);
// A file-system failure on a database file, said the way the person can act on it.
NumberedError fileSystemError(const QString &path, int error);
// Rows that give more text than the file holds.
NumberedError moreTextThanTheFile(const QString &path);
// A read the person cancelled; nobody shows it, as nobody waits for it.
NumberedError readCancelled(const QString &path);
} // namespace ListingErrors
