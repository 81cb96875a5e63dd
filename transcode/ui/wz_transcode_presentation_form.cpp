#include "wz_transcode_presentation_form.h"

#include "wz_drop_enable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const char *const k_form_style =
    "QWidget { background-color: #333333; }"
    "QMessageBox, QMessageBox QLabel, QMessageBox QPushButton, QMessageBox QPushButton#Yes,"
    " QMessageBox QPushButton#OK { background-color: white; }";

const char *const k_column_style =
    "QWidget { background-color: transparent; border-color: transparent; color: #fff; font-size: 14px;"
    " font-family: \"Public Sans\"; }";

const char *const k_title_bar_style =
    "QWidget { font-size: 16px; font-weight: 500; background-color: rgba(255,255,255,0.2); color: white; }"
    "QWidget#%1 { border-bottom: 2px solid rgba(255,255,255,0.1); border-radius: 5px; }";

const char *const k_icon_style =
    "QLabel { min-width: 16px; max-width: 16px; min-height: 16px; max-height: 16px; padding: 5px;"
    " background-color: #fff; border-radius: 15px; margin-right: 5px; }";

const char *const k_title_style = "QLabel { background-color: transparent; padding: 5px; margin-right: 5px; }";

const char *const k_buttons_style =
    "QPushButton { font-weight: 400; text-align: center; white-space: nowrap; border: 1px solid transparent;"
    " font-size: 14px; line-height: 1.3; padding: 2px 5px; border-radius: 3px; color: #fff;"
    " background-color: #656565; border-color: #656565; margin-left: 9px; margin-right: 9px;"
    " margin-bottom: 9px; height: 22px; }"
    "QPushButton:hover { background-color: #787878; }";

const char *const k_panel_style = "QWidget#%1 { background-color: rgba(0,0,0,0.5); border: 0px; border-radius: 5px; }";

const char *const k_box_style =
    "{ height: 25px; padding: .25rem .5rem; line-height: 1.5px; color: #fff;"
    " background-color: rgba(255,255,255,0.05); background-clip: padding-box;"
    " border: 1px solid rgba(255,255,255,0.5); border-radius: .25rem; }";

const char *const k_progress_style =
    "QProgressBar { border: 1px solid grey; border-radius: 5px; text-align: center; color: white; font-size: 14px;"
    " background-color: rgba(255,255,255,0.2); padding-top: 3px; padding-bottom: 3px; }"
    "QProgressBar::chunk { background-color: #282828; width: 20px; }";

const char *const k_tree_style =
    "QTreeView { background: transparent; border: none; show-decoration-selected: 0; }"
    "QTreeView::item { color: white; }"
    "QTreeView::item:hover { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #e7effd, stop: 1 #cbdaf1);"
    " border: 1px solid #bfcde4; }"
    "QTreeView::item:selected { border: 1px solid #567dbc; }"
    "QTreeView::item:selected:active { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #6ea1f1,"
    " stop: 1 #567dbc); }"
    "QTreeView::item:selected:!active { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #6b9be8,"
    " stop: 1 #577fbf); }"
    "QTreeView::branch:has-children:!has-siblings:closed, QTreeView::branch:closed:has-children:has-siblings"
    " { border-image: none; image: url(:/imgs/branch-closed.png); }"
    "QTreeView::branch:open:has-children:!has-siblings, QTreeView::branch:open:has-children:has-siblings"
    " { border-image: none; image: url(:/imgs/branch-open.png); }";

QFont normal_weight(QWidget *widget)
{
    QFont font = widget->font();
    font.setWeight(QFont::Normal);
    return font;
}

