// The configuration pipe on its own: its name and place, the reader check and
// the handover to real reader processes.

#include "platform/ConfigPipe.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class ConfigPipeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pipeIsPrivateFifoWithFreshName();
    void readerReceivesExactBytesThenEnd_data();
    void readerReceivesExactBytesThenEnd();
    void readerThatIsNotTheEngineIsRefused();
    void engineEndingWithoutReadingIsReported();
    void engineNeverOpeningTimesOut();
    void readerLeavingEarlyFailsTheWrite();
    void runtimeFolderMustBePrivate_data();
    void runtimeFolderMustBePrivate();

private:
    // A reader process: the shell replaced by cat (so the reader is the process itself).
    void startReader(QProcess &process, const QString &pipePath, const QString &outputPath, double delaySeconds = 0);

    QTemporaryDir m_work;
};

void ConfigPipeTest::initTestCase()
{
    QVERIFY(m_work.isValid());
}

void ConfigPipeTest::startReader(QProcess &process, const QString &pipePath, const QString &outputPath,
                                 double delaySeconds)
{
    process.start("/bin/sh", {"-c", QStringLiteral("sleep %1; exec cat \"$0\" > \"$1\"").arg(delaySeconds), pipePath,
                              outputPath});
    QVERIFY(process.waitForStarted(5000));
}

void ConfigPipeTest::pipeIsPrivateFifoWithFreshName()
{
    ConfigPipe first;
    ConfigPipe second;
    int error = -1;
    QVERIFY(first.create(&error));
    QVERIFY(second.create(&error));
    QVERIFY(first.path() != second.path());

    const QString runtimeDirectory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QRegularExpression form(QStringLiteral("^%1/vessin-[^/]+/vessin-config-[0-9a-f]{32}$")
                                      .arg(QRegularExpression::escape(runtimeDirectory)));
    QVERIFY2(form.match(first.path()).hasMatch(), qPrintable(first.path()));

    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(first.path()).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(first.path()).absolutePath()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(QFileInfo(first.path()).absolutePath(), ConfigPipe::privateDirectory());

    const QString path = first.path();
    first.close();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(first.path().isEmpty());
}

void ConfigPipeTest::readerReceivesExactBytesThenEnd_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<double>("delaySeconds");
    QTest::newRow("small configuration") << QByteArray(R"({"outbounds":[{"type":"direct"}]})") << 0.0;
    QByteArray large(300 * 1024, Qt::Uninitialized);
    for (char &c : large)
        c = char(QRandomGenerator::global()->bounded(256));
    QTest::newRow("larger than the pipe's buffer, binary") << large << 0.0;
    QTest::newRow("reader opens 1500 ms late") << QByteArray("late but welcome") << 1.5;
    QTest::newRow("empty configuration") << QByteArray() << 0.0;
}

void ConfigPipeTest::readerReceivesExactBytesThenEnd()
{
    QFETCH(QByteArray, data);
    QFETCH(double, delaySeconds);
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    const QString output = m_work.filePath(QStringLiteral("received-%1").arg(QTest::currentDataTag()));
    QProcess reader;
    startReader(reader, pipe.path(), output, delaySeconds);

    const ConfigPipe::Delivery delivery = pipe.deliver(reader.processId(), data);
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::Delivered));
    pipe.close();
    // cat only ends at the end of the data: the write end is closed.
    QVERIFY(reader.waitForFinished(5000));
    QCOMPARE(reader.exitCode(), 0);
    QFile received(output);
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), data);
}

void ConfigPipeTest::readerThatIsNotTheEngineIsRefused()
{
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    const QString output = m_work.filePath("foreign");
    QProcess engine;
    // The shell stays and its child reads the pipe.
    engine.start("/bin/sh", {"-c", "cat \"$0\" > \"$1\"; sleep 5", pipe.path(), output});
    QVERIFY(engine.waitForStarted(5000));

    const ConfigPipe::Delivery delivery = pipe.deliver(engine.processId(), "secret configuration");
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::ForeignReader));
    QCOMPARE(delivery.errorCode, 5);
    pipe.close();
    // The stranger got nothing.
    QTRY_VERIFY(QFileInfo::exists(output));
    QTest::qWait(100);
    QCOMPARE(QFileInfo(output).size(), 0);
    engine.kill();
    engine.waitForFinished(2000);
}

void ConfigPipeTest::engineEndingWithoutReadingIsReported()
{
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    QProcess engine;
    engine.start("/bin/sh", {"-c", "sleep 0.2"});
    QVERIFY(engine.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    const ConfigPipe::Delivery delivery = pipe.deliver(engine.processId(), "never read");
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::EngineGone));
    QVERIFY(clock.elapsed() < ConfigPipe::readerWaitMilliseconds);
    engine.waitForFinished(2000);
}

void ConfigPipeTest::engineNeverOpeningTimesOut()
{
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    QProcess engine;
    engine.start("/bin/sh", {"-c", "sleep 10"});
    QVERIFY(engine.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    const ConfigPipe::Delivery delivery = pipe.deliver(engine.processId(), "never read");
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::TimedOut));
    QVERIFY(clock.elapsed() >= ConfigPipe::readerWaitMilliseconds - 10);
    engine.kill();
    engine.waitForFinished(2000);
}

void ConfigPipeTest::readerLeavingEarlyFailsTheWrite()
{
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    QProcess engine;
    // Reads a little, then goes away with the pipe's read end.
    engine.start("/bin/sh", {"-c", "exec head -c 16 \"$0\" > /dev/null", pipe.path()});
    QVERIFY(engine.waitForStarted(5000));
    const QByteArray data(4 * 1024 * 1024, 'x');
    // Without SIGPIPE being ignored, this would end the test process.
    const ConfigPipe::Delivery delivery = pipe.deliver(engine.processId(), data);
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::WriteFailed));
    QCOMPARE(delivery.errorCode, 32);
    QVERIFY(engine.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(ConfigPipeTest)

#include "tst_configpipe.moc"

void ConfigPipeTest::runtimeFolderMustBePrivate_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("usesRuntimeFolder");
    QTest::newRow("0700 is used") << 0700 << true;
    QTest::newRow("0755 is not") << 0755 << false;
    QTest::newRow("0733 is not") << 0733 << false;
}

void ConfigPipeTest::runtimeFolderMustBePrivate()
{
    QFETCH(int, mode);
    QFETCH(bool, usesRuntimeFolder);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QString runtime = m_work.filePath(QStringLiteral("runtime-%1").arg(mode, 0, 8));
    QVERIFY(QDir().mkpath(runtime));
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(mode)), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    // A private folder that has gone is made again, in a place that is ours.
    const QString previous = ConfigPipe::privateDirectory();
    QVERIFY(previous.isEmpty() || QDir().rmdir(previous));
    ConfigPipe pipe;
    int error = 0;
    QVERIFY2(pipe.create(&error), qPrintable(QString::number(error)));
    const QString folder = QFileInfo(pipe.path()).absolutePath();
    QCOMPARE(QFileInfo(folder).absolutePath() == QFileInfo(runtime).absoluteFilePath(), usesRuntimeFolder);
    if (!usesRuntimeFolder)
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    pipe.close();
    QVERIFY(QDir().rmdir(folder));
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}
