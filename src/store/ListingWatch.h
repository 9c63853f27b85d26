#pragma once

#include "files/FileIdentity.h"
#include "files/KeptThread.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// Watches the listing's file for the window: when another program changes, replaces or removes it, says so once
// for each version it finds. The file and its folder are watched, so that a file renamed over the listing counts
// too; the file is looked at off the window's thread, so that a stalled disk never stops the window.
class ListingWatch : public QObject
{
public:
    // Told with the version found; none when the file is gone.
    using Changed = std::function<void(const std::optional<FileIdentity> &found)>;
    explicit ListingWatch(Changed changed);
    ~ListingWatch() override;

    // Follows the file at path, whose expected version is the one given (the window's own); a version the person
    // chose to keep is not told again. True when that is another file or version than the one followed so far.
    bool follow(const QString &path, const FileIdentity &expected);
    void stop();
    // Says nothing until resume, as while the window's own command writes the file.
    void pause();
    void resume();
    // Looks again now, as when the window is activated.
    void checkNow();
    // The version last found stays untold, until another one is found.
    void keepFound() { told_ = found_; }

private:
    struct Shared;
    void startCheck();
    void checked(const std::optional<FileIdentity> &found);

    Changed changed_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString path_;
    std::optional<FileIdentity> expected_;
    std::optional<FileIdentity> found_;
    // What was last told, so that one change is told once.
    std::optional<std::optional<FileIdentity>> told_;
    bool paused_ = false;
    // Something may have changed while paused: resume looks at the file once.
    bool missed_ = false;
    bool checking_ = false;
    bool again_ = false;
    std::shared_ptr<Shared> shared_;
    // Each check looks at the file there, off the window's thread.
    KeptThread checker_;
};
