// What the configuration hand-over adds to an engine start: a reader process
// spawned to read a small configuration from a regular file, beside the same
// process reading it through the configuration pipe. The difference is the
// hand-over's own cost (waiting for the reader, checking it, writing).

#include "platform/ConfigPipe.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class ConfigPipeBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void spawnReadingAFile();
    void spawnReadingThePipe();

private:
    static QByteArray configuration() { return QByteArray(4096, 'c'); }
    static void startReader(QProcess &reader, const QString &path);

    QTemporaryDir m_work;
    QString m_filePath;
};

void ConfigPipeBenchmark::initTestCase()
{
    QVERIFY(m_work.isValid());
    m_filePath = m_work.filePath(QStringLiteral("config.json"));
    QFile file(m_filePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(configuration());
}

void ConfigPipeBenchmark::startReader(QProcess &reader, const QString &path)
{
    reader.setStandardOutputFile(QProcess::nullDevice());
    reader.start(QStringLiteral("/bin/cat"), {path});
    QVERIFY(reader.waitForStarted(5000));
}

// The raw cost of a start: spawn, the reader opens and reads its file, exit.
void ConfigPipeBenchmark::spawnReadingAFile()
{
    QBENCHMARK {
        QProcess reader;
        startReader(reader, m_filePath);
        QVERIFY(reader.waitForFinished(5000));
    }
}

// The same start with the configuration handed over through the pipe.
void ConfigPipeBenchmark::spawnReadingThePipe()
{
    QBENCHMARK {
        ConfigPipe pipe;
        int error = 0;
        QVERIFY(pipe.create(&error));
        QProcess reader;
        startReader(reader, pipe.path());
        QCOMPARE(int(pipe.deliver(reader.processId(), configuration()).outcome), int(ConfigPipe::Outcome::Delivered));
        pipe.close();
        QVERIFY(reader.waitForFinished(5000));
    }
}

QTEST_GUILESS_MAIN(ConfigPipeBenchmark)
#include "tst_configpipebenchmark.moc"
