#include "QmlTestSetup.h"

#include "FakeServiceProbe.h"
#include "QmlTestHarness.h"

#include "core/BackendSetup.h"
#include "core/PictureNetworkAccessManagerFactory.h"
#include "engine/SingBoxManager.h"
#include "platform/PlatformStartup.h"
#include "fakeservice/FakeService.h"
#include "support/PrivateNetwork.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VessinPlugin)

namespace {

// Before any thread exists: whatever the engine stand-in and the route layer
// do to devices and routes stays inside a network namespace of this process.
void enterPrivateNetwork()
{
    PrivateNetwork::enter();
    PrivateNetwork::keepEngineOffTheMachine();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(enterPrivateNetwork)

QmlTestSetup::QmlTestSetup() = default;

QmlTestSetup::~QmlTestSetup() = default;

void QmlTestSetup::applicationAvailable()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
    QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
    // The views draw with the program's fonts.
    PlatformStartup::mapFontFamilies();
    if (!PrivateNetwork::active())
        qInfo("engine stand-in runs without TUN devices: %s", qPrintable(PrivateNetwork::unavailableReason()));
    startBackend();
}

void QmlTestSetup::startBackend()
{
    m_fakeService = std::make_unique<FakeService>();
    m_fakeService->seedDemo();
    if (!m_fakeService->listen())
        qFatal("the fake service could not listen on 127.0.0.1");
    qputenv("VESSIN_API_BASE_URL", m_fakeService->baseUrl().toString().toUtf8());
    m_fakeServiceProbe = std::make_unique<FakeServiceProbe>(m_fakeService.get());
    m_harness = std::make_unique<QmlTestHarness>();

    m_backend = std::make_unique<BackendSetup>();
    m_pictureNetwork = std::make_unique<PictureNetworkAccessManagerFactory>();
    SingBoxManager *engine = m_backend->singBoxManager();
    engine->setExecutablePath(TestEnvironment::binDir() + QStringLiteral("/data/vessin-server"));
    engine->setDataDirectory(TestEnvironment::homeDir() + QStringLiteral("/engine-data"));
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    // The module lives in the resources; Qt 6.4 does not look there by itself.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine->setNetworkAccessManagerFactory(m_pictureNetwork.get());
    m_harness->setEngine(engine);
    QQmlContext *context = engine->rootContext();
    m_backend->exposeTo(context, false, false);
    context->setContextProperty(QStringLiteral("fakeService"), m_fakeServiceProbe.get());
    context->setContextProperty(QStringLiteral("harness"), m_harness.get());
}

void QmlTestSetup::cleanupTestCase()
{
    // The backend goes first, as in the program: the engine is stopped and its
    // routes removed while the fake service still answers.
    m_backend.reset();
    m_harness.reset();
    m_fakeServiceProbe.reset();
    m_fakeService.reset();
}
