#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QTimer;
class SingBoxManager;

// The blocking half of the engine control, living on the controller's worker
// thread: the configuration check run and the real run of the engine, each fed
// through a fresh configuration pipe, the start line, the output batches, the
// start time-out, terminate and kill. Every outcome goes back to the controller
// as a queued call; the worker emits no signals of its own.
class SingBoxWorker : public QObject
{
public:
    static constexpr int processStartMilliseconds = 2000;
    static constexpr int checkFinishMilliseconds = 5000;
    static constexpr int killWaitMilliseconds = 500;
    static constexpr int forceKillMilliseconds = 250;
    static constexpr int flushMilliseconds = 100;
    static constexpr int startTimeoutMilliseconds = 8000;
    static constexpr int shutdownTerminateMilliseconds = 3000;
    static constexpr int shutdownKillMilliseconds = 2000;
    static constexpr int pendingTextLimit = 65536;
    static constexpr int scanTextLimit = 16384;

    explicit SingBoxWorker(SingBoxManager *manager, QObject *parent = nullptr);
    ~SingBoxWorker() override;

    // Targets of the controller's queued requests.
    void start(const QString &program, const QStringList &arguments, const QString &workingDirectory,
               const QByteArray &configJson);
    void stop();
    void installGameRoutes(const QVariantList &ipList, const QString &gateway, const QString &device);
    void setReachedRunning();
    // The worker side of the controller's blocking shutdown.
    void shutdownEngine();

private:
    void onEngineStarted();
    void onEngineFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onEngineError(QProcess::ProcessError error);
    void queueOutput(bool standardError);
    void flushOutput();
    void onStartTimeout();
    void onForceKill();
    void terminateEngine();
    bool engineIdle() const;

    void reportStartFailure(const QString &message);
    void announceReady();
    void deliverOutput(const QString &text, bool standardError);
    void reportSkippedRun();

    SingBoxManager *m_manager = nullptr;
    QProcess *m_engineProcess = nullptr;
    QTimer *m_forceKillTimer = nullptr;
    QTimer *m_flushTimer = nullptr;
    QTimer *m_startTimeout = nullptr;
    QString m_pendingStdout;
    QString m_pendingStderr;
    QString m_startScanText;
    bool m_startAnnounced = false;
    bool m_reachedRunning = false;
};
