// A picture's local time and its text, the minute looked up once, against
// QDateTime's for every moment, in a zone that moves its clocks.
#include "localminute.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

#include <ctime>

// Feeds runs of moments to one LocalMinute and compares text and time with QDateTime's. The order
// within a row matters, because the minute kept from one moment is what could spoil the next.
class TestLocalMinute : public QObject
{
    Q_OBJECT
private slots:
    void matches_qdatetime_data();
    void matches_qdatetime();
};

namespace {
// Built in UTC, so a moment is unambiguous even where local time skips or repeats.
qint64 utc(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}
} // namespace

void TestLocalMinute::matches_qdatetime_data()
{
    QTest::addColumn<QList<qint64>>("moments");
    QTest::newRow("one minute") << QList<qint64>{utc(2025, 6, 19, 10, 0, 0, 0), utc(2025, 6, 19, 10, 0, 0, 40),
                                                 utc(2025, 6, 19, 10, 0, 59, 999)};
    // Paris is two hours ahead in June: 21:59:59.999 UTC is 23:59:59.999, and the next moment is
    // midnight of the 20th.
    QTest::newRow("minute, hour and day change")
        << QList<qint64>{utc(2025, 6, 19, 10, 59, 59, 960), utc(2025, 6, 19, 11, 0, 0, 0),
                         utc(2025, 6, 19, 21, 59, 59, 999), utc(2025, 6, 19, 22, 0, 0, 0)};
    QTest::newRow("back and forth") << QList<qint64>{utc(2025, 6, 19, 10, 1, 0, 0), utc(2025, 6, 19, 10, 0, 59, 999),
                                                     utc(2025, 6, 19, 10, 1, 0, 40)};
    // 02:00 local does not exist on 30 March; 02:00-03:00 comes twice on 26 October.
    QTest::newRow("clocks forward") << QList<qint64>{utc(2025, 3, 30, 0, 59, 59, 960), utc(2025, 3, 30, 1, 0, 0, 0),
                                                     utc(2025, 3, 30, 1, 0, 0, 40)};
    // 00:59:59.960 UTC is 02:59:59.960 and 01:00 UTC is 02:00 again; the last moment steps back to
    // the first 02:30.
    QTest::newRow("clocks back") << QList<qint64>{utc(2025, 10, 26, 0, 59, 59, 960), utc(2025, 10, 26, 1, 0, 0, 0),
                                                  utc(2025, 10, 26, 1, 0, 59, 999), utc(2025, 10, 26, 0, 30, 0, 0)};
    // -1 gives an empty text and a null time, and must not disturb the minute for the moment after
    // it.
    QTest::newRow("no time between two") << QList<qint64>{utc(2025, 6, 19, 10, 0, 1, 0), -1,
                                                          utc(2025, 6, 19, 10, 0, 2, 0)};
}

void TestLocalMinute::matches_qdatetime()
{
    QFETCH(QList<qint64>, moments);
    LocalMinute local;
    for (const qint64 ms : moments) {
        const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms);
        QCOMPARE(local.text(ms), ms < 0 ? QString() : expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        QCOMPARE(local.time(ms), ms < 0 ? QTime() : expected.time());
    }
}

int main(int argc, char **argv)
{
    // The zone has to be set before anything asks for local time, hence a main of its own; tzset
    // makes the C library read it.
    qputenv("TZ", "Europe/Paris");
    tzset();
    QCoreApplication app(argc, argv);
    TestLocalMinute test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localminute.moc"
