#pragma once

// Shared pieces of the tests that set the whole backend up (header-only):
// a fresh settings and state store, and the demo fake service as the service.

#include "TestEnvironment.h"
#include "clients/AuthApi.h"
#include "core/BackendSetup.h"
#include "core/GlobalData.h"
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeService.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

namespace BackendTestKit {

// The names the program's settings store is found under.
inline void useProgramSettings()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
    QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
}

// Empties the settings and the session of the state store, starts a seeded fake
// service and makes it the service of every backend set up afterwards.
// Null when the service cannot listen.
inline std::unique_ptr<FakeService> startDemoService()
{
    QSettings().clear();
    GlobalData::instance()->clearSessionData();
    auto service = std::make_unique<FakeService>();
    service->seedDemo();
    if (!service->listen())
        return nullptr;
    qputenv("VESSIN_API_BASE_URL", service->baseUrl().toString().toUtf8());
    return service;
}

inline void stopService(std::unique_ptr<FakeService> &service)
{
    service.reset();
    qputenv("VESSIN_API_BASE_URL", TestEnvironment::unreachableServiceUrl().toUtf8());
}

// Signs the demo account in with its password; true once the backend announced it.
inline bool signInDemo(BackendSetup &backend)
{
    const FakeSeed::Credentials demo = FakeSeed::demoAccount();
    QSignalSpy signedIn(backend.authApi(), &AuthApi::authenticated);
    backend.authApi()->loginPassword(demo.phone, demo.password, true);
    return signedIn.wait(10000);
}

} // namespace BackendTestKit
