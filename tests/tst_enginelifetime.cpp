// The engine and the program's life, with the program's backend in a child
// process (vessin-enginehost) and the stand-in as its engine: SIGTERM ends the
// program even while a start hangs, and a program killed outright takes its
// engine with it, the check run's as well.

#include "support/EngineTestKit.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <csignal>

using namespace EngineTestKit;

class EngineLifetimeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sigtermEndsTheProgramDuringAHungStart_data();
    void sigtermEndsTheProgramDuringAHungStart();
    void killedProgramTakesItsEngineAlong_data();
    void killedProgramTakesItsEngineAlong();

private:
    // Starts the host with the node configuration and waits until the engine
    // of the given command ("check" or "run") has started; its process id.
    qint64 startHostUntilEngine(ProgramRun &host, const QByteArray &node, const QString &command);

    EngineWorkspace m_workspace;
};

void EngineLifetimeTest::initTestCase()
{
    QVERIFY(m_workspace.isValid());
    QVERIFY2(QFileInfo(standInPath()).isExecutable(), qPrintable(standInPath()));
    // No namespace here: the engine leaves the machine's interfaces alone.
    qputenv("FAKE_ENGINE_TUN", "off");
}

void EngineLifetimeTest::init()
{
    m_workspace.beginTest();
}

void EngineLifetimeTest::cleanup()
{
    QVERIFY2(waitForEnginesGone(m_workspace.recordPath()), "an engine process outlived its program");
}

qint64 EngineLifetimeTest::startHostUntilEngine(ProgramRun &host, const QByteArray &node, const QString &command)
{
    // The data tag names the node file, so this helper needs a test with data rows; a second call
    // in the same row writes the same file again.
    const QString nodePath = m_workspace.filePath(QStringLiteral("node-%1.json").arg(QTest::currentDataTag()));
    QFile file(nodePath);
    // 0 stands for every failure here, which is why callers test for a process id above 0 and
    // print the host's log.
    if (!file.open(QIODevice::WriteOnly) || file.write(node) != node.size())
        return 0;
    file.close();
    host.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/vessin-enginehost"));
    if (!host.start({standInPath(), m_workspace.filePath(QStringLiteral("data")), nodePath})
        || !host.waitForLog(QStringLiteral("[EngineHost] start requested")))
        return 0;
    QElapsedTimer clock;
    clock.start();
    while (startsOf(m_workspace.record(), command).isEmpty() && clock.elapsed() < 15000)
        QTest::qWait(20);
    // value(0) gives a default event instead of reading past an empty list when no engine has
    // started within 15 s.
    return startsOf(m_workspace.record(), command).value(0).pid;
}

void EngineLifetimeTest::sigtermEndsTheProgramDuringAHungStart_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("command");
    QTest::newRow("engine opens its pipe and never reads") << "run:open-no-read" << "run";
    QTest::newRow("check run opens its pipe and never reads") << "check:open-no-read" << "check";
    QTest::newRow("check run never ends") << "check:hang" << "check";
}

void EngineLifetimeTest::sigtermEndsTheProgramDuringAHungStart()
{
    QFETCH(QString, mode);
    QFETCH(QString, command);
    setEngineBehaviour(mode);
    ProgramRun host(TestEnvironment::freshHome());
    // A pipe's buffer takes a small configuration even when nobody reads it. Only one larger than
    // the buffer keeps the writer waiting, which the open-no-read rows depend on.
    const qint64 engine = startHostUntilEngine(host, largeShadowsocksNode(), command);
    QVERIFY2(engine > 0, qPrintable(host.log()));
    // The start event shows only that the engine was launched; the pause lets the start get
    // further before the signal comes.
    QTest::qWait(200);

    QElapsedTimer clock;
    clock.start();
    QVERIFY2(host.terminate(15000), qPrintable(host.log()));
    // A process that dies of an unhandled SIGTERM is reported as CrashExit, so a normal exit with
    // 0 shows that the host caught the signal and left in order.
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    QVERIFY2(host.log().contains(QStringLiteral("[EngineHost] ended")), qPrintable(host.log()));
    QVERIFY(!processAlive(engine));
    qInfo("ended %lld ms after SIGTERM", clock.elapsed());
}

void EngineLifetimeTest::killedProgramTakesItsEngineAlong_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("command");
    QTest::newRow("during the check run") << "check:hang" << "check";
    QTest::newRow("before the start line") << "no-ready" << "run";
}

void EngineLifetimeTest::killedProgramTakesItsEngineAlong()
{
    QFETCH(QString, mode);
    QFETCH(QString, command);
    setEngineBehaviour(mode);
    ProgramRun host(TestEnvironment::freshHome());
    const qint64 engine = startHostUntilEngine(host, shadowsocksNode(), command);
    QVERIFY2(engine > 0, qPrintable(host.log()));
    // Waits until the engine has read its configuration, so the kill comes after delivery and not
    // while the pipe is still being written.
    QTRY_VERIFY_WITH_TIMEOUT(!configReceivedBy(m_workspace.record(), engine).isEmpty(), 10000);

    // SIGKILL can't be caught: no handler or destructor of the host runs, so the engine's end
    // can't depend on the host's own shutdown code.
    QCOMPARE(::kill(pid_t(host.processId()), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(engine), 5000);

    // Its private pipe folder is left behind; the next run removes it.
    const QStringList left = QDir(host.home() + QStringLiteral("/runtime"))
                                 .entryList({QStringLiteral("vessin-*")}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(left.size(), 1);
    const QString removed = host.home() + QStringLiteral("/runtime/") + left.first();
    // The same home gives the second host the same runtime folder, where the leftover lies.
    ProgramRun next(host.home());
    QVERIFY(startHostUntilEngine(next, shadowsocksNode(), command) > 0);
    QVERIFY2(next.waitForLog(QStringLiteral("[Engine] 已删除上次运行遗留的配置管道目录 path=") + removed),
             qPrintable(next.log()));
    QVERIFY(!QFileInfo::exists(removed));
    QVERIFY(next.terminate(15000));
}

QTEST_GUILESS_MAIN(EngineLifetimeTest)
#include "tst_enginelifetime.moc"
