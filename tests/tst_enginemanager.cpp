// The engine controller driving the real engine stand-in: starts, stops,
// restarts, cancellation, output batches, shutdown and the early checks.

#include "engine/RuntimeConfigBuilder.h"
#include "engine/SingBoxManager.h"
#include "support/EngineTestKit.h"
#include "support/MessageCapture.h"
#include "support/PrivateNetwork.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace EngineTestKit;

class EngineManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startReachesRunningThroughTwoFreshPipes();
    void stopWhileIdleDoesNothing();
    void checkRunRefusalCarriesEngineText_data();
    void checkRunRefusalCarriesEngineText();
    void startSucceedsDespiteSlowOrUnusualEngines_data();
    void startSucceedsDespiteSlowOrUnusualEngines();
    void restartWhileRunningStartsAgainWithSameConfiguration();
    void restartDuringCheckRunCompletesTheRestart();
    void restartAfterCheckRunKeepsTheConfiguration();
    void stopAfterRestartWhileRunningStaysStopped();
    void startRightAfterCancelReachesRunningOnce_data();
    void startRightAfterCancelReachesRunningOnce();
    void stopDuringCheckRunSkipsTheRealRunSilently();
    void stopThenStartDuringCheckRunStillStarts_data();
    void stopThenStartDuringCheckRunStillStarts();
    void stopAfterCheckRunEndsTheStartSilently();
    void engineEndingWhileRunningIsItsFailureAndRemovesRoutes();
    void onlyTheStopAskedForIsAStop_data();
    void onlyTheStopAskedForIsAStop();
    void outputArrivesInBatchesPerChannel();
    void shutdownEndsRunningEngineAndRemovesRoutes();
    void shutdownWithoutWorkerThreadOnlyClearsConfiguration();
    void shutdownDuringAHungStartReturnsWithinItsBound_data();
    void shutdownDuringAHungStartReturnsWithinItsBound();
    void startWhileStartingReturnsTrueAndDoesNothing();
    void earlyFailuresKeepIdle();
    void pathSettersTrimAndIgnoreBlanks();

private:
    std::unique_ptr<SingBoxManager> makeManager() const { return m_workspace.makeManager(); }
    QByteArray expectedRuntimeConfig() const;
    QList<EngineEvent> record() const { return m_workspace.record(); }
    void waitForCheckRunUnderWay();
    // Starts with an engine that announces itself only after a second, and
    // waits until its real run has its configuration; the engine's process id.
    qint64 startUntilRealRunHasConfig(SingBoxManager *manager);
    bool tunDeviceExists() const;

    EngineWorkspace m_workspace;
    // Full path of the ip tool, used by tunDeviceExists(); empty if none was found.
    QString m_realIp;
};

void EngineManagerTest::initTestCase()
{
    QVERIFY(m_workspace.isValid());
    QVERIFY2(QFileInfo(standInPath()).isExecutable(), qPrintable(standInPath()));
    // Looked up before keepEngineOffTheMachine() is called, so the result doesn't depend on what
    // that call sets up.
    m_realIp = QStandardPaths::findExecutable(QStringLiteral("ip"));
    // Routes only ever reach a recording route table here; the route tests use the real one.
    PrivateNetwork::keepEngineOffTheMachine();
    if (!PrivateNetwork::active())
        qInfo("engine stand-in runs without TUN devices: %s", qPrintable(PrivateNetwork::unavailableReason()));
}

void EngineManagerTest::init()
{
    m_workspace.beginTest();
}

void EngineManagerTest::cleanup()
{
    // Qt Test calls this after a failed test too. By then the test's manager has been destroyed,
    // so an engine that outlives its manager shows up here as well.
    QVERIFY2(waitForEnginesGone(m_workspace.recordPath()), "an engine process outlived its test");
}

QByteArray EngineManagerTest::expectedRuntimeConfig() const
{
    // Built from the same template and node that the tests give the manager, so the bytes an
    // engine received can be compared one to one. A failed build only warns here;
    // startReachesRunningThroughTwoFreshPipes() checks that the result isn't empty.
    RuntimeConfigBuilder::Result result;
    QString error;
    if (!RuntimeConfigBuilder::build(QStringLiteral(":/data/config.json"), shadowsocksNode(), &result, &error))
        qWarning("runtime configuration not built: %s", qPrintable(error));
    return result.runtimeConfig;
}

void EngineManagerTest::waitForCheckRunUnderWay()
{
    QTRY_VERIFY_WITH_TIMEOUT(!startsOf(record(), QStringLiteral("check")).isEmpty(), 10000);
}

