#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>
#include <QString>
#include <QStringList>

// The test's end of the end-to-end driver (tests/helpers/e2edriver): the
// program, started with environment(), loads the driver plugin, which answers
// commands on a local socket. Every wait runs the caller's event loop, so that
// the child processes' output keeps being read.
class ProgramDriver
{
public:
    explicit ProgramDriver(const QString &socketPath);

    // What the program's environment needs to load the driver.
    QStringList environment() const;
    static QString pluginDirectory();

    bool connect(int timeoutMs = 20000);
    QString lastError() const { return m_lastError; }

    // One command; the reply's "value", or an undefined value with lastError() set.
    QJsonValue command(const QJsonObject &command, int timeoutMs = 15000);

    bool has(const QJsonValue &target);
    bool shown(const QJsonValue &target);
    QJsonValue get(const QJsonValue &target, const QString &property);
    bool set(const QJsonValue &target, const QString &property, const QJsonValue &value);
    QJsonValue call(const QJsonValue &target, const QString &method, const QJsonArray &arguments = {});
    bool click(const QJsonValue &target);
    // The pointer moved to (x, y) in the target's own coordinates.
    bool move(const QJsonValue &target, double x, double y);
    bool type(const QString &text);
    bool grab(const QString &path);
    // When the last click or call happened in the program (monotonic clock, ns).
    qint64 lastActionAtNs() const { return m_lastActionAtNs; }
    // Has the program note when a property first takes a value; watchedAtNs()
    // gives that moment (monotonic clock, ns), or -1 while it has not come.
    int watch(const QJsonValue &target, const QString &property, const QJsonValue &value);
    qint64 watchedAtNs(int watch);
    QStringList names();

    // The program's GUI thread: its CPU time so far (ns), and a record of its
    // frames and of the longest stall of its event loop between the two calls
    // ({frames: [{wallNs, cpuNs}...], longestStallNs}).
    qint64 guiCpuNs();
    bool recordFrames();
    QJsonObject stopFrames();

    // Polls until the property equals the value; false at the time limit.
    bool waitFor(const QJsonValue &target, const QString &property, const QJsonValue &value, int timeoutMs = 20000);
    bool waitUntilShown(const QJsonValue &target, int timeoutMs = 20000);

    // A target by name among the matches whose property path equals value.
    static QJsonObject where(const QString &name, const QString &path, const QJsonValue &value);
    // A target by name among the objects below another target.
    static QJsonObject within(const QJsonValue &container, const QString &name);
    static QJsonObject context(const QString &name);

private:
    QString m_socketPath;
    QLocalSocket m_socket;
    QString m_lastError;
    qint64 m_lastActionAtNs = -1;
};
