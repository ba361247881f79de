#include "SingBoxWorker.h"

#include "engine/SingBoxManager.h"
#include "platform/ConfigPipe.h"
#include "platform/ProcessLifetime.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

namespace {

const QRegularExpression &readyPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(?:sing-box|vessin-server)\\s+started(?:\\s|\\()"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Waits for the engine process to open the pipe and hands it the whole configuration.
bool writeConfigPipe(ConfigPipe &pipe, const QProcess &process, const QByteArray &data, QString *errorMessage)
{
    const ConfigPipe::Delivery delivery = pipe.deliver(process.processId(), data);
    switch (delivery.outcome) {
    case ConfigPipe::Outcome::Delivered:
        return true;
    case ConfigPipe::Outcome::EngineGone:
        *errorMessage = QStringLiteral("vessin-server 未读取内存配置便已退出");
        break;
    case ConfigPipe::Outcome::TimedOut:
        *errorMessage = QStringLiteral("vessin-server 读取内存配置超时");
        break;
    case ConfigPipe::Outcome::ConnectFailed:
    case ConfigPipe::Outcome::ForeignReader:
        *errorMessage = QStringLiteral("连接配置管道失败（错误 %1）").arg(delivery.errorCode);
        break;
    case ConfigPipe::Outcome::WriteFailed:
        *errorMessage = QStringLiteral("写入内存配置失败（错误 %1）").arg(delivery.errorCode);
        break;
    }
    return false;
}

void keepTail(QString *text, int limit)
{
    if (text->size() > limit)
        text->remove(0, text->size() - limit);
}

} // namespace

SingBoxWorker::SingBoxWorker(SingBoxManager *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_engineProcess(new QProcess(this))
    , m_forceKillTimer(new QTimer(this))
    , m_flushTimer(new QTimer(this))
    , m_startTimeout(new QTimer(this))
{
    m_forceKillTimer->setSingleShot(true);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(flushMilliseconds);
    m_startTimeout->setSingleShot(true);
    m_startTimeout->setInterval(startTimeoutMilliseconds);
    // A coarse timer may fire up to 5% early.
    m_startTimeout->setTimerType(Qt::PreciseTimer);
    ProcessLifetime::tieToProgram(*m_engineProcess);

    connect(m_forceKillTimer, &QTimer::timeout, this, [this] { onForceKill(); });
    connect(m_flushTimer, &QTimer::timeout, this, [this] { flushOutput(); });
    connect(m_startTimeout, &QTimer::timeout, this, [this] { onStartTimeout(); });
    connect(m_engineProcess, &QProcess::started, this, [this] { onEngineStarted(); });
    connect(m_engineProcess, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus exitStatus) { onEngineFinished(exitCode, exitStatus); });
    connect(m_engineProcess, &QProcess::errorOccurred, this,
            [this](QProcess::ProcessError error) { onEngineError(error); });
    connect(m_engineProcess, &QProcess::readyReadStandardOutput, this, [this] { queueOutput(false); });
    connect(m_engineProcess, &QProcess::readyReadStandardError, this, [this] { queueOutput(true); });
}

SingBoxWorker::~SingBoxWorker()
{
    // The process object, a child, kills a still running engine as it goes;
    // nothing is reported any more by then.
    m_engineProcess->disconnect(this);
}

bool SingBoxWorker::engineIdle() const
{
    return m_engineProcess->state() == QProcess::NotRunning;
}

// ---- reports to the controller (queued, on its thread) ----

void SingBoxWorker::reportStartFailure(quint64 run, const QString &message)
{
    SingBoxManager *manager = m_manager;
    QMetaObject::invokeMethod(
        manager, [manager, run, message] { manager->workerStartFailed(run, message); }, Qt::QueuedConnection);
}

void SingBoxWorker::announceReady()
{
    SingBoxManager *manager = m_manager;
    const quint64 run = m_engineRun;
    QMetaObject::invokeMethod(manager, [manager, run] { manager->workerStarted(run); }, Qt::QueuedConnection);
}

void SingBoxWorker::deliverOutput(const QString &text, bool standardError)
{
    SingBoxManager *manager = m_manager;
    const quint64 run = m_engineRun;
    QMetaObject::invokeMethod(
        manager, [manager, run, text, standardError] { manager->deliverOutput(run, text, standardError); },
        Qt::QueuedConnection);
}

// ---- engine handles for killEngines ----

void SingBoxWorker::holdEngine(ProcessHandle *slot, qint64 processId)
{
    QMutexLocker lock(&m_handleMutex);
    *slot = ProcessHandle(processId);
}

void SingBoxWorker::releaseEngine(ProcessHandle *slot)
{
    QMutexLocker lock(&m_handleMutex);
    slot->reset();
}

void SingBoxWorker::killEngines()
{
    QMutexLocker lock(&m_handleMutex);
    m_checkHandle.kill();
    m_engineHandle.kill();
}

// ---- start ----

void SingBoxWorker::start(const StartRequest &request)
{
    if (!engineIdle()) {
        // The engine of an earlier run is still ending (stopped, or its start
        // failed): this start follows its exit. Only the latest one waits.
        m_deferredStart = request;
        if (!m_forceKillTimer->isActive())
            terminateEngine();
        return;
    }
    if (request.configJson.isEmpty()) {
        reportStartFailure(request.run, QStringLiteral("vessin-server 启动配置为空"));
        return;
    }
    const int configFlag = request.arguments.indexOf(QStringLiteral("-c"));
    if (configFlag < 0 || configFlag == request.arguments.size() - 1) {
        reportStartFailure(request.run, QStringLiteral("vessin-server 启动参数缺少配置入口"));
        return;
    }
    // A stop, restart or shutdown that came while this request waited in the
    // queue, or during its check run, cancelled the run; the controller has
    // moved on and expects nothing more of it.
    if (!m_manager->wantsRun(request.run) || !runCheck(request) || !m_manager->wantsRun(request.run))
        return;
    launchEngine(request, configFlag);
}

void SingBoxWorker::startDeferredRun()
{
    if (!m_deferredStart)
        return;
    const StartRequest request = std::move(*m_deferredStart);
    m_deferredStart.reset();
    if (!m_manager->wantsRun(request.run))
        return;
    // Once the process object is done with the exit that is being reported.
    QMetaObject::invokeMethod(this, [this, request] { start(request); }, Qt::QueuedConnection);
}

// The engine validates the configuration and must exit with 0.
bool SingBoxWorker::runCheck(const StartRequest &request)
{
    ConfigPipe pipe;
    int pipeError = 0;
    if (!pipe.create(&pipeError)) {
        reportStartFailure(request.run, QStringLiteral("无法创建配置校验管道（错误 %1）").arg(pipeError));
        return false;
    }
    QProcess check;
    ProcessLifetime::tieToProgram(check);
    check.setWorkingDirectory(request.workingDirectory);
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(request.program,
                {QStringLiteral("check"), QStringLiteral("-c"), pipe.path(), QStringLiteral("--disable-color")});
    if (!check.waitForStarted(processStartMilliseconds)) {
        pipe.close();
        reportStartFailure(request.run, QStringLiteral("vessin-server 配置校验进程启动失败：") + check.errorString());
        return false;
    }
    holdEngine(&m_checkHandle, check.processId());
    QString handoverError;
    const bool delivered = writeConfigPipe(pipe, check, request.configJson, &handoverError);
    pipe.close();
    const bool finished =
        delivered && (check.state() == QProcess::NotRunning || check.waitForFinished(checkFinishMilliseconds));
    if (!finished) {
        check.kill();
        check.waitForFinished(killWaitMilliseconds);
    }
    releaseEngine(&m_checkHandle);
    if (!finished) {
        reportStartFailure(request.run,
                           handoverError.isEmpty() ? QStringLiteral("vessin-server 配置校验超时") : handoverError);
        return false;
    }
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0) {
        const QString output = QString::fromUtf8(check.readAll()).trimmed();
        reportStartFailure(request.run, output.isEmpty() ? QStringLiteral("vessin-server 配置校验失败")
                                                         : QStringLiteral("vessin-server 配置校验失败：") + output);
        return false;
    }
    return true;
}

