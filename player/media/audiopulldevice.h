#pragma once

#include <QIODevice>

class AudioPullSource;

// The read-only device an audio sink pulls from in pull mode. Every read goes
// straight to the source (no buffer, no conversion, no lock); it reports
// itself sequential and never out of data, so the sink keeps pulling.
class AudioPullDevice : public QIODevice
{
    Q_OBJECT
public:
    AudioPullDevice(AudioPullSource *source, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 max_size) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    AudioPullSource *const source;
};
