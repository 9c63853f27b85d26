#include "store/RecentListings.h"

#include "store/FileWork.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace RecentListings {
namespace {
const QString group = QStringLiteral("RecentListings");
const QString key = QStringLiteral("path");
// No path the program can open is longer than the system's limit.
constexpr qsizetype longestPath = 4096;
constexpr int rowsReadAtMost = 8 * maxCount;

QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sorvix"), QStringLiteral("sorvix"));
}

bool acceptable(const QString &path)
{
    return !path.isEmpty() && path.size() <= longestPath && QDir::isAbsolutePath(path) && !path.contains(QChar(0));
}

void write(const QStringList &paths)
{
    QSettings stored = settings();
    stored.remove(group);
    stored.beginWriteArray(group, static_cast<int>(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        stored.setArrayIndex(static_cast<int>(i));
        stored.setValue(key, paths[i]);
    }
    stored.endArray();
}
} // namespace

QStringList paths()
{
    QSettings stored = settings();
    // Whatever size the file claims, only the first rows are looked at: enough to skip a few a hand spoilt.
    const int count = std::min(stored.beginReadArray(group), rowsReadAtMost);
    QStringList found;
    for (int i = 0; i < count && found.size() < maxCount; ++i) {
        stored.setArrayIndex(i);
        const QVariant value = stored.value(key);
        const QString path = value.typeId() == QMetaType::QString ? value.toString() : QString();
        if (acceptable(path) && !found.contains(path))
            found << path;
    }
    stored.endArray();
    return found;
}

void remember(const QString &path)
{
    remember(path, paths());
}

void remember(const QString &path, const QStringList &known)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!acceptable(absolute))
        return;
    QStringList kept = known;
    // Writing the settings syncs a lock file and the new file to disk, some 15 ms: a listing opened or saved again
    // while it heads the list leaves them be.
    if (!kept.isEmpty() && kept.first() == absolute)
        return;
    kept.removeAll(absolute);
    kept.prepend(absolute);
    write(kept.mid(0, maxCount));
}

void forget(const QString &path)
{
    QStringList kept = paths();
    if (kept.removeAll(path) > 0)
        write(kept);
}

void clear()
{
    write({});
}

QString lastFolder()
{
    const QStringList known = paths();
    if (!known.isEmpty()) {
        const QString folder = QFileInfo(known.first()).absolutePath();
        if (FileWork::isFolderAtOnce(folder))
            return folder;
    }
    return QDir::homePath();
}
} // namespace RecentListings
