/*
 * Shows a help file in one browser window, made at the first readable file and used again
 * afterwards. False means the file is missing, unreadable or empty; the window is then not brought
 * forward.
 */
#include "desktop/qt/QtHelpViewer.h"

#include <QFileInfo>
#include <QUrl>

bool QtHelpViewer::showContents(const QString &helpFile)
{
    const QFileInfo file(helpFile);
    if (!file.isFile() || !file.isReadable())
        return false;
    if (!window_) {
        window_ = std::make_unique<QTextBrowser>();
        window_->resize(640, 480);
        if (mainWindow_)
            window_->move(mainWindow_->frameGeometry().center() - window_->rect().center());
    }
    // The file may have changed since it was last shown: the viewer reads it again.
    const QUrl source = QUrl::fromLocalFile(file.absoluteFilePath());
    // Setting the source already shown would not read the file again. After a followed link the
    // source differs, and this returns to the contents.
    if (window_->source() == source)
        window_->reload();
    else
        window_->setSource(source, QTextDocument::HtmlResource);
    if (window_->document()->isEmpty())
        return false;
    window_->setWindowTitle(window_->documentTitle().isEmpty() ? file.fileName() : window_->documentTitle());
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}
