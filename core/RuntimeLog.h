#pragma once

#include <QString>

// The process-wide runtime log: every message of the process, from any thread,
// becomes one line "<local time> [<LEVEL>] <text>" in runtime.log and on stderr.
// Control characters of the text are written escaped ("\n" as \ and n, the others
// as \xHH), so one message is always one line.
class RuntimeLog
{
public:
    static constexpr qint64 maximumStartSize = 10 * 1024 * 1024;
    // Longer messages are cut, with a note of how many characters were left out.
    static constexpr qsizetype maximumMessageLength = 4096;

    // Opens runtime.log in the application's local data folder (DataLocation),
    // installs the message handler (whether or not the file opened) and logs
    // the start-up line. A folder that is a link, another user's or open to
    // other users keeps no log: the lines go to the standard error stream only.
    static void open();

    // The same with the folder given; used by open() and by tests.
    static void openIn(const QString &directory);

    // Full path of the open log file, or an empty text when it is not open.
    static QString filePath();
};
