#pragma once

// Filters the QML debugger arguments that an IDE injects ("-qmljsdebugger=...")
// out of the command line before the application object sees them, unless the
// user asked to keep them with VESSIN_ENABLE_QML_DEBUGGER=1.
class QmlDebuggerArguments
{
public:
    struct Outcome
    {
        bool requested = false;   // some argument began with "-qmljsdebugger="
        bool active = false;      // kept on purpose and requested
        bool removedAny = false;  // at least one argument was dropped
    };

    // Works in place: argc shrinks to the arguments kept, argv[argc] becomes null.
    static Outcome filter(int &argc, char **argv, bool keepDebuggerArguments);

    // Reads VESSIN_ENABLE_QML_DEBUGGER as an integer; true only for 1.
    static bool keepRequestedByEnvironment();
};
