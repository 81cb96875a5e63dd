/*
 * Turns upload figures into the text and percentage shown to the user, and handles progress and
 * error reports for a job. The progress slot derives a speed from the bytes sent and batch_timer,
 * then passes it through the formatting helpers. Both handlers check for a stopped job before they
 * show anything.
 */
#include "wz_transmitter.h"

#include "logger.h"
#include "pagetext.h"

#include <QFileInfo>
#include <QTime>

#include <cmath>

// Steps are 1024, with two decimals and nothing above mega. 1536 gives "1.50 Ko", or "12.00 Kbits"
// when bits is set.
QString WZ_Transmitter::format_size(double value, bool bits)
{
    double v = bits ? value * 8.0 : value;
    QString unit;
    if (v < 1024) {
        unit = bits ? tr("bits") : tr("octets");
    } else if (v < 1048576) {
        v /= 1024;
        unit = bits ? tr("Kbits") : tr("Ko");
    } else {
        v /= 1048576;
        unit = bits ? tr("Mbits") : tr("Mo");
    }
    return QStringLiteral("%1 %2").arg(v, 0, 'f', 2).arg(unit);
}

QString WZ_Transmitter::time_left_text(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return tr(" - — restant");
    QString unit = tr("secondes");
    double left = seconds;
    if (left > 60) {
        left /= 60;
        unit = tr("minutes");
    }
    qint64 whole = qint64(std::floor(left));
    if (whole == 0)
        whole = 1;
    return tr(" - %2 %3 restant").arg(QString::number(whole), unit);
}

int WZ_Transmitter::progress_value(int next, int count, qint64 sent, qint64 total)
{
    if (count <= 0 || total <= 0)
        return 0;
    const int share = int(qint64(next) * 100 / count);
    return int(float(share) * float(sent) / float(total));
}

// Lines holding only spaces, tabs or carriage returns do not count; a last line without a newline
// does. "a\r\n\r\nb" gives 2.
int WZ_Transmitter::index_line_count(const QByteArray &index)
{
    int lines = 0;
    bool content = false;
    for (const char c : index) {
        if (c == '\n') {
            lines += content ? 1 : 0;
            content = false;
        } else if (c != ' ' && c != '\r' && c != '\t') {
            content = true;
        }
    }
    return lines + (content ? 1 : 0);
}

QString WZ_Transmitter::shown_name() const
{
    if (!data_path.isEmpty())
        return data_path.mid(data_path.lastIndexOf(QLatin1Char('/')) + 1);
    return QFileInfo(picture_path).fileName();
}

QString WZ_Transmitter::duration_text() const
{
    // An elapsed time is meaningless on a timer that was never started, hence the zero. 3725
    // seconds give "01:02:05".
    const qint64 s = job_timer.isValid() ? job_timer.elapsed() / 1000 : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

void WZ_Transmitter::slot_uploadProgress(qlonglong sent, qlonglong total)
{
    if (!running_flag || stop_flag) {
        end_job(End::Silent);
        return;
    }
    bytes_sent = sent;
    if (total != 0) {
        bytes_total = total;
        ++speed_samples;
        const qint64 ms = batch_timer.elapsed();
        const double speed = ms > 0 ? double(sent) * 1000.0 / double(ms) : 0.0;
        speed_sum += speed;
        // Against the index's lines, or the data past them: a file sent in part never shows 100 %.
        const int progress = progress_value(next_index, frames_expected(), sent, total);
        // The percentage never moves back here; a lower value is dropped and the text repeats
        // last_progress.
        if (progress >= last_progress) {
            last_progress = progress;
            emit set_progress(progress);
        }
        // With 1000000 bytes left at 500000 per second this is 2 seconds; -1 makes time_left_text
        // show an unknown time.
        const double left = speed > 0 ? double(total - sent) / speed : -1.0;
        show(QString::number(last_progress) + " % effectué - " + shown_name() + time_left_text(left)
                 + tr(" - %1/s ").arg(format_size(speed, false)) + tr(" - %1/s ").arg(format_size(speed, true)));
    }
    arm_watchdog();
}

void WZ_Transmitter::display_error_message(const QString &message, const QString &file)
{
    logLine("[INFO] WZ_Transmitter :: display error :: message : " + PageText::for_log(masked(message)));
    logLine(masked("[INFO] WZ_Transmitter :: display error :: filename : " + file));
    // After a stop the user sees no message and destination_refused is not emitted, but the job
    // still ends as an error.
    if (!stop_flag) {
        show(shown_name() + " - " + (message.isEmpty() ? QStringLiteral("ERREUR DE TRANSMISSION") : message));
        emit destination_refused();
    }
    end_job(End::Error);
}
