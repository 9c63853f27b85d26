#include "desktop/qt/QtProgressBox.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <thread>

namespace {
constexpr int quietMs = 500;

struct Shared
{
    std::shared_ptr<BackgroundJob> job;
    QAbstractEventDispatcher *dispatcher;
    std::atomic<bool> done{false};
};

// Handles the window's events until the job is done or `until` holds, sleeping while there are none.
template<typename Until>
void waitFor(const Shared &shared, QEventLoop::ProcessEventsFlags flags, Until until)
{
    while (!shared.done && !until())
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
}
} // namespace

bool QtProgressBox::run(const QString &what, const std::shared_ptr<BackgroundJob> &job)
{
    auto shared = std::make_shared<Shared>();
    shared->job = job;
    // The window's event loop sleeps until something happens; the job's end is one such thing.
    shared->dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    std::thread([shared] {
        shared->job->execute();
        shared->done = true;
        shared->dispatcher->wakeUp();
    }).detach();

    bool quietOver = false;
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, [&] { quietOver = true; });
    quiet.start(quietMs);
    waitFor(*shared, QEventLoop::ExcludeUserInputEvents, [&] { return quietOver; });

    bool cancelled = false;
    if (!shared->done) {
        QProgressDialog box(what, QStringLiteral("Cancel"), 0, 0, window_.data());
        box.setWindowTitle(QStringLiteral("Sorvix Edit..."));
        box.setWindowModality(Qt::WindowModal);
        box.setMinimumDuration(0);
        box.setAutoClose(false);
        box.setAutoReset(false);
        box.show();
        // A job that finished while the person pressed Cancel has finished: its result stands.
        waitFor(*shared, QEventLoop::AllEvents, [&] { return cancelled = box.wasCanceled() && job->cancel(); });
    }
    if (cancelled)
        return false;
    if (job->error)
        std::rethrow_exception(job->error);
    return true;
}
