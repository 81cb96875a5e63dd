#pragma once

#include "edittableview.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The form of the Downloads dialog: the table of rows, the clean-up button
// and the count of rows.
class Ui_DownloadDialog
{
public:
    QGridLayout *gridLayout = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    EditTableView *downloadsView = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *cleanupButton = nullptr;
    QLabel *itemCount = nullptr;

    void setupUi(QDialog *dialog);
};
