/*
 * Lets a test drive the running program through a local socket, with one JSON object per line in
 * each direction. An application-wide event filter finds the first Qt Quick window, which the
 * frame recorder and the later commands then use. readCommands parses each line, run dispatches it
 * by its "cmd" value, and the reply goes back before the next line is taken. Commands that need no
 * window come first in run, then those that need only the window, and last those that act on a
 * target object.
 */
#include "E2eDriver.h"

#include "E2eFrameRecorder.h"
#include "E2ePropertyWatch.h"
#include "E2eSceneQuery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtTest/qtest_gui.h>
#include <QTextStream>

#include <cstdio>

namespace {

// Every reply has "ok"; a failure adds "error", a success adds "value", which is null when there
// is nothing to return.
QJsonObject failure(const QString &message)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
}

QJsonObject success(const QJsonValue &value = QJsonValue())
{
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("value"), value}};
}

// VmHWM and VmRSS of this process, in kB.
QJsonObject memoryStatus()
{
    QFile status(QStringLiteral("/proc/self/status"));
    QJsonObject result;
    if (!status.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        for (const char *key : {"VmHWM", "VmRSS"}) {
            // For "VmHWM:   123456 kB" the text after the colon is trimmed and split at the blank,
            // which leaves 123456. A key that is not found is simply absent from the result.
            if (line.startsWith(QByteArray(key) + ':'))
                result.insert(QLatin1String(key), line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toLongLong());
        }
    }
    return result;
}

} // namespace

E2eDriver::E2eDriver(const QString &socketPath, QObject *parent)
    : QObject(parent)
{
    // Must exist before the filter is installed, since watchWindow hands the window to it.
    m_frames = new E2eFrameRecorder(this);
    // Every window of the program passes here before its first frame.
    QCoreApplication::instance()->installEventFilter(this);
    // Without a socket path the driver takes no commands but still reports the first frame.
    if (socketPath.isEmpty())
        return;
    m_server = new QLocalServer(this);
    // A socket file left by an earlier run that was killed would make listen fail.
    QLocalServer::removeServer(socketPath);
    if (!m_server->listen(socketPath))
        QTextStream(stderr) << "vessin-e2e-driver cannot listen on " << socketPath << ": "
                            << m_server->errorString() << Qt::endl;
    connect(m_server, &QLocalServer::newConnection, this, &E2eDriver::acceptClient);
}

// Looks for the window among the receivers of events and passes each event on through the base
// class, so the program behaves as it would without the filter.
bool E2eDriver::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window) {
        if (auto *window = qobject_cast<QQuickWindow *>(watched))
            watchWindow(window);
    }
    return QObject::eventFilter(watched, event);
}

void E2eDriver::watchWindow(QQuickWindow *window)
{
    m_window = window;
    // One window is enough, and the filter would otherwise be called for every event sent in the
    // main thread. No other window is adopted later, even if this one is destroyed.
    QCoreApplication::instance()->removeEventFilter(this);
    // With the threaded render loop the signal comes from the render thread. The direct connection
    // runs the slot there at once, so a busy GUI thread cannot delay the time stamp.
    connect(window, &QQuickWindow::frameSwapped, this, &E2eDriver::noteFirstFrame, Qt::DirectConnection);
    m_frames->setWindow(window);
}

void E2eDriver::noteFirstFrame()
{
    // frameSwapped fires for each frame, but only the first one is reported.
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    // The deadline of a timer that expires now is the present reading of the monotonic clock. It
    // is taken before the memory query, so that reading /proc does not add to it.
    const qint64 now = QDeadlineTimer::current().deadlineNSecs();
    const QJsonObject memory = memoryStatus();
    std::fprintf(stderr, "vessin-e2e-driver first-frame monotonic-ns=%lld vmhwm-kb=%lld vmrss-kb=%lld\n",
                 static_cast<long long>(now), static_cast<long long>(memory.value(QLatin1String("VmHWM")).toDouble()),
                 static_cast<long long>(memory.value(QLatin1String("VmRSS")).toDouble()));
    std::fflush(stderr);
}

