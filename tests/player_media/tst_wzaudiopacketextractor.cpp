/*
 * Writes short .wzaudio recordings into a temporary folder and runs WZAudioPacketExtractor over
 * them, then checks the packet times, the codec parameters, the return value and the log lines.
 * initTestCase makes two files, a minute apart, that the range tests share, so their expected
 * times all count from T0. The packets carry no block number, so block_times works the blocks out
 * again from the gaps between packet times. The last tests make files that yield no packet and
 * expect a refusal with a logged reason.
 */
#include "recencoder.h"
#include "recordinglayout.h"
#include "recordingsgenerator.h"
#include "wzaudiopacketextractor.h"

#include "../support/logcapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavcodec/packet.h>
}

// The sound packet extractor over generated .wzaudio files: the range bounds,
// the packet times and the codec parameters.
class TestAudioPacketExtractor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bounds_data();
    void bounds();
    void packet_times_at_48k();
    void second_call_starts_empty();
    void nothing_to_extract_data();
    void nothing_to_extract();

private:
    QTemporaryDir tmp;
    QString first;  // blocks at T0, T0 + 1 s, T0 + 2 s (8 kHz)
    QString second; // blocks at T0 + 60 s, T0 + 61 s
};

namespace {

// Local time: write_sound turns it back into a local stamp, so the number and the stamp in the
// index agree in whatever zone the test runs.
const qint64 T0 = QDateTime(QDate(2025, 6, 19), QTime(12, 0, 0)).toMSecsSinceEpoch();

QString write_sound(const QString &path, const QList<QByteArray> &blocks, qint64 t0)
{
    QStringList stamps;
    // Block i is stamped i seconds after t0, so three blocks from T0 read 12:00:00, 12:00:01 and
    // 12:00:02.
    for (int i = 0; i < blocks.size(); ++i)
        stamps << QDateTime::fromMSecsSinceEpoch(t0 + i * 1000).toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    RecordingsGenerator::write_sound(path, blocks, stamps);
    return path;
}

// The blocks the packets came from: within a block each packet comes one
// frame (128 ms at 8 kHz) after the one before.
QList<qint64> block_times(const WZAudioPacketExtractor &x)
{
    QList<qint64> out;
    qint64 last = -1;
    for (const auto &p : x.packets()) {
        // A step other than 128 ms opens a new block. This holds as blocks start 1000 ms apart,
        // which is no multiple of 128, so a new block cannot fall exactly one frame after the last
        // packet.
        if (last < 0 || p.time_ms - last != 128)
            out << p.time_ms;
        last = p.time_ms;
    }
    return out;
}

} // namespace

void TestAudioPacketExtractor::initTestCase()
{
    QVERIFY(tmp.isValid());
    const QList<QByteArray> tone = RecEncoder::sound(3);
    QCOMPARE(tone.size(), 3);
    first = write_sound(tmp.filePath("a/1_20250619_120000.wzaudio"), tone, T0);
    second = write_sound(tmp.filePath("b/1_20250619_120100.wzaudio"), tone.mid(0, 2), T0 + 60000);
}

void TestAudioPacketExtractor::bounds_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("later_first");
    QTest::addColumn<QList<qint64>>("blocks");
    QTest::newRow("open both ways") << qint64(-1) << qint64(-1) << false
                                    << QList<qint64>{T0, T0 + 1000, T0 + 2000, T0 + 60000, T0 + 61000};
    // A block covers the second after its stamp: at a start of T0 + 1999, the one stamped T0 +
    // 1000 still holds the last millisecond, while T0 is 1999 ms back and goes.
    QTest::newRow("a block 999 ms before the start is kept")
        << T0 + 1999 << qint64(-1) << false << QList<qint64>{T0 + 1000, T0 + 2000, T0 + 60000, T0 + 61000};
    QTest::newRow("one 1000 ms before is not") << T0 + 2000 << qint64(-1) << false
                                               << QList<qint64>{T0 + 2000, T0 + 60000, T0 + 61000};
    // The end is exclusive: the block stamped exactly T0 + 61000 is dropped. With the later file
    // first, the earlier one must still be read in full after that stop.
    QTest::newRow("the end's own block ends its file, the next file still read")
        << qint64(-1) << T0 + 61000 << true << QList<qint64>{T0 + 60000, T0, T0 + 1000, T0 + 2000};
    // T0 is 1500 ms before the start and goes, T0 + 1000 is 500 ms before and stays. T0 + 60000 is
    // 1 ms before the end and stays.
    QTest::newRow("both bounds") << T0 + 1500 << T0 + 60001 << false
                                 << QList<qint64>{T0 + 1000, T0 + 2000, T0 + 60000};
}

