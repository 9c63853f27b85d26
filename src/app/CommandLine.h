#pragma once

#include <QString>

#include <optional>

// What the program was asked for on its command line, read before any window or display is needed.
struct CommandLine
{
    // The listing to open once the window is up; empty for none.
    QString listing;
    // Set when the program ends here, without a window: after its help or version, or a mistake on the line.
    std::optional<int> exitStatus;

    // Reads the arguments; the help, the version and what was wrong go to standard output or error at once.
    static CommandLine read(int argc, char **argv);
};
