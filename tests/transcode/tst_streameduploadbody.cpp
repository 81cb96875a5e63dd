#include "streameduploadbody.h"

#include "curluploadreply.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TstStreamedUploadBody : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Reads the whole body as the network would: a few bytes at a time,
    // waiting for readyRead when none is there yet. False on an error, or
    // when an empty read comes with the device at its end: Qt takes that for
    // the end of a random-access body.
    static bool read_all(StreamedUploadBody &body, qint64 step, QByteArray *out)
    {
        QByteArray buffer(step, Qt::Uninitialized);
        while (out->size() < body.size()) {
            const qint64 n = body.read(buffer.data(), step);
            if (n < 0)
                return false;
            if (n == 0 && (body.atEnd() || !QSignalSpy(&body, &QIODevice::readyRead).wait(10000)))
                return false;
            out->append(buffer.constData(), n);
        }
        return true;
    }

    // Reads the whole body as libcurl does, `step` bytes asked at a time
    // from the reader; false on an error or a short read before the end.
    static bool read_direct(const QString &path, const StreamedUploadBody::Layout &layout, qint64 step, QByteArray *out)
    {
        StreamedUploadBody::Reader reader(path, layout);
        QByteArray buffer(step, Qt::Uninitialized);
        for (;;) {
            const qint64 n = reader.read(buffer.data(), step);
            if (n < 0)
                return false;
            out->append(buffer.constData(), n);
            if (n < step)
                return reader.read(buffer.data(), step) == 0;
        }
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // The body holds head, payload and tail with the payload's digest, byte
    // for byte, however the network reads it.
    void streams_the_layout_data()
    {
        QTest::addColumn<QList<qint64>>("lengths"); // bytes of the file after each text
        QTest::addColumn<qint64>("step");
        QTest::newRow("no payload") << QList<qint64>{} << qint64(16384);
        QTest::newRow("texts only") << QList<qint64>{0, 0} << qint64(3);
        QTest::newRow("one byte") << QList<qint64>{1} << qint64(1);
        QTest::newRow("ranges across chunks, small reads")
            << QList<qint64>{262143, 2, 262145, 7 * 1024 * 1024 + 3} << qint64(16384);
        QTest::newRow("ranges across chunks, large reads")
            << QList<qint64>{5 * 1024 * 1024, 1, 300001} << qint64(3 * 1024 * 1024);
    }
    void streams_the_layout()
    {
        QFETCH(QList<qint64>, lengths);
        QFETCH(qint64, step);
        qint64 total = 0;
        for (qint64 n : lengths)
            total += n;
        // The ranges are taken from the file in reverse order, so offsets matter.
        QByteArray file_bytes(total + 11, Qt::Uninitialized);
        QRandomGenerator random(3);
        for (char &c : file_bytes)
            c = char(random.bounded(256));
        const QString path = dir.filePath("data.bin");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file_bytes);
        }
        StreamedUploadBody::Layout layout;
        layout.head = "head\r\n";
        layout.tail_before_digest = "\r\nsha=";
        layout.tail_after_digest = "\r\n--end--\r\n";
        QByteArray payload;
        qint64 end = file_bytes.size();
        for (int i = 0; i < lengths.size(); ++i) {
            const QByteArray text = "text " + QByteArray::number(i) + "\n";
            end -= lengths[i];
            layout.payload.append({text, end, lengths[i]});
            payload += text + file_bytes.mid(end, lengths[i]);
        }
        const QByteArray expected = layout.head + payload + layout.tail_before_digest
                                  + QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex()
                                  + layout.tail_after_digest;

        StreamedUploadBody body(path, layout);
        // Random access of a known size: Qt counts the progress against the whole body.
        QVERIFY(!body.isSequential());
        QCOMPARE(body.size(), expected.size());
        QByteArray got;
        QVERIFY(read_all(body, step, &got));
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
        QVERIFY(!body.failed());
        QVERIFY(body.atEnd());
        char more = 0;
        QCOMPARE(body.read(&more, 1), qint64(-1));
        // Read once: a request sent again cannot rewind it.
        QVERIFY(!body.seek(0));
    }

    // A file sent whole: the body carries its bytes unchanged, whatever its
    // size against the ring's slots or libcurl's reads, and the digest the
    // openssl tool gives; read from the ring as Qt does, and straight from
    // the reader as libcurl does.
    void file_across_slot_edges_data()
    {
        QTest::addColumn<qint64>("file_size");
        QTest::addColumn<qint64>("step");
        const qint64 slot = StreamedUploadBody::SlotBytes;
        const qint64 ring = slot * StreamedUploadBody::Slots;
        const qint64 read = CurlUploadReply::ReadBytes;
        QTest::newRow("empty") << qint64(0) << qint64(16384);
        QTest::newRow("one byte") << qint64(1) << qint64(16384);
        QTest::newRow("a slot less one") << slot - 1 << qint64(16384);
        QTest::newRow("a slot") << slot << qint64(16384);
        QTest::newRow("a slot and one") << slot + 1 << qint64(16384);
        QTest::newRow("a read less one") << read - 1 << read;
        QTest::newRow("a read") << read << read;
        QTest::newRow("a read and one") << read + 1 << read;
        QTest::newRow("the ring") << ring << qint64(7);
        QTest::newRow("many slots, small reads") << 3 * ring + 12345 << qint64(16384);
        QTest::newRow("many slots, reads larger than a slot") << 3 * ring + 1 << 2 * slot + 3;
        QTest::newRow("many reads") << 5 * ring + 3 << read;
    }
    void file_across_slot_edges()
    {
        QFETCH(qint64, file_size);
        QFETCH(qint64, step);
        QByteArray file_bytes(file_size, Qt::Uninitialized);
        QRandomGenerator random(11);
        for (char &c : file_bytes)
            c = char(random.bounded(256));
        const QString path = dir.filePath("whole.bin");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(file_bytes), file_size);
        }
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-r"), path});
        QVERIFY2(openssl.waitForFinished(60000), "the openssl tool did not run");
        QCOMPARE(openssl.exitCode(), 0);
        const QByteArray expected_digest = openssl.readAllStandardOutput().left(64);
        QCOMPARE(expected_digest.size(), 64);

        StreamedUploadBody::Layout layout;
        layout.payload.append({QByteArray(), 0, file_size});
        layout.tail_before_digest = "\r\nsha=";
        layout.tail_after_digest = "\r\n";
        StreamedUploadBody body(path, layout);
        QCOMPARE(body.size(), file_size + 6 + 64 + 2);
        QByteArray got;
        QVERIFY(read_all(body, step, &got));
        QCOMPARE(got.size(), body.size());
        QVERIFY(got.left(file_size) == file_bytes);
        QCOMPARE(got.mid(file_size), "\r\nsha=" + expected_digest + "\r\n");
        QVERIFY(!body.failed());
        char more = 0;
        QCOMPARE(body.read(&more, 1), qint64(-1));
        QByteArray direct;
        QVERIFY(read_direct(path, layout, step, &direct));
        QVERIFY(direct == got);
    }

    // A file shorter than the layout, or gone, never gives a body of the
    // declared size: the read fails.
    void short_file_fails_data()
    {
        QTest::addColumn<qint64>("file_size");
        QTest::newRow("file shrank") << qint64(100000);
        QTest::newRow("file gone") << qint64(-1);
    }
    void short_file_fails()
    {
        QFETCH(qint64, file_size);
        const QString path = dir.filePath("short.bin");
        QFile::remove(path);
        if (file_size >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(file_size, 'x'));
        }
        StreamedUploadBody::Layout layout;
        layout.payload.append({"frame\n", 0, 200000});
        StreamedUploadBody body(path, layout);
        QByteArray got;
        QVERIFY(!read_all(body, 16384, &got));
        QVERIFY(body.failed());
        QVERIFY(got.size() < body.size());
        QByteArray direct;
        QVERIFY(!read_direct(path, layout, CurlUploadReply::ReadBytes, &direct));
        QVERIFY(direct.size() < body.size());
    }

    // A body dropped before the network took it all does not hang, its
    // reader thread waiting for room or not.
    void dropped_half_read()
    {
        const QString path = dir.filePath("large.bin");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(24 * 1024 * 1024, 'y'));
        }
        StreamedUploadBody::Layout layout;
        layout.payload.append({"frame\n", 0, 24 * 1024 * 1024});
        auto body = std::make_unique<StreamedUploadBody>(path, layout);
        char buffer[10];
        QTRY_VERIFY(body->bytesAvailable() > 0);
        QCOMPARE(body->read(buffer, sizeof buffer), qint64(sizeof buffer));
        body.reset();
    }
};

QTEST_GUILESS_MAIN(TstStreamedUploadBody)
#include "tst_streameduploadbody.moc"
