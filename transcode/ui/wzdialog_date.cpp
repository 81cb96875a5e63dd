/*
 * Lays out the widgets of one row from left to right and passes the camera box's text change on as
 * a signal of the row itself, so that a listener can tell from sender() which row changed.
 */
#include "wzdialog_date.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>

WZDialog_date::WZDialog_date(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    day_checkbox = new QCheckBox(this);
    camera_combobox = new QComboBox(this);
    start_time_edit = new QTimeEdit(this);
    end_time_edit = new QTimeEdit(this);
    layout->addWidget(day_checkbox);
    layout->addWidget(new QLabel(QStringLiteral("Camera"), this));
    layout->addWidget(camera_combobox);
    layout->addWidget(new QLabel(QStringLiteral("Période"), this));
    layout->addWidget(start_time_edit);
    layout->addWidget(end_time_edit);
    // Connected while the box is still empty: the first camera added becomes current and already
    // emits.
    connect(camera_combobox, &QComboBox::currentTextChanged, this, &WZDialog_date::combobox_camera_text_changed);
}

void WZDialog_date::combobox_camera_text_changed(QString text)
{
    emit camera_text_changed(text);
}
