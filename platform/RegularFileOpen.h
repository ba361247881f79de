#pragma once

#include <QString>

class QFile;

// Opens a file only when its path itself names a regular file (for
// appending, also when it names nothing yet: then the file is made, mode
// 0600). A symbolic link at the path is not followed, and a FIFO or device
// found there is neither read nor written: the open fails and whatever is at
// the path is left as it is.
class RegularFileOpen
{
public:
    // On success the file is open (write-only, appending, text mode) on the
    // path; on failure it stays closed and *error, when given, says why.
    static bool forAppending(QFile &file, const QString &path, QString *error = nullptr);
    // The same for reading (read-only, binary).
    static bool forReading(QFile &file, const QString &path, QString *error = nullptr);

    // The same for the entry of that name in a folder held open (the folder's
    // descriptor): the folder's path is not looked up again.
    static bool forAppendingIn(int folder, QFile &file, const QString &name, QString *error = nullptr);
    static bool forReadingIn(int folder, QFile &file, const QString &name, QString *error = nullptr);
};
