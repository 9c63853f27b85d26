#pragma once

#include <QString>

class HelpViewer
{
public:
    virtual ~HelpViewer() = default;
    // Shows the contents topic of the help file; 0 when it cannot.
    virtual int showContents(const QString &helpFile) = 0;
};
