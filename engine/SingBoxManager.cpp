/*
 * Turns start, stop and restart calls into numbered engine runs and follows each through reports
 * that come back from a worker thread. A start takes its configuration from prepareRuntimeConfig
 * or from a file, is queued to the worker, and counts as running only once the engine has started
 * and the game routes are in. The run number ties a report to its start: one that doesn't match
 * m_run is dropped, so a late message can't disturb a newer run. The route methods work on the
 * worker thread and share m_installedRoutes, while the GUI thread reaches into them through the
 * atomic m_abortRequested. A timer independently turns byte totals into smoothed rates.
 */
#include "SingBoxManager.h"

#include "core/DottedIpv4.h"

#include "engine/RuntimeConfigBuilder.h"
#include "engine/SingBoxWorker.h"
#include "engine/TrafficCounterSource.h"
#include "platform/ConfigPipe.h"
#include "platform/NetlinkRouteTable.h"
#include "platform/PlatformTexts.h"
#include "platform/RouteRequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSet>
#include <QTimer>

namespace {

// The timer may fire late, so updateNetworkStats divides by the time it measured, not by this
// interval.
constexpr int trafficIntervalMilliseconds = 1000;
// The shutdown leaves the worker this long to end the engine on its own, then
// kills the engines itself and waits once more, so that quitting never hangs.
constexpr int shutdownGraceMilliseconds = SingBoxWorker::shutdownTerminateMilliseconds;
constexpr int shutdownKillWaitMilliseconds = SingBoxWorker::shutdownKillMilliseconds;

// Every way a start can fail reaches the runtime log, not only the window's run log.
void logStartFailure(const QString &message)
{
    qWarning().noquote() << QStringLiteral("[Engine] vessin-server 启动失败：%1").arg(message);
}

// What befell the TUN device, as the failure and the log tell it.
QString deviceLossText(NetworkDeviceWatch::Loss loss)
{
    switch (loss) {
    case NetworkDeviceWatch::Loss::Down:
        return QStringLiteral("已被停用");
    case NetworkDeviceWatch::Loss::Renamed:
        return QStringLiteral("已被重命名");
    case NetworkDeviceWatch::Loss::AddressLost:
        return QStringLiteral("已失去地址");
    case NetworkDeviceWatch::Loss::Deleted:
        // Deleted leaves the switch for the return below, which also answers for a value that
        // matches no case.
        break;
    }
    return QStringLiteral("已被删除");
}

} // namespace

SingBoxManager::SingBoxManager(QObject *parent)
    : SingBoxManager(std::make_unique<TrafficCounterSource>(), std::make_unique<NetlinkRouteTable>(), parent)
{
}

SingBoxManager::SingBoxManager(std::unique_ptr<TrafficCounterSource> source, QObject *parent)
    : SingBoxManager(std::move(source), std::make_unique<NetlinkRouteTable>(), parent)
{
}

SingBoxManager::SingBoxManager(std::unique_ptr<RouteTable> routeTable, QObject *parent)
    : SingBoxManager(std::make_unique<TrafficCounterSource>(), std::move(routeTable), parent)
{
}

