// vessin-server stand-in: does what the program relies on from the tunnel engine.
//
//   vessin-server check -c <path> [--disable-color]   reads and validates the configuration
//   vessin-server run -c <path>                       reads it, refuses a TUN interface name that the
//                                                     system would refuse, brings up the TUN inbound
//                                                     when it can, prints the start line, runs until
//                                                     SIGTERM
//
// Knobs for tests, from the environment:
//   FAKE_ENGINE_MODE    comma-separated modes, each optionally limited to one command by a
//                       "check:" or "run:" prefix:
//                         check-fail                 refuse the check (check)
//                         hang                       never finish the check (check)
//                         no-ready                   never print the start line (run)
//                         exit-before-ready:<code>   exit with <code> before the start line (run)
//                         exit-after-ready:<ms>      exit with 0 <ms> after the start line (run)
//                         crash                      abort before the start line (run)
//                         ignore-term                ignore SIGTERM (run)
//                         ready-on-term              print the start line on SIGTERM, before ending (run)
//                         delay-open:<ms>            open the configuration <ms> late (both)
//                         never-open                 never open the configuration (both)
//                         open-no-read               open the configuration, never read it (both)
//                         exit-at-once[:<code>]      exit before opening the configuration (both)
//                         foreign-reader             let a child process read it instead (both)
//   FAKE_ENGINE_SCRIPT  for run: a JSON array of steps printed in place of the start line,
//                       ["out", text], ["err", text] or ["sleep", ms]
//   FAKE_ENGINE_TUN     "off" leaves the TUN device out even where it could be made
//   FAKE_ENGINE_RECORD  file that gets one JSON line per event: start (argv), config (the bytes
//                       received, Base64), SIGTERM

#include "StandInConfig.h"
#include "TunDevice.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int g_recordFd = -1;
bool g_ignoreTerm = false;
bool g_readyOnTerm = false;
const char g_readyLine[] = "INFO[0000] vessin-server started (on SIGTERM)\n";
char g_termRecord[96];
size_t g_termRecordLength = 0;

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        done += count;
    }
}

void out(const QString &text)
{
    writeAll(STDOUT_FILENO, text.toUtf8());
}

void err(const QString &text)
{
    writeAll(STDERR_FILENO, text.toUtf8());
}

void record(QJsonObject event)
{
    if (g_recordFd < 0)
        return;
    event.insert(QStringLiteral("pid"), qint64(::getpid()));
    writeAll(g_recordFd, QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n');
}

void onTerminate(int)
{
    // Async-signal-safe work only.
    if (g_recordFd >= 0)
        [[maybe_unused]] ssize_t written = ::write(g_recordFd, g_termRecord, g_termRecordLength);
    if (g_readyOnTerm)
        [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, g_readyLine, sizeof g_readyLine - 1);
    if (!g_ignoreTerm)
        ::_exit(0);
}

void prepareTerminationRecord()
{
    const QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("event"), g_ignoreTerm ? QStringLiteral("SIGTERM-ignored")
                                                                                              : QStringLiteral("SIGTERM")},
                                                      {QStringLiteral("pid"), qint64(::getpid())}})
                                .toJson(QJsonDocument::Compact)
                            + '\n';
    g_termRecordLength = size_t(qMin<qsizetype>(line.size(), sizeof g_termRecord));
    std::memcpy(g_termRecord, line.constData(), g_termRecordLength);
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void sleepMilliseconds(long milliseconds)
{
    timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void waitForever()
{
    for (;;)
        ::pause();
}

// mode name -> its value (text after the first ':'), for the modes that apply to command.
QMap<QString, QString> modesFor(const QString &command)
{
    static const QStringList checkOnly{QStringLiteral("check-fail"), QStringLiteral("hang")};
    static const QStringList runOnly{QStringLiteral("no-ready"), QStringLiteral("exit-before-ready"),
                                     QStringLiteral("exit-after-ready"), QStringLiteral("crash"),
                                     QStringLiteral("ignore-term"), QStringLiteral("ready-on-term")};
    QMap<QString, QString> modes;
    const QStringList items = qEnvironmentVariable("FAKE_ENGINE_MODE").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString item : items) {
        item = item.trimmed();
        QString scope;
        if (item.startsWith(QLatin1String("check:")) || item.startsWith(QLatin1String("run:"))) {
            scope = item.section(QLatin1Char(':'), 0, 0);
            item = item.section(QLatin1Char(':'), 1);
        }
        const QString name = item.section(QLatin1Char(':'), 0, 0);
        const QString value = item.section(QLatin1Char(':'), 1);
        if (!scope.isEmpty() && scope != command)
            continue;
        if (scope.isEmpty() && ((checkOnly.contains(name) && command != QLatin1String("check"))
                                || (runOnly.contains(name) && command != QLatin1String("run"))))
            continue;
        modes.insert(name, value);
    }
    return modes;
}

bool readWhole(const char *path, QByteArray *bytes, int *error)
{
    int fd = -1;
    do
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            *error = errno;
            ::close(fd);
            return false;
        }
        if (count == 0)
            break;
        bytes->append(buffer, count);
    }
    ::close(fd);
    return true;
}

void startForeignReader(const char *path)
{
    const pid_t child = ::fork();
    if (child != 0)
        return;
    QByteArray ignored;
    int error = 0;
    readWhole(path, &ignored, &error);
    ::_exit(0);
}

