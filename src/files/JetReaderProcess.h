#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stop_token>

// Runs the Jet reader program on a file, in its sandbox (files/ReaderSandbox.h): the file goes in as a
// descriptor opened here for reading, never as a path, and the sandbox library that lies beside the reader
// is preloaded into it. Gives the reader's frames (files/JetFrames.h); every way the reader can fail
// arrives as a NumberedError: damage as the engine's damaged-database error, a read cut off at its limits
// as one that says so, a reader that cannot start or cannot be sandboxed as one of its own, and a read stopped
// on request (the reader killed at once) as Cancel.
namespace JetReaderProcess {
// The sandbox library's file name, beside the reader.
inline constexpr char sandboxLibrary[] = "libsorvix-jet-sandbox.so";

QByteArray read(const QString &reader, const QString &path, const QStringList &arguments, std::stop_token stop = {});
} // namespace JetReaderProcess
