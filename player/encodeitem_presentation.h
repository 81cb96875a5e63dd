#pragma once

#include "ff_export.h"
#include "presentation_interface.h"

#include <QFile>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

// The download window's row of one player export: starts the export thread
// when the window starts the row, shows how far it has come in recorded time,
// stops it on request and offers the file and its folder at the end. The
// thread object is released once its thread has finished, whatever the end.
class EncodeItem_Presentation : public Presentation_Interface
{
    Q_OBJECT
public:
    explicit EncodeItem_Presentation(const QString &file_name);
    ~EncodeItem_Presentation() override;

    void set_exporter(ff_export *job);
    ff_export *get_exporter() const { return exporter; }

    QString getFileName() const override { return fileName; }
    QString get_filename() const { return fileName; }
    bool is_active() const override { return started && !finishedFlag; }
    bool isFinished() const { return finishedFlag; }
    bool isStarted() const { return started; }
    bool isStopped() const { return stopped; }
    bool isSucceeded() const;
    QString information() const;
    int progress_value() const;
    int progress_maximum() const;

public slots:
    void start_downloading_item();
    void stop();
    void finished();
    void error(int code);
    void frame_downloaded_encoded(QString current_timestamp, QString end_timestamp);
    void open();
    void openRep();
    void tryAgain();

signals:
    void statusChanged();
    void stop_button_pressed();
    void tryAgainFromError(QString type);

private:
    void setFinished();
    void setStarted();

    QString fileName;
    QFile file;
    int totalSeconds = -1;
    QPointer<ff_export> exporter;
    bool finishedFlag = false;
    bool started = false;
    bool stopped = false;
    QLabel *fileNameLabel = nullptr;
    QLabel *downloadInfoLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *openButton = nullptr;
    QPushButton *openRepButton = nullptr;
    QPushButton *tryAgainButton = nullptr;
};
