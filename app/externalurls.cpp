#include "externalurls.h"

#include "logger.h"
#include "textcipher.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

ExternalUrls::ExternalUrls()
{
    get_list_from_file();
    decrypt();
}

void ExternalUrls::get_list_from_file()
{
    QFile file(QStringLiteral("external/ext.conf"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    logLine(QStringLiteral("[INFO] ExternalUrls :: read ") + QFileInfo(file).absoluteFilePath());
    QStringList lines;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        lines.append(stream.readLine());
        logLine(QStringLiteral("ExternalUrls:: get_list_from_file :: line ") + QString::number(lines.size()));
    }
    m_lines = lines;
}

void ExternalUrls::decrypt()
{
    if (!m_lines)
        return;
    const TextCipher cipher(TextCipher::deployerKey());
    QStringList urls;
    for (const QString &line : *m_lines)
        urls.append(cipher.decryptFromBase64(line));
    m_urls = urls;
    // Links may carry logins or tokens: only their server is logged.
    for (const QString &url : urls) {
        const QUrl parsed(url);
        logLine(QStringLiteral("ExternalUrls:: decrypted :: ")
                + parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                      .toString());
    }
}