void runScript(const QByteArray &script)
{
    const QJsonArray steps = QJsonDocument::fromJson(script).array();
    for (const QJsonValue &value : steps) {
        const QJsonArray step = value.toArray();
        const QString kind = step.at(0).toString();
        if (kind == QLatin1String("out"))
            out(step.at(1).toString());
        else if (kind == QLatin1String("err"))
            err(step.at(1).toString());
        else if (kind == QLatin1String("sleep"))
            sleepMilliseconds(long(step.at(1).toDouble()));
    }
}

int usage()
{
    err(QStringLiteral("usage: vessin-server check|run -c <config> [--disable-color]\n"));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (argc < 2)
        return usage();
    const QString command = arguments.at(1);
    const int flag = arguments.indexOf(QStringLiteral("-c"));
    if ((command != QLatin1String("check") && command != QLatin1String("run")) || flag < 0 || flag + 1 >= argc)
        return usage();
    const char *configPath = argv[flag + 1];
    const QMap<QString, QString> modes = modesFor(command);

    const QByteArray recordPath = qgetenv("FAKE_ENGINE_RECORD");
    if (!recordPath.isEmpty())
        g_recordFd = ::open(recordPath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    g_ignoreTerm = modes.contains(QStringLiteral("ignore-term"));
    g_readyOnTerm = modes.contains(QStringLiteral("ready-on-term"));
    prepareTerminationRecord();
    record({{QStringLiteral("event"), QStringLiteral("start")},
            {QStringLiteral("argv"), QJsonArray::fromStringList(arguments.mid(1))}});

    if (modes.contains(QStringLiteral("exit-at-once")))
        return modes.value(QStringLiteral("exit-at-once")).toInt();
    if (modes.contains(QStringLiteral("foreign-reader"))) {
        startForeignReader(configPath);
        waitForever();
    }
    if (modes.contains(QStringLiteral("never-open")))
        waitForever();
    if (modes.contains(QStringLiteral("open-no-read"))) {
        [[maybe_unused]] const int held = ::open(configPath, O_RDONLY | O_CLOEXEC);
        waitForever();
    }
    if (modes.contains(QStringLiteral("delay-open")))
        sleepMilliseconds(modes.value(QStringLiteral("delay-open")).toLong());

    QByteArray bytes;
    int readError = 0;
    if (!readWhole(configPath, &bytes, &readError)) {
        err(QStringLiteral("FATAL[0000] read config at %1: %2\n")
                .arg(QString::fromLocal8Bit(configPath), QString::fromLocal8Bit(std::strerror(readError))));
        return 1;
    }
    record({{QStringLiteral("event"), QStringLiteral("config")},
            {QStringLiteral("config"), QString::fromLatin1(bytes.toBase64())}});

    QJsonObject config;
    const QString reason = StandInConfig::validate(bytes, &config);

    if (command == QLatin1String("check")) {
        if (modes.contains(QStringLiteral("hang")))
            waitForever();
        if (modes.contains(QStringLiteral("check-fail"))) {
            out(QStringLiteral("FATAL[0000] check refused by FAKE_ENGINE_MODE\n"));
            return 1;
        }
        if (!reason.isEmpty()) {
            out(QStringLiteral("FATAL[0000] %1\n").arg(reason));
            return 1;
        }
        return 0;
    }

    if (!reason.isEmpty()) {
        err(QStringLiteral("FATAL[0000] %1\n").arg(reason));
        return 1;
    }
    out(QStringLiteral("INFO[0000] vessin-server: configuration received (%1 bytes)\n").arg(bytes.size()));

    // A real engine cannot create a device under a name the system refuses,
    // whether or not it has the right to create one.
    const StandInConfig::TunSettings settings = StandInConfig::tunSettings(config);
    const QString nameProblem = StandInConfig::interfaceNameProblem(settings.interfaceName);
    if (!nameProblem.isEmpty()) {
        err(QStringLiteral("FATAL[0000] start inbound/tun[tun-in]: %1\n").arg(nameProblem));
        return 1;
    }

    TunDevice tun;
    QString tunName = QStringLiteral("off");
    if (qgetenv("FAKE_ENGINE_TUN") != "off") {
        std::string error;
        bool permissionMissing = false;
        if (tun.open(settings.interfaceName.toStdString(), settings.address, settings.prefix, settings.mtu, &error,
                     &permissionMissing)) {
            tunName = QString::fromStdString(tun.name());
            err(QStringLiteral("INFO[0000] inbound/tun[tun-in]: started at %1\n").arg(tunName));
        } else if (permissionMissing) {
            err(QStringLiteral("WARN[0000] inbound/tun[tun-in]: running without tun device: %1\n")
                    .arg(QString::fromStdString(error)));
        } else {
            err(QStringLiteral("FATAL[0000] start inbound/tun[tun-in]: %1\n").arg(QString::fromStdString(error)));
            return 1;
        }
    } else {
        err(QStringLiteral("INFO[0000] inbound/tun[tun-in]: tun device left out (FAKE_ENGINE_TUN=off)\n"));
    }

    if (modes.contains(QStringLiteral("exit-before-ready")))
        return modes.value(QStringLiteral("exit-before-ready")).toInt();
    if (modes.contains(QStringLiteral("crash"))) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::abort();
    }

    const QByteArray script = qgetenv("FAKE_ENGINE_SCRIPT");
    if (!script.isEmpty())
        runScript(script);
    else if (!modes.contains(QStringLiteral("no-ready")))
        out(QStringLiteral("INFO[0000] vessin-server started (tun %1)\n").arg(tunName));

    if (modes.contains(QStringLiteral("exit-after-ready"))) {
        sleepMilliseconds(modes.value(QStringLiteral("exit-after-ready")).toLong());
        return 0;
    }
    waitForever();
}
