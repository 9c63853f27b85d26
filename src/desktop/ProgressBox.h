#pragma once

#include "desktop/BackgroundJob.h"

#include <QString>

#include <memory>

// Waits for a job while the window keeps painting. Within half a second nothing shows; after that a box says
// what is being done and offers Cancel, or says that the job is finishing once it can no longer be stopped.
class ProgressBox
{
public:
    virtual ~ProgressBox() = default;
    // True when the job finished (what it threw is thrown again here); false when the person cancelled it.
    virtual bool run(const QString &what, const std::shared_ptr<BackgroundJob> &job) = 0;
};
