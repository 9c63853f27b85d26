/*
 * Points HOME and XDG_DATA_HOME at a temporary folder while the object lives, then puts the old
 * values back. Both belong to the whole process, so objects that overlap must end in the reverse
 * order of their making.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// A home folder of the test's own, on the listings' disk, whose Trash the desktop's file manager would show.
class TrashHome
{
public:
    TrashHome()
        : oldHome_(qgetenv("HOME"))
        , oldDataHome_(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("HOME", QFile::encodeName(folder_.path()));
        setDataHome(path(QStringLiteral("data")));
    }
    ~TrashHome()
    {
        qputenv("HOME", oldHome_);
        // Null means the variable was not set before, so it is removed again and not left behind
        // as an empty value.
        if (oldDataHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldDataHome_);
    }
    void setDataHome(const QString &folder) { qputenv("XDG_DATA_HOME", QFile::encodeName(folder)); }
    QString path(const QString &name) const { return folder_.filePath(name); }
    QString trashed(const QString &name) const { return path(QStringLiteral("data/Trash/files/") + name); }
    QString trashInfo(const QString &name) const
    {
        return path(QStringLiteral("data/Trash/info/") + name + QStringLiteral(".trashinfo"));
    }

private:
    QTemporaryDir folder_;
    QByteArray oldHome_;
    QByteArray oldDataHome_;
};
