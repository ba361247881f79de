/*
 * Carries a signal from its handler into the Qt event loop through a socket pair. The handler
 * writes a byte to socket 0, the notifier on socket 1 wakes the loop, and drainAndQuit then ends
 * it from ordinary code. The sockets are global because a signal handler receives no object, so
 * only one instance may exist at a time.
 */
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalSockets[2] = {-1, -1};

void forwardSignal(int)
{
    // write may change errno, which the interrupted code might be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
    errno = savedErrno;
}

void installHandler(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

void restoreDefault(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // On failure m_notifier stays null and the signals keep their previous action. The writing end
    // is made non-blocking so that a full buffer cannot hang the handler; a byte dropped then
    // costs nothing, as earlier ones still wait.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSockets) != 0)
        return;
    ::fcntl(g_signalSockets[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drainAndQuit);
    installHandler(SIGTERM);
    installHandler(SIGINT);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // The handlers go first, so that no signal writes to a closed descriptor; the notifier goes
    // before the socket it watches.
    restoreDefault(SIGTERM);
    restoreDefault(SIGINT);
    delete m_notifier;
    ::close(g_signalSockets[0]);
    ::close(g_signalSockets[1]);
    g_signalSockets[0] = g_signalSockets[1] = -1;
}

void TerminationSignals::drainAndQuit()
{
    char buffer[16];
    [[maybe_unused]] const ssize_t drained = ::read(g_signalSockets[1], buffer, sizeof buffer);
    QCoreApplication::quit();
}
