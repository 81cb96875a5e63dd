#pragma once

#include "sendfoldersearch.h"
#include "wzframe.h"

#include <QDialog>
#include <QFileInfo>
#include <QList>

class QCheckBox;
class WZDialog_date;

// Asks whether the files found in a dropped folder go into the send list:
// one row per recordings day (camera and period), or, without recordings,
// one ticked checkbox per kind of file found.
class WZFile_dialog : public QDialog
{
    Q_OBJECT
public:
    // The periods read from the recordings' seek indexes here.
    WZFile_dialog(const QList<QFileInfo> &videos, const QList<QFileInfo> &images, const QList<QFileInfo> &wzfiles,
                  const QList<QFileInfo> &day_folders);
    // What a folder search found, periods included: nothing is read here.
    explicit WZFile_dialog(const SendFolderContent &content);

    QCheckBox *get_videos_checkbox() const { return videos_checkbox; }
    QCheckBox *get_images_checkbox() const { return images_checkbox; }
    QCheckBox *get_wzfiles_checkbox() const { return wzfiles_checkbox; }
    QList<WZDialog_date *> get_date_rows() const { return date_rows; }
    QList<WZDialog_date *> get_date_items() const { return date_rows; }
    // "yyyyMMdd" of the last period the dialog showed.
    QString get_date_text() const { return date_text; }

    static WZFrame get_seek_last_frame(const QString &path);

public slots:
    void combobox_camera_text_changed(QString text);
    void wzfiles_checkbox_state_changed(int state);

private:
    void show_period(WZDialog_date *row, const SendCameraPeriod &period);

    QCheckBox *videos_checkbox = nullptr;
    QCheckBox *images_checkbox = nullptr;
    QCheckBox *wzfiles_checkbox = nullptr;
    QList<WZDialog_date *> date_rows;
    // The day of each row, in the same order.
    QList<SendDay> row_days;
    QString date_text;
};
