#include "store/ListingWatch.h"

#include <QFileInfo>

#include <mutex>
#include <utility>

namespace {
// Changes come in bursts (a write, then a rename); the file is looked at once they settle.
constexpr int settleMs = 150;
} // namespace

// What a check's thread shares with the watch: the watch may be gone when the check ends.
struct ListingWatch::Shared
{
    std::mutex guard;
    ListingWatch *watch = nullptr;
};

ListingWatch::ListingWatch(Changed changed)
    : changed_(std::move(changed))
    , shared_(std::make_shared<Shared>())
{
    shared_->watch = this;
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, &ListingWatch::startCheck);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
}

ListingWatch::~ListingWatch()
{
    const std::lock_guard lock(shared_->guard);
    shared_->watch = nullptr;
}

bool ListingWatch::follow(const QString &path, const FileIdentity &expected)
{
    if (path == path_ && expected_ == expected)
        return false;
    stop();
    path_ = path;
    expected_ = expected;
    watcher_.addPath(path);
    watcher_.addPath(QFileInfo(path).absolutePath());
    // The file may have changed between its reading and now, before the watch began.
    missed_ = true;
    return true;
}

void ListingWatch::stop()
{
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    settle_.stop();
    path_.clear();
    expected_.reset();
    found_.reset();
    told_.reset();
}

void ListingWatch::pause()
{
    paused_ = true;
    missed_ = missed_ || settle_.isActive();
    settle_.stop();
}

void ListingWatch::resume()
{
    paused_ = false;
    // A command that neither wrote the file nor came upon a change leaves nothing to look at.
    if (std::exchange(missed_, false))
        checkNow();
}

void ListingWatch::checkNow()
{
    if (paused_)
        missed_ = true;
    else if (expected_)
        settle_.start(0);
}

void ListingWatch::startCheck()
{
    if (paused_)
        missed_ = true;
    if (!expected_ || paused_)
        return;
    if (checking_) {
        again_ = true;
        return;
    }
    checking_ = true;
    checker_.run([shared = shared_, path = path_] {
        const std::optional<FileIdentity> found = FileIdentity::of(path);
        const std::lock_guard lock(shared->guard);
        if (shared->watch)
            QMetaObject::invokeMethod(
                shared->watch, [watch = shared->watch, found] { watch->checked(found); }, Qt::QueuedConnection);
        return true;
    });
}

void ListingWatch::checked(const std::optional<FileIdentity> &found)
{
    checking_ = false;
    if (std::exchange(again_, false))
        settle_.start(0);
    // A file replaced by renaming is a new file to watch.
    if (!path_.isEmpty() && !watcher_.files().contains(path_))
        watcher_.addPath(path_);
    if (paused_)
        missed_ = true;
    // What a check started before the window's own save found is no news: the next check tells.
    if (!expected_ || paused_ || settle_.isActive() || found == expected_)
        return;
    found_ = found;
    if (told_ && *told_ == found)
        return;
    told_ = found;
    changed_(found);
}
