#pragma once

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTreeView;
class QVBoxLayout;
class QWidget;
class WZ_drop_enable;

// The widget tree of the transcode window: three columns (explorer, send
// list with the destination fields, progress panels).
class WZ_Transcode_presentation_form
{
public:
    void setupUi(QWidget *window);

    QHBoxLayout *_2 = nullptr;
    QHBoxLayout *horizontalLayout_4 = nullptr;

    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout_9 = nullptr;
    QWidget *widget_8 = nullptr;
    QLabel *label_9 = nullptr;
    QLabel *label = nullptr;
    QTreeView *treeView = nullptr;

    QWidget *widget_file_informations = nullptr;
    QWidget *widget_3 = nullptr;
    QWidget *widget_4 = nullptr;
    QLabel *label_5 = nullptr;
    QLabel *lbl_title_informations = nullptr;
    WZ_drop_enable *send_files_list_widget = nullptr;
    QScrollArea *ui_scrollArea_send_filelist = nullptr;
    QWidget *ui_scrollAreaWidgetContents_send_filelist = nullptr;
    QVBoxLayout *layout_send_filelist = nullptr;
    QLabel *lbl_note_info_dragdrop = nullptr;
    QPushButton *ui_clear_list_button = nullptr;
    QWidget *widget_2 = nullptr;
    QWidget *widget_7 = nullptr;
    QLabel *label_8 = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_12 = nullptr;
    QComboBox *ui_comboBox_profils_video = nullptr;
    QLabel *label_13 = nullptr;
    QComboBox *ui_comboBox_profils_image = nullptr;
    QLabel *label_3 = nullptr;
    QComboBox *ui_comboBox_serveurs = nullptr;
    QLabel *label_7 = nullptr;
    QLineEdit *txt_port = nullptr;
    QLabel *label_4 = nullptr;
    QLineEdit *txt_transmit_code = nullptr;
    QWidget *widget_warning_message = nullptr;
    QLabel *label_warning_message = nullptr;
    QPushButton *pushButton_videoTranscode = nullptr;

    QWidget *widget_transcode_transmit = nullptr;
    QWidget *widget_5 = nullptr;
    QLabel *label_10 = nullptr;
    QLabel *label_title_transcode = nullptr;
    QScrollArea *ui_scrollArea_transcode = nullptr;
    QWidget *ui_scrollAreaWidgetContents_transcode = nullptr;
    QVBoxLayout *verticalLayout_8 = nullptr;
    QVBoxLayout *layout_progress_transcode = nullptr;
    QPushButton *button_stop_transcode = nullptr;
    QWidget *widget_6 = nullptr;
    QLabel *label_11 = nullptr;
    QLabel *label_title_transmission = nullptr;
    QScrollArea *ui_scrollArea_transmit = nullptr;
    QWidget *ui_scrollAreaWidgetContents_transmit = nullptr;
    QVBoxLayout *verticalLayout_7 = nullptr;
    QVBoxLayout *layout_progress_transmit = nullptr;
    QPushButton *button_stop_transmit = nullptr;
    QPushButton *button_pause_transmit = nullptr;
};
