#pragma once

#include "desktop/ProgressBox.h"

#include <QPointer>
#include <QWidget>

// Runs the job on a worker thread and waits in the window's event loop: the first half second takes no input,
// so that no other command starts meanwhile, then a modal progress box with Cancel shows. Cancel asks the job
// to stop and returns at once: the window does not wait for the job to end.
class QtProgressBox : public ProgressBox
{
public:
    explicit QtProgressBox(const QPointer<QWidget> &window);
    ~QtProgressBox() override;
    QtProgressBox(const QtProgressBox &) = delete;
    QtProgressBox &operator=(const QtProgressBox &) = delete;

    bool run(const QString &what, const std::shared_ptr<BackgroundJob> &job) override;

    struct Worker;

private:
    const QPointer<QWidget> &window_;
    std::shared_ptr<Worker> worker_;
};
