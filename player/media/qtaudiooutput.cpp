/*
 * Plays sound on the system's default output by handing a pull device to a QAudioSink, which
 * start() creates and stop(), also run by the destructor, destroys; suspend() and resume() act on
 * the sink in between and do nothing without one.
 */
#include "qtaudiooutput.h"

#include "logger.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

QtAudioOutput::QtAudioOutput() = default;

QtAudioOutput::~QtAudioOutput() { stop(); }

QAudioFormat QtAudioOutput::output_format()
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

bool QtAudioOutput::start(QIODevice *device)
{
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) {
        logLine(QStringLiteral("[ERROR] WZAudioFilePlayer :: no default audio output device"));
        return false;
    }
    const QAudioFormat format = output_format();
    // An unsupported format is only logged: the sink is still made and start() still returns true,
    // so a true result does not prove that sound is heard.
    if (!output.isFormatSupported(format))
        logLine(QStringLiteral("[ERROR] WZAudioFilePlayer :: format 48k/2/S16 non supporté par ") + output.description() +
                QStringLiteral(" — sortie audio possiblement muette"));
    sink = new QAudioSink(output, format);
    sink->start(device);
    logLine(QStringLiteral("[INFO] WZAudioFilePlayer :: audio output started (") + output.description() +
            QStringLiteral(")"));
    return true;
}

void QtAudioOutput::suspend()
{
    if (sink)
        sink->suspend();
}

void QtAudioOutput::resume()
{
    if (sink)
        sink->resume();
}

void QtAudioOutput::stop()
{
    if (!sink)
        return;
    sink->stop();
    delete sink;
    sink = nullptr;
}
