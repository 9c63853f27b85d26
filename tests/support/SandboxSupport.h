#pragma once

#include <string>

// What this system lets a process of the tests shut a child in with, asked of a child forked for each
// question. A system that confines its own processes (a container whose filter refuses seccomp) cannot run the Jet
// reader in its sandbox, and the program then says so instead of reading: the tests that read through the reader are
// skipped there, and told apart from a fault of the program's.
namespace SandboxSupport {
// Empty where a child may install a system-call filter of its own; else why it may not.
std::string whyNoSystemCallFilter();
} // namespace SandboxSupport

// Skips the test where the reader's sandbox cannot be set up at all, saying why.
#define SKIP_WITHOUT_READER_SANDBOX()                                                                                  \
    do {                                                                                                               \
        if (const std::string why = SandboxSupport::whyNoSystemCallFilter(); !why.empty())                             \
            GTEST_SKIP() << "this system refuses its processes a system-call filter (" << why                          \
                         << "), so the Jet reader cannot be shut in and reads nothing";                                \
    } while (false)
