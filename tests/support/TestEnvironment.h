#pragma once

#include <QByteArray>
#include <QString>

// Every test process runs with a temporary HOME of its own, made before main():
// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR point
// into it, so no test ever reads or writes the real user's settings and files.
namespace TestEnvironment {

QString homeDir();

// Points HOME and the XDG folders at a new empty folder inside the test home.
// Returns the new home. Settings objects made afterwards use the new place.
QString freshHome();

// Folder of the program and its data/ folder in the build tree.
QString binDir();

// A loopback address where no service listens; the default for every test.
QString unreachableServiceUrl();

// The environment of a child process that uses the given home (and, unless
// the caller adds its own later in the list, the unreachable service URL).
QStringList childEnvironment(const QString &home);

// Where the program keeps its settings file and its data files under home.
QString settingsFile(const QString &home);
QString dataFolder(const QString &home);

// Writes content to path (its folders made first); false when that failed.
bool writeFile(const QString &path, const QByteArray &content);

} // namespace TestEnvironment
