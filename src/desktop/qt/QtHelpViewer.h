#pragma once

#include "desktop/HelpViewer.h"
#include "desktop/qt/HelpWindow.h"

#include <QPointer>

#include <memory>

// Shows a help file in a window of its own that stays open beside the main window, opening centred over it.
class QtHelpViewer : public HelpViewer
{
public:
    explicit QtHelpViewer(const QPointer<QWidget> &mainWindow)
        : mainWindow_(mainWindow)
    {}

    bool showContents(const QString &helpFile) override;

private:
    const QPointer<QWidget> &mainWindow_;
    std::unique_ptr<HelpWindow> window_;
};