// The other constructors end here. The order of the steps matters: the worker is connected before
// its thread starts, and the clean-up is queued before a caller can ask for a start.
SingBoxManager::SingBoxManager(std::unique_ptr<TrafficCounterSource> source, std::unique_ptr<RouteTable> routeTable,
                               QObject *parent)
    : QObject(parent)
    , m_trafficSource(std::move(source))
    , m_routeTable(std::move(routeTable))
{
    m_dataDirectory = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    m_executablePath = QDir(m_dataDirectory).filePath(PlatformTexts::engineName());
    // The leading colon names a Qt resource, so the default is built into the program.
    // setConfigPath changes only m_configPath; prepareRuntimeConfig keeps merging into
    // m_configTemplatePath.
    m_configPath = QStringLiteral(":/data/config.json");
    m_configTemplatePath = m_configPath;

    m_worker = new SingBoxWorker(this);
    m_worker->moveToThread(&m_workerThread);
    // The worker lives in the other thread, so it is deleted there by deleteLater when that thread
    // finishes, not by this object's destructor.
    connect(&m_workerThread, &QThread::finished, m_worker, &QObject::deleteLater);
    SingBoxWorker *worker = m_worker;
    // With the worker as context object and a queued connection, the lambda runs on the worker's
    // thread. It captures a local pointer so that it never reads m_worker, which belongs to the
    // GUI thread.
    connect(
        this, &SingBoxManager::startRequested, m_worker,
        [worker](quint64 run, const QString &program, const QStringList &arguments, const QString &workingDirectory,
                 const QByteArray &configJson) {
            worker->start({run, program, arguments, workingDirectory, configJson});
        },
        Qt::QueuedConnection);
    connect(this, &SingBoxManager::stopRequested, m_worker, [worker] { worker->stop(); }, Qt::QueuedConnection);
    m_workerThread.start(QThread::InheritPriority);
    cleanUpAfterEarlierRuns();

    m_trafficTimer = new QTimer(this);
    m_trafficTimer->setInterval(trafficIntervalMilliseconds);
    connect(m_trafficTimer, &QTimer::timeout, this, &SingBoxManager::updateNetworkStats);
    // The first reading only sets the baseline for the clock and the totals; the first rate can
    // come from the timer's first tick.
    updateNetworkStats();
    m_trafficTimer->start();
}

SingBoxManager::~SingBoxManager()
{
    // The engine has to end while the worker's event loop still runs, because shutdown posts its
    // work there. The thread is then quit and waited for, so that the worker no longer uses the
    // route table or other members when they are destroyed.
    shutdown();
    if (m_workerThread.isRunning()) {
        m_workerThread.quit();
        m_workerThread.wait();
    }
    m_worker = nullptr;
}

// A run that was killed leaves its routes (while its device outlives it) and
// its empty pipe folder behind: both go before this run needs either.
void SingBoxManager::cleanUpAfterEarlierRuns()
{
    QString gateway;
    QString device;
    const bool routesKnown = RuntimeConfigBuilder::templateTunRoute(m_configTemplatePath, &gateway, &device);
    // Queued to the same worker as the start requests, and posted first, so it is done before the
    // worker handles a start. Both kinds of clean-up can block, which the GUI thread must not do.
    QMetaObject::invokeMethod(
        m_worker,
        [this, routesKnown, gateway, device] {
            // Passing true spares the routes of a device that an engine still holds. Without a
            // gateway and device from the template there is nothing to search for, but the folders
            // are still removed.
            if (routesKnown)
                removeLeftoverRoutes(device, gateway, true);
            for (const QString &folder : ConfigPipe::removeLeftoverFolders())
                qInfo().noquote() << QStringLiteral("[Engine] 已删除上次运行遗留的配置管道目录 path=%1").arg(folder);
        },
        Qt::QueuedConnection);
}

// ---- paths ----

QString SingBoxManager::normalisedPath(const QString &path)
{
    QString value = path.trimmed();
    // One spelling for separators lets updatePath compare plain strings: "data\engine" and
    // "data/engine" count as the same path and raise no signal.
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return value;
}

QString SingBoxManager::displayPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

void SingBoxManager::setExecutablePath(const QString &path)
{
    updatePath(m_executablePath, path);
}

void SingBoxManager::setConfigPath(const QString &path)
{
    updatePath(m_configPath, path);
}

void SingBoxManager::setDataDirectory(const QString &path)
{
    updatePath(m_dataDirectory, path);
}

void SingBoxManager::updatePath(QString &held, const QString &path)
{
    const QString value = normalisedPath(path);
    if (value.isEmpty() || value == held)
        return;
    // held refers to one of the three path members, which share pathsChanged as their notify
    // signal. A blank path never gets here, so a path can be replaced but not cleared.
    held = value;
    emit pathsChanged();
}

// ---- state setters ----