// A title bar: icon label and title label, left and top aligned.
QWidget *title_bar(QWidget *parent, const QString &name, QLabel **icon, QLabel **title, const QString &text)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(name);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bar->setMinimumHeight(10);
    bar->setMaximumHeight(50);
    bar->setStyleSheet(QString::fromLatin1(k_title_bar_style).arg(name));
    auto *layout = new QHBoxLayout(bar);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 5, 0, 0);
    *icon = new QLabel(bar);
    (*icon)->setStyleSheet(QString::fromLatin1(k_icon_style));
    (*icon)->setScaledContents(true);
    *title = new QLabel(text, bar);
    (*title)->setStyleSheet(QString::fromLatin1(k_title_style));
    (*title)->setFont(normal_weight(*title));
    layout->addWidget(*icon, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(*title, 1, Qt::AlignLeft | Qt::AlignTop);
    return bar;
}

QWidget *panel(QWidget *parent, const QString &name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    return widget;
}

QWidget *field_group(QWidget *parent, const QString &name, QVBoxLayout **layout)
{
    auto *group = panel(parent, name);
    *layout = new QVBoxLayout(group);
    (*layout)->setContentsMargins(10, 15, 10, 10);
    return group;
}

QScrollArea *scroll_area(QWidget *parent, const QString &name, QWidget **content, const QString &content_name)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setWidgetResizable(true);
    *content = new QWidget();
    (*content)->setObjectName(content_name);
    area->setWidget(*content);
    return area;
}

QVBoxLayout *progress_layout(QWidget *content, QVBoxLayout **outer)
{
    *outer = new QVBoxLayout(content);
    auto *inner = new QVBoxLayout();
    inner->setSizeConstraint(QLayout::SetMinAndMaxSize);
    inner->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    (*outer)->addLayout(inner);
    (*outer)->addStretch(1);
    return inner;
}
}

