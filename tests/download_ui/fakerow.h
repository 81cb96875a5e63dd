/*
 * Puts a download row under the test's control: start and stop are called by whatever holds the
 * row, while succeed, fail and set_paused are called by the test. Both sides work on the inherited
 * widgets, and statusChanged reports a start or an ending. No bytes move, so a started row goes on
 * until the test ends it.
 */
#pragma once

#include "presentation_interface.h"

// A row of the download window driven by the test: it counts its starts and
// stops and ends as told, with the buttons the real rows show.
class FakeRow : public Presentation_Interface
{
    Q_OBJECT
public:
    explicit FakeRow(const QString &name, const QString &type = QStringLiteral("single"))
        : m_name(name)
    {
        setupRow();
        setType(type);
        fileNameLabel->setText(name);
    }

    void init() override {}
    bool isPaused() const override { return m_paused; }
    void start_downloading_item() override
    {
        ++starts;
        setStarted();
        stopButton->setEnabled(true);
        stopButton->show();
        progressBar->show();
        emit statusChanged();
    }
    QString get_filename() const override { return m_name; }
    void updateInfoLabel() override {}
    void downloadProgress(qint64, qint64) override {}
    void stop() override
    {
        // Counts the call and swaps the buttons, but emits no statusChanged, unlike the start and
        // the two endings below.
        ++stops;
        stopButton->setEnabled(false);
        tryAgainButton->setEnabled(true);
        tryAgainButton->show();
    }
    void tryAgain() override {}
    void finished() override {}

    void succeed()
    {
        stopButton->setEnabled(false);
        setFinished();
        emit statusChanged();
    }
    void fail(const QString &text)
    {
        downloadInfoLabel->setText(text);
        tryAgainButton->setEnabled(true);
        tryAgainButton->show();
        stopButton->setEnabled(false);
        // Set before setFinished and the signal, so that a slot on statusChanged already finds the
        // flag; succeed leaves it alone.
        m_stopped = true;
        setFinished();
        emit statusChanged();
    }
    void set_paused(bool paused) { m_paused = paused; }

    int starts = 0;
    int stops = 0;

private:
    QString m_name;
    bool m_paused = false;
};
