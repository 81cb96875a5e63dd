#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Where a secret shows in bytes that leave the program: as it is, in Base64,
// in UTF-16 or in hexadecimal, in the bytes themselves or in what the
// "<address> <hex>" lines of a crash dump give back once decoded.
namespace SecretScan {

// The bytes of every "<16 hex digits> <hex>" line, joined in order.
inline QByteArray hexDecoded(const QByteArray &text)
{
    QByteArray bytes;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 2 && f.at(0).size() == 16 && f.at(1).size() % 2 == 0)
            bytes += QByteArray::fromHex(f.at(1));
    }
    return bytes;
}

// The encodings in which secret was found; empty when none.
inline QStringList found(const QByteArray &content, const QByteArray &secret)
{
    const QString text = QString::fromLatin1(secret);
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const QList<QPair<QString, QByteArray>> forms = {
        {QStringLiteral("raw"), secret},
        {QStringLiteral("Base64"), secret.toBase64()},
        {QStringLiteral("UTF-16"), utf16},
        {QStringLiteral("hex"), secret.toHex()}};
    const QByteArray decoded = hexDecoded(content);
    QStringList where;
    for (const auto &form : forms) {
        if (content.contains(form.second))
            where << form.first;
        if (decoded.contains(form.second))
            where << form.first + QStringLiteral(" in the decoded hex");
    }
    return where;
}

} // namespace SecretScan
