#include "RuntimeLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace {

QFile g_runtimeLog;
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

void runtimeMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // One multi-argument arg() call fills all three places in one pass, so a
    // "%1" inside the message is written as it stands.
    const QString line = QStringLiteral("%1 [%2] %3")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                                  QLatin1String(levelWord(type)),
                                  message);
    {
        QMutexLocker lock(&g_runtimeLogMutex);
        if (g_runtimeLog.isOpen()) {
            g_runtimeLog.write(line.toUtf8());
            g_runtimeLog.write("\n");
            if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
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
    openIn(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

void RuntimeLog::openIn(const QString &directory)
{
    QDir().mkpath(directory);
    const QString path = QDir(directory).filePath(QStringLiteral("runtime.log"));
    const QFileInfo existing(path);
    if (existing.exists() && existing.size() > maximumStartSize)
        QFile::remove(path);

    {
        QMutexLocker lock(&g_runtimeLogMutex);
        g_runtimeLog.setFileName(path);
        g_runtimeLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    qInstallMessageHandler(runtimeMessageHandler);
    qInfo().noquote() << QStringLiteral("[APP] 运行日志文件：%1")
                             .arg(g_runtimeLog.isOpen() ? path : QStringLiteral("打开失败"));
}

QString RuntimeLog::filePath()
{
    QMutexLocker lock(&g_runtimeLogMutex);
    return g_runtimeLog.isOpen() ? g_runtimeLog.fileName() : QString();
}
