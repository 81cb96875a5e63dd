#include "centralwidget_wzdownload.h"

Centralwidget_wzdownload::Centralwidget_wzdownload(QWidget *parent) : QWidget(parent) {}
