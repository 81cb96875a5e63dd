/*
 * A plain record whose ok, cancelled and error fields tell a usable hash from a stopped or empty
 * one.
 */
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// What one asynchronous snapshot gives back.
struct SnapshotResult
{
    QString path;
    QString hash;
    QStringList deepVerified;
    qint64 elapsedMs = 0;
    bool ok = false;
    bool cancelled = false;
    QString error;
};

Q_DECLARE_METATYPE(SnapshotResult)
