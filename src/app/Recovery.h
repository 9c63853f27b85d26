#pragma once

#include "app/RecoveryCopy.h"
#include "files/FileHandle.h"
#include "files/StateFolder.h"

#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct MainState;

// Keeps a recovery copy of the window's work while anything is unsaved, so that a crash, a kill or a power
// cut loses at most the last moments; at start, offers the copies that programs which did not close left.
//
// Each program keeps its own copy, named after it, and holds a lock on a file beside it for as long as it
// runs: a copy whose lock can be taken belongs to a program that is gone. The window's thread only takes
// the state; one worker encodes and writes it, and removes it, in the order they were asked for. The copy is
// written whole once; later changes go to its journal, until the journal has grown enough to write it anew.
class Recovery
{
public:
    explicit Recovery(MainState &state, const QString &folder = stateFolder());
    // Waits for the worker; the copy stays, as after a crash, unless finish() removed it.
    ~Recovery();
    Recovery(const Recovery &) = delete;
    Recovery &operator=(const Recovery &) = delete;

    // The first change after a copy starts this delay, which later changes do not restart, so that the
    // copy is never more than the delay and one write behind: well within 2 s, even on a busy machine.
    static constexpr int delayMs = 500;
    // While copies cannot be kept, they are tried again this often, so that a folder put right is noticed.
    static constexpr int retryMs = 5000;

    // Told, on the window's thread, why copies of unsaved work cannot be kept (a full sentence), and told an
    // empty text once they are kept again.
    void setNotice(std::function<void(const QString &problem)> notice);

    // Offers each copy left by a program that is no longer running, newest first, with the changes its journal
    // holds, and restores the first one the person takes; true when one was restored. A damaged copy, or one
    // whose restore did not finish, is reported and set aside; a newer version's or another user's is reported
    // and left as it is. When another program holds the folder, nothing is offered and the notice says so.
    bool offerLeftovers();
    // The window changed something: the copy follows within the delay, or goes when nothing is left unsaved.
    void stateChanged();
    // Takes the state for the worker now (or removes the copy when nothing is unsaved).
    void keepNow();
    // The program ends normally: the copy and its lock go.
    void finish();
    // Waits until the worker has done everything asked of it so far.
    void waitForFiles();

private:
    struct Leftover;
    bool hasWork() const;
    QString ownFile(const QString &suffix) const;
    // Takes the state for the worker, which writes it and then removes the leftover it replaces, if any.
    void keep(const std::shared_ptr<Leftover> &replaced);
    // A job on this program's own copy.
    void queue(std::function<void()> job, bool isWrite);
    // On the worker.
    void prepare();
    void writeCopy(const std::shared_ptr<RecoveryCopy::Snapshot> &snapshot);
    void writeWhole(const std::shared_ptr<RecoveryCopy::Snapshot> &snapshot);
    void removeCopy(bool lockToo);
    // Runs a job that keeps or removes the copy, and reports whether copies can be kept.
    void guarded(const std::function<void()> &job);
    void report(const QString &problem);
    // On the window's thread.
    void showProblem(const QString &problem);
    void tryAgain();
    bool takeLeftovers(std::vector<std::unique_ptr<Leftover>> &leftovers);
    bool readLeftover(Leftover &leftover);
    void setAside(Leftover &leftover, const QString &problem);
    void showMessage(const QString &text);

    MainState &state_;
    const QString folder_;
    const QString id_;
    QTimer timer_;
    QTimer retry_;
    std::function<void(const QString &)> notice_;
    qint64 lastChange_ = 0;
    bool copyKept_ = false;
    // Jobs on the own copy handed on later overtake the writes before them.
    std::atomic<quint64> ownJobsQueued_{0};
    // The last copy, handed back by the worker once written, so that the next one needs no new memory on the
    // window's thread.
    std::mutex spareLock_;
    std::shared_ptr<RecoveryCopy::Snapshot> spare_;
    // Only the worker's jobs touch these. The state the copy and its journal hold, to write what changed since.
    FileHandle lock_;
    std::shared_ptr<RecoveryCopy::Snapshot> written_;
    FileHandle journal_;
    qint64 copySize_ = 0;
    qint64 journalSize_ = 0;
    int journalRecords_ = 0;
    QString problem_;
    QThreadPool worker_;
};