// The TUN device the stand-in makes under the name the program gives the
// template's "Microsoft Wi-Fi".
bool EngineManagerTest::tunDeviceExists() const
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(m_realIp, {"link", "show", "dev", "Microsoft-Wi-Fi"});
    // ip ends with a non-zero code for an unknown device. An ip that can't be started or needs
    // more than 5 s gives false as well, so false alone doesn't prove that the device is gone.
    return ip.waitForFinished(5000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

void EngineManagerTest::startReachesRunningThroughTwoFreshPipes()
{
    auto manager = makeManager();
    // Attached before the start, so the sequence compared below is complete from the first signal
    // on.
    SignalLog log(manager.get());
    manager->setRouteIpList({});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    const QByteArray expected = expectedRuntimeConfig();
    QVERIFY(!expected.isEmpty());

    QVERIFY(manager->start());
    QVERIFY(manager->isStarting());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QVERIFY(manager->isRunning());
    QVERIFY(!manager->isStarting());
    QVERIFY(manager->lastError().isEmpty());
    // The starting state ends before the running state begins, and "started" comes last, when
    // isRunning() is already true.
    QCOMPARE(log.sequence, QStringList({"starting:true", "starting:false", "running:true", "started"}));

    const QList<EngineEvent> events = record();
    const QList<EngineEvent> checks = startsOf(events, "check");
    const QList<EngineEvent> runs = startsOf(events, "run");
    QCOMPARE(checks.size(), 1);
    QCOMPARE(runs.size(), 1);
    // The check run has one argument more than the real run: index 1 is -c, index 2 the pipe and
    // index 3 --disable-color, while the real run ends with the pipe.
    QCOMPARE(checks[0].argv.size(), 4);
    QCOMPARE(checks[0].argv[1], QStringLiteral("-c"));
    QCOMPARE(checks[0].argv[3], QStringLiteral("--disable-color"));
    QCOMPARE(runs[0].argv.size(), 3);
    QCOMPARE(runs[0].argv[1], QStringLiteral("-c"));
    const QString checkPipe = checks[0].argv[2];
    const QString runPipe = runs[0].argv[2];
    QVERIFY(checkPipe != runPipe);
    // The runtime directory is escaped because a path may hold characters that mean something in a
    // pattern, such as a dot. [^/]+ allows exactly one folder level between it and the pipe.
    const QRegularExpression pipeName(QStringLiteral("^%1/vessin-[^/]+/vessin-config-[0-9a-f]{32}$")
                                          .arg(QRegularExpression::escape(qEnvironmentVariable("XDG_RUNTIME_DIR"))));
    QVERIFY2(pipeName.match(checkPipe).hasMatch(), qPrintable(checkPipe));
    QVERIFY2(pipeName.match(runPipe).hasMatch(), qPrintable(runPipe));
    // Two different pipes in one private folder: the names change from run to run, the folder
    // stays.
    QCOMPARE(QFileInfo(checkPipe).absolutePath(), QFileInfo(runPipe).absolutePath());
    const QFileDevice::Permissions folderPermissions = QFileInfo(QFileInfo(runPipe).absolutePath()).permissions();
    // Masked, because permissions() also reports the rights of the current user as flags of their
    // own. Owner bits all set and group and other bits all clear amount to mode 0700.
    QCOMPARE(folderPermissions & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(folderPermissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                  | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    // One-shot pipes: gone once delivered.
    QVERIFY(!QFileInfo::exists(checkPipe));
    QVERIFY(!QFileInfo::exists(runPipe));
    // The check run must see the very bytes the real run gets, otherwise its verdict would say
    // nothing about the real run.
    QCOMPARE(configReceivedBy(events, checks[0].pid), expected);
    QCOMPARE(configReceivedBy(events, runs[0].pid), expected);

    // Both channels reach the views, each flagged as it came.
    const auto sawBatch = [&log](bool standardError, const char *text) {
        for (const auto &batch : std::as_const(log.output)) {
            if (batch.second == standardError && batch.first.contains(QLatin1String(text)))
                return true;
        }
        return false;
    };
    // Output is handed on in batches and may arrive after "started", so both lines are waited for
    // and not read at once.
    QTRY_VERIFY_WITH_TIMEOUT(sawBatch(false, "vessin-server started"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(sawBatch(true, "inbound/tun[tun-in]"), 5000);

    if (PrivateNetwork::active()) {
        QVERIFY(tunDeviceExists());
    }

    log.sequence.clear();
    manager->stop();
    QVERIFY(manager->isRunning()); // until the engine has ended
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    QCOMPARE(log.stops.first(), qMakePair(0, QProcess::NormalExit));
    QCOMPARE(log.sequence, QStringList({"running:false", "stopped"}));
    QVERIFY(!manager->isRunning());
    // One SIGTERM in the whole record, and it went to the real run: the check run had ended by
    // itself.
    QCOMPARE(eventsNamed(record(), "SIGTERM").size(), 1);
    QCOMPARE(eventsNamed(record(), "SIGTERM").first().pid, runs[0].pid);
    if (PrivateNetwork::active()) {
        QTRY_VERIFY(!tunDeviceExists());
    }
    QCOMPARE(log.failures, QStringList());
}

void EngineManagerTest::stopWhileIdleDoesNothing()
{
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->stop();
    // Leaves time for a signal or an engine that comes late; checking at once would miss anything
    // queued.
    QTest::qWait(300);
    QVERIFY(log.sequence.isEmpty());
    QVERIFY(record().isEmpty());
}

void EngineManagerTest::checkRunRefusalCarriesEngineText_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("useTemplate");
    QTest::addColumn<QString>("message");
    // The bare template has an empty proxy slot, which the engine refuses.
    QTest::newRow("invalid configuration") << QString() << true
                                           << QStringLiteral("vessin-server 配置校验失败：FATAL[0000] outbounds[0] "
                                                             "(proxy-out): missing server, server_port, password");
    QTest::newRow("engine refuses") << QStringLiteral("check-fail") << false
                                    << QStringLiteral("vessin-server 配置校验失败：FATAL[0000] check refused by "
                                                      "FAKE_ENGINE_MODE");
}

void EngineManagerTest::checkRunRefusalCarriesEngineText()
{
    QFETCH(QString, mode);
    QFETCH(bool, useTemplate);
    QFETCH(QString, message);
    setEngineBehaviour(mode);

    auto manager = makeManager();
    SignalLog log(manager.get());
    if (!useTemplate)
        QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    // Without a prepared configuration the start sends the file configPath names: the template.
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 15000);
    QCOMPARE(log.failures.first(), message);
    // The error text was already in place when startFailed arrived, so a view may read lastError()
    // in its handler. The sequence below shows the same order.
    QCOMPARE(log.lastErrorAtFailure.first(), message);
    QCOMPARE(manager->lastError(), message);
    QCOMPARE(log.sequence, QStringList({"starting:true", "starting:false", "lastError", "startFailed"}));
    QVERIFY(!manager->isStarting());
    QVERIFY(!manager->isRunning());
    // A refused check run ends the start: the real run is never launched.
    QVERIFY(startsOf(record(), "run").isEmpty());
    if (useTemplate) {
        QFile templateFile(":/data/config.json");
        QVERIFY(templateFile.open(QIODevice::ReadOnly));
        const QList<EngineEvent> checks = startsOf(record(), "check");
        // The template reaches the engine byte for byte, unlike a prepared configuration, which is
        // built from template and node.
        QCOMPARE(configReceivedBy(record(), checks.first().pid), templateFile.readAll());
    }
}

void EngineManagerTest::startSucceedsDespiteSlowOrUnusualEngines_data()
{
    QTest::addColumn<QString>("mode");
    // A script is a JSON list of steps: "sleep" waits so many milliseconds, "out" and "err" write
    // the text to standard output or standard error.
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("check opens the pipe after 1500 ms") << "check:delay-open:1500" << QByteArray();
    QTest::newRow("engine opens the pipe after 1500 ms") << "run:delay-open:1500" << QByteArray();
    // The start is recognised by the name sing-box as well, and with a time and level in front of
    // it.
    QTest::newRow("start line of the sing-box core")
        << QString() << QByteArray(R"([["out","+0800 2024-01-01 INFO sing-box started (0.05s)\n"]])");
    // The start line comes in two writes 300 ms apart, so recognising it can't rely on one read
    // holding the whole line.
    QTest::newRow("parenthesis in the next write")
        << QString() << QByteArray(R"([["sleep",300],["out","vessin-server started"],["sleep",300],["out","(0.05s)\n"]])");
    // Upper and lower case differ from the usual line and the channel is the other one; neither
    // may keep the start from being recognised.
    QTest::newRow("start line on standard error")
        << QString() << QByteArray(R"([["sleep",300],["err","INFO VESSIN-SERVER Started (tun)\n"]])");
}

void EngineManagerTest::startSucceedsDespiteSlowOrUnusualEngines()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, script);
    setEngineBehaviour(mode, script);

    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QCOMPARE(log.failures, QStringList());
    const QList<EngineEvent> runs = startsOf(record(), "run");
    QCOMPARE(runs.size(), 1);
    // A pipe opened late must still deliver the whole configuration, and the unusual start lines
    // must not lead to a second run.
    QCOMPARE(configReceivedBy(record(), runs.first().pid), expectedRuntimeConfig());
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

void EngineManagerTest::restartWhileRunningStartsAgainWithSameConfiguration()
{
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);

    // count() looks at this sequence, so after clearing it the next "started" can only be the
    // restart's.
    log.sequence.clear();
    QVERIFY(manager->restart());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    // Restarting a running engine is a full stop followed by a full start, and views see both
    // halves in this order.
    QCOMPARE(log.sequence,
             QStringList({"running:false", "stopped", "starting:true", "starting:false", "running:true", "started"}));
    QVERIFY(manager->isRunning());

    const QList<EngineEvent> events = record();
    const QList<EngineEvent> runs = startsOf(events, "run");
    const QList<EngineEvent> checks = startsOf(events, "check");
    QCOMPARE(runs.size(), 2);
    QCOMPARE(checks.size(), 2);
    // Two check runs and two real runs make four paths. A set drops duplicates, so a size of 4
    // proves that no pipe was used twice.
    const QSet<QString> pipes{checks[0].argv[2], checks[1].argv[2], runs[0].argv[2], runs[1].argv[2]};
    QCOMPARE(pipes.size(), 4);
    // prepareRuntimeConfig() was called once, so the restart has to carry the configuration over
    // by itself.
    QCOMPARE(configReceivedBy(events, runs[1].pid), expectedRuntimeConfig());
    QVERIFY(!processAlive(runs[0].pid));

    manager->stop();
    // 2, because the sequence was cleared before the restart: one "stopped" is the restart's, the
    // other comes from the stop above.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 2, 10000);
}

void EngineManagerTest::restartDuringCheckRunCompletesTheRestart()
{
    // Keeps the first check run waiting for 700 ms before it opens its pipe, so that restart()
    // falls into it.
    qputenv("FAKE_ENGINE_MODE", "check:delay-open:700");
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    waitForCheckRunUnderWay();

    QVERIFY(manager->restart());
    QVERIFY(manager->isStarting());
    // The first check run ends, its real run is skipped, and the restart follows.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QVERIFY(manager->isRunning());
    QVERIFY(!manager->isStarting());
    QCOMPARE(log.failures, QStringList());
    // No engine had reached running when the restart came, so there is no stop to report.
    QCOMPARE(log.count("stopped"), 0);
    const QList<EngineEvent> events = record();
    // One check run for the cancelled start and one for the restart, but a single real run.
    QCOMPARE(startsOf(events, "check").size(), 2);
    QCOMPARE(startsOf(events, "run").size(), 1);
    QCOMPARE(configReceivedBy(events, startsOf(events, "run").first().pid), expectedRuntimeConfig());

    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

qint64 EngineManagerTest::startUntilRealRunHasConfig(SingBoxManager *manager)
{
    // The second of silence before the start line is the window the callers need: the check run is
    // over, the engine has its configuration, and the manager is still starting.
    qputenv("FAKE_ENGINE_SCRIPT", R"([["sleep",1000],["out","vessin-server started (tun)\n"]])");
    if (!manager->prepareRuntimeConfig(shadowsocksNode()) || !manager->start())
        return 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        // This takes the first real run in the record, so the helper fits only a test that has had
        // none before. Until one appears, value(0) gives a default event and the loop goes on.
        const qint64 engine = startsOf(record(), "run").value(0).pid;
        if (!configReceivedBy(record(), engine).isEmpty())
            return engine;
        QTest::qWait(10);
    }
    return 0;
}

void EngineManagerTest::restartAfterCheckRunKeepsTheConfiguration()
{
    auto manager = makeManager();
    SignalLog log(manager.get());
    const qint64 first = startUntilRealRunHasConfig(manager.get());
    QVERIFY(first > 0);

    log.sequence.clear();
    QVERIFY(manager->restart());
    QVERIFY(manager->isStarting());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 20000);
    // No false failure, and the start stays a start throughout.
    QCOMPARE(log.failures, QStringList());
    // There is no second "starting:true" and no "stopped": the first engine is replaced without
    // the views seeing the start interrupted.
    QCOMPARE(log.sequence, QStringList({"starting:false", "running:true", "started"}));
    const QList<EngineEvent> runs = startsOf(record(), "run");
    QCOMPARE(runs.size(), 2);
    // The first engine must be gone and not left running beside its successor.
    QVERIFY(!processAlive(first));
    // The prepared configuration, not the template.
    QCOMPARE(configReceivedBy(record(), runs[1].pid), expectedRuntimeConfig());

    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

void EngineManagerTest::stopAfterRestartWhileRunningStaysStopped()
{
    // An engine that ends at once on SIGTERM could be gone before stop() is called; ignoring the
    // signal keeps the restart waiting for its end.
    qputenv("FAKE_ENGINE_MODE", "ignore-term");
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);

    // The engine takes its time to end (it is killed 250 ms after SIGTERM); the stop comes meanwhile.
    QVERIFY(manager->restart());
    // The stop has to cancel the start that the restart still has pending, although the engine is
    // already being ended.
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    // A start that wrongly survived the stop would need a moment to show, so the checks below wait
    // a second.
    QTest::qWait(1000);
    QVERIFY(!manager->isStarting());
    QVERIFY(!manager->isRunning());
    // The only check run is the first start's; the restart never got as far as its own.
    QCOMPARE(startsOf(record(), "check").size(), 1);
    QCOMPARE(log.count("started"), 1);
}

