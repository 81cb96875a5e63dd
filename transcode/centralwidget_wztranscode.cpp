/*
 * Sets up a bare page; its presentation pointer starts null.
 */
#include "centralwidget_wztranscode.h"

CentralWidget_WZTranscode::CentralWidget_WZTranscode(QWidget *parent) : QWidget(parent) {}
