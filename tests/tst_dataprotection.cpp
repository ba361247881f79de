/*
 * Seals short texts under a key kept in a file below the user's home, opens them again and checks
 * what happens when the text, the key file or its folder has been tampered with. The first
 * protect() of a test makes the key file, and later calls in the same test work with that file.
 * Failure shows in three places that the tests compare: an empty returned text, the captured
 * warnings, and what is left on disk.
 */
#include "platform/DataProtection.h"
#include "support/MessageCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class DataProtectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a damaged
    // key, a link or an opened folder left by one row does not reach the next.
    void init()
    {
        TestEnvironment::freshHome();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("token") << "tok-0123456789abcdef";
        QTest::newRow("non-ascii") << QStringLiteral("密钥-sécret-🔑");
        // A null text must come back too; the comparison treats null and empty strings as equal.
        QTest::newRow("empty") << QString();
    }

    void roundTrip()
    {
        QFETCH(QString, plain);
        const QString stored = DataProtection::protect(plain);
        QVERIFY(DataProtection::isProtected(stored));
        // The empty text is exempt because every string contains the empty string.
        QVERIFY(plain.isEmpty() || !stored.contains(plain));
        QCOMPARE(DataProtection::unprotect(stored), plain);
    }

    void sameValueProtectsDifferentlyEachTime()
    {
        // Both calls run under the same key file, so the difference has to come from something
        // that changes with each call.
        QVERIFY(DataProtection::protect("same") != DataProtection::protect("same"));
    }

    void plainValueIsReadAsItStands()
    {
        // Text without the protection mark passes through unprotect() unchanged, which keeps
        // values stored in plain form readable; isProtected() tells the two kinds apart.
        QCOMPARE(DataProtection::unprotect("legacy-plain-token"), QStringLiteral("legacy-plain-token"));
        QVERIFY(!DataProtection::isProtected("legacy-plain-token"));
    }

    void keyFileIsPrivateToTheUser()
    {
        // Called only for its side effect: the key file appears with the first protected value.
        DataProtection::protect("x");
        const QFileInfo key(DataProtection::keyFilePath());
        QVERIFY(key.exists());
        QCOMPARE(key.size(), 32);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // One leftover bit for the group or for others would make the masked value differ from the
        // empty flag set.
        QCOMPARE(key.permissions() & others, QFileDevice::Permissions());
        QVERIFY(key.permissions().testFlag(QFileDevice::ReadOwner));
    }

    void damagedOrForeignValuesGiveNothing()
    {
        const QString stored = DataProtection::protect("secret");
        QString damaged = stored;
        const int middle = int(damaged.size() / 2);
        // One character changes for certain: an 'A' becomes 'B' and anything else becomes 'A'. The
        // length and the prefix stay intact, so the content alone gives the damage away.
        damaged[middle] = damaged[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QCOMPARE(DataProtection::unprotect(damaged), QString());
        QCOMPARE(DataProtection::unprotect(QStringLiteral("protected:v1:short")), QString());

        // Another user's key (here: a new key after the old one is gone) cannot open it.
        QVERIFY(QFile::remove(DataProtection::keyFilePath()));
        // The key file was removed just above, so this call makes another one; its own result is
        // not needed.
        DataProtection::protect("creates a new key");
        QCOMPARE(DataProtection::unprotect(stored), QString());
    }

    // A key file that cannot serve as a key is replaced with a warning, and
    // protection works again under the new key.
    void unusableKeyFileIsReplaced_data()
    {
        // The sizes 0, 5 and 33 lie on both sides of the expected 32. The last shows that a longer
        // file is not simply cut down to its first 32 bytes.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("too short") << QByteArray(5, 'k');
        QTest::newRow("one byte too long") << QByteArray(33, 'k');
    }

    void unusableKeyFileIsReplaced()
    {
        QFETCH(QByteArray, content);
        // Makes the key file that is overwritten below, and a value that only the old key opens.
        const QString before = DataProtection::protect("under the old key");
        const QString path = DataProtection::keyFilePath();
        {
            // The block ends the file's life before protect() runs, so the content is flushed and
            // the handle closed by then.
            QFile key(path);
            QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(key.write(content), content.size());
            // Read access for others is added on purpose: the check of the permissions below then
            // shows that the replacement does not inherit them.
            QVERIFY(key.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        }

        MessageCapture messages;
        const QString after = DataProtection::protect("under the new key");
        QVERIFY(DataProtection::isProtected(after));
        // Exactly one warning, with the size found: the "too short" row gives reason=size=5
        // expected=32.
        QCOMPARE(messages.lines(QtWarningMsg),
                 QStringList{QStringLiteral("[Auth] 凭据保护密钥无法使用，将换用新密钥，需重新登录一次 path=%1 "
                                            "reason=size=%2 expected=32")
                                 .arg(path)
                                 .arg(content.size())});
        QCOMPARE(DataProtection::unprotect(after), QStringLiteral("under the new key"));
        QCOMPARE(DataProtection::unprotect(before), QString());
        const QFileInfo key(path);
        QCOMPARE(key.size(), 32);
        // On Unix, Qt reports the access of the current user beside the owner's; those flags are
        // masked out so that only mode 0600 compares equal.
        QCOMPARE(key.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Hidden files are listed too, so a temporary file left beside the key would show up here.
        QCOMPARE(QDir(key.absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"protection.key"});
        // Still one warning after the two unprotect() calls above: the new key is accepted without
        // complaint.
        QCOMPARE(messages.lines(QtWarningMsg).size(), 1);
    }

    void unusableKeyFileFoundWhenReadingIsReplacedToo()
    {
        const QString stored = DataProtection::protect("value");
        // Halves the key to 16 bytes, so that here unprotect() is the first to meet the unusable
        // file.
        QVERIFY(QFile::resize(DataProtection::keyFilePath(), 16));
        MessageCapture messages;
        QCOMPARE(DataProtection::unprotect(stored), QString());
        QCOMPARE(messages.lines(QtWarningMsg).size(), 1);
        QCOMPARE(QFileInfo(DataProtection::keyFilePath()).size(), 32);
        QCOMPARE(DataProtection::unprotect(DataProtection::protect("again")), QStringLiteral("again"));
        QCOMPARE(messages.lines(QtWarningMsg).size(), 1);
    }

    // The key is the user's alone: in a folder other users can write to, or
    // behind a link, it is neither made nor read, and nothing can be protected.
    void keyIsNeverInAPlaceOthersControl_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder of another user") << "foreign folder" << "owned by uid 4242, not by uid 0";
        QTest::newRow("folder writable by all") << "open folder" << "writable by other users (mode 0777)";
        QTest::newRow("key file is a link") << "link" << "a symbolic link";
    }

    void keyIsNeverInAPlaceOthersControl()
    {
        QFETCH(QString, place);
        QFETCH(QString, reason);
        // Changing a folder's owner takes root, and the expected reason names uid 0 as the current
        // user.
        if (::geteuid() != 0)
            QSKIP("only root gives a folder to another user");
        const QString stored = DataProtection::protect("sealed while the place was fine");
        const QString path = DataProtection::keyFilePath();
        const QString folder = QFileInfo(path).absolutePath();
        const QString victim = QDir::homePath() + QStringLiteral("/victim.key");
        // Keeps the key's bytes for the comparison at the end; a failed read gives an empty array,
        // which the size check below catches.
        const QByteArray victimKey = [&] {
            QFile key(path);
            return key.open(QIODevice::ReadOnly) ? key.readAll() : QByteArray();
        }();
        QCOMPARE(victimKey.size(), 32);
        const QByteArray folderName = QFile::encodeName(folder);
        if (place == QLatin1String("foreign folder"))
            QVERIFY(::chown(folderName.constData(), 4242, 4242) == 0 && ::chmod(folderName.constData(), 0777) == 0);
        if (place == QLatin1String("open folder"))
            QCOMPARE(::chmod(folderName.constData(), 0777), 0);
        if (place == QLatin1String("link")) {
            // The same bytes elsewhere: were the link followed, the value would open.
            QVERIFY(QFile::rename(path, victim));
            QVERIFY(QFile::link(victim, path));
        }

        MessageCapture messages;
        QCOMPARE(DataProtection::unprotect(stored), QString());
        QCOMPARE(DataProtection::protect("value"), QString());
        const QString expected = place == QLatin1String("link")
                                     ? QStringLiteral("path=%1 reason=%2").arg(path, reason)
                                     : QStringLiteral("path=%1 reason=folder %2: %3").arg(path, folder, reason);
        // One identical warning for each of the two calls above, the read and the write.
        QCOMPARE(messages.lines(QtWarningMsg),
                 QStringList(2, QStringLiteral("[Auth] 凭据保护密钥位置不安全，登录信息不会被记住 ") + expected));
        if (place == QLatin1String("link")) {
            // The link and the file behind it are both left as they were: nothing was replaced or
            // written through the link.
            QVERIFY(QFileInfo(path).isSymLink());
            QFile key(victim);
            QVERIFY(key.open(QIODevice::ReadOnly));
            QCOMPARE(key.readAll(), victimKey);
        } else {
            QCOMPARE(QFileInfo(path).size(), 32);
        }
    }

    void keyPathThatCannotBeReplacedIsReported()
    {
        // A folder in the key's place: it can be neither read nor replaced.
        QVERIFY(QDir().mkpath(DataProtection::keyFilePath()));
        MessageCapture messages;
        QCOMPARE(DataProtection::protect("value"), QString());
        const QStringList warnings = messages.lines(QtWarningMsg);
        // Two warnings in a fixed order: first the key is found unusable, then writing its
        // replacement fails.
        QCOMPARE(warnings.size(), 2);
        QVERIFY2(warnings.at(0).startsWith(QStringLiteral("[Auth] 凭据保护密钥无法使用，将换用新密钥")), qPrintable(warnings.at(0)));
        QVERIFY2(warnings.at(1).startsWith(QStringLiteral("[Auth] 凭据保护密钥写入失败，登录信息不会被记住 path=%1 error=")
                                               .arg(DataProtection::keyFilePath())),
                 qPrintable(warnings.at(1)));
        QVERIFY(QFileInfo(DataProtection::keyFilePath()).isDir());
    }
};

QTEST_GUILESS_MAIN(DataProtectionTest)
#include "tst_dataprotection.moc"
