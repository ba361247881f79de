#pragma once

#include <QtGlobal>

// A handle on one child process that keeps naming that very process until it
// is dropped, even once the process has ended and its id may have been given
// to another: waiting for its end and killing it are safe from any thread.
// Open it while the process is known to be ours and not yet reaped (right
// after its start, on the thread that owns its process object).
class ProcessHandle
{
public:
    ProcessHandle() = default;
    explicit ProcessHandle(qint64 processId);
    ~ProcessHandle();

    ProcessHandle(const ProcessHandle &) = delete;
    ProcessHandle &operator=(const ProcessHandle &) = delete;
    ProcessHandle(ProcessHandle &&other) noexcept;
    ProcessHandle &operator=(ProcessHandle &&other) noexcept;

    bool isValid() const { return m_descriptor >= 0; }
    // Readable (poll) once the process has ended; -1 when there is no handle.
    int descriptor() const { return m_descriptor; }
    // True once the process has ended (a zombie counts as ended).
    bool hasEnded() const;
    // Ends the process at once (SIGKILL). False when there is no handle or it has gone.
    bool kill() const;
    void reset();

private:
    int m_descriptor = -1;
};
