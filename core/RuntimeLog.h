#pragma once

#include <QString>

// The process-wide runtime log: every message of the process, from any thread,
// becomes one line "<local time> [<LEVEL>] <text>" in runtime.log and on stderr.
class RuntimeLog
{
public:
    static constexpr qint64 maximumStartSize = 10 * 1024 * 1024;

    // Opens runtime.log in the application's local data folder, installs the
    // message handler (whether or not the file opened) and logs the start-up line.
    static void open();

    // The same with the folder given; used by open() and by tests.
    static void openIn(const QString &directory);

    // Full path of the open log file, or an empty text when it is not open.
    static QString filePath();
};
