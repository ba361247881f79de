// vessin-fake-service [port]: the fake service for the demo run. Listens on
// 127.0.0.1 only (port 0 or none = any free port), prints its base URL on the
// first line, then the demo account, and runs until SIGTERM or SIGINT.
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeService.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

void logRequest(const FakeRequest &request)
{
    QTextStream(stderr) << request.method << ' ' << request.path << " signature="
                        << request.signature.verdictText() << " bytes=" << request.body.size()
                        << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    bool portIsNumber = true;
    const uint port = arguments.size() > 1 ? arguments.at(1).toUInt(&portIsNumber) : 0;
    if (!portIsNumber || port > 65535) {
        QTextStream(stderr) << "usage: vessin-fake-service [port]" << Qt::endl;
        return 2;
    }

    TerminationSignals termination;
    FakeService service;
    service.seedDemo();
    if (!service.listen(quint16(port))) {
        QTextStream(stderr) << "vessin-fake-service: cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    QObject::connect(&service, &FakeService::requestReceived, &logRequest);

    const FakeSeed::Credentials demo = FakeSeed::demoAccount();
    QTextStream out(stdout);
    out << service.baseUrl().toString() << '\n'
        << "phone " << demo.phone << '\n'
        << "password " << demo.password << '\n'
        << "sms_code " << demo.smsCode << Qt::endl;

    return application.exec();
}