void TestAudioPacketExtractor::bounds()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, later_first);
    QFETCH(QList<qint64>, blocks);
    WZAudioPacketExtractor x;
    QVERIFY(x.extract(later_first ? QStringList{second, first} : QStringList{first, second}, start, end));
    QCOMPARE(block_times(x), blocks);
    QVERIFY(x.codec_parameters());
    QCOMPARE(x.sample_rate(), 8000);
    QCOMPARE(x.frame_size(), 1024);
    // Times grow by one frame (1024 samples at 8 kHz: 128 ms) within a block.
    const auto &p = x.packets();
    // A failed check returns from the test, so the two at() calls below stay within the list.
    QVERIFY(p.size() > 2);
    QCOMPARE(p.at(1).time_ms - p.at(0).time_ms, qint64(128));
}

void TestAudioPacketExtractor::packet_times_at_48k()
{
    const QList<QByteArray> beeps = RecEncoder::beeps(2);
    QCOMPARE(beeps.size(), 2);
    const QString path = write_sound(tmp.filePath("c/1_20250619_120000.wzaudio"), beeps, T0);
    LogCapture log;
    WZAudioPacketExtractor x;
    QVERIFY(x.extract({path}, -1, -1));
    QCOMPARE(x.sample_rate(), 48000);
    QCOMPARE(x.frame_size(), 1024);
    const auto &p = x.packets();
    QVERIFY(p.size() > 40);
    // 1024 samples at 48 kHz last 21.33 ms, so the exact times are 0, 21.33, 42.67, 64 and 85.33,
    // cut to whole milliseconds. Adding a rounded 21 each time would drift to 63 at the fourth
    // packet.
    const QList<qint64> expected{T0, T0 + 21, T0 + 42, T0 + 64, T0 + 85};
    for (int k = 0; k < expected.size(); ++k)
        QCOMPARE(p.at(k).time_ms, expected.at(k));
    QVERIFY(log.has(QStringLiteral("[INFO] WZAudioPacketExtractor :: %1 paquets AAC extraits (48000 Hz)").arg(p.size())));
    // The copies are the packets as demuxed, not decoded.
    for (const auto &t : p)
        QVERIFY(t.packet && t.packet->size > 0);
}

void TestAudioPacketExtractor::second_call_starts_empty()
{
    WZAudioPacketExtractor x;
    QVERIFY(x.extract({first}, -1, -1));
    const qsizetype all = x.packets().size();
    // The later start leaves just the third block. Packets left over from the first call would
    // break both the size and the block list.
    QVERIFY(x.extract({first}, T0 + 2000, -1));
    QVERIFY(x.packets().size() < all);
    QCOMPARE(block_times(x), QList<qint64>{T0 + 2000});
    // Nothing found: empty again, the sample rate found before kept.
    QVERIFY(!x.extract({first}, T0 + 10000, -1));
    QVERIFY(x.packets().isEmpty());
    QVERIFY(!x.codec_parameters());
    QCOMPARE(x.sample_rate(), 8000);
}

void TestAudioPacketExtractor::nothing_to_extract_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");
    QTest::newRow("missing file") << "missing" << "[INFO] WZAudioPacketExtractor :: no .wzaudio :: ";
    QTest::newRow("empty index") << "empty" << "[WARN] WZAudioPacketExtractor :: index vide :: ";
    QTest::newRow("block not a transport stream") << "garbage" << "[WARN] WZAudioPacketExtractor :: aucun paquet AAC extrait";
    QTest::newRow("block past the data") << "short" << "[WARN] WZAudioPacketExtractor :: index vide :: ";
}

void TestAudioPacketExtractor::nothing_to_extract()
{
    QFETCH(QString, kind);
    QFETCH(QString, line);
    // Each kind has its own folder. For "missing" nothing is written, so the path leads nowhere.
    const QString path = tmp.filePath(QStringLiteral("none/%1/1_20250619_120000.wzaudio").arg(kind));
    if (kind == "empty")
        write_sound(path, {}, T0);
    else if (kind == "garbage")
        write_sound(path, {QByteArray(4000, 'g')}, T0);
    else if (kind == "short") {
        // The index still announces 400 bytes while 100 remain, so its one block is left out and
        // the file counts as having an empty index.
        write_sound(path, {QByteArray(400, 'g')}, T0);
        QFile::resize(path, 100);
    }
    LogCapture log;
    WZAudioPacketExtractor x;
    QVERIFY(!x.extract({path}, -1, -1));
    QVERIFY(log.has(line));
    QVERIFY(log.has("[WARN] WZAudioPacketExtractor :: aucun paquet AAC extrait"));
    QVERIFY(x.packets().isEmpty());
}

// No application object is created: the extractor is called directly and no test waits on an event
// loop. The moc include must follow because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestAudioPacketExtractor)
#include "tst_wzaudiopacketextractor.moc"
