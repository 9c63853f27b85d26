#pragma once

#include <linux/filter.h>

#include <cstddef>
#include <string_view>
#include <vector>

// The sandbox a reader of foreign files runs in, in two filters that stack (the stricter one decides):
//
// - The loading filter is installed by the program that starts the reader, between fork and exec, so it
//   holds from the reader's first instruction, whatever the binary. It allows what the dynamic loader and
//   the sandbox library need (opening files read-only, mapping them) and nothing that changes anything: no
//   prctl but the one that forbids new privileges, no exec but the first. Landlock, set up by the starter
//   too, keeps its opens to the loader's files.
// - The reading filter is installed by the sandbox library, which the starter preloads into the reader:
//   its constructor runs after the loader and before any of the reader's own code. It first sets up what
//   is loaded lazily (iconv's conversions), then gives up every file right (Landlock) and installs this
//   filter, which allows only reading the descriptor on standard input, writing standard output and error,
//   memory that is never made executable, and exit: no open, no exec.
//
// A reader the library never reaches (a static binary ignores preloading) keeps only the loading filter;
// its output is refused, as it lacks the mark the library writes first.
//
// The reader's descriptors: 0 the file (read only), 1 the output, 2 discarded, and, while it loads, 3
// the sandbox library itself, preloaded as /proc/self/fd/3: the very file the starter opened, whatever
// its folder is called.
namespace ReaderSandbox {
inline constexpr int libraryDescriptor = 3;
// The reader's program, held while its exec is prepared and closed by it: above any descriptor a reader may
// open, so that no second exec finds a program there.
inline constexpr int programDescriptor = 10;
// Descriptors a reader holds once the library has closed its own: just those above it are refused.
inline constexpr int readerDescriptors = 3;
// The status of a reader whose sandbox could not be set up: it read nothing.
inline constexpr int notSandboxedStatus = 126;
// What the sandbox library writes first on the output once the reading filter holds: output without it
// came from a reader the library never reached (a static binary, a loader that ignored the preload).
inline constexpr std::string_view sealedMark{"\x7fsandboxed\n"};
// What the sandbox library writes instead when it cannot shut the reader in, followed by why on one line
// of at most reasonLength bytes; the reader then ends with notSandboxedStatus.
inline constexpr std::string_view unsealedMark{"\x7funsealed "};
inline constexpr std::size_t reasonLength = 200;

// The loading filter as a BPF program, ready for prctl in a child that must not allocate; empty if
// the system's seccomp library cannot build it.
std::vector<sock_filter> loadingFilter();
// Installs the reading filter in the calling process; false, with errno set, if it cannot.
bool installReadingFilter();
} // namespace ReaderSandbox
