#include "ProcessLifetime.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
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
