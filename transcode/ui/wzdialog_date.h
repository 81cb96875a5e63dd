#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QTimeEdit;

// One recordings day of the selection dialog: tick, camera and period.
class WZDialog_date : public QWidget
{
    Q_OBJECT
public:
    explicit WZDialog_date(QWidget *parent = nullptr);

    QCheckBox *day_checkbox = nullptr;
    QComboBox *camera_combobox = nullptr;
    QTimeEdit *start_time_edit = nullptr;
    QTimeEdit *end_time_edit = nullptr;
    // "yyyyMMdd" of the period; empty while no seek index gave a frame.
    QString period_date;

signals:
    void camera_text_changed(QString text);

public slots:
    void combobox_camera_text_changed(QString text);
};
