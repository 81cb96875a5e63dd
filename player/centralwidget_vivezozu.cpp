#include "centralwidget_vivezozu.h"

Centralwidget_vivezozu::Centralwidget_vivezozu(QWidget *parent) : QWidget(parent) {}
