// What the configuration hand-over adds to an engine start: a reader process
// spawned to read a small configuration from a regular file (the raw spawn
// cost), beside the same process reading it through the configuration pipe.
// The two alternate, so that a busy machine weighs on both alike; the medians
// and their difference, the hand-over's own cost, are printed. Not a timed
// assertion: run it on its own for figures.

#include "platform/ConfigPipe.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

constexpr int rounds = 300;

QByteArray configuration()
{
    return QByteArray(4096, 'c');
}

double median(QList<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds.at(nanoseconds.size() / 2)) / 1e6;
}

double percentile90(QList<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds.at(nanoseconds.size() * 9 / 10)) / 1e6;
}

} // namespace

class ConfigPipeBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void handOverBesideRawSpawn();

private:
    static bool startReader(QProcess &reader, const QString &path);
    qint64 spawnReadingAFile() const;
    static qint64 spawnReadingThePipe();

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

bool ConfigPipeBenchmark::startReader(QProcess &reader, const QString &path)
{
    reader.setStandardOutputFile(QProcess::nullDevice());
    reader.start(QStringLiteral("/bin/cat"), {path});
    return reader.waitForStarted(5000);
}

// Spawn, the reader opens and reads its file, exit.
qint64 ConfigPipeBenchmark::spawnReadingAFile() const
{
    QElapsedTimer clock;
    clock.start();
    QProcess reader;
    if (!startReader(reader, m_filePath) || !reader.waitForFinished(5000))
        return -1;
    return clock.nsecsElapsed();
}

// The same with the configuration handed over through the pipe.
qint64 ConfigPipeBenchmark::spawnReadingThePipe()
{
    QElapsedTimer clock;
    clock.start();
    ConfigPipe pipe;
    int error = 0;
    QProcess reader;
    if (!pipe.create(&error) || !startReader(reader, pipe.path())
        || pipe.deliver(reader.processId(), configuration()).outcome != ConfigPipe::Outcome::Delivered)
        return -1;
    pipe.close();
    if (!reader.waitForFinished(5000))
        return -1;
    return clock.nsecsElapsed();
}

void ConfigPipeBenchmark::handOverBesideRawSpawn()
{
    QList<qint64> file;
    QList<qint64> pipe;
    for (int round = 0; round < rounds; ++round) {
        file << spawnReadingAFile();
        pipe << spawnReadingThePipe();
        QVERIFY(file.last() > 0 && pipe.last() > 0);
    }
    qInfo("%d rounds, median (90th percentile) in ms: reading a file %.3f (%.3f), reading the pipe %.3f (%.3f); "
          "the hand-over adds %.3f",
          rounds, median(file), percentile90(file), median(pipe), percentile90(pipe), median(pipe) - median(file));
}

QTEST_GUILESS_MAIN(ConfigPipeBenchmark)
#include "tst_configpipebenchmark.moc"
