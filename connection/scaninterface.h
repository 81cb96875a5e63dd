#pragma once

#include <QList>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QString>

// What the scanner window needs of one network interface.
struct ScanInterface
{
    QString name;
    QString humanReadableName;
    QNetworkInterface::InterfaceFlags flags;
    QString hardwareAddress;
    QList<QNetworkAddressEntry> addressEntries;
};
