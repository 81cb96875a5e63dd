// The camera moves of a view without a display: the connection it is given and
// the channel it reads from it.
#include "canvasptz.h"

#include "../support/logcapture.h"

#include <QtTest>

class TestCanvasPtz : public QObject
{
    Q_OBJECT
private slots:
    void connection_data();
    void connection();
};

void TestCanvasPtz::connection_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("number");
    QTest::newRow("no channel") << "fuji" << "" << 0;
    QTest::newRow("channel 3") << "fuji" << "3" << 3;
    QTest::newRow("not a number") << "none" << "three" << 0;
    QTest::newRow("beyond int") << "" << "99999999999" << 0;
}

// A kind without a driver of its own keeps the channel only; the password and
// the user stay out of the log.
void TestCanvasPtz::connection()
{
    QFETCH(QString, type);
    QFETCH(QString, channel);
    QFETCH(int, number);
    LogCapture log;
    CanvasPtz::View view;
    view.log_name = QStringLiteral("[4]");
    CanvasPtz ptz([&view] { return view; });
    ptz.set_native_ptz(type, QStringLiteral("http"), QStringLiteral("127.0.0.1"), QStringLiteral("9"),
                       QStringLiteral("op3rator"), 1.0, 0.5, QStringLiteral("s3cret"), channel);
    QCOMPARE(ptz.get_ptz_channel(), number);
    QVERIFY(!ptz.is_native_ptz());
    QVERIFY(!ptz.get_ptz_driver());
    QVERIFY(!ptz.native_ptz_usable());
    QCOMPARE(log.matching(QStringLiteral("set Native PTZ")),
             QStringList{"[INFO] Plugin [4] :: set Native PTZ { " + type + " } 127.0.0.1:9"});
    QVERIFY(!log.has(QStringLiteral("s3cret")));
    QVERIFY(!log.has(QStringLiteral("op3rator")));
}

QTEST_GUILESS_MAIN(TestCanvasPtz)
#include "tst_canvasptz.moc"
