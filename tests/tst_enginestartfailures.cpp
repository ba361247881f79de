// Every way the engine can fail a start, with the real stand-in as the engine:
// the message the views get, and that no engine process is left behind.

#include "engine/RuntimeConfigBuilder.h"
#include "engine/SingBoxManager.h"
#include "support/EngineTestKit.h"
#include "support/MessageCapture.h"
#include "support/JsonFixture.h"
#include "support/PrivateNetwork.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace EngineTestKit;

class EngineStartFailuresTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startFailsWithMessage_data();
    void startFailsWithMessage();
    void startTimeOutTerminatesThenKills();
    void engineThatNeverReadsFailsWithinTheStartBudget_data();
    void engineThatNeverReadsFailsWithinTheStartBudget();
    void stopEndsAnEngineThatNeverReadsThenStartsAgain();
    void malformedStartRequestsAreReported_data();
    void malformedStartRequestsAreReported();
    void unstartableEngineProgramFailsTheCheckRun();
    void engineRefusesAnInvalidTunName_data();
    void engineRefusesAnInvalidTunName();

private:
    std::unique_ptr<SingBoxManager> makeManager() const { return m_workspace.makeManager(); }

    EngineWorkspace m_workspace;
};

void EngineStartFailuresTest::initTestCase()
{
    QVERIFY(m_workspace.isValid());
    QVERIFY2(QFileInfo(standInPath()).isExecutable(), qPrintable(standInPath()));
    PrivateNetwork::keepEngineOffTheMachine();
}

void EngineStartFailuresTest::init()
{
    m_workspace.beginTest();
}

void EngineStartFailuresTest::cleanup()
{
    QVERIFY2(waitForEnginesGone(m_workspace.recordPath()), "an engine process outlived its test");
}

void EngineStartFailuresTest::startFailsWithMessage_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("messages"); // the first is expected; others are allowed alternatives
    QTest::addColumn<bool>("realRunLaunched");

    QTest::newRow("check run never opens the pipe")
        << "check:never-open" << QByteArray() << QStringList{"vessin-server 读取内存配置超时"} << false;
    QTest::newRow("check run exits at once")
        << "check:exit-at-once" << QByteArray() << QStringList{"vessin-server 未读取内存配置便已退出"} << false;
    QTest::newRow("another process reads the check run's pipe")
        << "check:foreign-reader" << QByteArray() << QStringList{"连接配置管道失败（错误 5）"} << false;
    QTest::newRow("check run never ends")
        << "check:hang" << QByteArray() << QStringList{"vessin-server 配置校验超时"} << false;
    QTest::newRow("engine exits before the start line")
        << "exit-before-ready:3" << QByteArray() << QStringList{"vessin-server 在建立加速通道前已退出（代码 3）"} << true;
    QTest::newRow("engine crashes before the start line")
        << "crash" << QByteArray() << QStringList{"vessin-server 在建立加速通道时异常退出"} << true;
    // The hand-over's own failure, not the exit of the engine killed after it.
    QTest::newRow("engine never opens the pipe")
        << "run:never-open" << QByteArray() << QStringList{"vessin-server 读取内存配置超时"} << true;
    QTest::newRow("engine exits at once")
        << "run:exit-at-once:4" << QByteArray() << QStringList{"vessin-server 未读取内存配置便已退出"} << true;
    QTest::newRow("engine never prints the start line")
        << "no-ready" << QByteArray() << QStringList{"vessin-server 启动超时，未建立 TUN 通道"} << true;
    // The start has failed by then: a start line that follows reaches nobody.
    QTest::newRow("start line only once the timed-out engine is told to end")
        << "no-ready,ready-on-term" << QByteArray() << QStringList{"vessin-server 启动超时，未建立 TUN 通道"} << true;
    // "started" must be followed by a blank or "(" in the same write.
    QTest::newRow("start line ends with the write")
        << QString() << QByteArray(R"([["out","vessin-server started\n"],["sleep",300],["out","ready\n"]])")
        << QStringList{"vessin-server 启动超时，未建立 TUN 通道"} << true;
}

