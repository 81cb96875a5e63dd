/*
 * Checks the resources compiled into the test binary by reading them through ":/" paths: the
 * authority certificate must parse, the font files must open with the right signature, and no
 * embedded file may hold a private key.
 */
#include <QDirIterator>
#include <QFile>
#include <QSslCertificate>
#include <QTest>

// What the program compiles in.
class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void certificateAuthority();
    void fonts_data();
    void fonts();
    void noPrivateKey();
};

void TestResources::certificateAuthority()
{
    QFile file(QStringLiteral(":/files/tessalyca.crt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A parse failure gives an empty list rather than an error, so the size check below catches
    // both unreadable text and a second certificate.
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    QCOMPARE(certificates.size(), 1);
    QVERIFY(!certificates.first().isNull());
    QVERIFY(certificates.first().isSelfSigned());
}

void TestResources::fonts_data()
{
    QTest::addColumn<QString>("path");
    for (const char *style : {"Regular", "Medium", "SemiBold", "Bold", "Italic"})
        QTest::newRow(style) << QStringLiteral(":/imgs/fonts/Public_Sans/static/PublicSans-%1.ttf").arg(QLatin1String(style));
}

// The expected signature starts with a zero byte, so its length of 4 is given explicitly.
void TestResources::fonts()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A TrueType file begins with the sfnt version 1.0.
    QCOMPARE(file.read(4), QByteArray("\x00\x01\x00\x00", 4));
}

void TestResources::noPrivateKey()
{
    QDirIterator it(QStringLiteral(":/files"), QDir::Files, QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("PRIVATE KEY"), qPrintable(file.fileName()));
        ++seen;
    }
    // With an empty folder the loop checks nothing, and this line makes that a failure.
    QVERIFY(seen >= 1);
}

QTEST_APPLESS_MAIN(TestResources)
#include "tst_resources.moc"