void SingBoxWorker::launchEngine(const StartRequest &request, int configFlag)
{
    // Output still pending from the earlier run goes out under its number.
    flushOutput();
    m_engineRun = request.run;
    m_startAnnounced = false;
    m_reachedRunning = false;
    m_startScanText.clear();
    ConfigPipe pipe;
    int pipeError = 0;
    if (!pipe.create(&pipeError)) {
        reportStartFailure(request.run, QStringLiteral("无法创建运行配置管道（错误 %1）").arg(pipeError));
        return;
    }
    QStringList runArguments = request.arguments;
    runArguments[configFlag + 1] = pipe.path();
    m_engineProcess->setProgram(request.program);
    m_engineProcess->setArguments(runArguments);
    m_engineProcess->setWorkingDirectory(request.workingDirectory);
    m_engineProcess->setProcessChannelMode(QProcess::SeparateChannels);
    m_engineProcess->start(QIODevice::ReadWrite);
    if (!m_engineProcess->waitForStarted(processStartMilliseconds)) {
        pipe.close();
        const QString text = m_engineProcess->errorString();
        reportStartFailure(request.run, text.isEmpty() ? QStringLiteral("vessin-server 启动失败")
                                                       : QStringLiteral("vessin-server 启动失败：") + text);
        return;
    }
    holdEngine(&m_engineHandle, m_engineProcess->processId());
    QString handoverError;
    const bool delivered = writeConfigPipe(pipe, *m_engineProcess, request.configJson, &handoverError);
    pipe.close();
    if (!delivered) {
        // Reported before the engine is ended, so that the views learn why the
        // start failed rather than that the engine exited; its exit is silent.
        m_startTimeout->stop();
        reportStartFailure(request.run, handoverError);
        m_engineProcess->kill();
        m_engineProcess->waitForFinished(killWaitMilliseconds);
    }
}

