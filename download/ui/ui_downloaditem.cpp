#include "ui_downloaditem.h"

QString Ui_DownloadItem::buttonStyle()
{
    return QStringLiteral(
        "QPushButton { font-size: 14px; font-weight: 400; text-align: center; border: 1px solid transparent;"
        " border-radius: 3px; padding: 2px 5px; line-height: 1.3; color: #fff; background-color: #656565;"
        " border-color: #656565; margin-left: 9px; margin-right: 9px; margin-bottom: 9px; height: 22px; }"
        " QPushButton:hover { color: #fff; background-color: #787878; }");
}

void Ui_DownloadItem::setupUi(QWidget *row)
{
    row->setObjectName(QStringLiteral("DownloadItem"));
    row->setWindowTitle(QStringLiteral("Form"));
    row->setWindowModality(Qt::NonModal);
    row->resize(423, 192);
    // The row paints its sheet's background under the whole row: without it the
    // list's own colour shows above and below the button column.
    row->setAttribute(Qt::WA_StyledBackground, true);
    row->setStyleSheet(
        QStringLiteral("QWidget { background-color: #333333; }"
                       " QWidget#DownloadItem { background-color: #333333; color: #fff; font-size: 14px;"
                       " font-family: 'Public Sans'; border: none; }"
                       " SqueezeLabel { color: white; }"
                       " QProgressBar { border: 1px solid grey; border-radius: 5px; text-align: center; color: white;"
                       " font-size: 14px; background-color: rgba(255,255,255,0.2); padding-top: 3px;"
                       " padding-bottom: 3px; }"
                       " QProgressBar::chunk { background-color: #282828; width: 20px; } ")
        + buttonStyle());

    horizontalLayout = new QHBoxLayout(row);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    fileIcon = new QLabel(QStringLiteral("Ico"), row);
    fileIcon->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    horizontalLayout->addWidget(fileIcon);

    widget = new QWidget(row);
    verticalLayout_2 = new QVBoxLayout(widget);
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setSizeConstraint(QLayout::SetMaximumSize);
    fileNameLabel = new SqueezeLabel(widget);
    fileNameLabel->setText(QStringLiteral("Filename"));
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

    widget1 = new QWidget(row);
    widget1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    widget1->setStyleSheet(QStringLiteral("QWidget { background-color: #333333; }"));
    verticalLayout = new QVBoxLayout(widget1);
    verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addItem(new QSpacerItem(17, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    const auto button = [this](const QString &text) {
        auto *b = new QPushButton(text, widget1);
        b->setMinimumHeight(30);
        verticalLayout->addWidget(b);
        return b;
    };
    tryAgainButton = button(QStringLiteral("Relancer"));
    tryAgainButton->setEnabled(false);
    stopButton = button(QStringLiteral("Stop"));
    openButton = button(QStringLiteral("Ouvrir"));
    openRepButton = button(QStringLiteral("Ouvrir dossier"));
    verticalLayout->addItem(new QSpacerItem(17, 5, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout->addWidget(widget1);
}
