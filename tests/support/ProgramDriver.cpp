/*
 * Exchanges JSON with the driver over a local socket, one line for a request and one line for its
 * reply. The methods for queries and actions build a request object and hand it to command(),
 * which needs an earlier successful connect(). It clears m_lastError before each exchange and
 * fills it on failure, and several methods take their result from whether it is empty; lastError()
 * therefore speaks of the latest command only. The static functions at the end build the target
 * objects that the requests carry.
 */
#include "ProgramDriver.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

ProgramDriver::ProgramDriver(const QString &socketPath)
    : m_socketPath(socketPath)
{
}

QString ProgramDriver::pluginDirectory()
{
    return QDir::cleanPath(TestEnvironment::binDir() + QStringLiteral("/../tests/e2e-plugins"));
}

QStringList ProgramDriver::environment() const
{
    // Qt searches QT_PLUGIN_PATH for plugins and loads the generic ones named in the second
    // variable when the GUI application starts. The third carries the same path that connect()
    // uses, so both ends meet on one socket.
    return {QStringLiteral("QT_PLUGIN_PATH=") + pluginDirectory(),
            QStringLiteral("QT_QPA_GENERIC_PLUGINS=vessine2edriver"),
            QStringLiteral("VESSIN_E2E_DRIVER_SOCKET=") + m_socketPath};
}

// Tries again until the limit, because the program may not be listening yet when the test gets
// here. The limit is checked between attempts, so the last one may run past it by about 250 ms
// (200 for the connection, 50 for the pause).
bool ProgramDriver::connect(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        m_socket.connectToServer(m_socketPath);
        if (m_socket.waitForConnected(200))
            return true;
        // Returns the socket to its unconnected state, which the next connectToServer() needs.
        m_socket.abort();
        QTest::qWait(50);
    }
    m_lastError = QStringLiteral("the driver did not answer on ") + m_socketPath;
    return false;
}

QJsonValue ProgramDriver::command(const QJsonObject &command, int timeoutMs)
{
    m_lastError.clear();
    if (m_socket.state() != QLocalSocket::ConnectedState) {
        m_lastError = QStringLiteral("not connected to the driver");
        return QJsonValue(QJsonValue::Undefined);
    }
    // Compact JSON contains no raw line break, even within strings, so the newline marks the end
    // of the request.
    m_socket.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    m_socket.flush();
    // A lost connection ends the wait too, so a program that dies does not cost the whole timeout.
    // The second canReadLine() tells the two endings apart and still accepts a full reply that
    // came in just before the disconnect.
    if (!QTest::qWaitFor([this] { return m_socket.canReadLine() || m_socket.state() != QLocalSocket::ConnectedState; },
                         timeoutMs)
        || !m_socket.canReadLine()) {
        m_lastError = QStringLiteral("no answer to ") + QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
        return QJsonValue(QJsonValue::Undefined);
    }
    const QJsonObject reply = QJsonDocument::fromJson(m_socket.readLine()).object();
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        m_lastError = reply.value(QStringLiteral("error")).toString();
        return QJsonValue(QJsonValue::Undefined);
    }
    return reply.value(QStringLiteral("value"));
}

bool ProgramDriver::has(const QJsonValue &target)
{
    command({{QStringLiteral("cmd"), QStringLiteral("find")}, {QStringLiteral("target"), target}});
    return m_lastError.isEmpty();
}

bool ProgramDriver::shown(const QJsonValue &target)
{
    const QJsonValue found = command({{QStringLiteral("cmd"), QStringLiteral("find")}, {QStringLiteral("target"), target}});
    return m_lastError.isEmpty() && found.toObject().value(QStringLiteral("shown")).toBool();
}

// A failed read gives an undefined value, which differs from a JSON null held by the property.
QJsonValue ProgramDriver::get(const QJsonValue &target, const QString &property)
{
    return command({{QStringLiteral("cmd"), QStringLiteral("get")},
                    {QStringLiteral("target"), target},
                    {QStringLiteral("property"), property}});
}

bool ProgramDriver::set(const QJsonValue &target, const QString &property, const QJsonValue &value)
{
    command({{QStringLiteral("cmd"), QStringLiteral("set")},
             {QStringLiteral("target"), target},
             {QStringLiteral("property"), property},
             {QStringLiteral("value"), value}});
    return m_lastError.isEmpty();
}

