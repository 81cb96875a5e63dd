#pragma once

#include "squeezelabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// The form of every row of the download window.
class Ui_DownloadItem_Presentation
{
public:
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *fileIcon = nullptr;
    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    SqueezeLabel *fileNameLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    SqueezeLabel *downloadInfoLabel = nullptr;
    QWidget *widget_buttons = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QPushButton *tryAgainButton = nullptr;
    QPushButton *pauseButton = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *openButton = nullptr;
    QPushButton *openRepButton = nullptr;

    void setupUi(QWidget *row);
    void retranslateUi(QWidget *row);
};