void EngineManagerTest::startRightAfterCancelReachesRunningOnce_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("old engine ends on SIGTERM") << QString();
    QTest::newRow("old engine ignores SIGTERM and is killed") << QStringLiteral("ignore-term");
}

void EngineManagerTest::startRightAfterCancelReachesRunningOnce()
{
    QFETCH(QString, mode);
    setEngineBehaviour(mode);
    auto manager = makeManager();
    SignalLog log(manager.get());
    const qint64 first = startUntilRealRunHasConfig(manager.get());
    QVERIFY(first > 0);

    // The user cancels and presses start again at once, while the engine is still ending.
    log.sequence.clear();
    manager->stop();
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    // start() came back while the old engine was still alive, so the two runs really overlap here
    // and the manager has to keep them apart.
    QVERIFY(processAlive(first));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 20000);
    QCOMPARE(log.failures, QStringList());
    // The first "starting:false" is the cancelled start's; the remaining four signals belong to
    // the new start. The old engine's exit adds nothing between them.
    QCOMPARE(log.sequence, QStringList({"starting:false", "starting:true", "starting:false", "running:true", "started"}));
    const QList<EngineEvent> runs = startsOf(record(), "run");
    QCOMPARE(runs.size(), 2);
    QVERIFY(!processAlive(first));
    QVERIFY(processAlive(runs[1].pid));
    QCOMPARE(configReceivedBy(record(), runs[1].pid), expectedRuntimeConfig());
    // The new run's check began only once the old engine had been asked to end.
    const QList<EngineEvent> events = record();
    const auto position = [&events](const QString &name, qint64 pid) {
        for (int i = 0; i < events.size(); ++i) {
            // Matched by the beginning of the name, because an engine that ignores the signal
            // records "SIGTERM-ignored" and both data rows must find it.
            if (events[i].event.startsWith(name) && events[i].pid == pid)
                return i;
        }
        return -1;
    };
    QVERIFY(position("SIGTERM", first) >= 0);
    // Positions in the record give the order of events: the old engine's SIGTERM comes before the
    // start of the second check run.
    QVERIFY(position("SIGTERM", first) < position("start", startsOf(events, "check").value(1).pid));

    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    // Gives a leftover start or a late failure the time to appear before the counts are checked.
    QTest::qWait(300);
    QCOMPARE(log.count("started"), 1);
    QCOMPARE(log.failures, QStringList());
}

