#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

// Runs the Jet reader program on a file, in its sandbox (files/ReaderSandbox.h): the file goes in as a
// descriptor opened here for reading, never as a path, and the sandbox library that lies beside the reader
// is preloaded into it. Hands the reader's frames (files/JetFrames.h) to the taker as they come, so that no
// more of them is held than the taker keeps; a taker that refuses them, or throws, ends the reader at once, and
// what it threw is thrown on. Every way the reader can fail
// arrives as a NumberedError: damage as the engine's damaged-database error, a read cut off at its limits
// as one that says so, a reader that cannot start or cannot be sandboxed as one of its own, and a read stopped
// on request (the reader killed at once) as Cancel.
namespace JetReaderProcess {
// The sandbox library's file name, beside the reader.
inline constexpr char sandboxLibrary[] = "libsorvix-jet-sandbox.so";

void read(const QString &reader, const QString &path, const QStringList &arguments,
          const std::function<bool(QByteArrayView)> &frames, std::stop_token stop = {});
} // namespace JetReaderProcess
