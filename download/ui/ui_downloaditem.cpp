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

    setupColumns(row);
    fileIcon->setText(QStringLiteral("Ico"));
    fileNameLabel->setText(QStringLiteral("Filename"));

    widget1 = new QWidget(row);
    widget1->setStyleSheet(QStringLiteral("QWidget { background-color: #333333; }"));
    beginButtons(widget1);
    const auto button = [this](const QString &text) {
        QPushButton *b = addButton(widget1);
        b->setText(text);
        return b;
    };
    tryAgainButton = button(QStringLiteral("Relancer"));
    tryAgainButton->setEnabled(false);
    stopButton = button(QStringLiteral("Stop"));
    openButton = button(QStringLiteral("Ouvrir"));
    openRepButton = button(QStringLiteral("Ouvrir dossier"));
    endButtons();
    horizontalLayout->addWidget(widget1);
}
