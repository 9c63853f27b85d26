/*
 * Loads a help file into a browser window that is built on first use and kept for later calls; an
 * unreadable file or an empty document returns false before the window is shown or raised.
 */
#include "desktop/qt/QtHelpViewer.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

bool QtHelpViewer::showContents(const QString &helpFile)
{
    const QFileInfo file(helpFile);
    if (!file.isFile() || !file.isReadable())
        return false;
    if (!window_) {
        window_ = std::make_unique<HelpWindow>();
        window_->resize(640, 480);
        // move() places the top-left corner, so a 640 by 480 window starts 319 pixels left of and
        // 239 above the main window's centre.
        if (mainWindow_)
            window_->move(mainWindow_->frameGeometry().center() - window_->rect().center());
    }
    // The file may have changed since it was last shown: the viewer reads it again.
    QTextBrowser *browser = window_->browser();
    const QUrl source = QUrl::fromLocalFile(file.absoluteFilePath());
    if (browser->source() == source)
        browser->reload();
    else
        browser->setSource(source, QTextDocument::HtmlResource);
    if (browser->document()->isEmpty())
        return false;
    window_->setWindowTitle(browser->documentTitle().isEmpty() ? file.fileName() : browser->documentTitle());
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}
