/*
 * Decides whether files and folders belong to the effective user and are reached without a final
 * symbolic link. Where something is opened, the order is open first, then fstat() on the
 * descriptor, so the verdict concerns the very object that will be used. The path variants pass
 * AT_FDCWD to the descriptor variants, and both share the same small status checks.
 */
#include "OwnedPath.h"

#include "RegularFileOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString ownerProblem(const struct stat &status)
{
    if (status.st_uid != ::geteuid())
        return QStringLiteral("owned by uid %1, not by uid %2").arg(status.st_uid).arg(::geteuid());
    return {};
}

QString regularFileProblem(const struct stat &status)
{
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");
    return ownerProblem(status);
}

// Why the open folder (a folder of someone's) must not hold what is ours.
QString privateFolderStatusProblem(const struct stat &status)
{
    if (const QString problem = ownerProblem(status); !problem.isEmpty())
        return problem;
    // Only write access for others matters, not read access: mode 0755 passes, while 0775 has the
    // group write bit and is reported as "mode 0775".
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("writable by other users (mode %1)").arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

int openFolder(const QByteArray &name)
{
    return ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Makes the missing folder, mode 0700, with its missing parents.
bool makeFolder(const QString &folder)
{
    // mkpath() makes just the parents; the folder itself comes from mkdir(), so that it has no
    // wider mode even briefly. If the parents could not be made, mkdir() fails and supplies the
    // error.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // A folder that appeared meanwhile is accepted here, because openPrivateFolder() still checks
    // its owner and mode.
    return ::mkdir(encoded(folder).constData(), 0700) == 0 || errno == EEXIST;
}

// Why the folder could not be opened; a link in its place, refused by the
// open, is named as such.
OwnedPath::FolderOpening failedOpening(const QByteArray &name, int errorNumber)
{
    struct stat status = {};
    // With O_DIRECTORY and O_NOFOLLOW together, Linux answers ENOTDIR for a link as well as for a
    // plain file, so lstat() tells them apart. Only the link is marked unsafe.
    if (errorNumber == ENOTDIR && ::lstat(name.constData(), &status) == 0)
        return S_ISLNK(status.st_mode) ? OwnedPath::FolderOpening{-1, QStringLiteral("a symbolic link"), true}
                                       : OwnedPath::FolderOpening{-1, QStringLiteral("not a folder"), false};
    return {-1, systemError(errorNumber), false};
}

} // namespace

QString OwnedPath::fileProblem(const QString &path)
{
    return fileProblemIn(AT_FDCWD, path);
}

QString OwnedPath::fileProblemIn(int folder, const QString &name)
{
    struct stat status = {};
    // Nothing there (or no way there): the read or write itself fails, if at all.
    if (::fstatat(folder, encoded(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("a symbolic link");
    return ownerProblem(status);
}

QString OwnedPath::privateFolderProblem(const QString &folder)
{
    // Used for its verdict alone, so the descriptor is closed again; a missing folder is made on
    // the way.
    const FolderOpening opened = openPrivateFolder(folder, true);
    if (opened.descriptor >= 0)
        ::close(opened.descriptor);
    return opened.problem;
}

OwnedPath::FolderOpening OwnedPath::openPrivateFolder(const QString &folder, bool makeWhenMissing)
{
    const QByteArray name = encoded(folder);
    int descriptor = openFolder(name);
    if (descriptor < 0 && errno == ENOENT && makeWhenMissing) {
        if (!makeFolder(folder))
            return {-1, systemError(errno), false};
        descriptor = openFolder(name);
    }
    if (descriptor < 0)
        return failedOpening(name, errno);
    struct stat status = {};
    // A folder that opened but fails this check, or cannot be examined, is reported as unsafe,
    // unlike one that could not be opened.
    QString problem = ::fstat(descriptor, &status) == 0 ? privateFolderStatusProblem(status) : systemError(errno);
    if (problem.isEmpty())
        return {descriptor, {}, false};
    ::close(descriptor);
    return {-1, problem, true};
}

bool OwnedPath::restrictToOwner(const QString &path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when a FIFO lies at the path. There is
    // no O_TRUNC, so an existing file keeps its content.
    const int descriptor =
        ::open(encoded(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    const bool own = ::fstat(descriptor, &status) == 0 && regularFileProblem(status).isEmpty();
    // Another user's file is never changed. The mask includes the special bits, so 0644 and 04600
    // both lead to fchmod(), while exactly 0600 needs no call.
    const bool restricted = own && ((status.st_mode & 07777) == 0600 || ::fchmod(descriptor, 0600) == 0);
    ::close(descriptor);
    return restricted;
}

bool OwnedPath::openForReading(QFile &file, const QString &path, QString *error)
{
    return openForReadingIn(AT_FDCWD, file, path, error);
}

bool OwnedPath::openForReadingIn(int folder, QFile &file, const QString &name, QString *error)
{
    QString problem;
    if (RegularFileOpen::forReadingIn(folder, file, name, &problem)) {
        struct stat status = {};
        problem = ::fstat(file.handle(), &status) == 0 ? ownerProblem(status) : systemError(errno);
        if (problem.isEmpty())
            return true;
        // The owner is known only after opening, so a refused file is closed again and the caller
        // is not left with a readable one.
        file.close();
    }
    if (error)
        *error = problem;
    return false;
}
