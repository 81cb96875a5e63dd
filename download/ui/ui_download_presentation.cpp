#include "ui_download_presentation.h"

#include <QCoreApplication>

namespace {
const QString kButtons = QStringLiteral(
    "QPushButton { font-weight: 400; text-align: center; white-space: nowrap; vertical-align: middle;"
    " border: 1px solid transparent; font-size: 14px; padding: 2px 5px; line-height: 1.3; border-radius: 3px;"
    " color: #fff; background-color: #B71C1C; border-color: #B71C1C; margin-left: 9px; margin-right: 9px;"
    " margin-bottom: 9px; height: 22px; }\n"
    "QPushButton:hover { color: #fff; background-color: #B73030; border-color: #B72525; }\n");
const QString kBar = QStringLiteral(
    "QProgressBar { border: 1px solid grey; border-radius: 5px; text-align: center; color: white; font: 14px;"
    " background-color: rgba(255,255,255,0.2); padding-top: 3px; padding-bottom: 3px; }\n"
    "QProgressBar::chunk { background-color: #B71C1C; width: 20px; }\n");
const QString kToolTip = QStringLiteral("QToolTip { border: 1px solid silver; background-color: white; color: black; }\n");

QString panel_style(const QString &name, bool toolTip)
{
    return QStringLiteral("QWidget { background: #333333; border-color: transparent; color: #fff; font-size: 14px;"
                          " font-family: 'Public Sans'; }\n"
                          "QWidget#%1 { background-color: rgba(0,0,0,0.5); border: 2px solid rgba(255,255,255,0.2);"
                          " border-radius: 5px; }\n")
               .arg(name)
           + kBar + kButtons + (toolTip ? kToolTip : QString());
}

EditTableView *list_view(QWidget *parent, const char *name)
{
    auto *view = new EditTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    return view;
}
}

void Ui_Download_presentation::setupUi(QWidget *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("Download_presentation"));
    window->resize(1093, 674);
    window->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    window->setStyleSheet(QStringLiteral("QWidget { background: #333333;}"));

    horizontalLayout = new QHBoxLayout(window);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(3, 3, 3, 1);

    widget_16 = new QWidget(window);
    widget_16->setObjectName(QStringLiteral("widget_16"));
    widget_16->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    widget_16->setLayoutDirection(Qt::LeftToRight);
    widget_16->setStyleSheet(panel_style(QStringLiteral("widget_16"), true));
    verticalLayout_10 = new QVBoxLayout(widget_16);
    verticalLayout_10->setObjectName(QStringLiteral("verticalLayout_10"));
    verticalLayout_10->setContentsMargins(0, 0, 0, 2);

    widget_17 = new QWidget(widget_16);
    widget_17->setObjectName(QStringLiteral("widget_17"));
    widget_17->setStyleSheet(QStringLiteral(
        "QWidget { font-size: 16px; font-weight: 500; background-color: rgba(255,255,255,0.2); color: white; }\n"
        "QWidget#widget_17 { border-bottom: 2px solid rgba(255,255,255,0.1); border-radius: 5px; }"));
    horizontalLayout_13 = new QHBoxLayout(widget_17);
    horizontalLayout_13->setObjectName(QStringLiteral("horizontalLayout_13"));
    label_14 = new QLabel(widget_17);
    label_14->setObjectName(QStringLiteral("label_14"));
    label_14->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_14->setStyleSheet(QStringLiteral(
        "width: 16px; height: 16px; padding: 5px; background-color: #fff; border-radius: 15px; margin-right: 5px;"));
    horizontalLayout_13->addWidget(label_14);
    label_current_download = new QLabel(widget_17);
    label_current_download->setObjectName(QStringLiteral("label_current_download"));
    label_current_download->setStyleSheet(
        QStringLiteral("background-color: transparent; padding: 5px; margin-right: 5px;"));
    horizontalLayout_13->addWidget(label_current_download);
    horizontalLayout_13->addStretch(1);
    verticalLayout_10->addWidget(widget_17);
    downloadsView = list_view(widget_16, "downloadsView");
    verticalLayout_10->addWidget(downloadsView);
    horizontalLayout->addWidget(widget_16);

    widget = new QWidget(window);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    widget->setStyleSheet(
        QStringLiteral("QWidget { background: transparent; border-color: transparent; color: #fff; font-size: 14px;"
                       " font-family: 'Public Sans'; }\n"
                       "QWidget#widget { background-color: rgba(0,0,0,0.5); border-radius: 5px;"
                       " border: 2px solid rgba(255,255,255,0.2); }\n")
        + kButtons + kToolTip);
    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(2, 2, 2, 2);
    tabWidget = new QTabWidget(widget);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tabWidget->setStyleSheet(QStringLiteral(
        "QTabWidget::pane { border-top: 2px solid #C2C7CB; background: #333333; }\n"
        "QTabWidget::tab-bar { alignment: center; left: 1px; }\n"
        "QTabBar::tab { background: transparent; border: 2px solid #656565; border-bottom-color: #656565;"
        " border-top-left-radius: 4px; border-top-right-radius: 4px; min-width: 150px; min-height: 18px;"
        " padding: 5px; font-size: 13px; font-weight: 300; }\n"
        "QTabBar::tab:selected { background: #656565; border-color: #656565; border-bottom-color: #656565; }\n"
        "QTabBar::tab:hover { color: #fff; background-color: #787878; border-color: #787878; }\n"
        "QComboBox { width: 100%; height: 25px; color: #fff; background-color: rgba(255,255,255,0.05);"
        " border: 1px solid rgba(255,255,255,0.5); border-radius: .25rem; }"));
    tab_success = new QWidget();
    tab_success->setObjectName(QStringLiteral("tab_success"));
    tab_success->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tab_success->setStyleSheet(panel_style(QStringLiteral("tab_success"), false));
    verticalLayout_2 = new QVBoxLayout(tab_success);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    finished_downloadsView = list_view(tab_success, "finished_downloadsView");
    finished_downloadsView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout_2->addWidget(finished_downloadsView);
    tabWidget->addTab(tab_success, QString());
    tab_failure = new QWidget();
    tab_failure->setObjectName(QStringLiteral("tab_failure"));
    tab_failure->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    tab_failure->setStyleSheet(panel_style(QStringLiteral("tab_failure"), false));
    verticalLayout_3 = new QVBoxLayout(tab_failure);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    failure_downloadsView = list_view(tab_failure, "failure_downloadsView");
    verticalLayout_3->addWidget(failure_downloadsView);
    tabWidget->addTab(tab_failure, QString());
    verticalLayout->addWidget(tabWidget);
    horizontalLayout->addWidget(widget);

    retranslateUi(window);
    tabWidget->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(window);
}

void Ui_Download_presentation::retranslateUi(QWidget *window)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("Download_presentation", text); };
    window->setWindowTitle(tr("Form"));
    label_14->setText(tr("Img"));
    label_current_download->setText(tr("En cours"));
    tabWidget->setTabText(tabWidget->indexOf(tab_success), tr("Réussis"));
    tabWidget->setTabText(tabWidget->indexOf(tab_failure), tr("Échoués"));
}
