#pragma once

#include <QByteArray>
#include <QString>

// A one-shot channel that hands the engine its configuration without the
// configuration ever touching a file: a FIFO named "vessin-config-<32 hex>"
// (mode 0600) inside a private folder (mode 0700) of this process, under
// XDG_RUNTIME_DIR or else the temporary folder. The engine opens the path like
// a file and reads to the end of the data. Used on one thread at a time.
class ConfigPipe
{
public:
    enum class Outcome {
        Delivered,      // the whole configuration was written and the write end closed
        EngineGone,     // the engine ended before opening the pipe
        TimedOut,       // nobody opened the pipe within the time allowed
        ConnectFailed,  // opening the write end failed (errorCode)
        ForeignReader,  // the pipe was opened, but not by the engine process
        WriteFailed,    // writing failed (errorCode; 32 when the reader went away)
    };

    struct Delivery {
        Outcome outcome = Outcome::Delivered;
        int errorCode = 0;
    };

    static constexpr int readerWaitMilliseconds = 2000;
    static constexpr int readerPollMilliseconds = 10;
    // The error number reported when the reader is not the engine (access denied).
    static constexpr int foreignReaderErrorCode = 5;

    ConfigPipe() = default;
    ~ConfigPipe();

    ConfigPipe(const ConfigPipe &) = delete;
    ConfigPipe &operator=(const ConfigPipe &) = delete;

    // Makes the FIFO under a fresh name. False with *errorCode set to the system
    // error number when the private folder or the FIFO cannot be made.
    bool create(int *errorCode);

    // Full path of the FIFO, the value the engine gets after "-c".
    QString path() const { return m_path; }

    // Waits (polling every 10 ms, at most 2000 ms in all) until the process
    // processId has opened the pipe for reading, checks that the reader is that
    // process, then writes data whole and closes the write end (end of data).
    Delivery deliver(qint64 processId, const QByteArray &data);

    // Closes the write end when open and removes the FIFO.
    void close();

    // The private folder holding this process's pipes (made on first use).
    static QString privateDirectory(int *errorCode = nullptr);

private:
    QString m_path;
    int m_writeFd = -1;
};
