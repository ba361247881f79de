#pragma once

// Puts a test process into a network namespace of its own, so that TUN devices
// and routes made by the engine and the route layer never reach the machine's
// own interfaces and table. Header-only; call enter() first thing in main(),
// before any thread exists.

#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace PrivateNetwork {

inline bool &active()
{
    static bool value = false;
    return value;
}

inline QString &unavailableReason()
{
    static QString reason;
    return reason;
}

inline bool enter()
{
    if (::geteuid() != 0) {
        unavailableReason() = QStringLiteral("not running as root, so no network namespace of our own");
        return false;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        unavailableReason() = QStringLiteral("unshare(CLONE_NEWNET) failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (std::system("ip link set lo up") != 0) {
        unavailableReason() = QStringLiteral("\"ip link set lo up\" failed inside the namespace");
        return false;
    }
    active() = true;
    // The engine stand-in makes a real TUN device only where it cannot touch the machine.
    ::unsetenv("FAKE_ENGINE_TUN");
    return true;
}

// For processes that could not enter a namespace: keep the stand-in away from
// the machine's interfaces.
inline void keepEngineOffTheMachine()
{
    if (!active())
        ::setenv("FAKE_ENGINE_TUN", "off", 1);
}

} // namespace PrivateNetwork
