#pragma once

// Shared pieces of the engine tests (header-only): the engine stand-in and its
// record file, a recording route table for the route layer, and small waits.

#include "RecordingRouteTable.h"
#include "TestEnvironment.h"
#include "engine/SingBoxManager.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace EngineTestKit {

inline QString standInPath()
{
    return TestEnvironment::binDir() + QStringLiteral("/data/vessin-server");
}

// A node configuration the stand-in accepts: one shadowsocks server.
inline QByteArray shadowsocksNode()
{
    return QByteArrayLiteral(
        R"({"outbounds":[{"type":"shadowsocks","tag":"node-1","server":"198.51.100.5","server_port":8388,)"
        R"("method":"2022-blake3-aes-128-gcm","password":"fixture-password"}]})");
}

// The same node with a password far larger than a pipe's buffer (64 KiB), as
// a service may send one: its hand-over cannot complete unless the engine reads.
inline QByteArray largeShadowsocksNode()
{
    return shadowsocksNode().replace("fixture-password", QByteArray(256 * 1024, 'p'));
}

struct EngineEvent {
    QString event; // "start", "config", "SIGTERM", "SIGTERM-ignored"
    qint64 pid = 0;
    QStringList argv;
    QByteArray config;
};

inline QList<EngineEvent> readRecord(const QString &path)
{
    QList<EngineEvent> events;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        EngineEvent event;
        event.event = object.value(QStringLiteral("event")).toString();
        event.pid = object.value(QStringLiteral("pid")).toInteger();
        for (const QJsonValue &value : object.value(QStringLiteral("argv")).toArray())
            event.argv << value.toString();
        event.config = QByteArray::fromBase64(object.value(QStringLiteral("config")).toString().toLatin1());
        events << event;
    }
    return events;
}

inline QList<EngineEvent> eventsNamed(const QList<EngineEvent> &events, const QString &name)
{
    QList<EngineEvent> result;
    for (const EngineEvent &event : events) {
        if (event.event == name)
            result << event;
    }
    return result;
}

// The start events of the given command ("check" or "run").
inline QList<EngineEvent> startsOf(const QList<EngineEvent> &events, const QString &command)
{
    QList<EngineEvent> result;
    for (const EngineEvent &event : eventsNamed(events, QStringLiteral("start"))) {
        if (event.argv.value(0) == command)
            result << event;
    }
    return result;
}

inline QByteArray configReceivedBy(const QList<EngineEvent> &events, qint64 pid)
{
    for (const EngineEvent &event : eventsNamed(events, QStringLiteral("config"))) {
        if (event.pid == pid)
            return event.config;
    }
    return QByteArray();
}

// True while the process exists and has not ended.
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z';
}

// Waits until no process named in the record is alive any more.
inline bool waitForEnginesGone(const QString &recordPath, int timeoutMilliseconds = 6000)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool anyAlive = false;
        for (const EngineEvent &event : eventsNamed(readRecord(recordPath), QStringLiteral("start")))
            anyAlive = anyAlive || processAlive(event.pid);
        if (!anyAlive)
            return true;
        if (clock.elapsed() > timeoutMilliseconds)
            return false;
        QTest::qWait(20);
    }
}

// How the engine stand-in started next behaves: FAKE_ENGINE_MODE and
// FAKE_ENGINE_SCRIPT, each set only when given.
inline void setEngineBehaviour(const QString &mode, const QByteArray &script = QByteArray())
{
    if (!mode.isEmpty())
        qputenv("FAKE_ENGINE_MODE", mode.toUtf8());
    if (!script.isEmpty())
        qputenv("FAKE_ENGINE_SCRIPT", script);
}

inline QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Everything the controller tells the views, in order.
class SignalLog : public QObject
{
public:
    explicit SignalLog(SingBoxManager *manager)
        : m_manager(manager)
    {
        connect(manager, &SingBoxManager::startingChanged, this,
                [this] { sequence << (m_manager->isStarting() ? QStringLiteral("starting:true") : QStringLiteral("starting:false")); });
        connect(manager, &SingBoxManager::runningChanged, this,
                [this] { sequence << (m_manager->isRunning() ? QStringLiteral("running:true") : QStringLiteral("running:false")); });
        connect(manager, &SingBoxManager::lastErrorChanged, this, [this] { sequence << QStringLiteral("lastError"); });
        connect(manager, &SingBoxManager::started, this, [this] { sequence << QStringLiteral("started"); });
        connect(manager, &SingBoxManager::stopped, this, [this](int code, QProcess::ExitStatus status) {
            sequence << QStringLiteral("stopped");
            stops << qMakePair(code, status);
        });
        connect(manager, &SingBoxManager::startFailed, this, [this](const QString &message) {
            sequence << QStringLiteral("startFailed");
            failures << message;
            lastErrorAtFailure << m_manager->lastError();
        });
        connect(manager, &SingBoxManager::processError, this, [this](const QString &message) {
            sequence << QStringLiteral("processError");
            processErrors << message;
        });
        connect(manager, &SingBoxManager::engineFailed, this, [this](const QString &message) {
            sequence << QStringLiteral("engineFailed");
            engineFailures << message;
        });
        connect(manager, &SingBoxManager::outputReceived, this,
                [this](const QString &text, bool standardError) { output << qMakePair(text, standardError); });
    }

    int count(const QString &name) const { return int(sequence.count(name)); }

    QStringList sequence;
    QStringList failures;
    QStringList lastErrorAtFailure;
    QStringList processErrors;
    QStringList engineFailures;
    QList<QPair<int, QProcess::ExitStatus>> stops;
    QList<QPair<QString, bool>> output;

private:
    SingBoxManager *m_manager;
};

// The working folder of one engine test process, the record file of the test
// function under way and the script of its route tables: beginTest() gives every
// function fresh ones.
class EngineWorkspace
{
public:
    bool isValid() const { return m_work.isValid(); }
    QString path() const { return m_work.path(); }
    QString filePath(const QString &name) const { return m_work.filePath(name); }
    const QString &recordPath() const { return m_recordPath; }

    // A new record file for the engine, no engine mode or script left from the
    // test before, and route tables that only record.
    void beginTest()
    {
        ++m_round;
        m_recordPath = filePath(QStringLiteral("engine-%1.jsonl").arg(m_round));
        qputenv("FAKE_ENGINE_RECORD", m_recordPath.toLocal8Bit());
        qunsetenv("FAKE_ENGINE_MODE");
        qunsetenv("FAKE_ENGINE_SCRIPT");
        m_routes->reset();
    }

    QList<EngineEvent> record() const { return readRecord(m_recordPath); }

    // What the route tables of makeManager() do, and the requests they had.
    RouteTableScript &routes() const { return *m_routes; }
    QStringList routeCalls() const { return m_routes->calls(); }

    // An engine controller running the stand-in, its data folder in this
    // workspace, its routes going to a recording route table.
    std::unique_ptr<SingBoxManager> makeManager() const
    {
        auto manager = std::make_unique<SingBoxManager>(std::make_unique<RecordingRouteTable>(m_routes));
        manager->setExecutablePath(standInPath());
        manager->setDataDirectory(filePath(QStringLiteral("data")));
        return manager;
    }

private:
    QTemporaryDir m_work;
    QString m_recordPath;
    std::shared_ptr<RouteTableScript> m_routes = std::make_shared<RouteTableScript>();
    int m_round = 0;
};

} // namespace EngineTestKit