void EngineManagerTest::stopDuringCheckRunSkipsTheRealRunSilently()
{
    qputenv("FAKE_ENGINE_MODE", "check:delay-open:700");
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    waitForCheckRunUnderWay();

    log.sequence.clear();
    manager->stop();
    QVERIFY(!manager->isStarting());
    // The views are told within stop() itself, without waiting for the check run to end.
    QCOMPARE(log.sequence, QStringList({"starting:false"}));
    // The stop leaves the check run alone: it still opens its pipe after the delay, reads the
    // configuration and ends on its own. Only then can the skipped real run be judged.
    QTRY_VERIFY_WITH_TIMEOUT(!configReceivedBy(record(), startsOf(record(), "check").first().pid).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(startsOf(record(), "check").first().pid), 10000);
    QTest::qWait(500);
    QCOMPARE(log.sequence, QStringList({"starting:false"}));
    QVERIFY(startsOf(record(), "run").isEmpty());
    QVERIFY(!manager->isRunning());

    // The controller is ready for the next start.
    qunsetenv("FAKE_ENGINE_MODE");
    // No new prepareRuntimeConfig() is needed. The engine refuses the bare template, so reaching
    // "started" shows that the prepared configuration outlived the cancelled start.
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

void EngineManagerTest::stopThenStartDuringCheckRunStillStarts_data()
{
    // Number of stop and start pairs that follow the first start.
    QTest::addColumn<int>("cancels");
    QTest::addColumn<bool>("quitAtTheEnd");
    QTest::newRow("stop, start") << 1 << false;
    QTest::newRow("stop, start, stop, start") << 2 << false;
    QTest::newRow("stop, start, quit") << 1 << true;
}

// The user changes their mind while the worker is still busy with the first
// check run: only the last start runs, and the starts cancelled before the
// worker reached them launch no engine at all.
void EngineManagerTest::stopThenStartDuringCheckRunStillStarts()
{
    QFETCH(int, cancels);
    QFETCH(bool, quitAtTheEnd);
    qputenv("FAKE_ENGINE_MODE", "check:delay-open:700");
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    waitForCheckRunUnderWay();

    for (int i = 0; i < cancels; ++i) {
        manager->stop();
        QVERIFY(manager->start());
    }
    QVERIFY(manager->isStarting());
    if (quitAtTheEnd) {
        // The quit has to drop the start still waiting behind the check run: one check run, no
        // real run and no failure are all that may remain.
        manager->shutdown();
        QCOMPARE(startsOf(record(), "check").size(), 1);
        QVERIFY(startsOf(record(), "run").isEmpty());
        QCOMPARE(log.failures, QStringList());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 20000);
    QVERIFY(manager->isRunning());
    QVERIFY(!manager->isStarting());
    QCOMPARE(log.failures, QStringList());
    // With two cancels start() was called three times. The first call made the check run already
    // under way and the last made the second; the middle one launched nothing, so the count is 2
    // in both rows.
    QCOMPARE(startsOf(record(), "check").size(), 2);
    QCOMPARE(startsOf(record(), "run").size(), 1);

    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

void EngineManagerTest::stopAfterCheckRunEndsTheStartSilently()
{
    // The engine takes its time to announce itself; the stop comes first.
    qputenv("FAKE_ENGINE_SCRIPT", R"([["sleep",3000],["out","vessin-server started (tun)\n"]])");
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    // Once the real run has its configuration, about three seconds remain before the engine would
    // announce itself, so the stop surely comes during the start.
    QTRY_VERIFY_WITH_TIMEOUT(!configReceivedBy(record(), startsOf(record(), "run").value(0).pid).isEmpty(), 15000);

    log.sequence.clear();
    manager->stop();
    QCOMPARE(log.sequence, QStringList({"starting:false"}));
    const qint64 engine = startsOf(record(), "run").first().pid;
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(engine), 5000);
    QTest::qWait(300);
    // The engine's exit after a cancelled start reaches the views neither as stop nor as failure.
    QCOMPARE(log.sequence, QStringList({"starting:false"}));
    // The engine was asked to end once, and the check run, which was already over, got no signal.
    QCOMPARE(eventsNamed(record(), "SIGTERM").size(), 1);
}

void EngineManagerTest::engineEndingWhileRunningIsItsFailureAndRemovesRoutes()
{
    qputenv("FAKE_ENGINE_MODE", "exit-after-ready:700");
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    // Checked without waiting: the route is already in place when "started" arrives.
    QCOMPARE(m_workspace.routeCalls(), QStringList({"add 203.0.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi"}));

    log.sequence.clear();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    // Nobody asked for it: the engine's failure, although it exited with 0.
    QCOMPARE(log.sequence, QStringList({"running:false", "lastError", "stopped", "engineFailed"}));
    QCOMPARE(log.stops.first(), qMakePair(0, QProcess::NormalExit));
    QCOMPARE(log.engineFailures, QStringList{QStringLiteral("vessin-server 意外退出（代码 0），加速已中断")});
    QCOMPARE(manager->lastError(), log.engineFailures.first());
    // The delete names the same network, gateway and device as the add, and it happens although
    // nobody called stop().
    QCOMPARE(m_workspace.routeCalls(),
             QStringList({"add 203.0.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi", "delete 203.0.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi"}));

    // The ended run took its configuration with it: the next start sends the template.
    qunsetenv("FAKE_ENGINE_MODE");
    QVERIFY(manager->start());
    // The refusal is what proves the point: with the old configuration still held, this start
    // would have succeeded.
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 15000);
    QVERIFY2(log.failures.first().startsWith("vessin-server 配置校验失败："), qPrintable(log.failures.first()));
}

