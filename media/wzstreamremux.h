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
    // a negative code or 1, and the input is left in place. The temporary
    // output is renamed, never copied nor over a file already there (-22): it
    // belongs in the final output's folder.
    int remux(QString &input, const QString &temporary_output, QString &final_output, double fps);
    // Why the last remux could not write its output (the system's text); empty
    // when it failed otherwise, or did not fail. Trying again would fail again.
    QString write_error() const { return m_write_error; }

    // Protocols the input may be read through.
    static const char *input_protocols();

private:
    bool write_failed(const QString &step, const QString &cause);

    QString m_write_error;
};
