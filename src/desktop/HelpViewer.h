#pragma once

#include <QString>

class HelpViewer
{
public:
    virtual ~HelpViewer() = default;
    // Shows the contents topic of the help file; false when it cannot.
    virtual bool showContents(const QString &helpFile) = 0;
};
