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

} // namespace

QString OwnedPath::fileProblem(const QString &path)
{
    struct stat status = {};
    // Nothing there (or no way there): the read or write itself fails, if at all.
    if (::lstat(encoded(path).constData(), &status) != 0)
        return {};
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("a symbolic link");
    return ownerProblem(status);
}

QString OwnedPath::privateFolderProblem(const QString &folder)
{
    const QByteArray name = encoded(folder);
    struct stat status = {};
    if (::lstat(name.constData(), &status) != 0) {
        if (errno != ENOENT)
            return systemError(errno);
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return systemError(errno);
        if (::lstat(name.constData(), &status) != 0)
            return systemError(errno);
    }
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("not a folder");
    if (const QString problem = ownerProblem(status); !problem.isEmpty())
        return problem;
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("writable by other users (mode %1)").arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

bool OwnedPath::restrictToOwner(const QString &path)
{
    const int descriptor =
        ::open(encoded(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    const bool own = ::fstat(descriptor, &status) == 0 && regularFileProblem(status).isEmpty();
    const bool restricted = own && ((status.st_mode & 07777) == 0600 || ::fchmod(descriptor, 0600) == 0);
    ::close(descriptor);
    return restricted;
}

bool OwnedPath::openForReading(QFile &file, const QString &path, QString *error)
{
    QString problem;
    if (RegularFileOpen::forReading(file, path, &problem)) {
        struct stat status = {};
        problem = ::fstat(file.handle(), &status) == 0 ? ownerProblem(status) : systemError(errno);
        if (problem.isEmpty())
            return true;
        file.close();
    }
    if (error)
        *error = problem;
    return false;
}
