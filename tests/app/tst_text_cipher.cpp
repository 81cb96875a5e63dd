/*
 * Checks the text cipher against a second, hand-written implementation of its byte format.
 * Encrypted output is taken apart with the helpers and compared field by field, and messages built
 * with the helpers are given to the class to decipher. Between these, the tests alter keys, single
 * bytes, versions and lengths, and expect an empty result each time. The flags byte drives the
 * format: bit 0 marks a compressed payload, bit 1 a two-byte checksum and bit 2 a SHA-1 digest.
 */
#include "textcipher.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The format written out again, independently of TextCipher, so that each side
// checks the other: key bytes least significant first, chained XOR.
QByteArray keyBytesOf(quint64 key)
{
    // For example, the key 0x0102 gives 02 01 followed by six zero bytes.
    QByteArray bytes;
    for (int i = 0; i < 8; ++i)
        bytes.append(char((key >> (8 * i)) & 0xff));
    return bytes;
}

// Builds a complete message: version 3 and the flags in clear, then the chained body of random
// byte, integrity field and payload. The integrity bytes are taken as given, so a test can pass
// wrong or shortened ones, and the fixed random byte makes the output repeatable.
QByteArray handCipher(quint64 key, int flags, const QByteArray &integrity, const QByteArray &payload,
                      char randomByte = char(0xa5))
{
    const QByteArray k = keyBytesOf(key);
    QByteArray body = randomByte + integrity + payload;
    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        // Each byte is mixed with its key byte and the cipher byte before it. With key bytes 01
        // 02, the body a5 01 becomes a4, then 01 ^ 02 ^ a4 = a7.
        body[i] = char(body[i] ^ k[i % 8] ^ previous);
        previous = body[i];
    }
    // Starting from a QByteArray makes each + an append; two chars would be added as numbers.
    return QByteArray(1, '\x03') + char(flags) + body;
}

// The deciphered body (random byte included) of cipher bytes.
QByteArray handDecipher(quint64 key, const QByteArray &cipher)
{
    const QByteArray k = keyBytesOf(key);
    // Skips version and flags, which are not enciphered, so key byte 0 lines up with the random
    // byte.
    QByteArray body = cipher.mid(2);
    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        // The cipher byte is kept before it is overwritten, because the chain runs over cipher
        // bytes and not deciphered ones.
        const char c = body[i];
        body[i] = char(c ^ k[i % 8] ^ previous);
        previous = c;
    }
    return body;
}

QByteArray crc16(const QByteArray &payload)
{
    const quint16 crc = qChecksum(QByteArrayView(payload), Qt::ChecksumIso3309);
    QByteArray out;
    // High byte first, the opposite of the order used for the key bytes.
    out.append(char(crc >> 8));
    out.append(char(crc & 0xff));
    return out;
}

QByteArray sha1(const QByteArray &payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
}

QString longUrl()
{
    // Forty repeats compress well, which leads the cipher to set the compressed flag; the short
    // texts are expected to stay uncompressed.
    return QStringLiteral("https://192.168.10.20:443/cgi-bin/wzapictrl?camera=1;").repeated(40);
}

} // namespace

class TestTextCipher : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void randomByteVaries();
    void wrongKey_data();
    void wrongKey();
    void tamperedBody_data();
    void tamperedBody();
    void wrongVersion_data();
    void wrongVersion();
    void tooShort_data();
    void tooShort();
    void base64SkipsForeignCharacters();
    void handBuilt_data();
    void handBuilt();
};

void TestTextCipher::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");

    // 2 stands for checksum only, 3 for checksum and compressed payload. The test never passes
    // these to the cipher; they state what it should choose by itself.
    QTest::newRow("empty") << QString() << 2;
    QTest::newRow("PIN") << QStringLiteral("4821") << 2;
    QTest::newRow("password") << QStringLiteral("Mot de passe: «été» · 5 €") << 2;
    QTest::newRow("outside the BMP") << QStringLiteral("caméra \U0001F4F9") << 2;
    QTest::newRow("short URL") << QStringLiteral("https://10.0.0.1:8443/") << 2;
    QTest::newRow("long repetitive URL") << longUrl() << 3;
}

void TestTextCipher::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, flags);

    const TextCipher cipher(TextCipher::settingsKey());
    const QString encoded = cipher.encryptToBase64(text);
    QCOMPARE(cipher.decryptFromBase64(encoded), text);

    // Standard base64 of: version, flags, random byte, CRC-16, payload.
    const QByteArray raw = QByteArray::fromBase64(encoded.toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // Decoding gives an empty array on any irregular character, so this comparison also guards the
    // indexing of raw below.
    QCOMPARE(QString::fromLatin1(raw.toBase64()), encoded);
    QCOMPARE(int(quint8(raw[0])), 3);
    QCOMPARE(int(quint8(raw[1])), flags);

    const QByteArray utf8 = text.toUtf8();
    // The payload is compared byte for byte, so the level has to be the one the cipher uses;
    // another level could give a different stream for the same text.
    const QByteArray payload = (flags & 1) ? qCompress(utf8, 9) : utf8;
    QCOMPARE(raw.size(), 5 + payload.size());
    const QByteArray body = handDecipher(TextCipher::settingsKey(), raw);
    // The checksum covers the payload as stored, after compression, and sits behind the random
    // byte in the body.
    QCOMPARE(body.mid(1, 2), crc16(payload));
    QCOMPARE(body.mid(3), payload);
}

