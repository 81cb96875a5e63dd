#pragma once

#include <QString>

// The texts of the raw download's day bars and day table.
class RawDownloadTexts
{
public:
    // A byte rate: "<n> bytes", "<n> kB" or "<n> MB" (whole units, truncated).
    static QString size_text(qint64 bytes);
    // Time left for a whole day (size text in units of 1024 bytes) at a rate
    // in bytes per second: "%1 mn %2 sec" or "%1 heures %2 mn %3 sec".
    static QString estimate_text(const QString &day_size, int rate);
    // "(<rate as size_text>/sec)"
    static QString rate_text(int rate);
    // "[day] - Fichiers <done> sur <count>. <estimate> restant <rate>"
    static QString progress_text(const QString &day, int done, int count, const QString &estimate,
                                 const QString &rate);
    // A day's size for the table, "whole,fraction unit": MB below 1024 MB,
    // GB above, the fraction in hundredths; "0,0 " for no size or one that
    // does not fit.
    static QString day_size_text(const QString &day_size);
};