void SingBoxManager::setRunning(bool running)
{
    if (m_running == running)
        return;
    // The new value is stored before the signal goes out, because a directly connected slot may
    // read it back at once. The two setters below keep the same order.
    m_running = running;
    emit runningChanged();
}

void SingBoxManager::setStartPending(bool starting)
{
    if (m_starting == starting)
        return;
    m_starting = starting;
    emit startingChanged();
}

void SingBoxManager::setLastError(const QString &message)
{
    if (m_lastError == message)
        return;
    m_lastError = message;
    emit lastErrorChanged();
}

// ---- invokables ----

void SingBoxManager::setRouteIpList(const QVariantList &ipList)
{
    // This changes the next run only: requestRun takes a snapshot, so routes being installed for
    // the current run keep their list.
    m_routeIpList = ipList;
}

void SingBoxManager::clearRuntimeConfig()
{
    // With no configuration held, the next start without a path reads the file at m_configPath.
    m_runtimeConfig.clear();
}

bool SingBoxManager::prepareRuntimeConfig(const QByteArray &json)
{
    // The build fills a local result, so a failure leaves the earlier configuration, gateway and
    // device together as they were. It sets lastError but emits no startFailed, since no start was
    // asked for.
    RuntimeConfigBuilder::Result result;
    QString error;
    if (!RuntimeConfigBuilder::build(m_configTemplatePath, json, &result, &error)) {
        setLastError(error);
        return false;
    }
    m_runtimeConfig = result.runtimeConfig;
    m_routeGateway = result.routeGateway;
    m_routeDevice = result.tunInterfaceName;
    return true;
}

bool SingBoxManager::start()
{
    return startWithConfig(QString());
}

bool SingBoxManager::failStart(const QString &message)
{
    // For failures found before a run is requested: no state flag has been set yet, so none is
    // undone. The constant false lets callers return this call directly.
    logStartFailure(message);
    setLastError(message);
    emit startFailed(message);
    return false;
}

bool SingBoxManager::startWithConfig(const QString &configPath)
{
    // A start that is under way or done counts as success, and a different configPath passed with
    // this call is then ignored.
    if (m_running || m_starting)
        return true;

    const bool pathGiven = !configPath.trimmed().isEmpty();
    if (pathGiven)
        setConfigPath(configPath);
    // A given path wins over a prepared configuration, even if it equals the path already held.
    // With a blank path the prepared bytes are used, and the file is read only when there are
    // none.
    if (pathGiven || m_runtimeConfig.isEmpty()) {
        QFile file(m_configPath);
        if (!file.open(QIODevice::ReadOnly))
            return failStart(QStringLiteral("无法读取 vessin-server 配置：") + displayPath(m_configPath));
        m_runtimeConfig = file.readAll();
    }

    QString error;
    if (!ensurePaths(&error))
        return failStart(error);

    setLastError(QString());
    setStartPending(true);
    qInfo().noquote() << QStringLiteral("[Engine] 正在启动 vessin-server path=%1").arg(displayPath(m_executablePath));
    // From here the outcome is asynchronous: true means that the run was requested, and started or
    // startFailed tells later how it went.
    requestRun();
    return true;
}

void SingBoxManager::requestRun()
{
    // The new number comes first, since it makes reports of older runs stale: if run 4 is replaced
    // by run 5, a late workerFinished for 4 fails isLatestRun and changes nothing. Numbers begin
    // at 1, which leaves 0 free to mean that no run is wanted.
    ++m_run;
    m_wantedRun = m_run;
    m_outputEnabled = true;
    m_abortRequested = false;
    m_stopAsked = false;
    m_endReason.clear();
    // The route list, gateway and device are frozen for this run, so a later setRouteIpList or
    // prepareRuntimeConfig can't mix new values into an installation that is still to come.
    m_activeRouteIpList = m_routeIpList;
    m_activeRouteGateway = m_routeGateway;
    m_activeRouteDevice = m_routeDevice;
    // The configuration travels as bytes beside the arguments, with "<memory>" standing where a
    // file path would be. The engine's working directory is the folder of its executable.
    emit startRequested(m_run, m_executablePath,
                        {QStringLiteral("run"), QStringLiteral("-c"), QStringLiteral("<memory>")},
                        QFileInfo(m_executablePath).absolutePath(), m_runtimeConfig);
}

