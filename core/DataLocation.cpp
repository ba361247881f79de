/*
 * Works out the data folder's path and keeps one process-wide flag, set by prepare(), that tells
 * whether this run refuses it.
 */
#include "DataLocation.h"

#include "platform/OwnedFolder.h"

#include <QDir>
#include <QStandardPaths>
#include <QtDebug>

namespace {

bool &refusedThisRun()
{
    // Until prepare() has run, isRefused() answers false.
    static bool refused = false;
    return refused;
}

} // namespace

void DataLocation::prepare()
{
    const QString folder = folderPath();
    OwnedFolder checked;
    // Only Unsafe refuses the folder; any other status leaves the flag false.
    refusedThisRun() = checked.open(folder, OwnedFolder::Missing::Leave) == OwnedFolder::Status::Unsafe;
    if (refusedThisRun())
        qWarning().noquote() << QStringLiteral("[Data] 数据保存位置不安全，本次运行不读取也不写入数据文件和运行日志 path=%1 reason=%2")
                                    .arg(folder, checked.problem());
}

bool DataLocation::isRefused()
{
    return refusedThisRun();
}

QString DataLocation::folderPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Qt returns an empty path when it cannot determine a location, hence the fallbacks.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.vessin");
    return folder;
}