void WZ_Transcode_presentation_form::setupUi(QWidget *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("WZ_Transcode_presentation"));
    window->resize(1471, 901);
    window->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    window->setStyleSheet(QString::fromLatin1(k_form_style));

    _2 = new QHBoxLayout(window);
    _2->setSpacing(5);
    _2->setContentsMargins(9, 9, 9, 9);
    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setSpacing(0);
    horizontalLayout_4->setSizeConstraint(QLayout::SetNoConstraint);
    horizontalLayout_4->setContentsMargins(0, -1, 0, -1);
    _2->addLayout(horizontalLayout_4);

    // Column 1: the explorer.
    widget = panel(window, QStringLiteral("widget"));
    widget->setStyleSheet(QString::fromLatin1(k_column_style)
                          + QStringLiteral("QWidget#widget { background-color: rgba(0,0,0,0.5); border: 0px;"
                                           " border-radius: 5px; }"));
    verticalLayout_9 = new QVBoxLayout(widget);
    verticalLayout_9->setContentsMargins(-1, -1, -1, 5);
    widget_8 = title_bar(widget, QStringLiteral("widget_8"), &label_9, &label, QStringLiteral("Explorateur de fichiers"));
    verticalLayout_9->addWidget(widget_8);
    treeView = new QTreeView(widget);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    treeView->header()->setVisible(false);
    treeView->setIndentation(10);
    treeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    treeView->viewport()->setCursor(Qt::OpenHandCursor);
    treeView->setStyleSheet(QString::fromLatin1(k_tree_style));
    verticalLayout_9->addWidget(treeView);
    horizontalLayout_4->addWidget(widget, 2);

    const QString columns_style = QString::fromLatin1(k_column_style) + QString::fromLatin1(k_buttons_style);
    const QString box_rules = QString::fromLatin1(k_box_style);

    // Column 2: the send list and the destination.
    widget_file_informations = panel(window, QStringLiteral("widget_file_informations"));
    widget_file_informations->setStyleSheet(
        columns_style + QStringLiteral("QComboBox ") + box_rules + QStringLiteral("QLineEdit ") + box_rules
        + QStringLiteral("QComboBox QAbstractItemView { border: 2px solid darkgray; background-color: grey; }")
        + QString::fromLatin1(k_panel_style).arg(QStringLiteral("widget_3"))
        + QString::fromLatin1(k_panel_style).arg(QStringLiteral("widget_2"))
        + QStringLiteral("QWidget#send_files_list_widget QToolTip { background-color: black; color: white; }"
                         "QScrollArea#ui_scrollArea_send_filelist { border:1px; border-color: #FFFFFF; }"));
    auto *verticalLayout_6 = new QVBoxLayout(widget_file_informations);
    verticalLayout_6->setSpacing(15);
    verticalLayout_6->setContentsMargins(9, -1, -1, -1);

    widget_3 = panel(widget_file_informations, QStringLiteral("widget_3"));
    auto *verticalLayout_2 = new QVBoxLayout(widget_3);
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setContentsMargins(-1, -1, -1, 2);
    widget_4 = title_bar(widget_3, QStringLiteral("widget_4"), &label_5, &lbl_title_informations,
                         QStringLiteral("Liste des fichiers"));
    verticalLayout_2->addWidget(widget_4);
    send_files_list_widget = new WZ_drop_enable(widget_3);
    send_files_list_widget->setObjectName(QStringLiteral("send_files_list_widget"));
    send_files_list_widget->setToolTip(QStringLiteral("Glisser & Déposer ici les fichiers à transmettre"));
    auto *verticalLayout_13 = new QVBoxLayout(send_files_list_widget);
    verticalLayout_13->setSpacing(0);
    verticalLayout_13->setContentsMargins(0, 0, 0, 0);
    ui_scrollArea_send_filelist = scroll_area(send_files_list_widget, QStringLiteral("ui_scrollArea_send_filelist"),
                                              &ui_scrollAreaWidgetContents_send_filelist,
                                              QStringLiteral("ui_scrollAreaWidgetContents_send_filelist"));
    ui_scrollArea_send_filelist->setStatusTip(QString());
    ui_scrollAreaWidgetContents_send_filelist->setFixedWidth(369);
    layout_send_filelist = new QVBoxLayout(ui_scrollAreaWidgetContents_send_filelist);
    layout_send_filelist->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout_send_filelist->setSpacing(0);
    layout_send_filelist->setContentsMargins(0, 0, 0, 0);
    layout_send_filelist->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_13->addWidget(ui_scrollArea_send_filelist);
    verticalLayout_2->addWidget(send_files_list_widget, 1);
    lbl_note_info_dragdrop = new QLabel(QStringLiteral("Note : Glisser / déposer les fichiers à transmettre dans la liste"),
                                        widget_3);
    QFont italic = lbl_note_info_dragdrop->font();
    italic.setItalic(true);
    lbl_note_info_dragdrop->setFont(italic);
    lbl_note_info_dragdrop->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbl_note_info_dragdrop->setIndent(6);
    verticalLayout_2->addWidget(lbl_note_info_dragdrop);
    auto *horizontalLayout_6 = new QHBoxLayout();
    ui_clear_list_button = new QPushButton(QStringLiteral("Vider la liste"), widget_3);
    horizontalLayout_6->addWidget(ui_clear_list_button);
    verticalLayout_2->addLayout(horizontalLayout_6);
    verticalLayout_6->addWidget(widget_3, 1);

    widget_2 = panel(widget_file_informations, QStringLiteral("widget_2"));
    auto *verticalLayout_11 = new QVBoxLayout(widget_2);
    verticalLayout_11->setContentsMargins(-1, -1, -1, 2);
    widget_7 = title_bar(widget_2, QStringLiteral("widget_7"), &label_8, &label_2,
                         QStringLiteral("Informations de transmission"));
    verticalLayout_11->addWidget(widget_7);

    QVBoxLayout *verticalLayout_14 = nullptr;
    verticalLayout_11->addWidget(field_group(widget_2, QStringLiteral("widget_18"), &verticalLayout_14));
    auto *horizontalLayout_2 = new QHBoxLayout();
    label_12 = new QLabel(QStringLiteral("Video"), widget_2);
    ui_comboBox_profils_video = new QComboBox(widget_2);
    ui_comboBox_profils_video->setObjectName(QStringLiteral("ui_comboBox_profils_video"));
    horizontalLayout_2->addWidget(label_12);
    horizontalLayout_2->addWidget(ui_comboBox_profils_video, 1);
    verticalLayout_14->addLayout(horizontalLayout_2);
    auto *horizontalLayout_5 = new QHBoxLayout();
    label_13 = new QLabel(QStringLiteral("Image"), widget_2);
    ui_comboBox_profils_image = new QComboBox(widget_2);
    ui_comboBox_profils_image->setObjectName(QStringLiteral("ui_comboBox_profils_image"));
    horizontalLayout_5->addWidget(label_13);
    horizontalLayout_5->addWidget(ui_comboBox_profils_image, 1);
    verticalLayout_14->addLayout(horizontalLayout_5);

    QVBoxLayout *verticalLayout_3 = nullptr;
    verticalLayout_11->addWidget(field_group(widget_2, QStringLiteral("widget_19"), &verticalLayout_3));
    label_3 = new QLabel(QStringLiteral("Serveur de destination"), widget_2);
    verticalLayout_3->addWidget(label_3);
    auto *horizontalLayout_19 = new QHBoxLayout();
    ui_comboBox_serveurs = new QComboBox(widget_2);
    ui_comboBox_serveurs->setObjectName(QStringLiteral("ui_comboBox_serveurs"));
    ui_comboBox_serveurs->setEditable(true);
    label_7 = new QLabel(QStringLiteral(":"), widget_2);
    label_7->setFixedWidth(10);
    txt_port = new QLineEdit(widget_2);
    txt_port->setObjectName(QStringLiteral("txt_port"));
    txt_port->setToolTip(QStringLiteral("Port"));
    txt_port->setPlaceholderText(QStringLiteral("Port"));
    horizontalLayout_19->addWidget(ui_comboBox_serveurs, 1);
    horizontalLayout_19->addWidget(label_7);
    horizontalLayout_19->addWidget(txt_port);
    verticalLayout_3->addLayout(horizontalLayout_19);

    QVBoxLayout *verticalLayout_4 = nullptr;
    verticalLayout_11->addWidget(field_group(widget_2, QStringLiteral("widget_20"), &verticalLayout_4));
    label_4 = new QLabel(QStringLiteral("Code de transmission"), widget_2);
    txt_transmit_code = new QLineEdit(widget_2);
    txt_transmit_code->setObjectName(QStringLiteral("txt_transmit_code"));
    txt_transmit_code->setMaxLength(8);
    verticalLayout_4->addWidget(label_4);
    verticalLayout_4->addWidget(txt_transmit_code);

    widget_warning_message = panel(widget_2, QStringLiteral("widget_warning_message"));
    auto *horizontalLayout_18 = new QHBoxLayout(widget_warning_message);
    label_warning_message = new QLabel(
        QStringLiteral("Attention : un code de transmission doit être associé à une seule source caméra (même "
                       "résolution et encodage vidéo)"),
        widget_warning_message);
    label_warning_message->setTextFormat(Qt::AutoText);
    label_warning_message->setWordWrap(true);
    horizontalLayout_18->addWidget(label_warning_message);
    verticalLayout_11->addWidget(widget_warning_message);

    auto *horizontalLayout_15 = new QHBoxLayout();
    horizontalLayout_15->setSpacing(0);
    pushButton_videoTranscode = new QPushButton(QStringLiteral("Transmission des données"), widget_2);
    pushButton_videoTranscode->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pushButton_videoTranscode->setFont(normal_weight(pushButton_videoTranscode));
    horizontalLayout_15->addWidget(pushButton_videoTranscode);
    verticalLayout_11->addLayout(horizontalLayout_15);
    verticalLayout_6->addWidget(widget_2);
    horizontalLayout_4->addWidget(widget_file_informations, 2);

    // Column 3: the progress panels.
    widget_transcode_transmit = panel(window, QStringLiteral("widget_transcode_transmit"));
    widget_transcode_transmit->setStyleSheet(
        columns_style + QString::fromLatin1(k_panel_style).arg(QStringLiteral("widget_5"))
        + QString::fromLatin1(k_panel_style).arg(QStringLiteral("widget_6")) + QString::fromLatin1(k_progress_style)
        + QStringLiteral("QScrollArea#ui_scrollArea_transcode, QScrollArea#ui_scrollArea_transmit { border: none; }"));
    auto *verticalLayout_10 = new QVBoxLayout(widget_transcode_transmit);
    verticalLayout_10->setSpacing(15);
    verticalLayout_10->setContentsMargins(9, -1, -1, -1);

    widget_5 = panel(widget_transcode_transmit, QStringLiteral("widget_5"));
    auto *verticalLayout = new QVBoxLayout(widget_5);
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(-1, -1, -1, 2);
    verticalLayout->addWidget(title_bar(widget_5, QStringLiteral("widget_9"), &label_10, &label_title_transcode,
                                        QStringLiteral("Transcodages")));
    ui_scrollArea_transcode = scroll_area(widget_5, QStringLiteral("ui_scrollArea_transcode"),
                                          &ui_scrollAreaWidgetContents_transcode,
                                          QStringLiteral("ui_scrollAreaWidgetContents_transcode"));
    layout_progress_transcode = progress_layout(ui_scrollAreaWidgetContents_transcode, &verticalLayout_8);
    verticalLayout->addWidget(ui_scrollArea_transcode, 1);
    auto *horizontalLayout_11 = new QHBoxLayout();
    button_stop_transcode = new QPushButton(QStringLiteral("Annuler et supprimer les transcodages"), widget_5);
    button_stop_transcode->setFont(normal_weight(button_stop_transcode));
    horizontalLayout_11->addWidget(button_stop_transcode);
    horizontalLayout_11->addStretch(1);
    verticalLayout->addLayout(horizontalLayout_11);
    verticalLayout_10->addWidget(widget_5, 1);

    widget_6 = panel(widget_transcode_transmit, QStringLiteral("widget_6"));
    auto *verticalLayout_12 = new QVBoxLayout(widget_6);
    verticalLayout_12->setContentsMargins(-1, -1, -1, 2);
    verticalLayout_12->addWidget(title_bar(widget_6, QStringLiteral("widget_10"), &label_11, &label_title_transmission,
                                           QStringLiteral("Transmissions")));
    ui_scrollArea_transmit = scroll_area(widget_6, QStringLiteral("ui_scrollArea_transmit"),
                                         &ui_scrollAreaWidgetContents_transmit,
                                         QStringLiteral("ui_scrollAreaWidgetContents_transmit"));
    layout_progress_transmit = progress_layout(ui_scrollAreaWidgetContents_transmit, &verticalLayout_7);
    verticalLayout_12->addWidget(ui_scrollArea_transmit, 1);
    auto *horizontalLayout_12 = new QHBoxLayout();
    button_stop_transmit = new QPushButton(QStringLiteral("Annuler et supprimer les transmissions"), widget_6);
    button_stop_transmit->setFont(normal_weight(button_stop_transmit));
    button_pause_transmit = new QPushButton(QStringLiteral("Mettre en pause"), widget_6);
    button_pause_transmit->setFont(normal_weight(button_pause_transmit));
    horizontalLayout_12->addWidget(button_stop_transmit);
    horizontalLayout_12->addStretch(1);
    horizontalLayout_12->addWidget(button_pause_transmit);
    verticalLayout_12->addLayout(horizontalLayout_12);
    verticalLayout_10->addWidget(widget_6, 1);
    horizontalLayout_4->addWidget(widget_transcode_transmit, 3);
}
