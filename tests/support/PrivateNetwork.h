#pragma once

// Puts a test process into a network namespace of its own, so that TUN devices
// and routes made by the engine and the route layer never reach the machine's
// own interfaces and table. Header-only; call enter() first thing in main(),
// before any thread exists.

#include <QDebug>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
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

// /sys/class/net shows the interfaces of the namespace sysfs was mounted in,
// not the reader's. After enter(): a mount namespace of our own with sysfs
// mounted afresh, so that this process and its children read the interfaces
// (and their counters) of the private network. Changes no mount of the machine.
inline bool showOwnInterfacesInSysfs()
{
    if (!active())
        return false;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
        unavailableReason() = QStringLiteral("cannot mount sysfs for the namespace: %1")
                                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// For processes that could not enter a namespace: keep the stand-in away from
// the machine's interfaces.
inline void keepEngineOffTheMachine()
{
    if (!active())
        ::setenv("FAKE_ENGINE_TUN", "off", 1);
}

// Runs "ip" with arguments to its end; false, with a warning that names the
// command and the tool's own words, when it failed.
inline bool runIp(const QStringList &arguments)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    if (ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0)
        return true;
    qWarning() << "ip" << arguments << "failed:" << ip.readAllStandardError();
    return false;
}

} // namespace PrivateNetwork

// The main() of a test that runs in a network namespace of its own: the
// namespace is entered before the application object and any thread exist.
#define PRIVATE_NETWORK_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        PrivateNetwork::enter();                                                                                       \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
