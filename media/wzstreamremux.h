#pragma once

#include <QObject>
#include <QString>

// Copies the streams of a recording into a standard container without
// re-encoding, timing every packet from a frame rate.
class WZStreamRemux : public QObject
{
    Q_OBJECT
public:
    WZStreamRemux();
    ~WZStreamRemux() override;

    // 0 when the result is under final_output and the input was deleted; otherwise
    // a negative code or 1, and the input is left in place.
    int remux(QString &input, const QString &temporary_output, QString &final_output, double fps);

    // Protocols the input may be read through.
    static const char *input_protocols();
};
