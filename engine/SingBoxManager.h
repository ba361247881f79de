#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>

#include "platform/NetworkDeviceWatch.h"
#include "platform/RouteTable.h"

#include <atomic>
#include <memory>

class QTimer;
class SingBoxWorker;
class TrafficCounterSource;

// GUI-thread controller of the tunnel engine "vessin-server" in the data folder.
// It keeps the state flags, decides every transition and is the only object that
// signals the views; everything that blocks (the engine process, the configuration
// pipes, the route commands) runs on its worker thread. It also publishes the
// machine's traffic rates.
class SingBoxManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(bool starting READ isStarting NOTIFY startingChanged)
    Q_PROPERTY(QString executablePath READ executablePath WRITE setExecutablePath NOTIFY pathsChanged)
    Q_PROPERTY(QString configPath READ configPath WRITE setConfigPath NOTIFY pathsChanged)
    Q_PROPERTY(QString dataDirectory READ dataDirectory WRITE setDataDirectory NOTIFY pathsChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(double uploadBytesPerSecond READ uploadBytesPerSecond NOTIFY networkStatsChanged)
    Q_PROPERTY(double downloadBytesPerSecond READ downloadBytesPerSecond NOTIFY networkStatsChanged)

public:
    // One installed game route: dotted network address and dotted netmask.
    struct RouteEntry {
        QString destination;
        QString mask;
    };

    explicit SingBoxManager(QObject *parent = nullptr);
    // The same with the traffic counters and clock taken from source (tests).
    explicit SingBoxManager(std::unique_ptr<TrafficCounterSource> source, QObject *parent = nullptr);
    // The same with the game routes going to routeTable (tests).
    explicit SingBoxManager(std::unique_ptr<RouteTable> routeTable, QObject *parent = nullptr);
    SingBoxManager(std::unique_ptr<TrafficCounterSource> source, std::unique_ptr<RouteTable> routeTable,
                   QObject *parent);
    ~SingBoxManager() override;

    bool isRunning() const { return m_running; }
    bool isStarting() const { return m_starting; }
    QString executablePath() const { return m_executablePath; }
    QString configPath() const { return m_configPath; }
    QString dataDirectory() const { return m_dataDirectory; }
    QString lastError() const { return m_lastError; }
    double uploadBytesPerSecond() const { return m_uploadBytesPerSecond; }
    double downloadBytesPerSecond() const { return m_downloadBytesPerSecond; }

    void setExecutablePath(const QString &path);
    void setConfigPath(const QString &path);
    void setDataDirectory(const QString &path);

    Q_INVOKABLE bool start();
    Q_INVOKABLE bool startWithConfig(const QString &configPath);
    Q_INVOKABLE void stop();
    Q_INVOKABLE bool restart();
    Q_INVOKABLE void shutdown();
    Q_INVOKABLE void setRouteIpList(const QVariantList &ipList);
    Q_INVOKABLE bool prepareRuntimeConfig(const QByteArray &json);
    Q_INVOKABLE void clearRuntimeConfig();

    // Game routes, through gateway on the engine's TUN device. parseRouteEntry
    // may run anywhere; the others only on the engine worker thread (or while no
    // engine start is under way), which alone touches installedRoutes and the
    // route table's session: installRoutes begins it, removeRoutes ends it.
    static bool parseRouteEntry(const QString &text, RouteEntry *entry, QString *error = nullptr);
    bool installRoutes(const QVariantList &ipList, const QString &gateway, const QString &device,
                       QString *error = nullptr);
    void removeRoutes();
    // Removes the routes a killed run of the program left through gateway on
    // device (with onlyIfUnserved, only while no engine holds the device).
    void removeLeftoverRoutes(const QString &device, const QString &gateway, bool onlyIfUnserved);
    RouteTable::Result runRouteCommand(const QStringList &arguments, QString *error = nullptr);

signals:
    void runningChanged();
    void startingChanged();
    void pathsChanged();
    void lastErrorChanged();
    void networkStatsChanged();
    void started();
    void stopped(int exitCode, QProcess::ExitStatus exitStatus);
    void startFailed(const QString &message);
    void processError(const QString &message);
    void outputReceived(const QString &text, bool standardError);
    // The engine ended while accelerating without anyone asking for it (by
    // itself, or because its TUN device went away): emitted with the reason,
    // which is also lastError, right after that end's stopped().
    void engineFailed(const QString &message);
    // Internal: connected, queued, to the worker. run numbers the start.
    void startRequested(quint64 run, const QString &program, const QStringList &arguments,
                        const QString &workingDirectory, const QByteArray &configJson);
    void stopRequested();

public slots:
    // Reports of the worker, each about one run; those of an earlier run than
    // the latest start are ignored.
    void workerStarted(quint64 run);
    void routeInstallFinished(quint64 run, bool success, const QString &errorMessage);
    void workerFinished(quint64 run, int exitCode, QProcess::ExitStatus exitStatus, bool wasRunning);
    void workerStartFailed(quint64 run, const QString &message);
    void deliverOutput(quint64 run, const QString &text, bool standardError);
    void updateNetworkStats();

private:
    friend class SingBoxWorker;

    void setRunning(bool running);
    void setStartPending(bool starting);
    void setLastError(const QString &message);
    bool failStart(const QString &message);
    bool ensurePaths(QString *error);
    bool ensureDataDirectory();
    void requestRun();
    void beginRouteInstall();
    void workerProcessError(quint64 run, const QString &message);
    void workerDeviceLost(quint64 run, const QString &device, NetworkDeviceWatch::Loss loss);
    void reportEngineEnd(int exitCode, QProcess::ExitStatus exitStatus);
    bool isLatestRun(quint64 run) const { return run == m_run; }
    // True while the controller still wants the engine of run (any thread).
    bool wantsRun(quint64 run) const { return m_wantedRun == run; }
    void cancelRun();
    void endEngineWithinBound();
    void cleanUpAfterEarlierRuns();
    static QString displayPath(const QString &path);
    static QString normalisedPath(const QString &path);
    // Takes the normalised path into held; an empty or unchanged one is ignored.
    void updatePath(QString &held, const QString &path);

    QThread m_workerThread;
    SingBoxWorker *m_worker = nullptr;
    QString m_executablePath;
    QString m_configPath;
    QString m_configTemplatePath;
    QByteArray m_runtimeConfig;
    QString m_dataDirectory;
    QString m_lastError;

    std::unique_ptr<TrafficCounterSource> m_trafficSource;
    QTimer *m_trafficTimer = nullptr;
    bool m_sampleClockValid = false;
    qint64 m_sampleClockStart = 0;
    quint64 m_lastSentOctets = 0;
    quint64 m_lastReceivedOctets = 0;
    double m_uploadBytesPerSecond = 0;
    double m_downloadBytesPerSecond = 0;
    bool m_trafficBaselineValid = false;

    bool m_running = false;
    bool m_starting = false;
    bool m_restartPending = false;
    bool m_outputEnabled = true;
    // Set by stop, restart and shutdown: the coming end of the engine is the
    // one asked for. Any other end of a running engine is its failure, told
    // with m_endReason when the controller ended it for a reason of its own.
    bool m_stopAsked = false;
    QString m_endReason;
    QVariantList m_routeIpList;
    QVariantList m_activeRouteIpList;
    QString m_routeGateway;
    QString m_activeRouteGateway;
    QString m_routeDevice;
    QString m_activeRouteDevice;
    std::unique_ptr<RouteTable> m_routeTable;
    QList<RouteEntry> m_installedRoutes;
    std::atomic_bool m_abortRequested{false};
    // The number of the latest start, and the run the controller still wants
    // (0 once stop, restart or shutdown cancelled it): the worker reads it to
    // skip a real run that nobody wants any more.
    quint64 m_run = 0;
    std::atomic<quint64> m_wantedRun{0};
};
