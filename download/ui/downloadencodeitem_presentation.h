#pragma once

#include "presentation_interface.h"

#include <QDateTime>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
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

    QString getFileName() const override { return m_fileName; }
    bool is_active() const override { return !m_done; }
    bool failed() const { return m_failed; }
    int frames() const { return m_frames; }
    QString information() const;

public slots:
    void start_downloading_item();
    // The window stops the row: the thread is stopped and goes once it has ended.
    void stop();
    void finished();
    void error(int code);
    void frame_downloaded_encoded(QString current_timestamp, QString end_timestamp);
    void generic_message(QString message);

signals:
    void stop_button_pressed();
    void statusChanged();

private:
    QString m_fileName;
    QPointer<WZDownload_encode_data> m_thread;
    QLabel *m_label = nullptr;
    QLabel *m_info = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_stopButton = nullptr;
    QDateTime m_first;
    int m_frames = 0;
    bool m_started = false;
    bool m_done = false;
    bool m_failed = false;
};
