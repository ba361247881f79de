// Runs the program's backend with one engine start and no window:
//   vessin-enginehost <engine program> <data folder> <node configuration file> [<game addresses>]
// (the addresses comma-separated, as the game's routes)
// It logs "[EngineHost] start requested" once the start is under way, the
// controller's signals as they come, and ends as the program does: SIGTERM
// and SIGINT quit the event loop, and the backend's own shutdown ends the engine.

#include "core/BackendSetup.h"
#include "engine/SingBoxManager.h"
#include "platform/TerminationSignals.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "[EngineHost] %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 4 && argc != 5)
        return 2;
    QFile node(QString::fromLocal8Bit(argv[3]));
    if (!node.open(QIODevice::ReadOnly))
        return 2;

    TerminationSignals terminationSignals;
    auto backend = std::make_unique<BackendSetup>();
    SingBoxManager *engine = backend->singBoxManager();
    engine->setExecutablePath(QString::fromLocal8Bit(argv[1]));
    engine->setDataDirectory(QString::fromLocal8Bit(argv[2]));
    if (argc == 5) {
        QVariantList addresses;
        for (const QString &address : QString::fromLocal8Bit(argv[4]).split(QLatin1Char(','), Qt::SkipEmptyParts))
            addresses << address;
        engine->setRouteIpList(addresses);
    }
    QObject::connect(engine, &SingBoxManager::started, [] { say(QStringLiteral("started")); });
    QObject::connect(engine, &SingBoxManager::startFailed,
                     [](const QString &message) { say(QStringLiteral("startFailed ") + message); });
    if (!engine->prepareRuntimeConfig(node.readAll()) || !engine->start())
        return 3;
    say(QStringLiteral("start requested"));
    const int result = app.exec();
    backend.reset();
    say(QStringLiteral("ended"));
    return result;
}
