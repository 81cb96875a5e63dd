#pragma once

#include <QByteArray>
#include <QString>

// The destination's answers during a transmission: the upload of a recording
// batch or of an image, and the two steps of the destination check. Each is a
// JSON object; an answer that is not one reads as an empty object.
class TransmitAnswer
{
public:
    // Answer to an upload. At an address holding "wzdataimport" the code is
    // "wzreturncode" and the error text "wzerrcode"; elsewhere both are
    // "WZRETURN_CODE".
    struct Upload
    {
        QString code;
        QString error_text;
        bool accepted() const { return TransmitAnswer::accepted(code); }
    };
    static Upload upload(const QByteArray &bytes, const QString &address = QString());

    // Answer to the API check, read up to its first NUL byte.
    struct ApiCheck
    {
        QString error; // "korvane_err": any text is a refusal
        QString connection_type;
        // "connection_type" or "vpn_domain" is a non-empty text.
        bool connection_flag = false;
        bool refused() const { return !error.isEmpty(); }
    };
    static ApiCheck api_check(const QByteArray &bytes);

    // "WZRETURN_CODE" of the key check, read up to its first NUL byte.
    static QString key_check(const QByteArray &bytes);

    // A code that holds "OK" anywhere (case-sensitive) accepts.
    static bool accepted(const QString &code) { return code.contains(QLatin1String("OK")); }
};
