/*
 * Runs the program as a child process and follows it by polling its standard error stream into
 * m_log, which grows over the whole run. Only waitForLog() and terminate() collect output, so
 * log() stands still between them. Their pauses run the event loop, through which QProcess reads
 * the pipe and notices the exit.
 */
#include "ProgramRun.h"

#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>

ProgramRun::ProgramRun(const QString &home, const QStringList &extraEnvironment)
    : m_home(home)
{
    m_process.setEnvironment(TestEnvironment::childEnvironment(home) + extraEnvironment);
}

ProgramRun::~ProgramRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ProgramRun::programPath()
{
    return TestEnvironment::binDir() + QStringLiteral("/vessin");
}

QString ProgramRun::runtimeLogPath() const
{
    return m_home + QStringLiteral("/.local/share/Vessin/Vessin/runtime.log");
}

bool ProgramRun::start(const QStringList &arguments)
{
    m_process.start(m_program, arguments);
    return m_process.waitForStarted(10000);
}

void ProgramRun::collect()
{
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
}

// Searches everything collected so far, so text from before the call matches at once.
bool ProgramRun::waitForLog(const QString &text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        collect();
        // Checked before the process state, so that text logged just before an exit is still
        // found.
        if (m_log.contains(text))
            return true;
        if (m_process.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(20);
    }
    return false;
}

bool ProgramRun::terminate(int timeoutMs)
{
    // Needed before the signal: processId() is 0 once the process has ended, and kill(0, SIGTERM)
    // would hit the test's own process group. An earlier crash also returns true here;
    // exitStatus() tells it apart.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (m_process.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
        QTest::qWait(20);
        collect();
    }
    // Picks up the last output when the loop did not run or ended at the time limit.
    collect();
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}
