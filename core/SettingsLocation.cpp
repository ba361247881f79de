#include "SettingsLocation.h"

#include "platform/DataProtection.h"
#include "platform/OwnedPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtDebug>

#include <memory>

namespace {

struct Place
{
    bool prepared = false;
    QString problem;
    std::unique_ptr<QTemporaryDir> standIn;
};

Place &place()
{
    static Place held;
    return held;
}

// The file that QSettings() opens on this platform: the user's configuration
// folder, the organisation's folder in it, the application's name with ".conf".
QString nativeSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName()
           + QStringLiteral(".conf");
}

QString problemWith(const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (const QString problem = OwnedPath::privateFolderProblem(folder); !problem.isEmpty())
        return QStringLiteral("folder %1: %2").arg(folder, problem);
    if (const QString problem = OwnedPath::fileProblem(file); !problem.isEmpty())
        return QStringLiteral("file %1: %2").arg(file, problem);
    // Made now when missing, so that every rewrite keeps the mode 0600.
    if (!OwnedPath::restrictToOwner(file))
        return QStringLiteral("file %1: cannot be limited to its owner").arg(file);
    return {};
}

// Points the settings store and the key at a private folder that goes with the run.
void useStandIn(Place &held)
{
    held.standIn = std::make_unique<QTemporaryDir>();
    // Without a temporary folder, a place where nothing can be made: the run
    // still keeps nothing, and never falls back on the working directory.
    const QString folder = held.standIn->isValid() ? held.standIn->path() : QStringLiteral("/dev/null/vessin");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    DataProtection::setKeyFolder(folder + QLatin1Char('/') + QCoreApplication::organizationName());
}

} // namespace

void SettingsLocation::prepare()
{
    Place &held = place();
    if (held.prepared)
        return;
    held.prepared = true;
    const QString file = nativeSettingsFile();
    held.problem = problemWith(file);
    if (held.problem.isEmpty())
        return;
    useStandIn(held);
    qWarning().noquote() << QStringLiteral("[Data] 设置保存位置不安全，本次运行不读取也不保存设置 path=%1 reason=%2")
                                .arg(file, held.problem);
}

bool SettingsLocation::isPersistent()
{
    return place().problem.isEmpty();
}
