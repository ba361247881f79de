// The QML engine's network access for pictures against the fake service's
// picture host on 127.0.0.1: an ordinary picture comes whole; a reply that
// keeps sending, announces too much, trickles or never answers ends as a
// failure within the picture limits, with the memory of this process bounded
// and a log line that says why; replies that trickle hold the connections to
// their host only until their deadline, so the pictures queued behind them
// load; a moved picture is followed.
#include "core/PictureNetworkAccessManager.h"
#include "fakeservice/FakeDemoPictures.h"
#include "fakeservice/FakeService.h"
#include "support/MessageCapture.h"
#include "support/ProcessMemory.h"

#include <QElapsedTimer>
#include <QImage>
#include <QNetworkReply>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr int firstGameId = 101;
// Whatever a reply does, it has ended by then: the wait limit and some.
constexpr int replyEndBoundMs = PictureNetworkAccessManager::pictureWaitLimitMs + 15000;
// The bytes a picture reply may hold, with room for what arrives while this
// thread is not scheduled on a loaded machine (a reply without the limit
// passes it within a second).
constexpr qint64 memoryGrowthBoundKb = 128 * 1024;
// Where an unlimited reply is stopped, so that a broken cap cannot exhaust the machine.
constexpr qint64 runawayKb = 1024 * 1024;
const QString refusalLine = QStringLiteral("[Picture] 图片下载已中止");

QString limitText(qint64 bytes)
{
    return QString::number(bytes);
}

} // namespace

Q_DECLARE_METATYPE(FakeFault)

class PictureNetworkTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeService> m_host;
    std::unique_ptr<PictureNetworkAccessManager> m_network;

    QUrl pictureUrl(const QString &path) const { return m_host->baseUrl().resolved(QUrl(path)); }

    QNetworkReply *fetch(const QString &path)
    {
        QNetworkReply *reply = m_network->get(QNetworkRequest(pictureUrl(path)));
        reply->setParent(m_network.get());
        return reply;
    }

    // Stops the host when this process's memory runs away, so that the test
    // fails instead of taking the machine's memory.
    void stopHostOnRunaway(QTimer *watch, qint64 startKb)
    {
        connect(watch, &QTimer::timeout, this, [this, startKb]() {
            if (m_host && ProcessMemory::ownKb("VmRSS") - startKb > runawayKb)
                m_host.reset();
        });
        watch->start(10);
    }

private slots:
    void init()
    {
        m_host = std::make_unique<FakeService>();
        m_host->seedDemo();
        QVERIFY(m_host->listen());
        m_network = std::make_unique<PictureNetworkAccessManager>();
    }

    void cleanup()
    {
        m_network.reset();
        m_host.reset();
    }

    void anOrdinaryPictureComesWhole()
    {
        MessageCapture messages;
        QNetworkReply *reply = fetch(FakeDemoPictures::backgroundPath(firstGameId));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), replyEndBoundMs);

        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const QImage picture = QImage::fromData(reply->readAll());
        QCOMPARE(picture.size(), QSize(1200, 620));
        QVERIFY(messages.matching(refusalLine).isEmpty());
    }

    void refusedReplies_data()
    {
        QTest::addColumn<FakeFault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("endsAtTheDeadline");

        const QString maxBytes = limitText(PictureNetworkAccessManager::maxPictureBytes);
        const QString deadline = QStringLiteral("request deadline of %1 ms passed")
                                     .arg(PictureNetworkAccessManager::pictureDeadlineMs);
        QTest::newRow("endless body") << FakeFault::oversized(qint64(1) << 40, false)
                                      << QStringLiteral("body is over the limit of %1 bytes").arg(maxBytes)
                                      << false;
        QTest::newRow("declared over the limit")
            << FakeFault::oversized(50'000'000, true)
            << QStringLiteral("declared body of 50000000 bytes is over the limit of %1 bytes").arg(maxBytes)
            << false;
        QTest::newRow("trickle") << FakeFault::trickle(100) << deadline << true;
        QTest::newRow("no answer") << FakeFault::noAnswer() << deadline << true;
    }

    void refusedReplies()
    {
        QFETCH(FakeFault, fault);
        QFETCH(QString, reason);
        QFETCH(bool, endsAtTheDeadline);
        const QString path = FakeDemoPictures::backgroundPath(firstGameId);
        m_host->setFault(path, fault);
        MessageCapture messages;
        QVERIFY(ProcessMemory::resetOwnPeak());
        const qint64 startKb = ProcessMemory::ownKb("VmRSS");
        QTimer watch;
        stopHostOnRunaway(&watch, startKb);

        QElapsedTimer elapsed;
        elapsed.start();
        QNetworkReply *reply = fetch(path);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), replyEndBoundMs);
        const qint64 endedAfterMs = elapsed.elapsed();
        const qint64 peakGrowthKb = ProcessMemory::ownKb("VmHWM") - startKb;
        qInfo("ended after %lld ms, peak memory %.1f MiB above the start",
              static_cast<long long>(endedAfterMs), peakGrowthKb / 1024.0);

        QVERIFY2(m_host, "the host was stopped: this process's memory ran away");
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(messages.matching(refusalLine),
                 QStringList{refusalLine + QStringLiteral(" url=%1 reason=%2")
                                               .arg(pictureUrl(path).toString(), reason)});
        QVERIFY2(peakGrowthKb < memoryGrowthBoundKb, qPrintable(QString::number(peakGrowthKb)));
        if (endsAtTheDeadline)
            QVERIFY(endedAfterMs >= PictureNetworkAccessManager::pictureDeadlineMs);
    }

    // A page of pictures asked for at once: the first six trickle and take
    // every connection to the host, the others wait for one.
    void tricklingRepliesLeaveTheHostToTheOthers()
    {
        QList<QNetworkReply *> trickling;
        for (int game = firstGameId; game < firstGameId + 6; ++game) {
            const QString path = FakeDemoPictures::iconPath(game);
            m_host->setFault(path, FakeFault::trickle(100));
            trickling << fetch(path);
        }
        QList<QNetworkReply *> waiting;
        for (int game = firstGameId; game < firstGameId + 2; ++game)
            waiting << fetch(FakeDemoPictures::backgroundPath(game));
        QElapsedTimer elapsed;
        elapsed.start();

        for (QNetworkReply *reply : std::as_const(waiting)) {
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), replyEndBoundMs);
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(QImage::fromData(reply->readAll()).size(), QSize(1200, 620));
        }
        // They did wait: the connections became free only as the trickling ones ended.
        QVERIFY(elapsed.elapsed() >= PictureNetworkAccessManager::pictureDeadlineMs);
        for (QNetworkReply *reply : std::as_const(trickling)) {
            QVERIFY(reply->isFinished());
            QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        }
    }

    void aMovedPictureIsFollowed()
    {
        FakeService newHost;
        newHost.seedDemo();
        QVERIFY(newHost.listen());
        const QString path = FakeDemoPictures::iconPath(firstGameId);
        m_host->setFault(path, FakeFault::redirect(301, newHost.baseUrl()));

        QNetworkReply *reply = fetch(path);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), replyEndBoundMs);

        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->url(), newHost.baseUrl().resolved(QUrl(path)));
        QCOMPARE(QImage::fromData(reply->readAll()).size(), QSize(256, 256));
    }
};

QTEST_MAIN(PictureNetworkTest)
#include "tst_picturenetwork.moc"
