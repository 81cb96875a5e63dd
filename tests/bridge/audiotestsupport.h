#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>

// Turns every "audio_playing" / "audio_recording" message into its state text,
// on the receiving thread (the test's), in arrival order.
class StateRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList states;
    QList<QJsonObject> messages;

    // The states without the periodic throughput lines.
    QStringList steps() const
    {
        QStringList out;
        for (const QString &s : states) {
            if (!s.startsWith(QLatin1String("Audio playing : ")))
                out.append(s);
        }
        return out;
    }

public slots:
    void take(const QJsonObject &m)
    {
        messages.append(m);
        states.append(m.value(QStringLiteral("state")).toString());
    }
};

// What the SDL disk driver wrote: interleaved stereo signed 16-bit samples.
struct DiskAudio
{
    QList<qint16> left, right;

    static DiskAudio read(const QString &path)
    {
        DiskAudio a;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return a;
        const QByteArray bytes = f.readAll();
        const int frames = int(bytes.size() / 4);
        for (int i = 0; i < frames; ++i) {
            a.left.append(qFromLittleEndian<qint16>(bytes.constData() + 4 * i));
            a.right.append(qFromLittleEndian<qint16>(bytes.constData() + 4 * i + 2));
        }
        return a;
    }
    // Index of the first sample louder than the noise floor, -1 when none.
    int first_sound() const
    {
        for (int i = 0; i < left.size(); ++i) {
            if (std::abs(left.at(i)) > 2000)
                return i;
        }
        return -1;
    }
    // Rising zero crossings of the left channel in [from, from + count).
    int rising_crossings(int from, int count) const
    {
        int n = 0;
        for (int i = from + 1; i < from + count && i < left.size(); ++i) {
            if (left.at(i - 1) < 0 && left.at(i) >= 0)
                ++n;
        }
        return n;
    }
    // The median distance in samples between rising zero crossings of the left
    // channel in [from, from + count), 0 with fewer than two. A gap of silence
    // (the device played on while the decoder was late) changes the count of
    // crossings, not their spacing.
    int median_crossing_period(int from, int count) const
    {
        QList<int> periods;
        int last = -1;
        for (int i = from + 1; i < from + count && i < left.size(); ++i) {
            if (left.at(i - 1) < 0 && left.at(i) >= 0) {
                if (last >= 0)
                    periods.append(i - last);
                last = i;
            }
        }
        if (periods.isEmpty())
            return 0;
        std::sort(periods.begin(), periods.end());
        return periods.at(periods.size() / 2);
    }
    bool channels_equal(int from, int count) const
    {
        for (int i = from; i < from + count && i < left.size(); ++i) {
            if (left.at(i) != right.at(i))
                return false;
        }
        return true;
    }
};
