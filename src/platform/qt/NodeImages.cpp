#include "platform/qt/NodeImages.h"

#include <QPixmap>

NodeImages::NodeImages()
{
    for (const char *key : {"open", "closed", "leaf"}) {
        const QString name = QString::fromLatin1(key);
        icons_.insert(name, QIcon(QPixmap(QStringLiteral(":/images/%1.xpm").arg(name))));
    }
}
