#pragma once

#include "ff_export.h"
#include "presentation_interface.h"

#include <QFile>
#include <QPointer>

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

    void init() override;
    bool isPaused() const override { return false; }
    QString get_filename() const override { return fileName; }
    void updateInfoLabel() override {}
    bool is_active() const override { return isStarted() && !isFinished(); }
    QString information() const;
    int progress_value() const;
    int progress_maximum() const;

public slots:
    void start_downloading_item() override;
    void stop() override;
    void finished() override;
    void error(int code);
    // The cause of the write failure that the next error() reports.
    void write_failed(QString cause);
    void frame_downloaded_encoded(QString current_timestamp, QString end_timestamp);
    void downloadProgress(qint64, qint64) override {}
    void open() override;
    void openRep() override;
    void tryAgain() override;

signals:
    void stop_button_pressed();
    void tryAgainFromError(QString type);

private:
    QString fileName;
    QFile file;
    int totalSeconds = -1;
    QString writeCause;
    QPointer<ff_export> exporter;
};
