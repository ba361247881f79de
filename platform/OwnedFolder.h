#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// A folder of the effective user that no other user may write to, held open
// from its check on. Its files are reached relative to the folder that was
// checked, never through the folder's path again, and a link in the folder is
// never followed: a link swapped in for the folder's path after the check, or
// planted in the folder, leads nowhere.
class OwnedFolder
{
public:
    enum class Status {
        Usable,
        // A link, another user's folder or one that other users may write to.
        Unsafe,
        // Missing, or not to be made or opened.
        Unavailable,
    };
    enum class Missing { Make, Leave };
    enum class Replacement { Replaced, NotOpened, NotCommitted };

    OwnedFolder() = default;
    ~OwnedFolder();

    OwnedFolder(const OwnedFolder &) = delete;
    OwnedFolder &operator=(const OwnedFolder &) = delete;

    // Checks the folder at path as OwnedPath::privateFolderProblem does and
    // holds it open when it is usable; a missing folder is made (mode 0700,
    // with its missing parents) when asked.
    Status open(const QString &path, Missing missing);
    // Why the folder is not usable, in a few words for the log.
    QString problem() const { return m_problem; }

    // OwnedPath::fileProblem for the entry of that name.
    QString fileProblem(const QString &name) const;
    // OwnedPath::openForReading for the file of that name.
    bool openForReading(QFile &file, const QString &name, QString *error = nullptr) const;
    // RegularFileOpen::forAppendingIn for the file of that name.
    bool openForAppending(QFile &file, const QString &name, QString *error = nullptr) const;
    // Removes the file of that name when it is a regular file larger than
    // limit bytes; anything else there stays.
    void removeWhenLargerThan(const QString &name, qint64 limit) const;
    // Replaces the file of that name at once by one with the content, mode
    // 0600: either the whole new content is in place, or the old file is
    // untouched. NotOpened: no new file could be made; NotCommitted: it could
    // not be written or put in place (*error says why).
    Replacement replaceFile(const QString &name, const QByteArray &content, QString *error = nullptr) const;

private:
    int createTemporary(const QString &name, QByteArray *temporaryName) const;
    bool unusable(QString *error) const;

    int m_descriptor = -1;
    QString m_problem;
};
