/*
 * Declares a widget whose constructor decides which parts exist: a file card has a date editor and
 * no period label, a camera card the reverse, and the pointer to the absent part stays null, so
 * callers must test it.
 */
#pragma once

#include "wzframe.h"

#include <QFileInfo>
#include <QWidget>

class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QPushButton;

// One card of the send list: a file with its recording date and time, or one
// camera's period of a recordings day.
class WZFile_presentation_widget : public QWidget
{
    Q_OBJECT
public:
    WZFile_presentation_widget(const QFileInfo &file, int width, QWidget *parent = nullptr);
    WZFile_presentation_widget(const QFileInfo &folder, const QString &camera, const QString &first_timestamp,
                               const QString &last_timestamp, int width, QWidget *parent = nullptr);

    QFileInfo get_fileinfo() const { return fileinfo; }
    QDateTimeEdit *get_datetime_edit() const { return datetime_edit; }
    QString get_camera() const { return m_camera; }
    // Gives the same text as get_camera(); there is no separate identifier.
    QString get_camera_id() const { return m_camera; }
    // Both stamps are returned as the constructor received them, unparsed, and are empty for a
    // file card.
    QString get_first_timestamp() const { return m_first_timestamp; }
    QString get_last_timestamp() const { return m_last_timestamp; }
    QLabel *get_name_label() const { return name_label; }
    QLabel *get_period_label() const { return period_label; }
    QPushButton *get_delete_button() const { return delete_button; }

    static WZFrame get_seek_first_frame(const QString &path);

signals:
    // For a camera card this is the path of the day folder, which cards of other cameras in that
    // folder share.
    void delete_wzfile_presentation(QString path);

public slots:
    void delete_current();

private:
    void finish();

    QLabel *name_label = nullptr;
    QLabel *period_label = nullptr;
    QGridLayout *grid = nullptr;
    QDateTimeEdit *datetime_edit = nullptr;
    QFileInfo fileinfo;
    QString m_first_timestamp;
    QString m_last_timestamp;
    QString m_camera;
    QPushButton *delete_button = nullptr;
};
