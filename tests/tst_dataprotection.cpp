#include "platform/DataProtection.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

class DataProtectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        TestEnvironment::freshHome();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("token") << "tok-0123456789abcdef";
        QTest::newRow("non-ascii") << QStringLiteral("密钥-sécret-🔑");
        QTest::newRow("empty") << QString();
    }

    void roundTrip()
    {
        QFETCH(QString, plain);
        const QString stored = DataProtection::protect(plain);
        QVERIFY(DataProtection::isProtected(stored));
        QVERIFY(plain.isEmpty() || !stored.contains(plain));
        QCOMPARE(DataProtection::unprotect(stored), plain);
    }

    void sameValueProtectsDifferentlyEachTime()
    {
        QVERIFY(DataProtection::protect("same") != DataProtection::protect("same"));
    }

    void plainValueIsReadAsItStands()
    {
        QCOMPARE(DataProtection::unprotect("legacy-plain-token"), QStringLiteral("legacy-plain-token"));
        QVERIFY(!DataProtection::isProtected("legacy-plain-token"));
    }

    void keyFileIsPrivateToTheUser()
    {
        DataProtection::protect("x");
        const QFileInfo key(DataProtection::keyFilePath());
        QVERIFY(key.exists());
        QCOMPARE(key.size(), 32);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(key.permissions() & others, QFileDevice::Permissions());
        QVERIFY(key.permissions().testFlag(QFileDevice::ReadOwner));
    }

    void damagedOrForeignValuesGiveNothing()
    {
        const QString stored = DataProtection::protect("secret");
        QString damaged = stored;
        const int middle = int(damaged.size() / 2);
        damaged[middle] = damaged[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QCOMPARE(DataProtection::unprotect(damaged), QString());
        QCOMPARE(DataProtection::unprotect(QStringLiteral("protected:v1:short")), QString());

        // Another user's key (here: a new key after the old one is gone) cannot open it.
        QVERIFY(QFile::remove(DataProtection::keyFilePath()));
        DataProtection::protect("creates a new key");
        QCOMPARE(DataProtection::unprotect(stored), QString());
    }
};

QTEST_GUILESS_MAIN(DataProtectionTest)
#include "tst_dataprotection.moc"
