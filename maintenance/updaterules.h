#pragma once

#include <QDateTime>
#include <QString>
#include <QVersionNumber>

// The updater's rules for version texts, build stamps, release tracks,
// platform tags and their display. Pure functions; the patterns are compiled
// once per process.
namespace UpdateRules {

// Up to three leading dotted numbers; empty when the text does not begin with one.
QVersionNumber versionFromText(const QString &text);
// yyyyMMddhhmm of a pre-release build ("-testing.20240105", ".DEV202401051230"), else -1.
qint64 buildStampFromText(const QString &text);
// major.minor
bool isTrackText(const QString &text);
QString trackOfVersion(const QVersionNumber &version);
// The track's version followed by ".0".
QVersionNumber trackValue(const QString &track);
// True when track a comes before track b (by value: 3.9 before 3.10).
bool trackLessThan(const QString &a, const QString &b);
// Seconds since the epoch (UTC) of the date-time, else of the stamp, else -1.
qint64 releaseTimeKey(const QDateTime &dateTime, qint64 stamp);
// "linux/64" for this build.
QString platformTag();
QString platformTagFromSlug(const QString &slug);
int ubuntuReleaseFromSlug(const QString &slug);
// 22 for "3.5.0_22LTS", else -1.
int ltsReleaseFromText(const QString &text);
// A stamp as "yyyy-MM-dd HH:mm", or its digits when they are no date.
QString formatDateNumber(qint64 stamp);
// " (DEV, <date>)" or " (TESTING, <date>)" for a stamped build, else empty.
QString stageSuffix(const QString &versionText, qint64 stamp);

// "512 octets", "1.50 Ko", "50.0 Mo", "200 Mo".
QString formatByteSize(qint64 bytes);
// "0:05", "12:34", "1:02:05".
QString formatDuration(qint64 seconds);

} // namespace UpdateRules
