#include "ConfigPipe.h"

#include "platform/ProcessHandle.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <cctype>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A folder of this user that nobody else may enter.
bool isPrivateFolder(const std::string &path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & 077) == 0;
}

// True when no other user can rename the folder's entries: it is this user's
// or root's, and either nobody else may write to it or it is sticky.
bool keepsEntriesInPlace(const std::string &path)
{
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return false;
    return (info.st_mode & S_ISVTX) || (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder with its links resolved, when neither it nor any folder above it
// lets another user rename what it holds; empty otherwise.
std::string safeParent(const QString &folder)
{
    char resolved[PATH_MAX];
    if (folder.isEmpty() || !::realpath(QFile::encodeName(folder).constData(), resolved))
        return {};
    std::string current = resolved;
    for (;;) {
        if (!keepsEntriesInPlace(current))
            return {};
        if (current == "/")
            return resolved;
        const std::size_t slash = current.find_last_of('/');
        current = slash == 0 ? std::string("/") : current.substr(0, slash);
    }
}

// Where the private folder may go, best first.
std::vector<std::string> candidateBases()
{
    std::vector<std::string> bases;
    // Only a runtime folder of our own: in another user's folder (an inherited
    // XDG_RUNTIME_DIR) that user could swap the pipe folder.
    const std::string runtime = safeParent(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (!runtime.empty() && isPrivateFolder(runtime))
        bases.push_back(runtime);
    // A temporary folder of another user (TMPDIR kept by "sudo -E") is no place either.
    const std::string temporary = safeParent(QDir::tempPath());
    if (!temporary.empty())
        bases.push_back(temporary);
    const std::string run = safeParent(QStringLiteral("/run"));
    if (!run.empty())
        bases.push_back(run);
    return bases;
}

// Six letters or digits, as mkdtemp puts them for "XXXXXX".
std::string randomFolderSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, 'X');
    for (char &letter : suffix)
        letter = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return suffix;
}

std::function<void(const QString &)> &folderMadeHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// A pipe folder's name: "vessin-" and six letters or digits.
bool isPipeFolderName(const char *name)
{
    static const std::string prefix = "vessin-";
    const std::string text = name;
    if (text.size() != prefix.size() + 6 || text.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < text.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

bool sameFolder(int descriptor, const std::string &path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

// Holds the process's private pipe folder and removes it at exit. While the
// process lives it holds a shared lock on the folder, which tells a later
// run's clean-up that the folder is not left over.
class PrivateFolder
{
public:
    ~PrivateFolder()
    {
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
        release();
    }

    QString ensure(int *errorCode)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_path.empty() && isPrivateFolder(m_path) && sameFolder(m_lock, m_path))
            return QString::fromStdString(m_path);
        m_path.clear();
        release();
        int lastError = 0;
        for (const std::string &base : candidateBases()) {
            m_path = makeHeldFolder(base == "/" ? std::string("/") : base + "/");
            if (!m_path.empty())
                return QString::fromStdString(m_path);
            lastError = errno;
        }
        if (errorCode)
            *errorCode = lastError ? lastError : ENOENT;
        return QString();
    }

private:
    // The folder is made under a name that no clean-up looks at, locked, and
    // only then given its name among the pipe folders: a clean-up of another
    // run never finds it unheld.
    std::string makeHeldFolder(const std::string &prefix)
    {
        std::string fresh = prefix + "vessin-new-XXXXXX";
        // mkdtemp makes the folder with mode 0700.
        if (!::mkdtemp(fresh.data()))
            return {};
        if (folderMadeHook())
            folderMadeHook()(QString::fromStdString(fresh));
        if (!hold(fresh)) {
            ::rmdir(fresh.c_str());
            return {};
        }
        std::string named;
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            named = prefix + "vessin-" + randomFolderSuffix();
            error = ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        }
        if (error == 0)
            return named;
        ::rmdir(fresh.c_str());
        release();
        errno = error;
        return {};
    }

    // Locks the folder just made; false when it was taken away first.
    bool hold(const std::string &path)
    {
        m_lock = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_lock >= 0 && ::flock(m_lock, LOCK_SH) == 0 && sameFolder(m_lock, path))
            return true;
        release();
        errno = ENOENT;
        return false;
    }

    void release()
    {
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = -1;
    }

    QMutex m_mutex;
    std::string m_path;
    int m_lock = -1;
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

std::string descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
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

// Sleeps until one of the descriptors (a negative one is left out) is ready or the time has passed.
void waitForAny(pollfd *fds, nfds_t count, qint64 nanoseconds)
{
    nanoseconds = qMax<qint64>(nanoseconds, 0);
    const timespec timeout{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
    ::ppoll(fds, count, &timeout, nullptr);
}

void drain(int fd)
{
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

// One inotify instance per thread, kept for the thread's life: each pipe adds
// and removes a watch of its own, which is cheap, while closing an instance
// waits for the kernel to retire its marks (up to tens of milliseconds).
class OpenEvents
{
public:
    OpenEvents()
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
    }
    ~OpenEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

int openEventsOfThisThread()
{
    static thread_local OpenEvents events;
    return events.fd();
}

constexpr qint64 firstReaderStepNanoseconds = 50000;
constexpr qint64 longestStepNanoseconds = 1000000;

} // namespace

ConfigPipe::~ConfigPipe()
{
    close();
}

QStringList ConfigPipe::removeLeftoverFolders()
{
    QStringList removed;
    for (const std::string &base : candidateBases()) {
        DIR *folder = ::opendir(base.c_str());
        if (!folder)
            continue;
        while (const dirent *entry = ::readdir(folder)) {
            if (!isPipeFolderName(entry->d_name))
                continue;
            const std::string path = (base == "/" ? std::string() : base) + "/" + entry->d_name;
            // This process's own folder is held by its lock like any live run's.
            if (!isPrivateFolder(path))
                continue;
            const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (descriptor < 0)
                continue;
            // A run that is still alive holds its folder locked; rmdir takes only an empty one.
            if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && sameFolder(descriptor, path)
                && ::rmdir(path.c_str()) == 0)
                removed << QString::fromStdString(path);
            ::close(descriptor);
        }
        ::closedir(folder);
    }
    return removed;
}

void ConfigPipe::setFolderMadeHook(std::function<void(const QString &)> hook)
{
    folderMadeHook() = std::move(hook);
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
    const QString name = QStringLiteral("vessin-config-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    m_path = QDir(folder).filePath(name);
    if (::mkfifo(QFile::encodeName(m_path).constData(), S_IRUSR | S_IWUSR) != 0) {
        error = errno;
        m_path.clear();
        if (errorCode)
            *errorCode = error;
        return false;
    }
    if (!openWriteEnd(&error)) {
        close();
        if (errorCode)
            *errorCode = error;
        return false;
    }
    return true;
}

// Opens the FIFO once, by its path, and from then on uses only that descriptor:
// the write end is opened again through it, and the reader is watched on it.
bool ConfigPipe::openWriteEnd(int *errorCode)
{
    // Opening the read end does not wait for a writer; it lets the write end open at once.
    const int readFd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (readFd < 0) {
        *errorCode = errno;
        return false;
    }
    struct stat info = {};
    if (::fstat(readFd, &info) != 0 || !S_ISFIFO(info.st_mode) || info.st_uid != ::geteuid()) {
        *errorCode = EPERM;
        ::close(readFd);
        return false;
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_writeFd = ::open(descriptorPath(readFd).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    *errorCode = errno;
    ::close(readFd);
    if (m_writeFd < 0)
        return false;
    // Every later open of the FIFO is a reader's: with the write end open it
    // does not block, so it shows up at once. Without inotify the wait polls.
    const int events = openEventsOfThisThread();
    m_openWatch = events < 0 ? -1 : ::inotify_add_watch(events, descriptorPath(m_writeFd).c_str(), IN_OPEN);
    m_openEvents = m_openWatch < 0 ? -1 : events;
    return true;
}

bool ConfigPipe::readerPresent() const
{
    // A write end reports an error condition while no reader holds the FIFO.
    pollfd state{m_writeFd, POLLOUT, 0};
    return ::poll(&state, 1, 0) > 0 && !(state.revents & POLLERR);
}

ConfigPipe::Delivery ConfigPipe::deliver(qint64 processId, const QByteArray &data)
{
    if (m_writeFd < 0)
        return {Outcome::ConnectFailed, EBADF};
    const ProcessHandle engine(processId);
    Delivery delivery = waitForEngine(processId, engine);
    if (delivery.outcome != Outcome::Delivered)
        return delivery;
    delivery = write(data, engine);
    if (delivery.outcome == Outcome::Delivered) {
        ::close(m_writeFd);
        m_writeFd = -1;
    }
    return delivery;
}

ConfigPipe::Delivery ConfigPipe::waitForEngine(qint64 processId, const ProcessHandle &engine)
{
    const QDeadlineTimer deadline(readerWaitMilliseconds, Qt::PreciseTimer);
    const bool eventDriven = m_openEvents >= 0 && engine.isValid();
    qint64 readerStep = firstReaderStepNanoseconds;
    for (;;) {
        const bool reader = readerPresent();
        // The reader's descriptor shows up in /proc a moment after its open returns.
        if (reader && processHoldsFile(processId, m_device, m_inode))
            return {Outcome::Delivered, 0};
        const bool ended = engine.isValid() ? engine.hasEnded() : !processAlive(processId);
        if (ended || deadline.hasExpired()) {
            if (reader)
                return {Outcome::ForeignReader, foreignReaderErrorCode};
            return {ended ? Outcome::EngineGone : Outcome::TimedOut, 0};
        }
        qint64 step = deadline.remainingTimeNSecs();
        if (reader) {
            step = qMin(step, readerStep);
            readerStep = qMin(readerStep * 2, longestStepNanoseconds);
        } else if (!eventDriven) {
            step = qMin(step, longestStepNanoseconds);
        }
        pollfd events[2] = {{m_openEvents, POLLIN, 0}, {engine.descriptor(), POLLIN, 0}};
        waitForAny(events, 2, step);
        if (m_openEvents >= 0)
            drain(m_openEvents);
    }
}

ConfigPipe::Delivery ConfigPipe::write(const QByteArray &data, const ProcessHandle &engine)
{
    const QDeadlineTimer deadline(writeWaitMilliseconds, Qt::PreciseTimer);
    qsizetype written = 0;
    bool engineEnded = false;
    while (written < data.size()) {
        const ssize_t count = ::write(m_writeFd, data.constData() + written, size_t(data.size() - written));
        if (count > 0) {
            written += count;
            continue;
        }
        const int error = count < 0 ? errno : EIO;
        if (error == EINTR)
            continue;
        if (error != EAGAIN)
            return {Outcome::WriteFailed, error};
        // The pipe is full: the engine has not read it yet.
        if (engineEnded)
            return {Outcome::EngineGone, 0};
        if (deadline.hasExpired())
            return {Outcome::TimedOut, 0};
        pollfd events[2] = {{m_writeFd, POLLOUT, 0}, {engine.descriptor(), POLLIN, 0}};
        waitForAny(events, 2, engine.isValid() ? deadline.remainingTimeNSecs()
                                               : qMin(deadline.remainingTimeNSecs(), longestStepNanoseconds));
        engineEnded = engine.isValid() && (events[1].revents & POLLIN);
    }
    return {Outcome::Delivered, 0};
}

void ConfigPipe::close()
{
    if (m_openEvents >= 0) {
        ::inotify_rm_watch(m_openEvents, m_openWatch);
        drain(m_openEvents);
        m_openEvents = -1;
        m_openWatch = -1;
    }
    if (m_writeFd >= 0) {
        ::close(m_writeFd);
        m_writeFd = -1;
    }
    if (!m_path.isEmpty()) {
        ::unlink(QFile::encodeName(m_path).constData());
        m_path.clear();
    }
}
