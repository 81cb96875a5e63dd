#pragma once

#include "ui_downloadrow.h"

#include <QString>

// The form of one row of the Downloads dialog.
class Ui_DownloadItem : public Ui_DownloadRow
{
public:
    QWidget *widget1 = nullptr;

    void setupUi(QWidget *row);

    // Font 14 px, #fff on #656565, lighter on hover (dialog and rows).
    static QString buttonStyle();
};
