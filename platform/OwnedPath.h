#pragma once

#include <QString>

class QFile;

// Checks on the places where the program keeps what it stores (settings, the
// credential key, its data files). The program runs as root: a path that is a
// symbolic link, or a file or folder that belongs to another user, would let
// someone else choose what it overwrites or reads. Each check answers with the
// reason a path must be left alone, in a few words for the log, or with an
// empty text when the path may be used.
class OwnedPath
{
public:
    // A path the program may read and replace: nothing there yet, or an entry
    // of the effective user. A link at the path is refused, not followed.
    // (What is not a regular file fails the reading and writing themselves.)
    static QString fileProblem(const QString &path);

    // A folder that may hold secrets: a real folder (not a link) of the
    // effective user that no other user may write to. A missing folder is
    // made, mode 0700, with its missing parents.
    static QString privateFolderProblem(const QString &folder);

    // Leaves an own regular file at the path with mode 0600, making an empty
    // one when nothing is there; false when the path is not such a file.
    static bool restrictToOwner(const QString &path);

    // Opens the file for reading when the path names a regular file of the
    // effective user, without following a link; otherwise false with *error set.
    static bool openForReading(QFile &file, const QString &path, QString *error = nullptr);

    // The checks above for a folder that stays open and for the entries of a
    // folder held open (its descriptor), whose path is not looked up again.
    struct FolderOpening
    {
        int descriptor = -1; // the open folder, or -1 when it must not be used
        QString problem;
        // The folder is a link, another user's or open to other users (rather
        // than missing, or not to be made or opened).
        bool unsafe = false;
    };
    static FolderOpening openPrivateFolder(const QString &folder, bool makeWhenMissing);
    static QString fileProblemIn(int folder, const QString &name);
    static bool openForReadingIn(int folder, QFile &file, const QString &name, QString *error = nullptr);
};