void SingBoxManager::cancelRun()
{
    // This marks the run as unwanted but doesn't end the engine; the callers do that with
    // stopRequested or endEngineWithinBound. m_run stays unchanged here, so the exit of the
    // cancelled run is still accepted and reported.
    m_stopAsked = true;
    m_outputEnabled = false;
    m_abortRequested = true;
    m_wantedRun = 0;
}

bool SingBoxManager::ensurePaths(QString *error)
{
    // The checks stop at the first failure, and error is written without a null test, so callers
    // must pass a valid pointer.
    if (!QFileInfo(m_executablePath).isFile()) {
        *error = QStringLiteral("未找到 %1：").arg(PlatformTexts::engineName()) + displayPath(m_executablePath);
        return false;
    }
    if (m_runtimeConfig.isEmpty() && !QFileInfo::exists(m_configPath)) {
        *error = QStringLiteral("未找到 vessin-server 内置配置模板");
        return false;
    }
    if (!ensureDataDirectory()) {
        *error = QStringLiteral("无法创建 vessin-server 数据目录：") + displayPath(m_dataDirectory);
        return false;
    }
    return true;
}

bool SingBoxManager::ensureDataDirectory()
{
    // mkpath also creates missing parent folders, and an existing folder is accepted as it is.
    return QFileInfo(m_dataDirectory).isDir() || QDir().mkpath(m_dataDirectory);
}

void SingBoxManager::stop()
{
    if (!m_running && !m_starting)
        return;
    cancelRun();
    // A stop wins over a restart asked for before it.
    m_restartPending = false;
    // starting drops at once, but running stays true until workerFinished reports the exit, so a
    // stop of a running engine isn't complete when this method returns.
    setStartPending(false);
    emit stopRequested();
}

bool SingBoxManager::restart()
{
    if (!m_running && !m_starting)
        return startWithConfig(QString());
    cancelRun();
    // Stop and start requests are queued to the same worker in the order they are emitted, so this
    // stop is handled before the start that requestRun may emit below.
    emit stopRequested();
    if (m_running) {
        // The new start follows the engine's exit (workerFinished).
        m_restartPending = true;
        return true;
    }
    // A start under way is replaced at once by a new run with the same
    // configuration, still starting; the worker begins it once the engine of
    // the old run has ended, and the old run's reports are ignored.
    requestRun();
    return true;
}

void SingBoxManager::shutdown()
{
    // The atomics set here are visible to the worker at once, even while it is busy, whereas a
    // queued call would have to wait its turn.
    cancelRun();
    // Whatever is still under way belongs to runs before the shutdown.
    ++m_run;
    // A shutdown ends the engine for good: no pending restart may start it again.
    m_restartPending = false;
    if (!m_worker || !m_workerThread.isRunning()) {
        m_runtimeConfig.clear();
        return;
    }
    endEngineWithinBound();
    // The run number has moved on, so the worker's final reports will be ignored and the flags
    // must be lowered here. Views see runningChanged, but stopped is not emitted for a shutdown.
    setStartPending(false);
    setRunning(false);
    m_runtimeConfig.clear();
}

void SingBoxManager::endEngineWithinBound()
{
    // The worker may be busy with a start (a check run, a hand-over) for a
    // while; the GUI thread waits for it only so long, then ends the engines
    // itself, which also releases the worker's waits.
    const auto finished = std::make_shared<QSemaphore>();
    SingBoxWorker *worker = m_worker;
    // The lambda shares ownership of the semaphore: if both waits below time out and this method
    // returns, a late worker can still release it without touching freed memory.
    QMetaObject::invokeMethod(
        worker,
        [worker, finished] {
            worker->shutdownEngine();
            finished->release();
        },
        Qt::QueuedConnection);
    if (finished->tryAcquire(1, shutdownGraceMilliseconds))
        return;
    // Called directly on the GUI thread, because a queued call would sit behind the very work that
    // keeps the worker busy.
    worker->killEngines();
    finished->tryAcquire(1, shutdownKillWaitMilliseconds);
}