void E2eDriver::acceptClient()
{
    // One signal may stand for several waiting connections, so all are taken. The newest becomes
    // the client and the one before it is scheduled for deletion, which leaves one client to
    // answer.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_client)
            m_client->deleteLater();
        m_client = socket;
        connect(socket, &QLocalSocket::readyRead, this, &E2eDriver::readCommands);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void E2eDriver::readCommands()
{
    // Data may arrive in pieces: an incomplete line stays buffered until a later readyRead, while
    // several complete lines are answered in order.
    while (m_client && m_client->canReadLine()) {
        const QByteArray line = m_client->readLine();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        const QJsonObject reply = document.isObject() ? run(document.object())
                                                      : failure(QStringLiteral("not a JSON object: ") + error.errorString());
        // Running a command can execute the program's own handlers, so the client is checked again
        // before the reply is written.
        if (m_client) {
            m_client->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
            m_client->flush();
        }
    }
}

// Executes one command and returns its reply. The order of the blocks matters: each check for a
// window or a target guards everything below it.
QJsonObject E2eDriver::run(const QJsonObject &command)
{
    const QString name = command.value(QStringLiteral("cmd")).toString();
    if (name == QLatin1String("memory"))
        return success(memoryStatus());
    if (name == QLatin1String("guiCpu"))
        return success(double(E2eFrameRecorder::guiThreadCpuNs()));
    if (name == QLatin1String("recordFrames")) {
        m_frames->start();
        return success();
    }
    if (name == QLatin1String("stopFrames"))
        return success(m_frames->stop());
    if (name == QLatin1String("watched")) {
        // A missing "id" reads as 0, the first watch; an index out of range yields a null pointer.
        const E2ePropertyWatch *watch = m_watches.value(command.value(QStringLiteral("id")).toInt());
        if (!watch)
            return failure(QStringLiteral("no such watch"));
        // Null means that the value has not been reached yet. JSON numbers are doubles, which hold
        // whole nanoseconds exactly up to 2^53, about 104 days.
        return success(watch->reachedAtNs() < 0 ? QJsonValue() : QJsonValue(double(watch->reachedAtNs())));
    }
    // Answered before the window check, so a test can poll it while the program is still starting.
    if (name == QLatin1String("state"))
        return success(QJsonObject{{QStringLiteral("window"), !m_window.isNull()},
                                   {QStringLiteral("exposed"), m_window && m_window->isExposed()},
                                   {QStringLiteral("firstFrame"), m_firstFrameSeen}});
    if (!m_window)
        return failure(QStringLiteral("no window yet"));

    E2eSceneQuery scene(m_window);
    if (name == QLatin1String("names"))
        return success(QJsonArray::fromStringList(scene.visibleNames()));
    if (name == QLatin1String("grab")) {
        // The image is in device pixels: at a scale of 2, a window 1360 wide gives 2720.
        // QImage::save picks the format from the path's suffix.
        const QImage image = m_window->grabWindow();
        const QString path = command.value(QStringLiteral("path")).toString();
        if (image.isNull() || !image.save(path))
            return failure(QStringLiteral("cannot grab the window into ") + path);
        return success(QJsonObject{{QStringLiteral("width"), image.width()}, {QStringLiteral("height"), image.height()}});
    }
    // Qt's key codes for Latin letters are those of the capitals, so "a" is sent as Qt::Key_A with
    // the text "a". No Shift is reported, even for a capital.
    if (name == QLatin1String("type")) {
        // Each character as a key press and release on the focused item.
        for (const QChar character : command.value(QStringLiteral("text")).toString())
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key(character.toUpper().unicode()), QString(character),
                                Qt::NoModifier);
        return success();
    }

    QString problem;
    // All commands from here on need "target"; when it cannot be resolved, problem holds the
    // reason for the reply.
    QObject *target = scene.find(command.value(QStringLiteral("target")), &problem);
    if (!target)
        return failure(problem);
    if (name == QLatin1String("find"))
        return success(scene.describe(target));
    if (name == QLatin1String("get")) {
        QJsonValue value;
        if (!scene.read(target, command.value(QStringLiteral("property")).toString(), &value, &problem))
            return failure(problem);
        return success(value);
    }
    if (name == QLatin1String("set")) {
        if (!scene.write(target, command.value(QStringLiteral("property")).toString(),
                         command.value(QStringLiteral("value")), &problem))
            return failure(problem);
        return success();
    }
    if (name == QLatin1String("call")) {
        QJsonValue value;
        // Taken before the call, so that an interval measured from it includes the method's own
        // running time.
        const qint64 calledAtNs = QDeadlineTimer::current().deadlineNSecs();
        if (!scene.call(target, command.value(QStringLiteral("method")).toString(),
                        command.value(QStringLiteral("args")).toArray(), &value, &problem))
            return failure(problem);
        return success(QJsonObject{{QStringLiteral("result"), value}, {QStringLiteral("calledAtNs"), double(calledAtNs)}});
    }
    if (name == QLatin1String("watch")) {
        auto *watch = new E2ePropertyWatch(target, command.value(QStringLiteral("property")).toString(),
                                           command.value(QStringLiteral("value")), this);
        // Without a change signal the watch could not notice the value being reached, so it is
        // dropped at once instead of being given an id.
        if (!watch->isConnected()) {
            delete watch;
            return failure(QStringLiteral("the property has no change signal"));
        }
        m_watches.append(watch);
        // The id is the position in the list; appending further watches leaves earlier ids valid.
        return success(int(m_watches.size() - 1));
    }
    if (name == QLatin1String("move")) {
        // The pointer to the target's centre, or to x, y in it.
        QPoint point;
        // Runs even when x and y are given, so a target without a usable click point fails the
        // move either way.
        if (!scene.clickPoint(target, &point, &problem))
            return failure(problem);
        // x decides whether the offset is used, and a missing y counts as 0: x = 10 alone means
        // the point (10, 0) of the item. For a target that is not an item, the offset is ignored.
        if (auto *item = qobject_cast<QQuickItem *>(target); item && command.contains(QStringLiteral("x")))
            point = item->mapToScene(QPointF(command.value(QStringLiteral("x")).toDouble(),
                                             command.value(QStringLiteral("y")).toDouble()))
                        .toPoint();
        QTest::mouseMove(m_window, point);
        return success(QJsonObject{{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}});
    }
    if (name == QLatin1String("click")) {
        QPoint point;
        if (!scene.clickPoint(target, &point, &problem))
            return failure(problem);
        // Taken before the events are sent, so the time the handlers need is part of any latency
        // measured from here.
        const qint64 clickedAtNs = QDeadlineTimer::current().deadlineNSecs();
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, point);
        return success(QJsonObject{{QStringLiteral("x"), point.x()},
                                   {QStringLiteral("y"), point.y()},
                                   {QStringLiteral("clickedAtNs"), double(clickedAtNs)}});
    }
    // Reached only with a window and a resolved target; without them an unknown name gets one of
    // the earlier failures.
    return failure(QStringLiteral("unknown command ") + name);
}