void TestTextCipher::randomByteVaries()
{
    const TextCipher cipher(TextCipher::deployerKey());
    const QString text = QStringLiteral("1234");
    // The random byte opens the chain, so another draw changes not just one but every byte of the
    // body.
    QSet<QString> seen;
    for (int i = 0; i < 16; ++i) {
        const QString encoded = cipher.encryptToBase64(text);
        QCOMPARE(cipher.decryptFromBase64(encoded), text);
        seen.insert(encoded);
    }
    // 16 draws of one byte all equal: odds of 1 in 2^120.
    QVERIFY(seen.size() > 1);
}

void TestTextCipher::wrongKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("PIN") << QStringLiteral("4821");
    QTest::newRow("login") << QStringLiteral("administrateur");
    QTest::newRow("compressed") << longUrl();
}

// The key only shifts the deciphered bytes by a fixed pattern, whatever the
// random byte, so each row is deterministic.
void TestTextCipher::wrongKey()
{
    QFETCH(QString, text);
    // With equal keys the texts below would decipher correctly and the test would mean nothing.
    QVERIFY(TextCipher::settingsKey() != TextCipher::deployerKey());

    const TextCipher settings(TextCipher::settingsKey());
    const TextCipher deployer(TextCipher::deployerKey());
    QCOMPARE(deployer.decryptFromBase64(settings.encryptToBase64(text)), QString());
    QCOMPARE(settings.decryptFromBase64(deployer.encryptToBase64(text)), QString());
    // Key byte i only reaches body bytes i, i + 8, ...; byte 1 reaches the checksum.
    QCOMPARE(TextCipher(TextCipher::settingsKey() ^ 0x100).decryptFromBase64(settings.encryptToBase64(text)),
             QString());
}

void TestTextCipher::tamperedBody_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("PIN") << QStringLiteral("4821");
    QTest::newRow("URL") << QStringLiteral("https://recorder.example:8443/");
    QTest::newRow("compressed") << longUrl();
}

void TestTextCipher::tamperedBody()
{
    QFETCH(QString, text);
    const TextCipher cipher(TextCipher::settingsKey());
    // Works on raw bytes, so that an altered byte reaches the cipher directly and not through
    // base64.
    const QByteArray good = cipher.encryptBytes(text.toUtf8());
    QCOMPARE(cipher.decryptBytes(good), text.toUtf8());

    // Every byte after the flags, the random byte included.
    for (int offset = 2; offset < good.size(); ++offset) {
        // The masks flip the lowest bit, the highest, all eight, and a mixture. Through the chain,
        // a changed cipher byte changes the deciphered byte at its place and the next one by the
        // same mask; so a change at offset 2, the random byte, also damages the first checksum
        // byte and is noticed.
        for (int mask : {0x01, 0x80, 0xff, 0x5a}) {
            QByteArray bad = good;
            bad[offset] = char(bad[offset] ^ mask);
            // QFAIL is used in place of QCOMPARE so that the message names the offset and mask.
            if (!cipher.decryptBytes(bad).isEmpty())
                QFAIL(qPrintable(QStringLiteral("offset %1 mask %2 accepted").arg(offset).arg(mask)));
        }
    }
}

void TestTextCipher::wrongVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("0") << 0;
    QTest::newRow("2") << 2;
    QTest::newRow("4") << 4;
    QTest::newRow("255") << 255;
}

void TestTextCipher::wrongVersion()
{
    QFETCH(int, version);
    const TextCipher cipher(TextCipher::settingsKey());
    QByteArray raw = cipher.encryptBytes("4821");
    // Only the first byte changes and the rest stays a valid message, so the refusal can come from
    // the version alone.
    raw[0] = char(version);
    // Has to be announced before the call; the test also fails if the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    QCOMPARE(cipher.decryptFromBase64(QString::fromLatin1(raw.toBase64())), QString());
}

void TestTextCipher::tooShort_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::newRow("empty") << QString();
    QTest::newRow("1 byte, version 3") << QString::fromLatin1(QByteArray("\x03").toBase64());
    // A single byte with a foreign version is still refused as too short, without the version
    // warning.
    QTest::newRow("1 byte, other") << QString::fromLatin1(QByteArray("\x07").toBase64());
    QTest::newRow("2 bytes") << QString::fromLatin1(QByteArray("\x03\x02").toBase64());
    QTest::newRow("no base64 at all") << QStringLiteral("!!!*** ...");
    // Version, flags 2, random byte and one of the two checksum bytes.
    QTest::newRow("checksum cut") << QString::fromLatin1(
        handCipher(TextCipher::settingsKey(), 2, QByteArray("\x00", 1), QByteArray()).toBase64());
}

