/*
 * Holds a Linux pidfd, which stays bound to one process even if its id is reused. The constructor
 * opens it, moves hand it over and leave -1 behind, and reset closes it; -1 means no handle
 * throughout.
 */
#include "ProcessHandle.h"

#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

ProcessHandle::ProcessHandle(qint64 processId)
{
    // A process handle is always made close-on-exec.
    if (processId > 0)
        m_descriptor = int(::syscall(SYS_pidfd_open, pid_t(processId), 0));
}

ProcessHandle::~ProcessHandle()
{
    reset();
}

ProcessHandle::ProcessHandle(ProcessHandle &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

ProcessHandle &ProcessHandle::operator=(ProcessHandle &&other) noexcept
{
    // Without this check a self-move would close the very descriptor it is meant to keep.
    if (this != &other) {
        reset();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

bool ProcessHandle::hasEnded() const
{
    // No handle counts as ended, so a failed open never leaves a caller waiting.
    if (m_descriptor < 0)
        return true;
    // The zero timeout makes this a query that returns at once.
    pollfd ended{m_descriptor, POLLIN, 0};
    return ::poll(&ended, 1, 0) > 0;
}

bool ProcessHandle::kill() const
{
    return m_descriptor >= 0 && ::syscall(SYS_pidfd_send_signal, m_descriptor, SIGKILL, nullptr, 0) == 0;
}

void ProcessHandle::reset()
{
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}
