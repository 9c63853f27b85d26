#pragma once

#include "desktop/ProgressBox.h"
#include "files/KeptThread.h"

#include <QPointer>
#include <QWidget>

// Runs the job on a worker thread and waits in the window's event loop: the first half second takes no input,
// so that no other command starts meanwhile, then a modal progress box with Cancel shows. Cancel asks the job
// to stop and returns at once: the window does not wait for the job to end.
class QtProgressBox : public ProgressBox
{
public:
    explicit QtProgressBox(const QPointer<QWidget> &window);
    QtProgressBox(const QtProgressBox &) = delete;
    QtProgressBox &operator=(const QtProgressBox &) = delete;

    void start(const std::shared_ptr<BackgroundJob> &job) override;
    bool run(const QString &what, const std::shared_ptr<BackgroundJob> &job) override;

    struct Handed;

private:
    // Gives the job to the worker; what the wait for it shares with the worker's thread.
    std::shared_ptr<Handed> handOver(const std::shared_ptr<BackgroundJob> &job);

    const QPointer<QWidget> &window_;
    // A thread that worked on a cancelled job ends with it.
    KeptThread worker_;
    // The job begun ahead of its run(), if any.
    std::shared_ptr<Handed> started_;
};
