// What a view's certificate question lets pass without asking, by host, port
// and fingerprint, in the view and across the views of the run.
#include "certificatememory.h"

#include <QTest>

using Step = CertificateMemory::Step;
// QTest stores each table cell as a meta-type value, so Step has to be known to that system before
// it can be a column type and be compared by QTEST.
Q_DECLARE_METATYPE(CertificateMemory::Step)

class TestCertificateMemory : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void decide_data();
    void decide();
};

void TestCertificateMemory::init()
{
    // This record is static and outlives the two objects each row builds, so an acceptance left by
    // one row would otherwise let the next row pass without asking.
    CertificateMemory::accepted_in_views().clear();
}

void TestCertificateMemory::decide_data()
{
    // history: what the operator answered before, "view" in this view, "other"
    // in another view: "<view|other> <accept|reject> <key> <fingerprint>".
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("fingerprint");
    QTest::addColumn<bool>("soft");
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("danger");

    QTest::newRow("first soft error") << QStringList{} << "srv:443" << QByteArray("A") << true << Step::Ask << false;
    QTest::newRow("first hard error") << QStringList{} << "srv:443" << QByteArray("A") << false << Step::Ask << true;
    QTest::newRow("accepted here") << QStringList{"view accept srv:443 A"} << "srv:443" << QByteArray("A") << false
                                   << Step::AcceptKnown << false;
    // The known key now shows B instead of A, so danger is true although the error is soft; a soft
    // error on an unknown key gives false.
    QTest::newRow("replaced after acceptance, even soft")
        << QStringList{"view accept srv:443 A"} << "srv:443" << QByteArray("B") << true << Step::Ask << true;
    QTest::newRow("another port asks") << QStringList{"view accept srv:443 A"} << "srv:8443" << QByteArray("A")
                                       << true << Step::Ask << false;
    QTest::newRow("accepted in another view") << QStringList{"other accept srv:443 A"} << "srv:443" << QByteArray("A")
                                              << false << Step::AcceptFromOtherView << false;
    // The refusal withdraws what the other view had shared, so this view asks as on a first visit,
    // and danger comes from the hard error alone.
    QTest::newRow("accepted, then refused in another view")
        << QStringList{"other accept srv:443 A", "other reject srv:443 A"} << "srv:443" << QByteArray("A") << false
        << Step::Ask << true;
    QTest::newRow("refused here forgets the acceptance")
        << QStringList{"view accept srv:443 A", "view reject srv:443 A"} << "srv:443" << QByteArray("A") << true
        << Step::Ask << false;
    QTest::newRow("no certificate is never remembered")
        << QStringList{"view accept srv:443 -"} << "srv:443" << QByteArray() << true << Step::Ask << false;
}

void TestCertificateMemory::decide()
{
    QFETCH(QStringList, history);
    QFETCH(QString, key);
    QFETCH(QByteArray, fingerprint);
    QFETCH(bool, soft);
    CertificateMemory view;
    CertificateMemory other;
    for (const QString &event : history) {
        // An event must split into exactly four parts, so neither key nor fingerprint may contain
        // a space; "-" stands for an empty fingerprint.
        const QStringList parts = event.split(QLatin1Char(' '));
        CertificateMemory &memory = parts.at(0) == QLatin1String("view") ? view : other;
        const QByteArray print = parts.at(3) == QLatin1String("-") ? QByteArray() : parts.at(3).toLatin1();
        if (parts.at(1) == QLatin1String("accept"))
            memory.accepted(parts.at(2), print);
        else
            memory.rejected(parts.at(2), print);
    }
    const CertificateMemory::Decision decision = view.decide(key, fingerprint, soft);
    QTEST(decision.step, "step");
    QTEST(decision.danger, "danger");
    // What passed from another view passes here from now on as known.
    if (decision.step == Step::AcceptFromOtherView) {
        // With the shared record emptied, the second answer can come from nothing but this view's
        // own memory, which shows that the first decide() stored the fingerprint there.
        CertificateMemory::accepted_in_views().clear();
        QCOMPARE(view.decide(key, fingerprint, soft).step, Step::AcceptKnown);
    }
}

QTEST_APPLESS_MAIN(TestCertificateMemory)
#include "tst_certificatememory.moc"
