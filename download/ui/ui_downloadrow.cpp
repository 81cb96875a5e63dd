#include "ui_downloadrow.h"

void Ui_DownloadRow::setupColumns(QWidget *row)
{
    row->setWindowModality(Qt::NonModal);
    row->resize(423, 192);

    horizontalLayout = new QHBoxLayout(row);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    fileIcon = new QLabel(row);
    fileIcon->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    horizontalLayout->addWidget(fileIcon);

    widget = new QWidget(row);
    verticalLayout_2 = new QVBoxLayout(widget);
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setSizeConstraint(QLayout::SetMaximumSize);
    fileNameLabel = new SqueezeLabel(widget);
    fileNameLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    fileNameLabel->setMinimumSize(0, 0);
    verticalLayout_2->addWidget(fileNameLabel);
    progressBar = new QProgressBar(widget);
    progressBar->setValue(0);
    verticalLayout_2->addWidget(progressBar);
    downloadInfoLabel = new SqueezeLabel(widget);
    downloadInfoLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    downloadInfoLabel->setMinimumSize(0, 0);
    verticalLayout_2->addWidget(downloadInfoLabel);
    horizontalLayout->addWidget(widget);
}

void Ui_DownloadRow::beginButtons(QWidget *buttons)
{
    buttons->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout = new QVBoxLayout(buttons);
    verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addItem(new QSpacerItem(17, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

QPushButton *Ui_DownloadRow::addButton(QWidget *buttons)
{
    auto *b = new QPushButton(buttons);
    b->setMinimumHeight(30);
    verticalLayout->addWidget(b);
    return b;
}

void Ui_DownloadRow::endButtons()
{
    verticalLayout->addItem(new QSpacerItem(17, 5, QSizePolicy::Minimum, QSizePolicy::Expanding));
}
