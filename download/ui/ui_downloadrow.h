#pragma once

#include "squeezelabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// What the forms of the download rows share: the icon, the column of name,
// progress bar and information, and a column of buttons between two spacers.
class Ui_DownloadRow
{
public:
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *fileIcon = nullptr;
    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    SqueezeLabel *fileNameLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    SqueezeLabel *downloadInfoLabel = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QPushButton *tryAgainButton = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *openButton = nullptr;
    QPushButton *openRepButton = nullptr;

protected:
    // The row's size, its layout, the icon and the text column.
    void setupColumns(QWidget *row);
    // The button column's layout inside `buttons`, up to its first spacer.
    void beginButtons(QWidget *buttons);
    QPushButton *addButton(QWidget *buttons);
    // The closing spacer.
    void endButtons();
};
