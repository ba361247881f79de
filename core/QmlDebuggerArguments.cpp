/*
 * Recognises the debugger arguments by their prefix and, unless told to keep them, squeezes them
 * out of argv in one pass that leaves the other arguments in their order.
 */
#include "QmlDebuggerArguments.h"

#include <QtGlobal>

#include <cstring>

namespace {

bool isDebuggerArgument(const char *argument)
{
    static const char prefix[] = "-qmljsdebugger=";
    // The array size counts the closing zero byte, so one is taken off and 15 characters are
    // compared; whatever follows the "=" does not matter.
    return argument && std::strncmp(argument, prefix, sizeof prefix - 1) == 0;
}

} // namespace

QmlDebuggerArguments::Outcome QmlDebuggerArguments::filter(int &argc, char **argv, bool keepDebuggerArguments)
{
    Outcome outcome;
    if (keepDebuggerArguments) {
        for (int i = 0; i < argc; ++i) {
            if (isDebuggerArgument(argv[i])) {
                outcome.requested = true;
                break;
            }
        }
        outcome.active = outcome.requested;
        return outcome;
    }

    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (isDebuggerArgument(argv[i])) {
            outcome.requested = true;
            outcome.removedAny = true;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return outcome;
}

bool QmlDebuggerArguments::keepRequestedByEnvironment()
{
    return qEnvironmentVariableIntValue("VESSIN_ENABLE_QML_DEBUGGER") == 1;
}
