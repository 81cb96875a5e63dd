/*
 * Formats sizes, rates and remaining times for display. Day sizes arrive as text and pass through
 * day_total(), whose refusal makes the callers fall back to a zero text. Only the word for bytes
 * and the rate pattern go through translation; the other wording is fixed here.
 */
#include "rawdownloadtexts.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <limits>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Raw_download_files", text);
}

// The day size text as a base-10 number; false when it is none or does not fit 32 bits.
bool day_total(const QString &day_size, qint64 *value)
{
    bool ok = false;
    const qlonglong n = day_size.toLongLong(&ok, 10);
    if (!ok) {
        // Not a number at all reads as 0; digits beyond 64 bits do not fit.
        static const QRegularExpression digits(QStringLiteral("^\\s*[-+]?[0-9]+\\s*$"));
        *value = 0;
        // So "abc" or an empty text gives true with 0, while 99999999999999999999 gives false.
        return !digits.match(day_size).hasMatch();
    }
    *value = n;
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
}

QString hundredths(qint64 remainder)
{
    // A remainder of 51 gives 4, padded to "04"; the largest, 1023, gives 99, so the fraction
    // never carries into the whole part.
    return QStringLiteral("%1").arg(remainder * 100 / 1024, 2, 10, QLatin1Char('0'));
}
}

QString RawDownloadTexts::size_text(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 %2").arg(bytes).arg(tr("bytes"));
    if (bytes < 1048576)
        return QStringLiteral("%1 %2").arg(bytes >> 10).arg(QStringLiteral("kB"));
    return QStringLiteral("%1 %2").arg(bytes >> 20).arg(QStringLiteral("MB"));
}

QString RawDownloadTexts::estimate_text(const QString &day_size, int rate)
{
    // The size is in units of 1024 bytes, so the rate is brought to the same unit. Rates below
    // 1024 give 0, and the divisor 1 then avoids a division by zero.
    const int kb_rate = rate / 1024;
    const int divisor = kb_rate == 0 ? 1 : kb_rate;
    qint64 total = 0;
    if (!day_total(day_size, &total))
        return QStringLiteral("%1 mn %2 sec").arg(0).arg(0);
    const qint64 seconds = total / divisor;
    if (seconds <= 60)
        return QStringLiteral("%1 mn %2 sec").arg(0).arg(seconds);
    // Minutes run on to 60 here: "7300" at 2048 bytes per second is 3650 seconds, shown as "60 mn
    // 50 sec". The hour form starts at 3660.
    if (seconds <= 3659)
        return QStringLiteral("%1 mn %2 sec").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 heures %2 mn %3 sec").arg(seconds / 3600).arg((seconds / 60) % 60).arg(seconds % 60);
}

QString RawDownloadTexts::rate_text(int rate)
{
    return tr("(%1/sec)").arg(size_text(rate));
}

QString RawDownloadTexts::progress_text(const QString &day, int done, int count, const QString &estimate,
                                        const QString &rate)
{
    // Joined piece by piece, so a percent sign in an argument is not taken for a placeholder.
    return QStringLiteral("[") + day + QStringLiteral("] - Fichiers ") + QString::number(done)
           + QStringLiteral(" sur ") + QString::number(count) + QStringLiteral(". ") + estimate
           + QStringLiteral(" restant ") + rate;
}

QString RawDownloadTexts::day_size_text(const QString &day_size)
{
    qint64 n = 0;
    if (!day_total(day_size, &n) || n <= 0)
        return QStringLiteral("0,0 ");
    // In units of 1024 bytes, 1048576 is one GB: "1536" gives "1,50 MB" and "1572864" gives "1,50
    // GB".
    if (n < 1048576)
        return QStringLiteral("%1,%2 MB").arg(n >> 10).arg(hundredths(n % 1024));
    return QStringLiteral("%1,%2 GB").arg(n >> 20).arg(hundredths((n >> 10) % 1024));
}
