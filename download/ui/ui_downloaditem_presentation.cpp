#include "ui_downloaditem_presentation.h"

#include <QCoreApplication>

namespace {
const char *const kRowStyle =
    "QWidget { background: #333333; }\n"
    "QWidget#DownloadItem_Presentation { background: #333333; color: #fff; font-size: 14px;"
    " font-family: 'Public Sans'; border: 0px solid green; }\n"
    "SqueezeLabel { color: white; }\n"
    "QProgressBar { border: 1px solid grey; border-radius: 5px; text-align: center; color: white; font: 14px;"
    " background-color: rgba(255,255,255,0.2); padding-top: 3px; padding-bottom: 3px; }\n"
    "QProgressBar::chunk { background-color: #282828; width: 20px; }\n"
    "QPushButton { font-weight: 400; text-align: center; white-space: nowrap; vertical-align: middle;"
    " border: 1px solid transparent; border-color: transparent transparent transparent transparent;"
    " font-size: 14px; padding: 2px 5px; line-height: 1.3; border-radius: 3px; color: #fff;"
    " background-color: #656565; border-color: #656565; margin-left: 9px; margin-right: 9px;"
    " margin-bottom: 9px; height: 22px; }\n"
    "QPushButton:hover { color: #fff; background-color: #787878; border-color: #787878; }";
}

void Ui_DownloadItem_Presentation::setupUi(QWidget *row)
{
    if (row->objectName().isEmpty())
        row->setObjectName(QStringLiteral("DownloadItem_Presentation"));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->setMinimumSize(0, 0);
    row->setStyleSheet(QString::fromLatin1(kRowStyle));

    setupColumns(row);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    fileIcon->setObjectName(QStringLiteral("fileIcon"));
    widget->setObjectName(QStringLiteral("widget"));
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    fileNameLabel->setTextFormat(Qt::PlainText);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    downloadInfoLabel->setObjectName(QStringLiteral("downloadInfoLabel"));
    downloadInfoLabel->setTextFormat(Qt::PlainText);

    widget_buttons = new QWidget(row);
    widget_buttons->setObjectName(QStringLiteral("widget_buttons"));
    widget_buttons->setStyleSheet(QStringLiteral("QWidget{\n\tbackground:#333333;\n}"));
    beginButtons(widget_buttons);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    const auto button = [this](const char *name) {
        QPushButton *b = addButton(widget_buttons);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    tryAgainButton = button("tryAgainButton");
    tryAgainButton->setEnabled(false);
    pauseButton = button("pauseButton");
    pauseButton->setEnabled(false);
    stopButton = button("stopButton");
    openButton = button("openButton");
    openButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    openRepButton = button("openRepButton");
    endButtons();
    horizontalLayout->addWidget(widget_buttons, 0, Qt::AlignRight);

    retranslateUi(row);
    QMetaObject::connectSlotsByName(row);
}

void Ui_DownloadItem_Presentation::retranslateUi(QWidget *row)
{
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("DownloadItem_Presentation", text);
    };
    row->setWindowTitle(tr("Form"));
    fileIcon->setText(tr("Ico"));
    fileNameLabel->setProperty("text", tr("Filename"));
    downloadInfoLabel->setProperty("text", QString());
    tryAgainButton->setText(tr("Relancer"));
    pauseButton->setText(tr("Pause"));
    stopButton->setText(tr("Stop"));
    openButton->setText(tr("Ouvrir"));
    openRepButton->setText(tr("Ouvrir dossier"));
}
