#pragma once

#include "platform/NetworkDeviceWatch.h"
#include "platform/ProcessHandle.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QTimer;
class SingBoxManager;

// The blocking half of the engine control, living on the controller's worker
// thread: the configuration check run and the real run of the engine, each fed
// through a fresh configuration pipe, the start line, the output batches, the
// start time-out, terminate and kill. Every outcome goes back to the controller
// as a queued call carrying the number of the run it is about; the worker emits
// no signals of its own.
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
    // How long an engine whose device went away has to end by itself.
    static constexpr int deviceEndGraceMilliseconds = 1000;
    static constexpr int pendingTextLimit = 65536;
    static constexpr int scanTextLimit = 16384;

    struct StartRequest {
        quint64 run = 0;
        QString program;
        QStringList arguments;
        QString workingDirectory;
        QByteArray configJson;
    };

    explicit SingBoxWorker(SingBoxManager *manager, QObject *parent = nullptr);
    ~SingBoxWorker() override;

    // Targets of the controller's queued requests. A start that finds the
    // engine of an earlier run still ending waits for its end; one that the
    // controller no longer wants when its turn comes launches nothing.
    void start(const StartRequest &request);
    void stop();
    void installGameRoutes(quint64 run, const QVariantList &ipList, const QString &gateway, const QString &device);
    void setReachedRunning(quint64 run);
    // The worker side of the controller's shutdown.
    void shutdownEngine();
    // Kills every engine process of the worker at once; safe from any thread.
    void killEngines();

private:
    bool runCheck(const StartRequest &request);
    void launchEngine(const StartRequest &request, int configFlag);
    void onEngineStarted();
    void onEngineFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onEngineError(QProcess::ProcessError error);
    void queueOutput(bool standardError);
    void flushOutput();
    void onStartTimeout();
    void onForceKill();
    void terminateEngine();
    bool engineIdle() const;
    void startDeferredRun();
    void holdEngine(ProcessHandle *slot, qint64 processId);
    bool watchDevice(quint64 run, const QString &device);
    void onDeviceLost(quint64 run, const QString &device, NetworkDeviceWatch::Loss loss);
    void releaseEngine(ProcessHandle *slot);

    void reportStartFailure(quint64 run, const QString &message);
    void announceReady();
    void deliverOutput(const QString &text, bool standardError);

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
    // The run whose engine m_engineProcess holds (or last held), and its process id.
    quint64 m_engineRun = 0;
    qint64 m_enginePid = 0;
    // The TUN device of the running engine, from its route installation on.
    NetworkDeviceWatch m_deviceWatch;
    // A start that waits for the engine of an earlier run to end.
    std::optional<StartRequest> m_deferredStart;
    // Handles on the check run's and the real run's processes while they may
    // be alive, for killEngines from another thread.
    QMutex m_handleMutex;
    ProcessHandle m_checkHandle;
    ProcessHandle m_engineHandle;
};