void EngineStartFailuresTest::startFailsWithMessage()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, messages);
    QFETCH(bool, realRunLaunched);
    setEngineBehaviour(mode, script);

    auto manager = makeManager();
    SignalLog log(manager.get());
    MessageCapture logged;
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 20000);
    QVERIFY2(messages.contains(log.failures.first()), qPrintable(log.failures.first()));
    QCOMPARE(log.lastErrorAtFailure.first(), log.failures.first());
    QVERIFY(!manager->isStarting());
    QVERIFY(!manager->isRunning());
    QCOMPARE(startsOf(m_workspace.record(), "run").isEmpty(), !realRunLaunched);

    // The engine is ended, and its end does not reach the views a second time.
    QVERIFY(waitForEnginesGone(m_workspace.recordPath()));
    QTest::qWait(400);
    QCOMPARE(log.failures.size(), 1);
    QCOMPARE(log.count("started"), 0);
    QCOMPARE(log.count("stopped"), 0);
    QCOMPARE(log.sequence.last(), QStringLiteral("startFailed"));

    // The runtime log has the start, the failure and the engine's end with its exit code.
    QCOMPARE(logged.matching(QStringLiteral("[Engine] 正在启动 vessin-server path=")).size(), 1);
    QCOMPARE(logged.matching(QStringLiteral("[Engine] vessin-server 启动失败：")),
             QStringList{QStringLiteral("[Engine] vessin-server 启动失败：") + log.failures.first()});
    const QStringList ends = logged.matching(QStringLiteral("[Engine] vessin-server 进程已退出 pid="));
    if (!realRunLaunched) {
        QVERIFY(ends.isEmpty());
        return;
    }
    const qint64 engine = startsOf(m_workspace.record(), "run").first().pid;
    QCOMPARE(ends.size(), 1);
    QVERIFY2(ends.first().startsWith(QStringLiteral("[Engine] vessin-server 进程已退出 pid=%1 code=").arg(engine)),
             qPrintable(ends.first()));
    if (mode == QLatin1String("exit-before-ready:3"))
        QVERIFY2(ends.first().endsWith(QStringLiteral(" code=3 status=normal")), qPrintable(ends.first()));
    if (mode == QLatin1String("crash"))
        QVERIFY2(ends.first().endsWith(QStringLiteral(" status=crash")), qPrintable(ends.first()));
}

void EngineStartFailuresTest::startTimeOutTerminatesThenKills()
{
    qputenv("FAKE_ENGINE_MODE", "no-ready,ignore-term");
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    while (startsOf(m_workspace.record(), "run").isEmpty() && sinceLaunch.elapsed() < 15000)
        QTest::qWait(2);
    sinceLaunch.start();
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 20000);
    // Not early (a coarse timer may fire up to 400 ms early); the engine was
    // launched a little before its start event was seen here.
    QVERIFY2(sinceLaunch.elapsed() >= 7900, qPrintable(QString::number(sinceLaunch.elapsed())));
    QCOMPARE(log.failures.first(), QStringLiteral("vessin-server 启动超时，未建立 TUN 通道"));
    const qint64 engine = startsOf(m_workspace.record(), "run").first().pid;
    // Asked to terminate, which it ignores, then killed 250 ms later.
    QTRY_COMPARE_WITH_TIMEOUT(eventsNamed(m_workspace.record(), "SIGTERM-ignored").size(), 1, 5000);
    QCOMPARE(eventsNamed(m_workspace.record(), "SIGTERM-ignored").first().pid, engine);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(engine), 5000);
    QTest::qWait(300);
    QCOMPARE(log.failures.size(), 1);
    QCOMPARE(log.count("stopped"), 0);
}

void EngineStartFailuresTest::engineThatNeverReadsFailsWithinTheStartBudget_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("realRunLaunched");
    QTest::newRow("check run") << "check:open-no-read" << false;
    QTest::newRow("real run") << "run:open-no-read" << true;
}

// The configuration is larger than the pipe's buffer, so the hand-over can
// only end by the engine reading it or by its deadline.
void EngineStartFailuresTest::engineThatNeverReadsFailsWithinTheStartBudget()
{
    QFETCH(QString, mode);
    QFETCH(bool, realRunLaunched);
    setEngineBehaviour(mode);
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(largeShadowsocksNode()));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 20000);
    QCOMPARE(log.failures.first(), QStringLiteral("vessin-server 读取内存配置超时"));
    // Before the 8000 ms start time-out would have fired.
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(startsOf(m_workspace.record(), "run").isEmpty(), !realRunLaunched);
    QVERIFY(waitForEnginesGone(m_workspace.recordPath()));
    QTest::qWait(300);
    QCOMPARE(log.failures.size(), 1);
    QCOMPARE(log.sequence.last(), QStringLiteral("startFailed"));
}

