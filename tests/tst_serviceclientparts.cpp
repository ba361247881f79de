// The small parts every service client is built from: its base URL and its
// count of requests in flight.
#include "core/GlobalData.h"
#include "core/PendingRequestCounter.h"
#include "core/ServiceBaseUrl.h"
#include "support/TestEnvironment.h"

#include <QtTest>

// Checks the two parts without any service running: how ServiceBaseUrl takes its first address and
// later ones, and when PendingRequestCounter reports a change. The tests of the first address go
// through the process environment, so they set or unset VESSIN_API_BASE_URL before constructing
// the object, and cleanup() puts it back. The set() and counter tests each work on a local object
// and share nothing.
class ServiceClientPartsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void initialUrlIsTheEnvironmentAsItStands();
    void initialUrlFallsBackToTheStoreDefault();
    void setNormalisesAndIgnoresEmptyOrUnchanged_data();
    void setNormalisesAndIgnoresEmptyOrUnchanged();
    void counterFlipsOnlyAtZeroAndNeverGoesBelow();
};

void ServiceClientPartsTest::cleanup()
{
    // Runs after each test function and each data row, failed ones included; without it the unset
    // variable would carry over into the next test.
    qputenv("VESSIN_API_BASE_URL", TestEnvironment::unreachableServiceUrl().toUtf8());
}

void ServiceClientPartsTest::initialUrlIsTheEnvironmentAsItStands()
{
    // The blanks and the double slash must survive, because only set() normalises.
    qputenv("VESSIN_API_BASE_URL", " http://127.0.0.1:9/api// ");
    QCOMPARE(ServiceBaseUrl().value(), QStringLiteral(" http://127.0.0.1:9/api// "));
}

void ServiceClientPartsTest::initialUrlFallsBackToTheStoreDefault()
{
    qunsetenv("VESSIN_API_BASE_URL");
    QCOMPARE(ServiceBaseUrl().value(), GlobalData::instance()->apiBaseUrl());
}

void ServiceClientPartsTest::setNormalisesAndIgnoresEmptyOrUnchanged_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("held");

    // Must equal the address the test function constructs with, since the ignored rows expect it
    // back.
    const QString start = QStringLiteral("http://127.0.0.1:9");
    QTest::newRow("new address") << "http://127.0.0.1:10" << true << "http://127.0.0.1:10";
    QTest::newRow("trimmed, every trailing slash dropped")
        << " http://127.0.0.1:10/v1/// \t" << true << "http://127.0.0.1:10/v1";
    QTest::newRow("inner slashes kept") << "http://127.0.0.1:10//v1/" << true << "http://127.0.0.1:10//v1";
    QTest::newRow("same after normalising") << start + "/ " << false << start;
    QTest::newRow("empty") << "" << false << start;
    // Trimming leaves "///" and dropping the slashes leaves nothing, so this counts as empty.
    QTest::newRow("blanks and slashes only") << "  ///  " << false << start;
}

void ServiceClientPartsTest::setNormalisesAndIgnoresEmptyOrUnchanged()
{
    QFETCH(QString, given);
    QFETCH(bool, changed);
    QFETCH(QString, held);

    ServiceBaseUrl url(QStringLiteral("http://127.0.0.1:9"));
    QCOMPARE(url.set(given), changed);
    QCOMPARE(url.value(), held);
}

// raise() returns true only for 0 to 1 and lower() only for 1 to 0. The middle block counts 1, 2,
// 1, 0 and then stays at 0.
void ServiceClientPartsTest::counterFlipsOnlyAtZeroAndNeverGoesBelow()
{
    PendingRequestCounter counter;
    QVERIFY(!counter.busy());
    QVERIFY(!counter.lower()); // a stray reply while idle
    QVERIFY(!counter.busy());

    QVERIFY(counter.raise());
    QVERIFY(!counter.raise());
    QVERIFY(counter.busy());
    QVERIFY(!counter.lower());
    QVERIFY(counter.busy());
    QVERIFY(counter.lower());
    QVERIFY(!counter.busy());
    QVERIFY(!counter.lower());

    // Still counts from zero after the stray lowers.
    QVERIFY(counter.raise());
    QVERIFY(counter.lower());
}

QTEST_GUILESS_MAIN(ServiceClientPartsTest)
#include "tst_serviceclientparts.moc"