void EngineManagerTest::onlyTheStopAskedForIsAStop_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("failure"); // empty for a stop
    QTest::addColumn<QString>("logged");
    QTest::newRow("the user's stop") << "stop" << "" << "[Engine] vessin-server 已停止 code=0 status=normal";
    QTest::newRow("ends by itself with 0")
        << "exit" << QStringLiteral("vessin-server 意外退出（代码 0），加速已中断")
        << QStringLiteral("[Engine] vessin-server 意外退出（代码 0），加速已中断 code=0 status=normal");
    QTest::newRow("told to end by someone else")
        << "SIGTERM" << QStringLiteral("vessin-server 意外退出（代码 0），加速已中断")
        << QStringLiteral("[Engine] vessin-server 意外退出（代码 0），加速已中断 code=0 status=normal");
    // For a process ended by a signal, QProcess gives the signal's number as exit code: SIGKILL is
    // 9, with CrashExit as status.
    QTest::newRow("killed") << "SIGKILL" << QStringLiteral("vessin-server 异常退出，加速已中断")
                            << QStringLiteral("[Engine] vessin-server 异常退出，加速已中断 code=9 status=crash");
}

// The end of a running engine is a stop only when the user asked for it; any
// other end is the engine's failure, whatever its exit code, and all of them
// reach the runtime log.
void EngineManagerTest::onlyTheStopAskedForIsAStop()
{
    QFETCH(QString, ending);
    QFETCH(QString, failure);
    QFETCH(QString, logged);
    // In this row the test does nothing after the start; the engine leaves by itself 300 ms after
    // its start line.
    if (ending == QLatin1String("exit"))
        qputenv("FAKE_ENGINE_MODE", "exit-after-ready:300");
    auto manager = makeManager();
    SignalLog log(manager.get());
    // Set up before the start, so the message about the start is caught too.
    MessageCapture messages;
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QCOMPARE(messages.matching(QStringLiteral("[Engine] vessin-server 已启动，加速通道已建立")).size(), 1);
    const qint64 engine = startsOf(record(), "run").first().pid;

    log.sequence.clear();
    if (ending == QLatin1String("stop"))
        manager->stop();
    // Sent straight to the engine's process, past the manager, as another program would do it.
    if (ending.startsWith(QLatin1String("SIG")))
        QCOMPARE(::kill(pid_t(engine), ending == QLatin1String("SIGKILL") ? SIGKILL : SIGTERM), 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    // engineFailed follows "stopped", so the sequence is given a moment to become complete before
    // it is compared.
    QTest::qWait(100);
    if (failure.isEmpty()) {
        QCOMPARE(log.sequence, QStringList({"running:false", "stopped"}));
        QCOMPARE(manager->lastError(), QString());
    } else {
        QCOMPARE(log.sequence, QStringList({"running:false", "lastError", "stopped", "engineFailed"}));
        QCOMPARE(log.engineFailures, QStringList{failure});
        QCOMPARE(manager->lastError(), failure);
    }
    // The three wordings exclude each other: their counts must add up to 1, so one end is never
    // logged as both a stop and a failure.
    QCOMPARE(messages.matching(QStringLiteral("[Engine] vessin-server 已停止")).size() +
                 messages.matching(QStringLiteral("[Engine] vessin-server 意外退出")).size() +
                 messages.matching(QStringLiteral("[Engine] vessin-server 异常退出")).size(),
             1);
    QVERIFY2(messages.matching(QStringLiteral("[Engine]")).contains(logged),
             qPrintable(messages.matching(QStringLiteral("[Engine]")).join(QLatin1Char('\n'))));
    // Besides that message, each end leaves one line with the process id, whichever way the engine
    // ended.
    QVERIFY(messages.matching(QStringLiteral("[Engine] vessin-server 进程已退出 pid=%1 code=").arg(engine)).size() == 1);
}

void EngineManagerTest::outputArrivesInBatchesPerChannel()
{
    // Timeline from the engine's start: alpha at 400 ms, a blank line at 430, beta and gamma at
    // 460, the start line at 860. Alpha and beta lie 60 ms apart and share a batch; the start line
    // comes 400 ms later and gets its own.
    qputenv("FAKE_ENGINE_SCRIPT", R"([["sleep",400],["out","alpha\n"],["sleep",30],["out","   \n"],)"
                                  R"(["sleep",30],["out","beta\n"],["err","gamma\n"],["sleep",400],)"
                                  R"(["out","vessin-server started (tun)\n"]])");
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(log.output.contains(qMakePair(QStringLiteral("vessin-server started (tun)"), false)), 5000);
    // The blank line between the two is dropped and so is the last line break, hence
    // "alpha\nbeta". Gamma isn't in it although it was written together with beta: channels aren't
    // mixed.
    QVERIFY2(log.output.contains(qMakePair(QStringLiteral("alpha\nbeta"), false)), "two reads within 100 ms form one batch");
    QVERIFY(log.output.contains(qMakePair(QStringLiteral("gamma"), true)));
    for (const auto &batch : std::as_const(log.output))
        QVERIFY(!batch.first.trimmed().isEmpty());

    // Nothing more reaches the views once a stop was asked for.
    const int before = int(log.output.size());
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    QCOMPARE(int(log.output.size()), before);
}

void EngineManagerTest::shutdownEndsRunningEngineAndRemovesRoutes()
{
    // With an engine that ignores SIGTERM, shutdown() can't succeed by asking alone; it has to go
    // on to kill.
    qputenv("FAKE_ENGINE_MODE", "ignore-term");
    auto manager = makeManager();
    SignalLog log(manager.get());
    // A network is used as given, while the single address is widened to its /16.
    manager->setRouteIpList({"198.51.100.0/24", "203.0.113.7"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    const qint64 engine = startsOf(record(), "run").first().pid;

    log.sequence.clear();
    manager->shutdown();
    // Blocking: the engine (which ignores SIGTERM) has been killed when shutdown returns.
    QVERIFY(!processAlive(engine));
    QVERIFY(!manager->isRunning());
    QVERIFY(!manager->isStarting());
    // A shutdown reports the end of the running state but sends no "stopped", unlike stop().
    QCOMPARE(log.sequence, QStringList({"running:false"}));
    QCOMPARE(eventsNamed(record(), "SIGTERM-ignored").size(), 1);
    QCOMPARE(m_workspace.routeCalls(),
             QStringList({"add 198.51.100.0/24 via 172.19.0.1 dev Microsoft-Wi-Fi", "add 203.0.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi",
                          "delete 203.0.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi", "delete 198.51.100.0/24 via 172.19.0.1 dev Microsoft-Wi-Fi"}));
}

void EngineManagerTest::shutdownWithoutWorkerThreadOnlyClearsConfiguration()
{
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    manager->shutdown();
    // A second call must be harmless, with nothing left for it to end.
    manager->shutdown();
    QVERIFY(log.sequence.isEmpty());
    // The prepared configuration is gone: a start sends the template, which the engine refuses.
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 15000);
    QVERIFY(log.failures.first().startsWith("vessin-server 配置校验失败："));
}

void EngineManagerTest::shutdownDuringAHungStartReturnsWithinItsBound_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("command");
    QTest::newRow("check run never ends") << "check:hang" << "check";
    QTest::newRow("engine opens its pipe and never reads") << "run:open-no-read" << "run";
}

void EngineManagerTest::shutdownDuringAHungStartReturnsWithinItsBound()
{
    QFETCH(QString, mode);
    QFETCH(QString, command);
    setEngineBehaviour(mode);
    auto manager = makeManager();
    // For the row that never reads: a configuration larger than the pipe's buffer keeps the
    // writing side blocked, while a small one would be taken in whole and the start would not hang
    // there.
    QVERIFY(manager->prepareRuntimeConfig(largeShadowsocksNode()));
    QVERIFY(manager->start());
    // Each row hangs in a different phase, so the wait is for the command that hangs; for "run"
    // the check run has already passed.
    QTRY_VERIFY_WITH_TIMEOUT(!startsOf(record(), command).isEmpty(), 15000);
    const qint64 engine = startsOf(record(), command).first().pid;

    // The worker is busy with the start; the GUI thread waits for it only so
    // long (3000 ms), then kills the engine itself and waits up to 2000 ms more.
    QElapsedTimer clock;
    clock.start();
    manager->shutdown();
    const qint64 elapsed = clock.elapsed();
    // Both waits together take at most 3000 + 2000 = 5000 ms, which leaves 1000 ms for a slow
    // machine.
    QVERIFY2(elapsed < 6000, qPrintable(QString::number(elapsed)));
    QVERIFY(!processAlive(engine));
    QVERIFY(!manager->isStarting());
    QVERIFY(!manager->isRunning());
}

void EngineManagerTest::startWhileStartingReturnsTrueAndDoesNothing()
{
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QCOMPARE(log.sequence, QStringList({"starting:true"}));
    QVERIFY(manager->start());
    // The same path makes an idle manager fail, as earlyFailuresKeepIdle() shows. True here means
    // that the path wasn't even read while a start was under way.
    QVERIFY(manager->startWithConfig(m_workspace.filePath("missing.json")));
    QCOMPARE(log.sequence, QStringList({"starting:true"}));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    // A start while running is accepted in the same way: it returns true and launches nothing, as
    // the counts below show.
    QVERIFY(manager->start());
    QCOMPARE(log.count("starting:true"), 1);
    QCOMPARE(startsOf(record(), "run").size(), 1);
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

void EngineManagerTest::earlyFailuresKeepIdle()
{
    auto manager = makeManager();
    SignalLog log(manager.get());

    manager->setExecutablePath(m_workspace.filePath("nowhere/vessin-server"));
    QVERIFY(!manager->start());
    // Read right after the call: these failures are reported before start() returns, not later
    // from the worker.
    QCOMPARE(log.failures.last(), QStringLiteral("未找到 vessin-server：") + m_workspace.filePath("nowhere/vessin-server"));
    QCOMPARE(manager->lastError(), log.failures.last());
    QCOMPARE(log.count("starting:true"), 0);
    manager->setExecutablePath(standInPath());

    QVERIFY(!manager->startWithConfig(m_workspace.filePath("missing.json")));
    QCOMPARE(log.failures.last(), QStringLiteral("无法读取 vessin-server 配置：") + m_workspace.filePath("missing.json"));

    // A plain file stands where the data folder's parent should be, so creating the folder fails
    // whatever rights the test runs with.
    QFile blocker(m_workspace.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    manager->setDataDirectory(m_workspace.filePath("blocker/data"));
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(!manager->start());
    QCOMPARE(log.failures.last(), QStringLiteral("无法创建 vessin-server 数据目录：") + m_workspace.filePath("blocker/data"));
    QCOMPARE(log.count("starting:true"), 0);
    QCOMPARE(log.sequence.last(), QStringLiteral("startFailed"));
    // None of the three failures got as far as launching an engine, not even for the check run.
    QVERIFY(record().isEmpty());

    // A start that fails before the engine was asked keeps the prepared configuration.
    manager->setDataDirectory(m_workspace.filePath("data"));
    // No new prepareRuntimeConfig() here. The engine must receive the configuration prepared
    // before the failed start, which the comparison below confirms.
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QCOMPARE(configReceivedBy(record(), startsOf(record(), "run").first().pid), expectedRuntimeConfig());
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);

    // A configuration the builder refuses leaves its message and changes nothing else.
    log.sequence.clear();
    QVERIFY(!manager->prepareRuntimeConfig(R"({"outbounds":[]})"));
    QCOMPARE(manager->lastError(), QStringLiteral("服务器线路配置缺少 outbounds"));
    // Only the error text changes; startFailed isn't sent, since no start was asked for.
    QCOMPARE(log.sequence, QStringList({"lastError"}));
}

void EngineManagerTest::pathSettersTrimAndIgnoreBlanks()
{
    auto manager = makeManager();
    QSignalSpy paths(manager.get(), &SingBoxManager::pathsChanged);
    QCOMPARE(manager->configPath(), QStringLiteral(":/data/config.json"));

    const QString file = m_workspace.filePath("own-config.json");
    QFile config(file);
    QVERIFY(config.open(QIODevice::WriteOnly));
    // A complete configuration, because this file is later used for a real start and has to pass
    // the check run.
    config.write(expectedRuntimeConfig());
    config.close();
    // Written with backslashes, and with blanks around it in the next call, to show that the
    // setter brings both back to the plain path.
    QString written = QString(file).replace('/', '\\');
    manager->setConfigPath("  " + written + "  ");
    QCOMPARE(manager->configPath(), file);
    QCOMPARE(paths.count(), 1);
    // Four calls that change nothing: a blank path, the present configuration path, the present
    // executable and a tab. pathsChanged must stay at the one signal from the real change.
    manager->setConfigPath("   ");
    manager->setConfigPath(file);
    manager->setExecutablePath(manager->executablePath());
    manager->setDataDirectory("\t");
    QCOMPARE(paths.count(), 1);

    // A path given to startWithConfig wins over a prepared configuration.
    SignalLog log(manager.get());
    // A different node than the one behind the file, so the bytes the engine receives tell which
    // of the two configurations was used.
    QVERIFY(manager->prepareRuntimeConfig(R"({"outbounds":[{"type":"vless","server":"198.51.100.9","server_port":443,"uuid":"u-1"}]})"));
    // The blanks around the path are trimmed here as they are in setConfigPath().
    QVERIFY(manager->startWithConfig(" " + file + " "));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QCOMPARE(configReceivedBy(record(), startsOf(record(), "run").first().pid), expectedRuntimeConfig());
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

PRIVATE_NETWORK_TEST_MAIN(EngineManagerTest)

#include "tst_enginemanager.moc"
