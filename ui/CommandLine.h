// The program's command line: velmora [--help] [--version] [FILE].
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    // The file to run once the window is shown; none for an empty window.
    std::optional<QString> File;
    // Set when the program ends at once, with this code after printing
    // Output to standard output and Errors to standard error.
    std::optional<int> ExitCode;
    QString Output;
    QString Errors;
    // Set when the arguments hold options of Qt's own (-platform, -style,
    // ...): they are read again once the application has taken those out.
    bool LeftToQt = false;
};

// Reads the arguments (the program's name first). --help and --version end
// the program with 0; an unknown option or more than one file end it with 2
// and the usage on standard error. So that these need no display, the
// arguments are read before the application object is made; `qtOptionsTaken`
// tells they have been read again after it took out its own options.
CommandLine ParseCommandLine(const QStringList& arguments, bool qtOptionsTaken = true);
