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

} // namespace

bool RegularFileOpen::forAppending(QFile &file, const QString &path, QString *error)
{
    // O_NONBLOCK keeps a FIFO planted at the path from blocking the open; the
    // descriptor is made blocking again once it is known to be a regular file.
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return fail(error, systemError(errno));
    if (const QString reason = unusableBecause(descriptor); !reason.isEmpty()) {
        ::close(descriptor);
        return fail(error, reason);
    }
    if (!file.open(descriptor, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                   QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fail(error, file.errorString());
    }
    return true;
}
