/*
 * Gives the process a temporary directory before main(), points HOME and the XDG variables into
 * it, and removes it again at exit. Tests can then move to further homes under the same root, or
 * build a matching environment for a child process. The root path is the shared state: it is set
 * once at startup, and the later homes and the removal depend on it.
 */
#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUuid>

#include <cstdlib>
#include <string>

namespace {

// A function-local static exists on first use, whatever the order of static initialisation. It is
// built before removeRoot is registered, so it is destroyed only after removeRoot has run.
std::string &rootPath()
{
    static std::string path;
    return path;
}

// Without the check, an empty path would make QDir mean the current directory.
void removeRoot()
{
    if (!rootPath().empty())
        QDir(QString::fromStdString(rootPath())).removeRecursively();
}

QString pointHomeAt(const QString &home)
{
    const QStringList folders{".config", ".local/share", ".cache", "runtime"};
    for (const QString &folder : folders)
        QDir().mkpath(home + '/' + folder);
    // The XDG rules demand a runtime folder that only its owner can access.
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toLocal8Bit());
    return home;
}

void prepareTestHome()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/vessin-test-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made)
        std::abort();
    rootPath() = made;
    std::atexit(removeRoot);
    pointHomeAt(QString::fromStdString(rootPath()) + "/home");
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing under test may look up the service's default host: point every
    // client at a loopback port where nothing listens unless a test says otherwise.
    qputenv("VESSIN_API_BASE_URL", TestEnvironment::unreachableServiceUrl().toUtf8());
    qunsetenv("VESSIN_ENABLE_QML_DEBUGGER");
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(prepareTestHome)

namespace TestEnvironment {

QString homeDir()
{
    return qEnvironmentVariable("HOME");
}

QString freshHome()
{
    const QString home = QString::fromStdString(rootPath()) + "/home-"
                         + QUuid::createUuid().toString(QUuid::Id128).left(12);
    return pointHomeAt(home);
}

QString unreachableServiceUrl()
{
    return QStringLiteral("http://127.0.0.1:9");
}

QString binDir()
{
    return QStringLiteral(VESSIN_BIN_DIR);
}

QStringList childEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VESSIN_API_BASE_URL", unreachableServiceUrl());
    env.remove("VESSIN_ENABLE_QML_DEBUGGER");
    return env.toStringList();
}

QString settingsFile(const QString &home)
{
    return home + QStringLiteral("/.config/Vessin/Vessin.conf");
}

QString dataFolder(const QString &home)
{
    return home + QStringLiteral("/.local/share/Vessin/Vessin");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // write() returns the bytes accepted, or -1 on error, so a short write also gives false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace TestEnvironment