// ---- worker reports ----

void SingBoxManager::workerStarted(quint64 run)
{
    if (!isLatestRun(run))
        return;
    if (m_starting) {
        // A started engine isn't yet a running tunnel: starting stays true until
        // routeInstallFinished.
        beginRouteInstall();
        return;
    }
    // A start that was cancelled or had already failed announced itself: end
    // it, and report its exit as a stop, not as a second failure.
    cancelRun();
    // Raising running leads the coming workerFinished into reportEngineEnd, where m_stopAsked, set
    // by cancelRun, turns the exit into stopped.
    setRunning(true);
    emit stopRequested();
}

void SingBoxManager::beginRouteInstall()
{
    SingBoxWorker *worker = m_worker;
    const quint64 run = m_run;
    // The values are copied into the lambda because the GUI thread may change the members before
    // the worker gets to the call.
    const QVariantList ipList = m_activeRouteIpList;
    const QString gateway = m_activeRouteGateway;
    const QString device = m_activeRouteDevice;
    QMetaObject::invokeMethod(
        worker, [worker, run, ipList, gateway, device] { worker->installGameRoutes(run, ipList, gateway, device); },
        Qt::QueuedConnection);
}

void SingBoxManager::routeInstallFinished(quint64 run, bool success, const QString &errorMessage)
{
    // A stop during the installation has already cleared m_starting, so a success that arrives
    // afterwards can't bring running back.
    if (!isLatestRun(run) || !m_starting)
        return;
    setStartPending(false);
    if (success) {
        qInfo().noquote() << QStringLiteral("[Engine] vessin-server 已启动，加速通道已建立 device=%1")
                                 .arg(m_activeRouteDevice);
        setLastError(QString());
        setRunning(true);
        SingBoxWorker *worker = m_worker;
        QMetaObject::invokeMethod(worker, [worker, run] { worker->setReachedRunning(run); }, Qt::QueuedConnection);
        emit started();
        return;
    }
    setLastError(errorMessage.isEmpty() ? QStringLiteral("游戏路由添加失败") : errorMessage);
    logStartFailure(m_lastError);
    // The engine itself is up although its routes failed, so it must be ended. Both flags are
    // false by now, so an exit reported with wasRunning false brings no second failure.
    emit stopRequested();
    emit startFailed(m_lastError);
}

void SingBoxManager::workerStartFailed(quint64 run, const QString &message)
{
    if (!isLatestRun(run))
        return;
    // When neither flag is set, a stop or an earlier failure has already settled this run, and the
    // report is dropped.
    if (m_starting)
        setStartPending(false);
    else if (!m_running)
        return;
    logStartFailure(message);
    setLastError(message);
    setRunning(false);
    m_runtimeConfig.clear();
    emit startFailed(message);
}

void SingBoxManager::workerProcessError(quint64 run, const QString &message)
{
    if (!isLatestRun(run))
        return;
    qWarning().noquote() << QStringLiteral("[Engine] vessin-server 进程错误：%1").arg(message);
    // An error alone doesn't end the run: the flags stay until workerStartFailed or workerFinished
    // arrives.
    setLastError(message);
    emit processError(message);
}

void SingBoxManager::workerDeviceLost(quint64 run, const QString &device, NetworkDeviceWatch::Loss loss)
{
    if (!isLatestRun(run) || !m_running || m_stopAsked)
        return;
    const QString what = deviceLossText(loss);
    // The reason is kept until the engine has exited; reportEngineEnd then shows it in place of
    // the exit text. It is cleared by the next requestRun.
    m_endReason = QStringLiteral("加速网卡 %1 %2，加速已中断").arg(device, what);
    qWarning().noquote() << QStringLiteral("[Engine] 加速网卡%1，正在停止 vessin-server device=%2").arg(what, device);
    cancelRun();
    // Not the user's stop: the exit that follows is reported with the reason.
    m_stopAsked = false;
    emit stopRequested();
}

