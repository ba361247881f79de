#pragma once

#include <QString>

class QFile;

// Opens a file only when the entry of that name in a folder held open (the
// folder's descriptor; the folder's path is not looked up again) is a regular
// file (for appending, also when there is nothing of that name yet: then the
// file is made, mode 0600). A symbolic link there is not followed, and a FIFO
// or device found there is neither read nor written: the open fails and
// whatever is there is left as it is.
class RegularFileOpen
{
public:
    // On success the file is open (write-only, appending, text mode); on
    // failure it stays closed and *error, when given, says why.
    static bool forAppendingIn(int folder, QFile &file, const QString &name, QString *error = nullptr);
    // The same for reading (read-only, binary).
    static bool forReadingIn(int folder, QFile &file, const QString &name, QString *error = nullptr);
};
