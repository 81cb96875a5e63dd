#pragma once

#include <QString>

// A SOAP fault as the driver reports it: the code as the device wrote it (or a
// fixed code), the reason text and the detail (or the chain of code values).
struct SoapFault
{
    bool isFault = false;
    QString code;
    QString reason;
    QString detail;
};

// The text names a fault marker somewhere.
bool looksLikeSoapFault(const QString &text);
// SOAP 1.1 and 1.2 faults; a text without any fault envelope is searched for
// the common ONVIF fault names only when it is no SOAP envelope at all.
SoapFault parseSoapFault(const QString &text);
// code, reason or detail contains the word, ignoring case.
bool mentions(const SoapFault &fault, const QString &word);
