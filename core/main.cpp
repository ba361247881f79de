#include "core/BackendSetup.h"
#include "core/DataLocation.h"
#include "core/PictureNetworkAccessManagerFactory.h"
#include "core/QmlDebuggerArguments.h"
#include "core/RuntimeLog.h"
#include "core/SettingsLocation.h"
#include "platform/FontPreparation.h"
#include "platform/PlatformStartup.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlError>
#include <QTimer>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(VessinPlugin)

namespace {

constexpr int notElevatedExitCode = 740;

void applyNativeWindowIcon(QWindow *window)
{
    if (!window)
        return;
    PlatformStartup::applyNativeWindowIcon(window);
}

QUrl rootDocument()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vessin/Main.qml"));
}

void addModuleImportPath(QQmlApplicationEngine &engine)
{
    // The module lives in the resources; Qt 6.4 does not look there by itself,
    // so the documents in its folders could not import it.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

// Reads the window's types and waits for them, creating nothing; meanwhile
// the engine's loader thread calls back into this one to set up each module.
void readRootDocumentTypes(QQmlApplicationEngine &engine)
{
    QQmlComponent types(&engine);
    types.loadUrl(rootDocument(), QQmlComponent::PreferSynchronous);
}

void loadRootDocument(QQmlApplicationEngine &engine)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    engine.loadFromModule(QStringLiteral("Vessin"), QStringLiteral("Main"));
#else
    engine.load(rootDocument());
#endif
}

void connectEngineHandlers(QQmlApplicationEngine &engine, QGuiApplication &app)
{
    // The handler below logs each warning once; the engine would print it again.
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(
        &engine, &QQmlEngine::warnings, &engine,
        [](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings)
                qWarning().noquote() << warning.toString();
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [](const QUrl &) {
            qWarning().noquote() << QStringLiteral("QML root object creation failed");
            QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
}

// Before anything is read from them: the places of the settings and of the
// data files are used this run only when nobody else can change them. The
// store tells the window of a place that failed the check.
void checkStoragePlaces()
{
    SettingsLocation::prepare();
    DataLocation::prepare();
}

void applyIconToRootWindow(QQmlApplicationEngine &engine)
{
    const QList<QObject *> roots = engine.rootObjects();
    if (roots.isEmpty())
        return;
    auto *window = qobject_cast<QWindow *>(roots.first());
    if (!window)
        return;
    applyNativeWindowIcon(window);
    QTimer::singleShot(0, window, [window] { applyNativeWindowIcon(window); });
    QTimer::singleShot(500, window, [window] { applyNativeWindowIcon(window); });
}

} // namespace

int qMain(int argc, char *argv[])
{
    if (!PlatformStartup::isRunningElevated()) {
        PlatformStartup::showStartupWarning(
            "需要管理员权限",
            "Vessin加速器必须使用管理员权限运行。\n\n请右键程序，选择“以管理员身份运行”后重试。");
        return notElevatedExitCode;
    }

    const QmlDebuggerArguments::Outcome debugger =
        QmlDebuggerArguments::filter(argc, argv, QmlDebuggerArguments::keepRequestedByEnvironment());

    QGuiApplication app(argc, argv);
    FontPreparation fonts;
    PlatformStartup::setApplicationIdentity(QStringLiteral("Vessin.Desktop.Accelerator"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
    QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/app.ico")));

    RuntimeLog::open();
    if (debugger.removedAny)
        qInfo().noquote() << QStringLiteral(
            "[PERF] 已忽略 Qt Creator 注入的 QML Debugger；设置 VESSIN_ENABLE_QML_DEBUGGER=1 可显式启用");

    checkStoragePlaces();

    TerminationSignals terminationSignals;
    auto backend = std::make_unique<BackendSetup>();
    PictureNetworkAccessManagerFactory pictureNetwork;

    int result = 0;
    {
        QQmlApplicationEngine engine;
        engine.setNetworkAccessManagerFactory(&pictureNetwork);
        backend->exposeTo(engine.rootContext(), debugger.active, debugger.requested);
        connectEngineHandlers(engine, app);
        addModuleImportPath(engine);
        // The types are read on the engine's loader thread and the font
        // database on a thread of its own, at the same time; the window is
        // created once both are done.
        readRootDocumentTypes(engine);
        fonts.finish();
        loadRootDocument(engine);
        applyIconToRootWindow(engine);

        result = app.exec();
    }
    backend.reset();
    return result;
}
