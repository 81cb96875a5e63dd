#include "ui_downloaddialog.h"

#include "ui_downloaditem.h"

#include <QSpacerItem>

void Ui_DownloadDialog::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("DownloadDialog"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->resize(642, 514);
    dialog->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    dialog->setWindowTitle(QStringLiteral("Downloads"));
    dialog->setStyleSheet(QStringLiteral("QDialog { background-color: #333333; } ") + Ui_DownloadItem::buttonStyle());

    gridLayout = new QGridLayout(dialog);
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
    downloadsView = new EditTableView(dialog);
    downloadsView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    downloadsView->setMinimumSize(640, 480);
    downloadsView->setStyleSheet(QStringLiteral("background-color:#333333;"));
    verticalLayout->addWidget(downloadsView);

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSizeConstraint(QLayout::SetFixedSize);
    cleanupButton = new QPushButton(QStringLiteral("Effacer"), dialog);
    cleanupButton->setEnabled(false);
    cleanupButton->setStyleSheet(Ui_DownloadItem::buttonStyle());
    horizontalLayout->addWidget(cleanupButton);
    horizontalLayout->addItem(new QSpacerItem(58, 24, QSizePolicy::Expanding, QSizePolicy::Minimum));
    itemCount = new QLabel(QStringLiteral("0 Elements"), dialog);
    itemCount->setStyleSheet(QStringLiteral("color:white;"));
    horizontalLayout->addWidget(itemCount);
    horizontalLayout->addItem(new QSpacerItem(58, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);
    gridLayout->addLayout(verticalLayout, 0, 0);
}