void EngineStartFailuresTest::stopEndsAnEngineThatNeverReadsThenStartsAgain()
{
    setEngineBehaviour(QStringLiteral("run:open-no-read"));
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(largeShadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_VERIFY_WITH_TIMEOUT(!startsOf(m_workspace.record(), "run").isEmpty(), 15000);
    QTest::qWait(200);

    log.sequence.clear();
    manager->stop();
    QVERIFY(!manager->isStarting());
    QVERIFY(waitForEnginesGone(m_workspace.recordPath(), 6000));
    QTest::qWait(300);
    // The cancelled start stays silent.
    QCOMPARE(log.sequence, QStringList({"starting:false"}));

    qunsetenv("FAKE_ENGINE_MODE");
    QVERIFY(manager->prepareRuntimeConfig(largeShadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 20000);
    QCOMPARE(log.failures, QStringList());
    const QList<EngineEvent> runs = startsOf(m_workspace.record(), "run");
    QCOMPARE(runs.size(), 2);
    // The whole configuration, with its large password, reached the new engine.
    QVERIFY(configReceivedBy(m_workspace.record(), runs[1].pid).contains(QByteArray(256 * 1024, 'p')));
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

void EngineStartFailuresTest::malformedStartRequestsAreReported_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty configuration") << QStringList{"run", "-c", "<memory>"} << QByteArray()
                                         << QStringLiteral("vessin-server 启动配置为空");
    QTest::newRow("nothing after -c") << QStringList{"run", "-c"} << QByteArray("{}")
                                      << QStringLiteral("vessin-server 启动参数缺少配置入口");
    QTest::newRow("no -c") << QStringList{"run", "-C", "x"} << QByteArray("{}")
                           << QStringLiteral("vessin-server 启动参数缺少配置入口");
}

void EngineStartFailuresTest::malformedStartRequestsAreReported()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, config);
    QFETCH(QString, message);
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    // Only a malformed request that reaches the worker ahead of a real start
    // finds the controller starting, so its report is the one the views see;
    // it bears the number of that start, the first of a fresh controller.
    emit manager->startRequested(1, standInPath(), arguments, QFileInfo(standInPath()).absolutePath(), config);
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 15000);
    QCOMPARE(log.failures.first(), message);
    QCOMPARE(manager->lastError(), message);
    QVERIFY(startsOf(m_workspace.record(), "check").size() <= 1);
    // The real start, now cancelled, is ended when it announces itself.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 15000);
    QVERIFY(!manager->isRunning());
    // Its exit is a stop, not a second failure over the first one's report.
    QCOMPARE(log.count("engineFailed"), 0);
    QCOMPARE(manager->lastError(), message);
}

// A file that is there but cannot be run (no execute bit, even for root).
void EngineStartFailuresTest::unstartableEngineProgramFailsTheCheckRun()
{
    QFile program(m_workspace.filePath("not-executable/vessin-server"));
    QVERIFY(QDir().mkpath(QFileInfo(program).absolutePath()));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nexit 0\n");
    program.close();
    QVERIFY(program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setExecutablePath(program.fileName());
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 15000);
    QVERIFY2(log.failures.first().startsWith(QStringLiteral("vessin-server 配置校验进程启动失败：")),
             qPrintable(log.failures.first()));
    QVERIFY(log.failures.first().size() > QStringLiteral("vessin-server 配置校验进程启动失败：").size());
    QVERIFY(!manager->isStarting());
    QTest::qWait(300);
    QCOMPARE(log.failures.size(), 1);
    QCOMPARE(log.sequence.last(), QStringLiteral("startFailed"));
}

void EngineStartFailuresTest::engineRefusesAnInvalidTunName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blank") << "Microsoft Wi-Fi";
    QTest::newRow("16 bytes") << "abcdefghijklmnop";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("colon") << "a:b";
    QTest::newRow("two dots") << "..";
}

// As a real engine does, the stand-in cannot bring up a device under a name the
// system refuses: the configuration built by the program never has one.
void EngineStartFailuresTest::engineRefusesAnInvalidTunName()
{
    QFETCH(QString, name);
    RuntimeConfigBuilder::Result built;
    QVERIFY(RuntimeConfigBuilder::build(QStringLiteral(":/data/config.json"), shadowsocksNode(), &built, nullptr));
    QJsonObject config = QJsonDocument::fromJson(built.runtimeConfig).object();
    QCOMPARE(built.tunInterfaceName, QStringLiteral("Microsoft-Wi-Fi"));
    JsonFixture::setInFirst(&config, "inbounds", "interface_name", name);
    QFile file(m_workspace.filePath("invalid-tun-name.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(config).toJson());
    file.close();

    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(manager->startWithConfig(file.fileName()));
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 15000);
    QCOMPARE(log.failures.first(), QStringLiteral("vessin-server 在建立加速通道前已退出（代码 1）"));
    const QString refusal = QStringLiteral("invalid interface name \"%1\"").arg(name);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(log.output.cbegin(), log.output.cend(),
                                         [&refusal](const auto &batch) { return batch.first.contains(refusal); }),
                             5000);
}

PRIVATE_NETWORK_TEST_MAIN(EngineStartFailuresTest)

#include "tst_enginestartfailures.moc"