void SingBoxManager::workerFinished(quint64 run, int exitCode, QProcess::ExitStatus exitStatus, bool wasRunning)
{
    if (!isLatestRun(run))
        return;
    // An exit while starting is a failed start. An exit after running goes to reportEngineEnd, and
    // one with neither flag set and wasRunning false, such as a start stopped early, ends without
    // a signal.
    if (m_starting) {
        setStartPending(false);
        if (m_running) {
            reportEngineEnd(exitCode, exitStatus);
        } else {
            const QString message = exitStatus == QProcess::CrashExit
                                        ? QStringLiteral("vessin-server 在建立加速通道时异常退出")
                                        : QStringLiteral("vessin-server 在建立加速通道前已退出（代码 %1）").arg(exitCode);
            logStartFailure(message);
            setLastError(message);
            m_runtimeConfig.clear();
            emit startFailed(message);
        }
    } else if (m_running || wasRunning) {
        reportEngineEnd(exitCode, exitStatus);
    }

    if (m_restartPending) {
        // The request is used up before the start, so a failure of the new run can't trigger
        // another restart. The configuration is kept on this path because the new start reuses it;
        // otherwise it is dropped.
        m_restartPending = false;
        startWithConfig(QString());
    } else if (!m_running) {
        m_runtimeConfig.clear();
    }
}

// The end of an engine that was running: the stop that was asked for, or the
// engine's failure, whatever its exit code.
void SingBoxManager::reportEngineEnd(int exitCode, QProcess::ExitStatus exitStatus)
{
    const QString status = exitStatus == QProcess::CrashExit ? QStringLiteral("crash") : QStringLiteral("normal");
    // running is lowered before any signal below, so listeners to stopped and engineFailed find
    // the engine already reported as ended.
    setRunning(false);
    if (m_stopAsked) {
        qInfo().noquote() << QStringLiteral("[Engine] vessin-server 已停止 code=%1 status=%2").arg(exitCode).arg(status);
        emit stopped(exitCode, exitStatus);
        return;
    }
    QString message = m_endReason;
    // After a crash the exit code has no meaning in QProcess, so only the text for an ordinary
    // exit quotes it.
    if (message.isEmpty())
        message = exitStatus == QProcess::CrashExit
                      ? QStringLiteral("vessin-server 异常退出，加速已中断")
                      : QStringLiteral("vessin-server 意外退出（代码 %1），加速已中断").arg(exitCode);
    qWarning().noquote()
        << QStringLiteral("[Engine] %1 code=%2 status=%3").arg(message).arg(exitCode).arg(status);
    setLastError(message);
    emit stopped(exitCode, exitStatus);
    emit engineFailed(message);
}

void SingBoxManager::deliverOutput(quint64 run, const QString &text, bool standardError)
{
    // The run number alone isn't enough: a cancelled run is still the latest until a new one
    // starts, and m_outputEnabled silences its remaining output.
    if (isLatestRun(run) && m_outputEnabled && !text.isEmpty())
        emit outputReceived(text, standardError);
}

// ---- traffic rates ----