// ---- engine process handlers ----

void SingBoxWorker::onEngineStarted()
{
    // The engine is tied to the program's life by the process set-up itself.
    m_startTimeout->start();
    m_enginePid = m_engineProcess->processId();
    qInfo().noquote() << QStringLiteral("[Engine] vessin-server 进程已启动 pid=%1").arg(m_enginePid);
}
void SingBoxWorker::queueOutput(bool standardError)
{
    const QByteArray bytes =
        standardError ? m_engineProcess->readAllStandardError() : m_engineProcess->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.isEmpty())
        return;

    if (!m_startAnnounced) {
        m_startScanText.append(text);
        keepTail(&m_startScanText, scanTextLimit);
        if (readyPattern().match(m_startScanText).hasMatch()) {
            m_startAnnounced = true;
            m_startTimeout->stop();
            announceReady();
        }
    }

    QString &pending = standardError ? m_pendingStderr : m_pendingStdout;
    if (!pending.isEmpty())
        pending.append(QLatin1Char('\n'));
    pending.append(text);
    keepTail(&pending, pendingTextLimit);

    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void SingBoxWorker::flushOutput()
{
    const QString out = std::exchange(m_pendingStdout, QString());
    const QString err = std::exchange(m_pendingStderr, QString());
    if (!out.isEmpty())
        deliverOutput(out, false);
    if (!err.isEmpty())
        deliverOutput(err, true);
}

void SingBoxWorker::onStartTimeout()
{
    // The start has failed: a start line the engine prints while it ends
    // must not announce it to the controller as ready after all.
    m_startAnnounced = true;
    reportStartFailure(m_engineRun, QStringLiteral("vessin-server 启动超时，未建立 TUN 通道"));
    terminateEngine();
}

void SingBoxWorker::terminateEngine()
{
    if (engineIdle())
        return;
    m_engineProcess->terminate();
    m_forceKillTimer->start(forceKillMilliseconds);
}

void SingBoxWorker::onForceKill()
{
    if (!engineIdle())
        m_engineProcess->kill();
}

void SingBoxWorker::stop()
{
    m_deviceWatch.stop();
    m_forceKillTimer->stop();
    terminateEngine();
    m_manager->removeRoutes();
}

void SingBoxWorker::onEngineFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qInfo().noquote() << QStringLiteral("[Engine] vessin-server 进程已退出 pid=%1 code=%2 status=%3")
                             .arg(m_enginePid)
                             .arg(exitCode)
                             .arg(exitStatus == QProcess::CrashExit ? QStringLiteral("crash") : QStringLiteral("normal"));
    m_deviceWatch.stop();
    m_forceKillTimer->stop();
    m_startTimeout->stop();
    releaseEngine(&m_engineHandle);
    m_manager->removeRoutes();
    const bool wasRunning = std::exchange(m_reachedRunning, false);
    SingBoxManager *manager = m_manager;
    const quint64 run = m_engineRun;
    QMetaObject::invokeMethod(
        manager,
        [manager, run, exitCode, exitStatus, wasRunning] {
            manager->workerFinished(run, exitCode, exitStatus, wasRunning);
        },
        Qt::QueuedConnection);
    startDeferredRun();
}

