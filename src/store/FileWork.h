#pragma once

#include <QString>

#include <functional>

struct MainState;

// File work off the window's thread, so that a disk that stalls never stops the window from answering.
namespace FileWork {
enum class Stopping
{
    // The work owns all it touches: Cancel leaves it to end on its own.
    Safe,
    // Once started the work must end: Cancel waits, and the box says it is finishing.
    Unsafe
};
// Runs the work behind the progress box; false when the person cancelled it before it ended.
bool run(MainState &state, const QString &what, std::function<void()> work, Stopping stopping);
// Whether the folder is there, when the disk answers within a moment; false when it does not.
bool isFolderAtOnce(const QString &folder);
} // namespace FileWork