void SingBoxManager::updateNetworkStats()
{
    quint64 sent = 0;
    quint64 received = 0;
    if (!m_trafficSource->readTotals(&sent, &received)) {
        // Zero rates are announced once, not at each tick while the totals stay unreadable.
        if (m_uploadBytesPerSecond != 0.0 || m_downloadBytesPerSecond != 0.0) {
            m_uploadBytesPerSecond = 0;
            m_downloadBytesPerSecond = 0;
            emit networkStatsChanged();
        }
        // Totals from before the gap must not be compared with later ones, so the next good
        // reading only sets a new baseline.
        m_trafficBaselineValid = false;
        return;
    }

    qint64 elapsed = 0;
    if (m_sampleClockValid) {
        const qint64 now = m_trafficSource->clockMilliseconds();
        elapsed = now - m_sampleClockStart;
        m_sampleClockStart = now;
    }
    // A rate needs a baseline, at least one millisecond to divide by, and totals that haven't gone
    // backwards. The unsigned subtraction would wrap to a huge number if a counter had been reset;
    // such a reading becomes the new baseline instead, and the shown rates stay.
    if (m_trafficBaselineValid && elapsed >= 1 && sent >= m_lastSentOctets && received >= m_lastReceivedOctets) {
        const double seconds = double(elapsed) / 1000.0;
        // The new rate weighs 65 percent and the previous one 35, which softens jumps. With 1000
        // B/s shown and 4000 bytes sent in 2000 ms, the raw rate is 2000 and the result 2000 *
        // 0.65 + 1000 * 0.35 = 1650 B/s.
        m_uploadBytesPerSecond = double(sent - m_lastSentOctets) / seconds * 0.65 + m_uploadBytesPerSecond * 0.35;
        m_downloadBytesPerSecond =
            double(received - m_lastReceivedOctets) / seconds * 0.65 + m_downloadBytesPerSecond * 0.35;
        m_lastSentOctets = sent;
        m_lastReceivedOctets = received;
        emit networkStatsChanged();
        return;
    }
    if (!m_sampleClockValid) {
        m_sampleClockStart = m_trafficSource->clockMilliseconds();
        m_sampleClockValid = true;
    }
    m_lastSentOctets = sent;
    m_lastReceivedOctets = received;
    m_trafficBaselineValid = true;
}

// ---- game routes ----

bool SingBoxManager::parseRouteEntry(const QString &text, RouteEntry *entry, QString *error)
{
    if (!entry)
        return false;
    const QString trimmed = text.trimmed();
    QString addressText = trimmed;
    QString prefixText = QStringLiteral("16");
    const int slash = trimmed.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        addressText = trimmed.left(slash).trimmed();
        prefixText = trimmed.mid(slash + 1).trimmed();
    }

    quint32 address = 0;
    if (!DottedIpv4::parse(addressText, &address)) {
        if (error)
            *error = QStringLiteral("游戏 IP 不是有效的 IPv4 地址：%1").arg(trimmed);
        return false;
    }
    bool ok = false;
    const int prefix = prefixText.toInt(&ok, 10);
    if (!ok || prefix < 0 || prefix > 32) {
        if (error)
            *error = QStringLiteral("游戏 IP 网段长度无效：%1").arg(trimmed);
        return false;
    }

    const quint32 mask = prefix == 0 ? 0u : quint32(0xFFFFFFFFu << (32 - prefix));
    entry->destination = DottedIpv4::text(address & mask);
    entry->mask = DottedIpv4::text(mask);
    return true;
}

bool SingBoxManager::installRoutes(const QVariantList &ipList, const QString &gateway, const QString &device,
                                   QString *error)
{
    // Routes of an earlier installation go first, while the table's session still belongs to them;
    // begin then opens one for the new device and gateway.
    if (!m_installedRoutes.isEmpty())
        removeRoutes();
    m_routeTable->begin(device, gateway);
    // Passing false drops the condition that no engine holds the device, since this run's own
    // engine has already started when the routes are installed.
    removeLeftoverRoutes(device, gateway, false);

    QSet<QString> seen;
    for (const QVariant &element : ipList) {
        const QString text = element.toString().trimmed();
        if (text.isEmpty())
            continue;

        RouteEntry entry;
        QString parseError;
        if (!parseRouteEntry(text, &entry, &parseError)) {
            if (error)
                *error = parseError;
            removeRoutes();
            return false;
        }
        const QString key = entry.destination + QLatin1Char('/') + entry.mask;
        if (seen.contains(key))
            continue;
        seen.insert(key);

        QString commandError;
        const QStringList arguments{QStringLiteral("add"), QStringLiteral("-p"), entry.destination,
                                    QStringLiteral("mask"), entry.mask, gateway};
        if (runRouteCommand(arguments, &commandError) != RouteTable::Result::Done) {
            if (error)
                *error = QStringLiteral("添加游戏路由失败：%1 → %2")
                             .arg(commandError.isEmpty() ? text : commandError, gateway);
            qWarning().noquote() << QStringLiteral("[Route] 添加失败 ip=%1 destination=%2 mask=%3 output=%4")
                                        .arg(text, entry.destination, entry.mask,
                                             commandError.isEmpty() ? QStringLiteral("<empty>") : commandError);
            removeRoutes();
            return false;
        }

        // Recorded only after the add succeeded, so a rollback through removeRoutes deletes just
        // what this installation added.
        m_installedRoutes.append(entry);
        qInfo().noquote() << QStringLiteral("[Route] 已添加 destination=%1 mask=%2 gateway=%3")
                                 .arg(entry.destination, entry.mask, gateway);
        // cancelRun sets this flag from the GUI thread. Testing it after each added route lets a
        // stop cut a long list short, and the routes added so far are taken back.
        if (m_abortRequested) {
            if (error)
                *error = QStringLiteral("加速启动已取消");
            removeRoutes();
            return false;
        }
    }
    return true;
}

