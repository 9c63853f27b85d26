#pragma once

#include "platform/HelpViewer.h"

#include <QTextBrowser>

#include <memory>

// Shows a help file in a window of its own that stays open beside the main window.
class QtHelpViewer : public HelpViewer
{
public:
    bool showContents(const QString &helpFile) override;

private:
    std::unique_ptr<QTextBrowser> window_;
};
