#pragma once

#include "ui_downloadrow.h"

// The form of every row of the download window.
class Ui_DownloadItem_Presentation : public Ui_DownloadRow
{
public:
    QWidget *widget_buttons = nullptr;
    QPushButton *pauseButton = nullptr;

    void setupUi(QWidget *row);
    void retranslateUi(QWidget *row);
};
