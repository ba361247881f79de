#include "clients/QrCodeGenerator.h"
#include "support/TestEnvironment.h"

#include <QtTest>

// Time per call of the largest symbol the generator makes, at the payment dialog's size.
// The call runs on the GUI thread whenever the dialog's code URL changes.
class QrCodeBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void toDataUrlLargestText_data();
    void toDataUrlLargestText();
};

void QrCodeBenchmark::toDataUrlLargestText_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("dialog 260") << 260;
    QTest::newRow("default 240") << 240;
}

void QrCodeBenchmark::toDataUrlLargestText()
{
    QFETCH(int, pixelSize);
    QString text = QStringLiteral("weixin://wxpay/bizpayurl?pr=");
    while (text.toUtf8().size() < 106)
        text.append(QLatin1Char('A' + text.size() % 26));
    QCOMPARE(text.toUtf8().size(), 106);

    QrCodeGenerator generator;
    QString url;
    QBENCHMARK {
        url = generator.toDataUrl(text, pixelSize, 4);
    }
    QVERIFY(!url.isEmpty());
}

QTEST_GUILESS_MAIN(QrCodeBenchmark)
#include "tst_qrcodebenchmark.moc"
