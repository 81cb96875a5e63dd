/*
 * Turns the texts found around a release (version, pre-release stamp, platform slug) into values
 * that can be compared, and formats stamps, sizes and durations for display. A build stamp is a
 * twelve-digit number, yyyyMMddhhmm, taken from the text by buildStampFromText() and then either
 * ordered through releaseTimeKey() or shown through formatDateNumber(). The number readers return
 * -1 when they find nothing, and the functions that take a stamp accept that value. The only state
 * is the set of static compiled patterns.
 */
#include "updaterules.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace UpdateRules {

namespace {

// Reads the stamp's digits as UTC: 202401051230 is 2024-01-05 12:30 UTC, giving 1704457800. Zero,
// negative and impossible dates give -1.
qint64 stampSeconds(qint64 stamp)
{
    if (stamp <= 0)
        return -1;
    QDateTime t = QDateTime::fromString(QString::number(stamp), QStringLiteral("yyyyMMddhhmm"));
    if (!t.isValid())
        return -1;
    // The parsed value is in local time; this keeps its clock reading and changes only the zone,
    // so the result doesn't depend on the machine's time zone.
    t.setTimeZone(QTimeZone::utc());
    return t.isValid() ? t.toSecsSinceEpoch() : -1;
}

} // namespace

QVersionNumber versionFromText(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^(\\d+(?:\\.\\d+){0,2})"));
    const QRegularExpressionMatch m = leading.match(text);
    return QVersionNumber::fromString(m.hasMatch() ? m.captured(1) : text);
}

qint64 buildStampFromText(const QString &text)
{
    static const QRegularExpression dev(QStringLiteral("DEV(\\d{12})"));
    static const QRegularExpression stage(QStringLiteral("-(?:dev|testing|proto)\\.(\\d{8})(?:\\.(\\d{4}))?"),
                                          QRegularExpression::CaseInsensitiveOption);
    bool ok = false;
    // The twelve-digit DEV form is tried first and is case-sensitive; the stage form below ignores
    // case.
    QRegularExpressionMatch m = dev.match(text);
    if (m.hasMatch()) {
        const qint64 n = m.captured(1).toLongLong(&ok);
        return ok ? n : -1;
    }
    m = stage.match(text);
    if (m.hasMatch()) {
        // A date without a time counts as midnight: "-testing.20240105" gives 202401050000. Both
        // forms thus have twelve digits and compare as plain numbers. The digits aren't checked as
        // a date here; stampSeconds() does that.
        const QString time = m.captured(2).isEmpty() ? QStringLiteral("0000") : m.captured(2);
        const qint64 n = (m.captured(1) + time).toLongLong(&ok);
        return ok ? n : -1;
    }
    return -1;
}

bool isTrackText(const QString &text)
{
    static const QRegularExpression track(QStringLiteral("^\\d+\\.\\d+$"));
    return track.match(text).hasMatch();
}

QString trackOfVersion(const QVersionNumber &version)
{
    // segmentAt() gives 0 for a missing segment, so version 4 belongs to track "4.0".
    return QString::number(version.segmentAt(0)) + QLatin1Char('.') + QString::number(version.segmentAt(1));
}

QVersionNumber trackValue(const QString &track)
{
    return QVersionNumber::fromString(track + QStringLiteral(".0"));
}

bool trackLessThan(const QString &a, const QString &b)
{
    return trackValue(a) < trackValue(b);
}

qint64 releaseTimeKey(const QDateTime &dateTime, qint64 stamp)
{
    // A valid date-time wins, and the stamp is then ignored even if it differs.
    if (dateTime.isValid())
        return dateTime.toUTC().toSecsSinceEpoch();
    return stampSeconds(stamp);
}

QString platformTag()
{
    return QStringLiteral("linux/64");
}

QString platformTagFromSlug(const QString &slug)
{
    // Only the prefix counts, in any case. The Linux tag is spelled exactly as platformTag()
    // returns it; an unknown system gives an empty text.
    const QString s = slug.toLower();
    if (s.startsWith(QLatin1String("windows-")))
        return QStringLiteral("Windows/64");
    if (s.startsWith(QLatin1String("macos-")))
        return QStringLiteral("Macos/64");
    if (s.startsWith(QLatin1String("linux-")))
        return QStringLiteral("linux/64");
    return QString();
}

int ubuntuReleaseFromSlug(const QString &slug)
{
    // Two digits are taken, so "ubuntu2204" gives 22.
    static const QRegularExpression ubuntu(QStringLiteral("ubuntu(\\d{2})"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = ubuntu.match(slug);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int ltsReleaseFromText(const QString &text)
{
    static const QRegularExpression lts(QStringLiteral("(\\d{2})LTS"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = lts.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString formatDateNumber(qint64 stamp)
{
    // No zone conversion takes place: the clock time shown is the one written in the stamp.
    const QDateTime t = QDateTime::fromString(QString::number(stamp), QStringLiteral("yyyyMMddhhmm"));
    if (t.isValid())
        return QLocale().toString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    return QString::number(stamp);
}

QString stageSuffix(const QString &versionText, qint64 stamp)
{
    if (stamp <= 0)
        return QString();
    const QString stage = versionText.contains(QLatin1String("-dev."), Qt::CaseInsensitive) ? QStringLiteral("DEV")
                                                                                              : QStringLiteral("TESTING");
    return QStringLiteral(" (%1, %2)").arg(stage, formatDateNumber(stamp));
}

QString formatByteSize(qint64 bytes)
{
    double v = double(bytes);
    // Negative sizes also end here and are shown as plain octets.
    if (v < 1024)
        return QString::number(v, 'f', 0) + QStringLiteral(" octets");
    static const char *const units[] = {"Ko", "Mo", "Go", "To"};
    int unit = -1;
    // The first division is certain, since v is at least 1024, and moves unit from -1 to 0.
    // 52428800 becomes 51200, then 50, and stops at "Mo". The bound of 3 keeps the index inside
    // the table, so larger values stay in "To".
    while (unit < 3 && (unit < 0 || v >= 1024)) {
        v /= 1024;
        ++unit;
    }
    const int decimals = v < 10 ? 2 : (v < 100 ? 1 : 0);
    return QString::number(v, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString formatDuration(qint64 seconds)
{
    // Negative durations are shown as "0:00".
    const qint64 s = seconds < 0 ? 0 : seconds;
    const qint64 hours = s / 3600;
    // For 3725 seconds: 1 hour, 125 / 60 = 2 minutes, 5 seconds left. Minutes are padded only when
    // hours stand before them.
    const qint64 minutes = (s - hours * 3600) / 60;
    const qint64 rest = s % 60;
    const QString ss = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
    if (s < 3600)
        return QString::number(minutes) + QLatin1Char(':') + ss;
    return QString::number(hours) + QLatin1Char(':') + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'))
           + QLatin1Char(':') + ss;
}

} // namespace UpdateRules
