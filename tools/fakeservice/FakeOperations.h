#pragma once

class FakeService;

// The fake service's operations, one source file per area. To add an area:
// write Fake<Area>Operations.cpp with a registerXxx(FakeService &) that calls
// FakeService::addRoute for each of its paths, declare it here and call it
// from registerAll (FakeOperations.cpp). Static libraries drop unreferenced
// object files, so registration is explicit rather than by static objects.
namespace FakeOperations {

void registerAll(FakeService &service);

void registerPassport(FakeService &service);  // FakePassportOperations.cpp
void registerCatalogue(FakeService &service); // FakeCatalogueOperations.cpp
void registerNodes(FakeService &service);     // FakeNodeOperations.cpp: node list and node config
void registerDiagnostics(FakeService &service); // FakeDiagnosticOperations.cpp: "/_fake/session"
void registerPurchase(FakeService &service);    // FakePurchaseOperations.cpp

} // namespace FakeOperations
