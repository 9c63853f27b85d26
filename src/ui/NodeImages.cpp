#include "ui/NodeImages.h"

#include <QPixmap>

#include <utility>

// The pictures are compiled in: read through a file, an image's format is looked for among every
// image format plug-in there is, which costs more than the whole picture.
namespace Pictures {
#include "images/closed.xpm"
#include "images/leaf.xpm"
#include "images/open.xpm"
#include "images/sorvix.xpm"
} // namespace Pictures

NodeImages::NodeImages(int pixels)
{
    const std::pair<const char *, const char *const *> pictures[] = {
        {"open", Pictures::open}, {"closed", Pictures::closed}, {"leaf", Pictures::leaf}};
    for (const auto &[key, picture] : pictures) {
        const QPixmap drawn(picture);
        QIcon icon(drawn);
        // Pixel pictures stay crisp when enlarged pixel by pixel.
        if (pixels > drawnSize)
            icon.addPixmap(drawn.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        icons_.insert(QString::fromLatin1(key), icon);
    }
}

QIcon NodeImages::programIcon()
{
    return QIcon(QPixmap(Pictures::sorvix));
}
