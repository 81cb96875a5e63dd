/*
 * Checks that a read on the device becomes one pull on its source with the same buffer and length,
 * and that requests with nothing to fill stop before the source. CountingSource records the calls,
 * and ExposedDevice opens up readData so the reads skip QIODevice's own buffering.
 */
#include "audiopulldevice.h"
#include "audiopullsource.h"

#include <QtTest>

#include <limits>

// The pull device passes every read straight to its source.
class TestAudioPullDevice : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void never_runs_dry_and_refuses_writes();
};

namespace {
// Fills with a counter byte, as a source with queued sound would.
class CountingSource : public AudioPullSource
{
public:
    qint64 pull(char *data, qint64 length) override
    {
        ++calls;
        // A non-zero pattern, so filled bytes can be told from the zeroed buffer of reads().
        memset(data, 0x5a, size_t(length));
        return length;
    }
    int calls = 0;
};
// QIODevice::read() handles a null buffer itself; the device's own read is what the sink's pull reaches.
struct ExposedDevice : AudioPullDevice
{
    using AudioPullDevice::AudioPullDevice;
    using AudioPullDevice::readData;
};
} // namespace

void TestAudioPullDevice::reads_data()
{
    QTest::addColumn<bool>("null_buffer");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<int>("calls");
    QTest::newRow("a sink's read") << false << qint64(4096) << qint64(4096) << 1;
    // The length is not rounded to whole samples: 3 bytes asked, 3 given.
    QTest::newRow("odd length passes through") << false << qint64(3) << qint64(3) << 1;
    QTest::newRow("length 0") << false << qint64(0) << qint64(0) << 0;
    QTest::newRow("null buffer") << true << qint64(16) << qint64(0) << 0;
}

void TestAudioPullDevice::reads()
{
    QFETCH(bool, null_buffer);
    QFETCH(qint64, length);
    QFETCH(qint64, result);
    QFETCH(int, calls);
    CountingSource source;
    ExposedDevice device(&source);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // At least one byte, so the row of length 0 still passes a real pointer and tests the length
    // alone.
    QByteArray buffer(int(qMax<qint64>(length, 1)), '\0');
    QCOMPARE(device.readData(null_buffer ? nullptr : buffer.data(), length), result);
    QCOMPARE(source.calls, calls);
    if (result > 0)
        QCOMPARE(buffer.left(int(result)), QByteArray(int(result), 0x5a));
}

void TestAudioPullDevice::never_runs_dry_and_refuses_writes()
{
    CountingSource source;
    AudioPullDevice device(&source);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QVERIFY(device.isSequential());
    // The largest possible count keeps a sink from ever taking the device for empty.
    QCOMPARE(device.bytesAvailable(), std::numeric_limits<qint64>::max());
    AudioPullDevice nothing(nullptr);
    QVERIFY(nothing.open(QIODevice::ReadOnly));
    char b[8];
    // Without a source a read gives 0 bytes, not the error value -1.
    QCOMPARE(nothing.read(b, 8), qint64(0));
    AudioPullDevice writable(&source);
    // Opened for writing too, because QIODevice itself turns down a write on a read-only device
    // and the device's own refusal would go untested.
    QVERIFY(writable.open(QIODevice::ReadWrite));
    QCOMPARE(writable.write("abcd", 4), qint64(-1));
    QCOMPARE(source.calls, 0);
}

QTEST_APPLESS_MAIN(TestAudioPullDevice)
#include "tst_audiopulldevice.moc"