void SingBoxWorker::onEngineError(QProcess::ProcessError error)
{
    const QString text = m_engineProcess->errorString();
    switch (error) {
    case QProcess::FailedToStart:
        m_manager->removeRoutes();
        reportStartFailure(m_engineRun, text.isEmpty() ? QStringLiteral("vessin-server 启动失败")
                                          : QStringLiteral("vessin-server 启动失败：") + text);
        return;
    case QProcess::Crashed:
        return;
    default:
        if (!text.isEmpty()) {
            SingBoxManager *manager = m_manager;
            const quint64 run = m_engineRun;
            QMetaObject::invokeMethod(
                manager, [manager, run, text] { manager->workerProcessError(run, text); }, Qt::QueuedConnection);
        }
        return;
    }
}

// ---- controller requests ----

void SingBoxWorker::installGameRoutes(quint64 run, const QVariantList &ipList, const QString &gateway,
                                      const QString &device)
{
    QString error;
    bool success = false;
    if (!m_manager->m_abortRequested && m_manager->wantsRun(run) && run == m_engineRun) {
        // Watched from before the first route, so that a deletion while the
        // routes go in is noticed as well.
        const bool watched = watchDevice(run, device);
        success = m_manager->installRoutes(ipList, gateway, device, &error);
        // The process object learns of an exit only from this thread's event
        // loop, which the route commands kept busy: ask the system as well.
        if (success && (engineIdle() || ProcessLifetime::hasEnded(m_engineProcess->processId()))) {
            error = QStringLiteral("vessin-server 在线路准备期间已退出");
            m_manager->removeRoutes();
            success = false;
        }
        if (!success || !watched)
            m_deviceWatch.stop();
    }
    SingBoxManager *manager = m_manager;
    QMetaObject::invokeMethod(
        manager, [manager, run, success, error] { manager->routeInstallFinished(run, success, error); },
        Qt::QueuedConnection);
}

bool SingBoxWorker::watchDevice(quint64 run, const QString &device)
{
    QString error;
    const auto lost = [this, run, device](NetworkDeviceWatch::Loss loss) { onDeviceLost(run, device, loss); };
    switch (m_deviceWatch.start(device, lost, &error)) {
    case NetworkDeviceWatch::Start::Watching:
        return true;
    case NetworkDeviceWatch::Start::NoDevice:
        // An engine without a device of its own: its routes, if any, go nowhere either.
        qInfo().noquote() << QStringLiteral("[Engine] 未找到加速网卡，不作监视 device=%1").arg(device);
        return false;
    case NetworkDeviceWatch::Start::Failed:
        break;
    }
    qWarning().noquote() << QStringLiteral("[Engine] 无法监视加速网卡，网卡失效时将无法察觉 device=%1 error=%2")
                                .arg(device, error);
    return false;
}

void SingBoxWorker::onDeviceLost(quint64 run, const QString &device, NetworkDeviceWatch::Loss loss)
{
    // An engine that ends takes its device along: the device goes down, loses
    // its address and goes a moment before the process is reaped. Such an end
    // is the engine's own, told by the finished handler; only a device lost
    // under a live engine is the device's loss.
    if (engineIdle() || m_engineProcess->waitForFinished(deviceEndGraceMilliseconds) || engineIdle())
        return;
    SingBoxManager *manager = m_manager;
    QMetaObject::invokeMethod(
        manager, [manager, run, device, loss] { manager->workerDeviceLost(run, device, loss); },
        Qt::QueuedConnection);
}

void SingBoxWorker::setReachedRunning(quint64 run)
{
    if (run == m_engineRun && !engineIdle())
        m_reachedRunning = true;
}

void SingBoxWorker::shutdownEngine()
{
    m_deviceWatch.stop();
    m_deferredStart.reset();
    m_forceKillTimer->stop();
    m_startTimeout->stop();
    if (engineIdle())
        return;
    m_engineProcess->terminate();
    if (!m_engineProcess->waitForFinished(shutdownTerminateMilliseconds)) {
        m_engineProcess->kill();
        m_engineProcess->waitForFinished(shutdownKillMilliseconds);
    }
    m_manager->removeRoutes();
}
