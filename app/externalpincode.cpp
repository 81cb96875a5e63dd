#include "externalpincode.h"

#include "logger.h"
#include "textcipher.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

ExternalPincode::ExternalPincode()
{
    get_list_from_file();
    if (m_lines && !m_lines->isEmpty())
        decrypt();
}

void ExternalPincode::get_list_from_file()
{
    QFile file(file_path());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (file.exists()) {
            m_state = Unreadable;
            logLine(QStringLiteral("[WARN] ExternalPincode :: cannot read ") + QFileInfo(file).absoluteFilePath());
        }
        return;
    }
    logLine(QStringLiteral("[INFO] ExternalPincode :: read ") + QFileInfo(file).absoluteFilePath());
    QStringList lines;
    QTextStream stream(&file);
    while (!stream.atEnd())
        lines.append(stream.readLine());
    m_lines = lines;
}

void ExternalPincode::decrypt()
{
    if (!m_lines || m_lines->isEmpty())
        return;
    const QString first = m_lines->first();
    if (first.isEmpty())
        return;
    m_pincode = TextCipher(TextCipher::deployerKey()).decryptFromBase64(first);
    if (m_pincode.isEmpty()) {
        m_state = Unreadable;
        logText("[WARN] ExternalPincode :: PIN cannot be deciphered, protected actions refused");
    } else {
        m_state = Pin;
    }
}

bool ExternalPincode::accepts(const QString &typed) const
{
    switch (m_state) {
    case NoPin:
        return true;
    case Pin:
        return typed == m_pincode;
    case Unreadable:
        break;
    }
    return false;
}
