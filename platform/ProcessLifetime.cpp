#include "ProcessLifetime.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

void ProcessLifetime::tieToProgram(QProcess &process)
{
    const pid_t program = ::getpid();
    process.setChildProcessModifier([program] {
        // Runs in the child between fork and exec: async-signal-safe calls only.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program may have ended before the request took effect.
        if (::getppid() != program)
            ::_exit(127);
    });
}

bool ProcessLifetime::hasEnded(qint64 processId)
{
    if (processId <= 0)
        return true;
    siginfo_t info = {};
    if (::waitid(P_PID, id_t(processId), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return true; // not our child any more: gone
    return info.si_pid == pid_t(processId);
}