void SingBoxManager::removeRoutes()
{
    // Routes are deleted in the reverse order of their installation. A failed deletion is logged
    // and the loop goes on, so one stubborn route doesn't keep the others in place.
    for (auto it = m_installedRoutes.crbegin(); it != m_installedRoutes.crend(); ++it) {
        QString commandError;
        switch (runRouteCommand({QStringLiteral("delete"), it->destination, QStringLiteral("mask"), it->mask},
                                &commandError)) {
        case RouteTable::Result::Done:
            qInfo().noquote()
                << QStringLiteral("[Route] 已删除 destination=%1 mask=%2").arg(it->destination, it->mask);
            break;
        case RouteTable::Result::AlreadyGone:
            qInfo().noquote() << QStringLiteral("[Route] 路由已不在路由表中，视为已删除 destination=%1 mask=%2")
                                     .arg(it->destination, it->mask);
            break;
        case RouteTable::Result::Failed:
            qWarning().noquote() << QStringLiteral("[Route] 删除失败 destination=%1 mask=%2 output=%3")
                                        .arg(it->destination, it->mask, commandError);
            break;
        }
    }
    // The list is emptied even if deletions failed, so they aren't tried again from here. The
    // session is ended also when no route was recorded, as after a parse error in the first entry.
    m_installedRoutes.clear();
    m_routeTable->end();
}

void SingBoxManager::removeLeftoverRoutes(const QString &device, const QString &gateway, bool onlyIfUnserved)
{
    QString error;
    // The list and the error are looked at separately, so routes that were removed are logged even
    // if the clean-up also reported a failure.
    const QList<RouteRequest> removed = m_routeTable->removeLeftovers(device, gateway, onlyIfUnserved, &error);
    for (const RouteRequest &route : removed) {
        const quint32 mask = route.prefixLength == 0 ? 0u : quint32(0xFFFFFFFFu << (32 - route.prefixLength));
        qInfo().noquote() << QStringLiteral("[Route] 已删除上次运行遗留的路由 destination=%1 mask=%2 gateway=%3 device=%4")
                                 .arg(DottedIpv4::text(route.destination), DottedIpv4::text(mask), gateway, device);
    }
    if (!error.isEmpty())
        qWarning().noquote() << QStringLiteral("[Route] 清理上次运行遗留的路由失败 device=%1 error=%2").arg(device, error);
}

RouteTable::Result SingBoxManager::runRouteCommand(const QStringList &arguments, QString *error)
{
    RouteRequest request;
    // The textual arguments are turned into a typed request first; if that fails, the route table
    // isn't touched and the caller sees the same Failed as for a refused route.
    if (!RouteRequest::fromArguments(arguments, &request)) {
        if (error)
            *error = QStringLiteral("route 命令参数无效：%1").arg(arguments.join(QLatin1Char(' ')));
        return RouteTable::Result::Failed;
    }
    return m_routeTable->apply(request, error);
}
