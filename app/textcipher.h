#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Keyed, chained XOR of a short text with an integrity check, printed as base64.
// Cipher bytes: version 3, flags (1 compressed, 2 CRC-16, 4 SHA-1), then the
// enciphered body: a random byte, the integrity field and the payload.
// A wrong key or a damaged text decrypts to an empty result.
class TextCipher
{
public:
    enum Flag : quint8 {
        CompressionFlag = 0x01,
        ChecksumFlag = 0x02,
        HashFlag = 0x04,
    };
    static constexpr quint8 Version = 3;

    explicit TextCipher(quint64 key);

    // The keys of the build: server fields of the settings store, deployer files.
    static quint64 settingsKey();
    static quint64 deployerKey();

    QString encryptToBase64(const QString &text) const;
    QString decryptFromBase64(const QString &text) const;

    QByteArray encryptBytes(const QByteArray &plain) const;
    QByteArray decryptBytes(const QByteArray &cipher) const;

private:
    void deriveKeyBytes();

    quint64 m_key;
    quint8 m_keyBytes[8];
};
