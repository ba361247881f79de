#include "RuntimeLog.h"

#include "DataLocation.h"

#include "platform/OwnedFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QFile g_runtimeLog;
QString g_runtimeLogPath;
QMutex g_runtimeLogMutex;

const char *levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARN";
    case QtCriticalMsg:
        return "CRITICAL";
    case QtFatalMsg:
        return "FATAL";
    }
    return "DEBUG";
}

// The message cut to the length limit, with a note of how much was left out.
QString withinLengthLimit(const QString &message)
{
    if (message.size() <= RuntimeLog::maximumMessageLength)
        return message;
    qsizetype kept = RuntimeLog::maximumMessageLength;
    if (message.at(kept - 1).isHighSurrogate())
        --kept; // never split a character in two
    return message.left(kept) + QStringLiteral("…[已截断，省略 %1 个字符]").arg(message.size() - kept);
}

// Texts from the service and from files reach the log: control characters are
// written escaped, so that a message is always one line and no escape code
// reaches a terminal.
QString escapedControls(const QString &text)
{
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; };
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (isControl(c))
            escaped += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

void runtimeMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // One multi-argument arg() call fills all three places in one pass, so a
    // "%1" inside the message is written as it stands.
    const QString line = QStringLiteral("%1 [%2] %3")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                                  QLatin1String(levelWord(type)),
                                  escapedControls(withinLengthLimit(message)));
    {
        QMutexLocker lock(&g_runtimeLogMutex);
        if (g_runtimeLog.isOpen()) {
            // Every line reaches the file before the call returns: a run that
            // is killed outright keeps all it logged, not only its warnings.
            g_runtimeLog.write(line.toUtf8());
            g_runtimeLog.write("\n");
            g_runtimeLog.flush();
        }
    }
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void RuntimeLog::open()
{
    openIn(DataLocation::folderPath());
}

void RuntimeLog::openIn(const QString &directory)
{
    const QString name = QStringLiteral("runtime.log");
    const QString path = QDir(directory).filePath(name);
    // The program runs as root: the log is neither deleted nor written in a
    // folder that someone else can change, nor through whatever is planted at
    // its path in place of a plain file (a symbolic link above all).
    OwnedFolder folder;
    const bool usable = folder.open(directory, OwnedFolder::Missing::Make) == OwnedFolder::Status::Usable;
    if (usable)
        folder.removeWhenLargerThan(name, maximumStartSize);

    bool opened = false;
    {
        QMutexLocker lock(&g_runtimeLogMutex);
        opened = usable && folder.openForAppending(g_runtimeLog, name);
        g_runtimeLogPath = opened ? path : QString();
    }
    qInstallMessageHandler(runtimeMessageHandler);
    qInfo().noquote() << QStringLiteral("[APP] 运行日志文件：%1").arg(opened ? path : QStringLiteral("打开失败"));
}

QString RuntimeLog::filePath()
{
    QMutexLocker lock(&g_runtimeLogMutex);
    return g_runtimeLogPath;
}
