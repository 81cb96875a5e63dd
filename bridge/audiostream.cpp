#include "audiostream.h"

#include "logger.h"

AudioStream::AudioStream(const QString &url, QObject *parent) : QThread(parent), m_url(url) {}

AudioStream::~AudioStream()
{
    m_stop = true;
    wait();
}

void AudioStream::stop_stream()
{
    if (m_stop.exchange(true))
        return;
    logText("[INFO] AudioStream Plugin :: stop stream ");
}

void AudioStream::run()
{
    while (!m_stop)
        msleep(20);
    // A restarted thread runs again until the next stop.
    m_stop = false;
}
