/*
 * Checks a SHA-256 class by reaching one digest along several routes: bytes taken whole, fed in
 * portions, read from a file by path, and read from an open device. Known vectors pin the result
 * to fixed hex, and larger generated inputs are compared with Qt's own hash. Sizes sit around the
 * class's piece length, where a reading loop is likeliest to lose or repeat bytes. Failure is
 * expected to show as an empty result, not as the digest of no bytes.
 */
#include "sha256digest.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Bytes that differ from piece to piece, so that a piece read twice or
// skipped changes the digest.
QByteArray pattern(qint64 size)
{
    // Uninitialized is fine here because the loop writes each of the size bytes before anything
    // reads them.
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed, nonzero start makes every run produce the same bytes; from zero the shifts and
    // XORs would yield nothing but zeros.
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

QByteArray reference(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}
}

class TestSha256Digest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;

private slots:
    void knownVectors_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("empty") << QByteArray() << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("one zero byte") << QByteArray(1, '\0')
                                       << QByteArray("6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("two blocks")
            << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
            << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    }
    // Whole, fed byte by byte, and read back from a file: the same digest.
    void knownVectors()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, hex);
        QCOMPARE(Sha256Digest::of(input), hex);
        Sha256Digest fed;
        for (char c : input)
            fed.add(&c, 1);
        QCOMPARE(fed.hex(), hex);
        // The row name doubles as the file name, so rows must keep distinct names that are valid
        // in a path.
        const QString path = m_tmp.filePath(QTest::currentDataTag());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(input);
        file.close();
        bool opened = false;
        QCOMPARE(Sha256Digest::of_file(path, &opened), hex);
        QVERIFY(opened);
    }

    void files_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("one byte") << qint64(1);
        // The column holds qint64 and Qt Test checks the streamed type, so the piece length has to
        // be a qint64 too.
        QTest::newRow("piece - 1") << Sha256Digest::kPiece - 1;
        QTest::newRow("one piece") << Sha256Digest::kPiece;
        QTest::newRow("piece + 1") << Sha256Digest::kPiece + 1;
        QTest::newRow("two pieces") << 2 * Sha256Digest::kPiece;
        // Nine full pieces and a partial one, so the last read comes back short.
        QTest::newRow("many MB") << 9 * Sha256Digest::kPiece + 12345;
    }
    // Files read in pieces agree with a digest of their bytes taken whole by
    // another implementation; so do odd-sized feeds and a device read from
    // where it stands.
    void files()
    {
        QFETCH(qint64, size);
        const QByteArray bytes = pattern(size);
        const QByteArray expected = reference(bytes);
        const QString path = m_tmp.filePath(QStringLiteral("f%1").arg(size));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), size);
        file.close();
        QCOMPARE(Sha256Digest::of_file(path), expected);

        Sha256Digest fed;
        // 65537 is 1024 x 64 + 1, so each feed starts one byte further into a 64-byte SHA-256
        // block than the one before.
        for (qint64 at = 0; at < size; at += 65537)
            fed.add(bytes.constData() + at, qMin<qint64>(65537, size - at));
        QCOMPARE(fed.hex(), expected);

        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // For the one-byte row size / 2 is 0, so that row digests the whole buffer.
        QVERIFY(buffer.seek(size / 2));
        QCOMPARE(Sha256Digest::of_device(&buffer), reference(bytes.mid(size / 2)));
        QCOMPARE(buffer.pos(), size);
    }

    // What cannot be read, a stop and a spent digest read as empty.
    void empties()
    {
        // Starts as true so that the check below proves the failed open cleared it.
        bool opened = true;
        QCOMPARE(Sha256Digest::of_file(m_tmp.filePath("missing"), &opened), QByteArray());
        QVERIFY(!opened);

        QBuffer closed;
        QCOMPARE(Sha256Digest::of_device(&closed), QByteArray());

        QBuffer buffer;
        buffer.setData(pattern(100));
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const std::atomic_bool stop{true};
        QCOMPARE(Sha256Digest::of_device(&buffer, &stop), QByteArray());

        Sha256Digest digest;
        digest.add("abc", 3);
        // The first hex() finishes the digest and spends it; the second call then has nothing to
        // give.
        QCOMPARE(digest.hex().size(), 64);
        QCOMPARE(digest.hex(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestSha256Digest)
#include "tst_sha256digest.moc"
