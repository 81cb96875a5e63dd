/*
 * Turns text into versioned cipher bytes printed as base64, and back. Encrypting compresses the
 * text when that makes it smaller, puts a random byte and a checksum before it and enciphers this
 * body behind two clear header bytes. Decrypting goes the other way: version, decipher, integrity
 * check, inflation. A refusal at any step gives an empty result, which a caller cannot tell from
 * an encrypted empty text.
 */
#include "textcipher.h"

#include "lumora_build_config.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtDebug>

namespace {

constexpr int ChecksumLength = 2;
constexpr int HashLength = 20;
// deflate never shrinks data by more than about 1032:1.
constexpr qint64 MaxInflateRatio = 1032;

// cipher[i] = plain[i] ^ key[i % 8] ^ cipher[i - 1], cipher[-1] = 0.
void encipher(QByteArray &data, const quint8 *keyBytes)
{
    quint8 previous = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const quint8 c = quint8(data[i]) ^ keyBytes[i % 8] ^ previous;
        data[i] = char(c);
        previous = c;
    }
}

void decipher(QByteArray &data, const quint8 *keyBytes)
{
    quint8 previous = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // The cipher byte is saved before it is overwritten, because the chain runs on cipher
        // bytes, not plain ones. With key bytes 10 20 (hex), plain 41 41 is enciphered as 51 30;
        // here 30 ^ 20 ^ 51 gives 41 again.
        const quint8 c = quint8(data[i]);
        data[i] = char(c ^ keyBytes[i % 8] ^ previous);
        previous = c;
    }
}

quint16 checksumOf(const QByteArray &payload)
{
    return qChecksum(QByteArrayView(payload), Qt::ChecksumIso3309);
}

// qUncompress allocates the length announced in the first 4 bytes up front;
// refuse announcements the stream could not possibly hold.
QByteArray uncompressPayload(const QByteArray &payload)
{
    if (payload.size() < 4)
        return QByteArray();
    // Big-endian, as qCompress writes it: 00 00 01 00 announces 256 bytes.
    const quint32 announced = quint32(quint8(payload[0])) << 24 | quint32(quint8(payload[1])) << 16
        | quint32(quint8(payload[2])) << 8 | quint32(quint8(payload[3]));
    // The 4 length bytes hold no compressed data and are left out. A payload of 104 bytes may
    // announce up to 100 * 1032 + 64 = 103264 bytes. The 64-bit arithmetic keeps the product from
    // overflowing.
    if (qint64(announced) > (qint64(payload.size()) - 4) * MaxInflateRatio + 64)
        return QByteArray();
    return qUncompress(payload);
}

} // namespace

TextCipher::TextCipher(quint64 key)
    : m_key(key)
{
    deriveKeyBytes();
}

quint64 TextCipher::settingsKey()
{
    return quint64(LUMORA_SETTINGS_CIPHER_KEY);
}

quint64 TextCipher::deployerKey()
{
    return quint64(LUMORA_DEPLOYER_CIPHER_KEY);
}

void TextCipher::deriveKeyBytes()
{
    // Lowest byte first on every platform: key 0x0102030405060708 gives 08 at index 0 and 01 at
    // index 7. Another order would make existing ciphers unreadable.
    for (int i = 0; i < 8; ++i)
        m_keyBytes[i] = quint8(m_key >> (8 * i));
}

QString TextCipher::encryptToBase64(const QString &text) const
{
    return QString::fromLatin1(encryptBytes(text.toUtf8()).toBase64());
}

QString TextCipher::decryptFromBase64(const QString &text) const
{
    // fromBase64 skips characters outside its alphabet by default, so line breaks in the text do
    // no harm; other damage is left to the checks in decryptBytes.
    return QString::fromUtf8(decryptBytes(QByteArray::fromBase64(text.toLatin1())));
}

QByteArray TextCipher::encryptBytes(const QByteArray &plain) const
{
    quint8 flags = ChecksumFlag;
    QByteArray payload = qCompress(plain, 9);
    // qCompress answers empty when it fails: keep the text as it is then.
    if (!payload.isEmpty() && payload.size() < plain.size())
        flags |= CompressionFlag;
    else
        payload = plain;

    // Taken over the payload as stored, compressed or not, so that decryptBytes can check it
    // before inflating anything.
    const quint16 checksum = checksumOf(payload);
    QByteArray body;
    body.reserve(1 + ChecksumLength + payload.size());
    // Being first in the chain, this byte alters every cipher byte after it, so the same text need
    // not give the same cipher twice.
    body.append(char(QRandomGenerator::global()->generate() & 0xff));
    body.append(char(checksum >> 8));
    body.append(char(checksum & 0xff));
    body.append(payload);
    encipher(body, m_keyBytes);

    QByteArray cipher;
    cipher.reserve(2 + body.size());
    cipher.append(char(Version));
    cipher.append(char(flags));
    cipher.append(body);
    return cipher;
}

QByteArray TextCipher::decryptBytes(const QByteArray &cipher) const
{
    // The least that can be read: version, flags and the random byte.
    if (cipher.size() < 3)
        return QByteArray();
    if (quint8(cipher[0]) != Version) {
        qWarning("Invalid version or not a cyphertext.");
        return QByteArray();
    }
    const quint8 flags = quint8(cipher[1]);
    QByteArray body = cipher.mid(2);
    decipher(body, m_keyBytes);
    // The random byte can go only after deciphering, since its cipher byte starts the chain for
    // the rest.
    body.remove(0, 1);

    QByteArray payload;
    // The checksum wins when both integrity bits are set. encryptBytes writes this form; the SHA-1
    // form is only read.
    if (flags & ChecksumFlag) {
        if (body.size() < ChecksumLength)
            return QByteArray();
        const quint16 stored = quint16(quint8(body[0]) << 8 | quint8(body[1]));
        payload = body.mid(ChecksumLength);
        if (checksumOf(payload) != stored)
            return QByteArray();
    } else if (flags & HashFlag) {
        if (body.size() < HashLength)
            return QByteArray();
        payload = body.mid(HashLength);
        if (QCryptographicHash::hash(payload, QCryptographicHash::Sha1) != body.left(HashLength))
            return QByteArray();
    } else {
        payload = body;
    }

    if (flags & CompressionFlag)
        return uncompressPayload(payload);
    return payload;
}
