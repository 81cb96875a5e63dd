#pragma once

#include "presentation_interface.h"

#include <QDateTime>
#include <QPointer>

#include "wzdownload_encode_data.h"

// The row of one time-range export: its file, its progress frame by frame,
// its status texts and failures, and a stop button.
class DownloadEncodeItem_Presentation : public Presentation_Interface
{
    Q_OBJECT
public:
    // parent is not used: the row has none until the window takes it.
    DownloadEncodeItem_Presentation(QObject *parent, QString file_name);
    ~DownloadEncodeItem_Presentation() override;

    void set_download_encode(WZDownload_encode_data *thread);
    WZDownload_encode_data *download_encode() const { return m_thread; }
    WZDownload_encode_data *get_download_encode() const { return m_thread; }
    // The thread leaves this row (handed to another, or stopped by the window).
    WZDownload_encode_data *take_download_encode();
    void set_stopped(bool stopped);
    void reset_state();

    void init() override;
    void setFinished() override;
    void setStarted() override;
    bool isPaused() const override { return false; }
    QString get_filename() const override { return m_fileName; }
    void updateInfoLabel() override;
    bool is_active() const override { return !m_done; }
    bool failed() const { return m_failed; }
    int frames() const { return m_frames; }
    QString information() const;

public slots:
    void start_downloading_item() override;
    void finished() override;
    void error(int code);
    // The cause of the write failure that the next error() reports.
    void write_failed(QString cause);
    void stop_button();
    // The window stops the row: the thread is stopped and goes once it has ended.
    void stop() override;
    void tryAgain() override;
    void open() override;
    void openRep() override;
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal) override;
    void frame_downloaded_encoded(QString current_timestamp, QString end_timestamp);
    void generic_message(QString message);

signals:
    void stop_button_pressed();
    void tryAgainFromError(QString type);

private:
    void end_with_error(const QString &text);

    QString m_fileName;
    QPointer<WZDownload_encode_data> m_thread;
    QString m_writeCause;
    qint64 m_totalSeconds = -1;
    int m_frames = 0;
    bool m_connected = false;
    bool m_done = false;
    bool m_failed = false;
};
