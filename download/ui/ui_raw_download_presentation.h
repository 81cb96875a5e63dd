/*
 * Holds the pointers to the widgets and layouts that make up the form, and declares the two
 * methods that fill them. They are null until setupUi() has run. The window owns the objects
 * through Qt's parent tree and this class deletes none of them, so the pointers must not be used
 * once the window is gone.
 */
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

// The form of the raw download window: the server panel with its days and
// actions beside the rows of the days in download.
class Ui_Raw_download_presentation
{
public:
    QHBoxLayout *horizontalLayout_4 = nullptr;
    QWidget *verticalWidget = nullptr;
    QVBoxLayout *status_Layout = nullptr;
    QWidget *widget_info_system = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widget_5 = nullptr;
    QHBoxLayout *horizontalLayout_7 = nullptr;
    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QWidget *widget_4 = nullptr;
    QHBoxLayout *horizontalLayout_6 = nullptr;
    QLabel *lbl_title_server = nullptr;
    QLabel *lbl_server_name = nullptr;
    QWidget *widget_2 = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *lbl_title_id = nullptr;
    QLabel *lbl_system_id = nullptr;
    QWidget *widget_3 = nullptr;
    QHBoxLayout *horizontalLayout_5 = nullptr;
    QLabel *lbl_title_state = nullptr;
    QLabel *lbl_server_state = nullptr;
    QWidget *widget_days = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QWidget *widget_7 = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *lbl_days_list = nullptr;
    QTableWidget *days_tableWidget = nullptr;
    QWidget *widget_actions = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QWidget *widget_6 = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *lbl_export_directory = nullptr;
    QPushButton *btn_sync_directory = nullptr;
    QPushButton *btn_exportation = nullptr;
    QWidget *widget_8 = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QWidget *widget_9 = nullptr;
    QHBoxLayout *horizontalLayout_8 = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *label_5 = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QWidget *layoutWidget = nullptr;
    QVBoxLayout *download_layout = nullptr;
    // Last item of download_layout after setupUi(), and owned by it; it is no QObject and has no
    // parent of its own.
    QSpacerItem *verticalSpacer = nullptr;

    // Takes a window that is not null and has no layout yet; run it before anything else touches
    // the members.
    void setupUi(QWidget *window);
    void retranslateUi(QWidget *window);
};

namespace Ui {
// Adds no members; it gives the form a name in Ui, so a widget class may itself be called
// Raw_download_presentation without a clash.
class Raw_download_presentation : public Ui_Raw_download_presentation
{
};
}
