#include "engine/AcceleratorApi.h"

#include <QSignalSpy>
#include <QTest>

class AcceleratorApiTest : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty();
    void sessionLineHidesSecret_data();
    void sessionLineHidesSecret();
    void clearSessionAlwaysAnnouncesRoutes();
};

void AcceleratorApiTest::startsEmpty()
{
    AcceleratorApi api;
    QVERIFY(!api.busy());
    QCOMPARE(api.lastError(), QString());
    QVERIFY(api.routes().isEmpty());
    QCOMPARE(api.property("busy").toBool(), false);
    QVERIFY(api.property("routes").toList().isEmpty());
}

void AcceleratorApiTest::sessionLineHidesSecret_data()
{
    QTest::addColumn<qlonglong>("guid");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("line");

    QTest::newRow("secret set")
        << 42LL << "s3cr3t-value" << "vessin-1234"
        << "[Accelerator] 会话已设置 guid=42 deviceId=vessin-1234 secret=<set>";
    QTest::newRow("secret empty")
        << 7LL << "" << "" << "[Accelerator] 会话已设置 guid=7 deviceId= secret=<empty>";
}

void AcceleratorApiTest::sessionLineHidesSecret()
{
    QFETCH(qlonglong, guid);
    QFETCH(QString, secret);
    QFETCH(QString, deviceId);
    QFETCH(QString, line);

    AcceleratorApi api;
    QSignalSpy traces(&api, &AcceleratorApi::trace);
    QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
    api.setSession(guid, secret, deviceId);
    QCOMPARE(traces.size(), 1);
    QCOMPARE(traces.first().first().toString(), line);
}

void AcceleratorApiTest::clearSessionAlwaysAnnouncesRoutes()
{
    AcceleratorApi api;
    QSignalSpy routesChanged(&api, &AcceleratorApi::routesChanged);
    QSignalSpy lastErrorChanged(&api, &AcceleratorApi::lastErrorChanged);
    QSignalSpy traces(&api, &AcceleratorApi::trace);

    api.clearSession();
    QCOMPARE(routesChanged.size(), 1);
    QCOMPARE(lastErrorChanged.size(), 0); // it was already empty
    QCOMPARE(traces.size(), 0);           // nothing is logged
    QVERIFY(api.routes().isEmpty());
}

QTEST_GUILESS_MAIN(AcceleratorApiTest)
#include "tst_acceleratorapi.moc"
