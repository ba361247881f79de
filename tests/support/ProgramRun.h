#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The program itself as a child process with a home of its own. Every log line
// reaches the standard error stream at once, so the run is followed there.
class ProgramRun
{
public:
    explicit ProgramRun(const QString &home, const QStringList &extraEnvironment = {});
    ~ProgramRun();

    // Another program of the build to run in its place (a test helper).
    void setProgram(const QString &path) { m_program = path; }

    bool start(const QStringList &arguments = {});
    // Waits (running the caller's event loop) until the text has been logged.
    bool waitForLog(const QString &text, int timeoutMs = 20000);
    // SIGTERM, then waits for the exit; false when it had to be killed.
    bool terminate(int timeoutMs = 20000);

    QString log() const { return m_log; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QString home() const { return m_home; }
    qint64 processId() const { return m_process.processId(); }
    QString runtimeLogPath() const;

    static QString programPath();

private:
    void collect();

    QString m_home;
    QString m_program = programPath();
    QProcess m_process;
    QString m_log;
};
