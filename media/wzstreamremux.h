#pragma once

#include "exportoutcome.h"

#include <QObject>
#include <QString>

// What a remux gave. Its failures carry the numbers of the export outcomes
// they are shown as; Failed (1) names none and reads "Erreur inconnue.".
enum class RemuxOutcome : int {
    Done = 0,
    Failed = 1,
    InputNotOpened = int(ExportOutcome::RemuxInputNotOpened),
    NoStreamInfo = int(ExportOutcome::RemuxNoStreamInfo),
    NoOutputContext = int(ExportOutcome::RemuxNoOutputContext),
    NoOutputStream = int(ExportOutcome::RemuxNoOutputStream),
    ParametersNotCopied = int(ExportOutcome::RemuxParametersNotCopied),
    OutputNotOpened = int(ExportOutcome::RemuxOutputNotOpened),
    HeaderNotWritten = int(ExportOutcome::RemuxHeaderNotWritten),
    // The result could not take its final name; write_error() says why.
    OutputNotPlaced = -22,
};

// Copies the streams of a recording into a standard container without
// re-encoding, timing every packet from a frame rate.
class WZStreamRemux : public QObject
{
    Q_OBJECT
public:
    WZStreamRemux();
    ~WZStreamRemux() override;

    // Done when the result is under final_output and the input was deleted;
    // otherwise the input is left in place. The temporary output is renamed,
    // never copied nor over a file already there (OutputNotPlaced): it belongs
    // in the final output's folder.
    RemuxOutcome remux(QString &input, const QString &temporary_output, QString &final_output, double fps);
    // Why the last remux could not write its output (the system's text); empty
    // when it failed otherwise, or did not fail. Trying again would fail again.
    QString write_error() const { return m_write_error; }

    // Protocols the input may be read through.
    static const char *input_protocols();

private:
    bool write_failed(const QString &step, const QString &cause);

    QString m_write_error;
};