QJsonValue ProgramDriver::call(const QJsonValue &target, const QString &method, const QJsonArray &arguments)
{
    const QJsonObject reply = command({{QStringLiteral("cmd"), QStringLiteral("call")},
                    {QStringLiteral("target"), target},
                    {QStringLiteral("method"), method},
                    {QStringLiteral("args"), arguments}})
                                  .toObject();
    // A reply without the time, as after a failed command, sets this to -1, so the time of an
    // earlier action is not mistaken for this one's. A double holds whole nanoseconds exactly up
    // to 2^53, about 104 days of clock time.
    m_lastActionAtNs = qint64(reply.value(QStringLiteral("calledAtNs")).toDouble(-1));
    return reply.value(QStringLiteral("result"));
}

bool ProgramDriver::click(const QJsonValue &target)
{
    const QJsonObject reply =
        command({{QStringLiteral("cmd"), QStringLiteral("click")}, {QStringLiteral("target"), target}}).toObject();
    m_lastActionAtNs = qint64(reply.value(QStringLiteral("clickedAtNs")).toDouble(-1));
    return m_lastError.isEmpty();
}

bool ProgramDriver::move(const QJsonValue &target, double x, double y)
{
    command({{QStringLiteral("cmd"), QStringLiteral("move")},
             {QStringLiteral("target"), target},
             {QStringLiteral("x"), x},
             {QStringLiteral("y"), y}});
    return m_lastError.isEmpty();
}

qint64 ProgramDriver::guiCpuNs()
{
    const QJsonValue value = command({{QStringLiteral("cmd"), QStringLiteral("guiCpu")}});
    // The type check keeps a failed command (-1) apart from a true reading of 0.
    return value.isDouble() ? qint64(value.toDouble()) : -1;
}

bool ProgramDriver::recordFrames()
{
    command({{QStringLiteral("cmd"), QStringLiteral("recordFrames")}});
    return m_lastError.isEmpty();
}

QJsonObject ProgramDriver::stopFrames()
{
    return command({{QStringLiteral("cmd"), QStringLiteral("stopFrames")}}).toObject();
}

int ProgramDriver::watch(const QJsonValue &target, const QString &property, const QJsonValue &value)
{
    const QJsonValue id = command({{QStringLiteral("cmd"), QStringLiteral("watch")},
                                   {QStringLiteral("target"), target},
                                   {QStringLiteral("property"), property},
                                   {QStringLiteral("value"), value}});
    return id.isDouble() ? id.toInt() : -1;
}

// Gives -1 for a failed command as well as for a value not yet taken; lastError() tells which it
// was.
qint64 ProgramDriver::watchedAtNs(int watch)
{
    const QJsonValue at = command({{QStringLiteral("cmd"), QStringLiteral("watched")}, {QStringLiteral("id"), watch}});
    return at.isDouble() ? qint64(at.toDouble()) : -1;
}

bool ProgramDriver::type(const QString &text)
{
    command({{QStringLiteral("cmd"), QStringLiteral("type")}, {QStringLiteral("text"), text}});
    return m_lastError.isEmpty();
}

bool ProgramDriver::grab(const QString &path)
{
    command({{QStringLiteral("cmd"), QStringLiteral("grab")}, {QStringLiteral("path"), path}});
    return m_lastError.isEmpty();
}

// The list is empty when the command fails, since an undefined value converts to an empty array.
QStringList ProgramDriver::names()
{
    QStringList result;
    for (const QJsonValue &name : command({{QStringLiteral("cmd"), QStringLiteral("names")}}).toArray())
        result << name.toString();
    return result;
}

// Reads at least once, even with a limit of 0. A target that does not exist yet reads as
// undefined, which differs from any defined value, so polling simply goes on. The comparison minds
// the type: "3" does not match 3. The limit does not cut short a read under way: with timeoutMs
// 1000, a read begun at 950 ms may wait its own 15000 ms and end near 15950.
bool ProgramDriver::waitFor(const QJsonValue &target, const QString &property, const QJsonValue &value, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    do {
        if (get(target, property) == value)
            return true;
        QTest::qWait(50);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

bool ProgramDriver::waitUntilShown(const QJsonValue &target, int timeoutMs)
{
    return QTest::qWaitFor([&] { return shown(target); }, timeoutMs);
}

// The path stays one key, dots included: where("row", "item.id", 3) gives {"name": "row", "where":
// {"item.id": 3}}.
QJsonObject ProgramDriver::where(const QString &name, const QString &path, const QJsonValue &value)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("where"), QJsonObject{{path, value}}}};
}

// The container is itself a target, so calls nest: within(context("a"), "b") gives {"name": "b",
// "within": {"context": "a"}}.
QJsonObject ProgramDriver::within(const QJsonValue &container, const QString &name)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("within"), container}};
}

QJsonObject ProgramDriver::context(const QString &name)
{
    return {{QStringLiteral("context"), name}};
}
