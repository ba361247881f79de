#include "RegularFileOpen.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

QString systemError(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Why the open descriptor must not be used, or an empty text when it may.
QString unusableBecause(int descriptor)
{
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0)
        return systemError(errno);
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return systemError(errno);
    return {};
}

// Opens the path (relative to folder) with flags, without following a link
// and without blocking on a FIFO, and hands the descriptor to file once it is
// known to name a regular file.
bool openRegular(int folder, QFile &file, const QString &path, int flags, QIODevice::OpenMode mode, QString *error)
{
    // O_NONBLOCK keeps a FIFO planted at the path from blocking the open; the
    // descriptor is made blocking again once it is known to be a regular file.
    const int descriptor =
        ::openat(folder, QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return fail(error, errno == ELOOP ? QStringLiteral("a symbolic link") : systemError(errno));
    if (const QString reason = unusableBecause(descriptor); !reason.isEmpty()) {
        ::close(descriptor);
        return fail(error, reason);
    }
    if (!file.open(descriptor, mode, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fail(error, file.errorString());
    }
    return true;
}

} // namespace

bool RegularFileOpen::forAppendingIn(int folder, QFile &file, const QString &name, QString *error)
{
    return openRegular(folder, file, name, O_WRONLY | O_APPEND | O_CREAT,
                       QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, error);
}

bool RegularFileOpen::forReadingIn(int folder, QFile &file, const QString &name, QString *error)
{
    return openRegular(folder, file, name, O_RDONLY, QIODevice::ReadOnly, error);
}
