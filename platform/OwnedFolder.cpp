/*
 * Keeps a checked folder's descriptor and does file work relative to it. open() has to succeed
 * first: the other operations ask unusable() and refuse, or do nothing, without a descriptor.
 * Replacing a file runs through createTemporary(), fillAndClose() and a rename, so readers of the
 * name meet either the old content or the complete new one.
 */
#include "OwnedFolder.h"

#include "OwnedPath.h"
#include "RegularFileOpen.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int temporaryNameAttempts = 16;

QString systemError(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// write() may take only part of the data, so the loop advances by what was accepted; an
// interrupted call is repeated. Empty content succeeds without a write.
bool writeAll(int descriptor, const QByteArray &content)
{
    const char *next = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

// Writes the whole content to the new file and puts it on the disk; the file
// is closed either way.
bool fillAndClose(int descriptor, const QByteArray &content, QString *error)
{
    // fchmod() sets the exact mode, since the umask can take bits from the one given at creation.
    // fsync() comes before the caller's rename, so that a crash does not leave the final name on
    // content that never reached the disk.
    const bool filled = ::fchmod(descriptor, 0600) == 0 && writeAll(descriptor, content) && ::fsync(descriptor) == 0;
    // Saved before close(), which may set errno itself.
    const int fillError = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!filled)
        return fail(error, systemError(fillError));
    if (!closed)
        return fail(error, systemError(errno));
    return true;
}

} // namespace

OwnedFolder::~OwnedFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

OwnedFolder::Status OwnedFolder::open(const QString &path, Missing missing)
{
    // The earlier folder is given up even if the new one turns out unusable.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    const OwnedPath::FolderOpening opened = OwnedPath::openPrivateFolder(path, missing == Missing::Make);
    m_descriptor = opened.descriptor;
    m_problem = opened.problem;
    if (m_descriptor >= 0)
        return Status::Usable;
    return opened.unsafe ? Status::Unsafe : Status::Unavailable;
}

bool OwnedFolder::unusable(QString *error) const
{
    // Without a descriptor the result is true even when error is null; the fallback text serves an
    // object whose open() was never called.
    if (m_descriptor >= 0)
        return false;
    fail(error, m_problem.isEmpty() ? QStringLiteral("folder not open") : m_problem);
    return true;
}

QString OwnedFolder::fileProblem(const QString &name) const
{
    QString problem;
    if (unusable(&problem))
        return problem;
    return OwnedPath::fileProblemIn(m_descriptor, name);
}

bool OwnedFolder::openForReading(QFile &file, const QString &name, QString *error) const
{
    return !unusable(error) && OwnedPath::openForReadingIn(m_descriptor, file, name, error);
}

bool OwnedFolder::openForAppending(QFile &file, const QString &name, QString *error) const
{
    return !unusable(error) && RegularFileOpen::forAppendingIn(m_descriptor, file, name, error);
}

void OwnedFolder::removeWhenLargerThan(const QString &name, qint64 limit) const
{
    if (unusable(nullptr))
        return;
    const QByteArray encoded = QFile::encodeName(name);
    // Links are not followed, so a link fails the regular file test and stays. With a limit of
    // 1000, a file of 1000 bytes stays and one of 1001 goes.
    struct stat status = {};
    // Nobody else can put anything in the checked folder between the look and the removal.
    if (::fstatat(m_descriptor, encoded.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
        && status.st_size > limit)
        ::unlinkat(m_descriptor, encoded.constData(), 0);
}

OwnedFolder::Replacement OwnedFolder::replaceFile(const QString &name, const QByteArray &content,
                                                  QString *error) const
{
    if (unusable(error))
        return Replacement::NotOpened;
    QByteArray temporary;
    const int descriptor = createTemporary(name, &temporary);
    if (descriptor < 0) {
        fail(error, systemError(errno));
        return Replacement::NotOpened;
    }
    if (!fillAndClose(descriptor, content, error)) {
        ::unlinkat(m_descriptor, temporary.constData(), 0);
        return Replacement::NotCommitted;
    }
    // Both names lie in the same folder, which lets the rename swap the file in one step. A link
    // under the final name is replaced itself, its target untouched.
    if (::renameat(m_descriptor, temporary.constData(), m_descriptor, QFile::encodeName(name).constData()) != 0) {
        // The reason is taken before the unlink, which could change errno.
        fail(error, systemError(errno));
        ::unlinkat(m_descriptor, temporary.constData(), 0);
        return Replacement::NotCommitted;
    }
    return Replacement::Replaced;
}

// A new file beside the one of that name, under a name nobody uses.
int OwnedFolder::createTemporary(const QString &name, QByteArray *temporaryName) const
{
    // O_EXCL makes a taken name fail with EEXIST, and only that leads to another try; other errors
    // return at once with errno for replaceFile() to report. A random value of 255 gives the
    // suffix ".000000ff".
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        *temporaryName = QFile::encodeName(name) + '.'
                         + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        const int descriptor = ::openat(m_descriptor, temporaryName->constData(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}
