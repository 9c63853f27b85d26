#pragma once

#include "desktop/ProgressBox.h"

#include <QPointer>
#include <QWidget>

// Runs the job on a thread of its own and waits in the window's event loop: the first half second takes no
// input, so that no other command starts meanwhile, then a modal progress box with Cancel shows. Cancel asks
// the job to stop and returns at once: the window does not wait for the job to end.
class QtProgressBox : public ProgressBox
{
public:
    explicit QtProgressBox(const QPointer<QWidget> &window)
        : window_(window)
    {}

    bool run(const QString &what, const std::shared_ptr<BackgroundJob> &job) override;

private:
    const QPointer<QWidget> &window_;
};
