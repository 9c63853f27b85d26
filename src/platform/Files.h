#pragma once

#include <QString>

// The file system as the listing commands use it. Failures throw NumberedError.
class Files
{
public:
    virtual ~Files() = default;
    virtual bool exists(const QString &path) = 0;
    virtual void remove(const QString &path) = 0;
    // Puts the file at from in place of the file at to in one step: a reader sees the old file or the
    // new one, and the new one keeps the old one's permissions. A file its owner may not write is
    // protected, whoever asks: it is never replaced.
    virtual void replace(const QString &from, const QString &to) = 0;
    // The file that writing to path changes: where a symbolic link leads, or path itself.
    virtual QString replacedFile(const QString &path) = 0;
};

// The local file system.
class LocalFiles : public Files
{
public:
    bool exists(const QString &path) override;
    void remove(const QString &path) override;
    void replace(const QString &from, const QString &to) override;
    QString replacedFile(const QString &path) override;
};