void TestTextCipher::tooShort()
{
    QFETCH(QString, encoded);
    // Any warning fails the test: short input must be refused silently, unlike a full-length
    // message of the wrong version.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QCOMPARE(TextCipher(TextCipher::settingsKey()).decryptFromBase64(encoded), QString());
}

void TestTextCipher::base64SkipsForeignCharacters()
{
    const TextCipher cipher(TextCipher::deployerKey());
    const QString text = QStringLiteral("https://10.1.2.3/ext");
    const QString encoded = cipher.encryptToBase64(text);
    QString spaced;
    for (int i = 0; i < encoded.size(); ++i) {
        spaced += encoded[i];
        // Inserts after the second character of each group of four, by turns a line break (i = 1,
        // 9, ...) and a blank with a star (i = 5, 13, ...), so the noise falls inside groups and
        // not between them.
        if (i % 4 == 1)
            spaced += (i % 8 == 1) ? QStringLiteral("\r\n") : QStringLiteral(" *");
    }
    QCOMPARE(cipher.decryptFromBase64(spaced), text);
}

void TestTextCipher::handBuilt_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("integrity");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("expected");

    // The accented letters take two bytes each in UTF-8, so lengths count bytes here, not
    // characters.
    const QByteArray text("caméra d'entrée");
    const QByteArray packed = qCompress(QByteArray("zone ").repeated(50), 9);
    const QByteArray unpacked = QByteArray("zone ").repeated(50);

    QTest::newRow("checksum") << 2 << crc16(text) << text << text;
    QTest::newRow("checksum, compressed") << 3 << crc16(packed) << packed << unpacked;
    // The integrity field must match the packed bytes; one computed over the original text is
    // refused even though the stream itself is sound.
    QTest::newRow("checksum of the uncompressed text") << 3 << crc16(unpacked) << packed << QByteArray();
    QTest::newRow("checksum wrong") << 2 << crc16(text + "x") << text << QByteArray();

    QTest::newRow("SHA-1") << 4 << sha1(text) << text << text;
    QTest::newRow("SHA-1, compressed") << 5 << sha1(packed) << packed << unpacked;
    QTest::newRow("SHA-1 of the uncompressed text") << 5 << sha1(unpacked) << packed << QByteArray();
    QTest::newRow("SHA-1 wrong") << 4 << sha1(text + "x") << text << QByteArray();
    // SHA-1 takes 20 bytes; with 19 and no payload the field is incomplete.
    QTest::newRow("SHA-1 cut") << 4 << sha1(text).left(19) << QByteArray() << QByteArray();
    QTest::newRow("SHA-1, empty text") << 4 << sha1(QByteArray()) << QByteArray() << QByteArray();
    // With both flags only the checksum is read; what follows it is payload.
    QTest::newRow("both flags") << 6 << crc16(text) << text << text;

    // With neither integrity flag the payload follows the random byte directly and is accepted
    // unchecked.
    QTest::newRow("no integrity field") << 0 << QByteArray() << text << text;
    QTest::newRow("no integrity, compressed") << 1 << QByteArray() << packed << unpacked;

    // qUncompress expects four big-endian length bytes first, here 16. The explicit 4 is needed
    // because the literal begins with zero bytes, where a plain conversion would stop.
    const QByteArray notZlib = QByteArray("\x00\x00\x00\x10", 4) + "not a zlib stream";
    QTest::newRow("compressed flag, not zlib") << 3 << crc16(notZlib) << notZlib << QByteArray();
    // A length no stream of this size can hold is refused before any allocation.
    const QByteArray boasting = QByteArray("\x7f\xff\xff\xff", 4) + qCompress("abc").mid(4);
    // The checksum is correct for these bytes, so only the announced length of 0x7fffffff can
    // cause the refusal.
    QTest::newRow("announced length out of reach") << 3 << crc16(boasting) << boasting << QByteArray();
}

void TestTextCipher::handBuilt()
{
    QFETCH(int, flags);
    QFETCH(QByteArray, integrity);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, expected);

    const QByteArray raw = handCipher(TextCipher::settingsKey(), flags, integrity, payload);
    const TextCipher cipher(TextCipher::settingsKey());
    QCOMPARE(cipher.decryptBytes(raw), expected);
    // The same message goes through the base64 entry point as well, which has to agree with the
    // byte version.
    QCOMPARE(cipher.decryptFromBase64(QString::fromLatin1(raw.toBase64())),
             QString::fromUtf8(expected));
}

QTEST_APPLESS_MAIN(TestTextCipher)
#include "tst_text_cipher.moc"
