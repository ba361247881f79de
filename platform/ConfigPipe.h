#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>

class ProcessHandle;

// A one-shot channel that hands the engine its configuration without the
// configuration ever touching a file: a FIFO named "vessin-config-<32 hex>"
// (mode 0600) inside a private folder (mode 0700) of this process. The folder
// lies where no other user can rename it away: under a private XDG_RUNTIME_DIR,
// else under the temporary folder, else under /run. The engine opens the path
// like a file and reads to the end of the data. Used on one thread at a time.
class ConfigPipe
{
public:
    enum class Outcome {
        Delivered,      // the whole configuration was written and the write end closed
        EngineGone,     // the engine ended before opening the pipe
        TimedOut,       // nobody opened the pipe, or the engine did not read it, in the time allowed
        ConnectFailed,  // the pipe's write end is not open (errorCode)
        ForeignReader,  // the pipe was opened, but not by the engine process
        WriteFailed,    // writing failed (errorCode; 32 when the reader went away)
    };

    struct Delivery {
        Outcome outcome = Outcome::Delivered;
        int errorCode = 0;
    };

    // The engine must open the pipe within this time...
    static constexpr int readerWaitMilliseconds = 2000;
    // ... and read the whole configuration within this time after that.
    static constexpr int writeWaitMilliseconds = 3000;
    // The error number reported when the reader is not the engine (access denied).
    static constexpr int foreignReaderErrorCode = 5;

    ConfigPipe() = default;
    ~ConfigPipe();

    ConfigPipe(const ConfigPipe &) = delete;
    ConfigPipe &operator=(const ConfigPipe &) = delete;

    // Makes the FIFO under a fresh name and opens its write end, once. False
    // with *errorCode set to the system error number when the private folder
    // or the FIFO cannot be made or opened.
    bool create(int *errorCode);

    // Full path of the FIFO, the value the engine gets after "-c".
    QString path() const { return m_path; }

    // Waits until the process processId holds the pipe open for reading, then
    // writes data whole and closes the write end (end of data). The reader is
    // seen the moment it opens the pipe; the wait and the write each have
    // their time limit.
    Delivery deliver(qint64 processId, const QByteArray &data);

    // Closes the write end when open and removes the FIFO.
    void close();

    // The private folder holding this process's pipes (made on first use).
    static QString privateDirectory(int *errorCode = nullptr);

    // Removes the empty pipe folders that earlier runs of this user left where
    // this process would make its own (a killed run cannot remove its folder);
    // the folder of a run still alive stays. Returns the folders removed.
    static QStringList removeLeftoverFolders();

    // For tests: called with the path of each private folder the moment it is
    // made, before this process holds it.
    static void setFolderMadeHook(std::function<void(const QString &)> hook);

private:
    bool openWriteEnd(int *errorCode);
    bool readerPresent() const;
    Delivery waitForEngine(qint64 processId, const ProcessHandle &engine);
    Delivery write(const QByteArray &data, const ProcessHandle &engine);

    QString m_path;
    int m_writeFd = -1;
    int m_openEvents = -1; // this thread's inotify instance, when the pipe is watched there
    int m_openWatch = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
