#include "files/StateFolder.h"

#include <QDir>

QString stateFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The desktop's rules ignore a relative path here.
    const QString base = QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/sorvix"));
}
