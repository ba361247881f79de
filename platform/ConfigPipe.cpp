#include "ConfigPipe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds the process's private pipe folder and removes it at exit.
class PrivateFolder
{
public:
    ~PrivateFolder()
    {
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
    }

    QString ensure(int *errorCode)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_path.empty() && isPrivateFolder(m_path))
            return QString::fromStdString(m_path);
        m_path.clear();
        int lastError = 0;
        for (const QString &base : candidateBases()) {
            std::string pattern = QFile::encodeName(QDir(base).filePath(QStringLiteral("vessin-XXXXXX"))).toStdString();
            // mkdtemp makes the folder with mode 0700.
            if (::mkdtemp(pattern.data())) {
                m_path = pattern;
                return QString::fromStdString(m_path);
            }
            lastError = errno;
        }
        if (errorCode)
            *errorCode = lastError ? lastError : ENOENT;
        return QString();
    }

private:
    // A folder of this user that nobody else may enter.
    static bool isPrivateFolder(const std::string &path)
    {
        struct stat info = {};
        return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
               && (info.st_mode & 077) == 0;
    }

    static QStringList candidateBases()
    {
        QStringList bases;
        // Only a runtime folder of our own: in another user's folder (an
        // inherited XDG_RUNTIME_DIR) that user could swap the pipe folder and
        // read the configuration along with the engine.
        const QString runtimeDirectory = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtimeDirectory.isEmpty() && isPrivateFolder(QFile::encodeName(runtimeDirectory).toStdString()))
            bases << runtimeDirectory;
        bases << QDir::tempPath();
        return bases;
    }

    QMutex m_mutex;
    std::string m_path;
};

PrivateFolder &privateFolder()
{
    static PrivateFolder folder;
    return folder;
}

void ignoreBrokenPipeSignal()
{
    // A reader that goes away must give EPIPE from write(), not end the program.
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    Q_UNUSED(done);
}

// True while the process exists and has not yet ended (a zombie counts as ended).
bool processAlive(qint64 processId)
{
    if (processId <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state follows the parenthesised command name, which may itself hold blanks.
    const int close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X' && state != 'x';
}

// True when one of the process's open descriptors is the FIFO itself.
bool processHoldsFile(qint64 processId, dev_t device, ino_t inode)
{
    const std::string folder = "/proc/" + std::to_string(processId) + "/fd";
    DIR *directory = ::opendir(folder.c_str());
    if (!directory)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat info = {};
        const std::string link = folder + '/' + entry->d_name;
        if (::stat(link.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode) {
            found = true;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

} // namespace

ConfigPipe::~ConfigPipe()
{
    close();
}

QString ConfigPipe::privateDirectory(int *errorCode)
{
    return privateFolder().ensure(errorCode);
}

bool ConfigPipe::create(int *errorCode)
{
    close();
    ignoreBrokenPipeSignal();
    int error = 0;
    const QString folder = privateDirectory(&error);
    if (folder.isEmpty()) {
        if (errorCode)
            *errorCode = error;
        return false;
    }
    const QString name = QStringLiteral("vessin-config-%1")
                             .arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString path = QDir(folder).filePath(name);
    if (::mkfifo(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) != 0) {
        if (errorCode)
            *errorCode = errno;
        return false;
    }
    m_path = path;
    return true;
}

ConfigPipe::Delivery ConfigPipe::deliver(qint64 processId, const QByteArray &data)
{
    const QByteArray nativePath = QFile::encodeName(m_path);
    const QDeadlineTimer deadline(readerWaitMilliseconds);

    // Opening the write end without blocking fails with ENXIO until a reader is there.
    while (m_writeFd < 0) {
        const int fd = ::open(nativePath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            m_writeFd = fd;
            break;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != ENXIO)
            return {Outcome::ConnectFailed, error};
        if (!processAlive(processId))
            return {Outcome::EngineGone, 0};
        if (deadline.hasExpired())
            return {Outcome::TimedOut, 0};
        QThread::msleep(readerPollMilliseconds);
    }

    // The reader's descriptor shows up in /proc a moment after its open returns.
    struct stat fifo = {};
    if (::fstat(m_writeFd, &fifo) != 0)
        return {Outcome::ConnectFailed, errno};
    while (!processHoldsFile(processId, fifo.st_dev, fifo.st_ino)) {
        if (deadline.hasExpired() || !processAlive(processId))
            return {Outcome::ForeignReader, foreignReaderErrorCode};
        QThread::msleep(2);
    }

    const int flags = ::fcntl(m_writeFd, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_writeFd, F_SETFL, flags & ~O_NONBLOCK);

    qint64 written = 0;
    while (written < data.size()) {
        const ssize_t count = ::write(m_writeFd, data.constData() + written, size_t(data.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return {Outcome::WriteFailed, count < 0 ? errno : EIO};
        written += count;
    }
    ::close(m_writeFd);
    m_writeFd = -1;
    return {Outcome::Delivered, 0};
}

void ConfigPipe::close()
{
    if (m_writeFd >= 0) {
        ::close(m_writeFd);
        m_writeFd = -1;
    }
    if (!m_path.isEmpty()) {
        ::unlink(QFile::encodeName(m_path).constData());
        m_path.clear();
    }
}
