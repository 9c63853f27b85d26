#pragma once

#include "files/FileIdentity.h"

#include <QString>
#include <QStringList>

// The file system as the listing commands use it. Failures throw NumberedError.
class Files
{
public:
    virtual ~Files() = default;
    virtual bool exists(const QString &path) = 0;
    virtual void remove(const QString &path) = 0;
    // Moves the file to the desktop's Trash, from where the file manager can restore it. False when the
    // file's disk has no Trash to take it; a file that is not there fails as remove would.
    virtual bool moveToTrash(const QString &path) = 0;
    // Puts the file at from in place of the file at to in one step: a reader sees the old file or the
    // new one, and the new one keeps the old one's permissions. Only a regular file is replaced, and one its
    // owner may not write is protected, whoever asks: it is never replaced.
    virtual void replace(const QString &from, const QString &to) = 0;
    // Replaces as replace does, but only while the file at to is still the expected version: false, with nothing
    // replaced, when another program changed, replaced or removed it. The version is checked again on the very
    // file taken out of place, so that a rewrite just before the replacement is not lost either.
    virtual bool replaceVersion(const QString &from, const QString &to, const FileIdentity &expected) = 0;
    // Where a symbolic link at path leads, or path itself: the file that writing to path changes.
    virtual QString linkTarget(const QString &path) = 0;
    // The names of the entries of a folder, hidden ones included.
    virtual QStringList namesIn(const QString &folder) = 0;
    // Removes the file unless a program holds it locked while writing it; tries once, and a file that cannot be
    // removed stays as it is, without a word.
    virtual void removeUnlessHeld(const QString &path) = 0;
};

// The local file system.
class LocalFiles : public Files
{
public:
    bool exists(const QString &path) override;
    void remove(const QString &path) override;
    bool moveToTrash(const QString &path) override;
    void replace(const QString &from, const QString &to) override;
    bool replaceVersion(const QString &from, const QString &to, const FileIdentity &expected) override;
    QString linkTarget(const QString &path) override;
    QStringList namesIn(const QString &folder) override;
    void removeUnlessHeld(const QString &path) override;

protected:
    // Waits until what was written to the file, or a folder's list of names, is on the disk; false with errno
    // set when it cannot.
    virtual bool syncToDisk(const QString &path, bool folder);

private:
    // Checks that the file at to may be replaced and readies from to take its place.
    void prepareReplacement(const QString &from, const QString &to);
    void syncFolderOf(const QString &path);
    // Puts the contents of the open file back at to, by way of a new file beside it.
    void putBack(int fd, const QString &beside, const QString &to);
};
