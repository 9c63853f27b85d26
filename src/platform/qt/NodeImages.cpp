/*
 * Loads three pictures from the resources under their image keys, adding an enlarged copy beside
 * the original when a size above the drawn one is wanted.
 */
#include "platform/qt/NodeImages.h"

#include <QPixmap>

NodeImages::NodeImages(int pixels)
{
    for (const char *key : {"open", "closed", "leaf"}) {
        const QString name = QString::fromLatin1(key);
        const QPixmap drawn(QStringLiteral(":/images/%1.xpm").arg(name));
        QIcon icon(drawn);
        // Pixel pictures stay crisp when enlarged pixel by pixel.
        if (pixels > drawnSize)
            icon.addPixmap(drawn.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        icons_.insert(name, icon);
    }
}
