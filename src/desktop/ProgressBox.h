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
    // Begins the job now, for the run() of the same job to wait for later rather than begin it then; one that its
    // owner does not run after all is the owner's to cancel. A box that does not work ahead begins it at run().
    virtual void start(const std::shared_ptr<BackgroundJob> &) {}
    // True when the job finished (what it threw is thrown again here); false when the person cancelled it.
    virtual bool run(const QString &what, const std::shared_ptr<BackgroundJob> &job) = 0;
};
