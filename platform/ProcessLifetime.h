#pragma once

#include <QtGlobal>

class QProcess;

// Ties a child process to the program's life: when the program ends, however
// it ends, the system ends the child as well.
class ProcessLifetime
{
public:
    // Applies to every later start of process. On Linux the child asks for
    // SIGKILL on the death of its parent (PR_SET_PDEATHSIG); note that the
    // "parent" is the thread that started it, so start it from a thread that
    // lives as long as the child may.
    static void tieToProgram(QProcess &process);

    // True when the child has ended, even before the event loop that owns its
    // process object has taken note of it. Leaves the child to be reaped there.
    static bool hasEnded(qint64 processId);
};
