/*
 * Builds the widget tree of the download window in code and fills in its texts. setupUi() creates
 * two panels side by side, a 400-pixel column for server details, days and actions and an
 * expanding one with a scroll area, and keeps what it makes in the members of the class. The
 * helpers header() and info_line() build one row at a time and hand its parts back through pointer
 * arguments. Children get a Qt parent or are handed to one, so deleting the window frees the tree.
 * retranslateUi() runs last because it writes into labels that must already exist.
 */
#include "ui_raw_download_presentation.h"

#include <QCoreApplication>
#include <QHeaderView>

namespace {
// Base style of both main panels. The QWidget selector also matches labels, tables and other
// subclasses inside a panel, so a panel that wants its own background adds a rule with its object
// name, which outranks this one.
const QString kPanel = QStringLiteral(
    "QWidget { background: transparent; border-color: transparent; color: #fff; font-size: 14px;"
    " font-family: 'Public Sans'; }\n");
// Set on the bar that header() makes, but the QWidget selector reaches the two labels in it as
// well. kIcon and kHeaderText therefore set their own background; otherwise the translucent white
// would be painted twice.
const QString kHeader = QStringLiteral(
    "QWidget { font-size: 16px; font-weight: 500; background-color: rgba(255,255,255,0.2); color: white;"
    " border-bottom: 2px solid rgba(255,255,255,0.1); border-radius: 5px; }\n");
const QString kIcon = QStringLiteral(
    "QLabel { min-width: 16px; max-width: 16px; min-height: 16px; max-height: 16px; padding: 5px;"
    " background-color: #fff; border-radius: 15px; margin-right: 5px; }");
const QString kHeaderText = QStringLiteral("QLabel { background: transparent; padding: 5px; margin-right: 5px; }");
// Returns the style of the push buttons under a widget. The markers follow the order of the
// arguments and not of the text: %1 is colour, %2 is hover and %3 is border, although %3 stands
// first in the string.
QString buttons(const QString &colour, const QString &hover, const QString &border)
{
    return QStringLiteral("QPushButton { font-weight: 400; text-align: center; white-space: nowrap;"
                          " border: 1px solid %3; font-size: 14px; padding: 2px 5px; border-radius: 3px;"
                          " color: #fff; background-color: %1; margin-left: 9px; margin-right: 9px;"
                          " margin-bottom: 9px; height: 22px; }\n"
                          "QPushButton:hover { color: #fff; background-color: %2; }\n")
        .arg(colour, hover, border);
}

// Sets the object name, which the "#name" style rules look up, and returns the widget so that
// creating and naming fit in one expression. The return type is plain QWidget, so labels, buttons
// and tables are stored first and named in a separate call.
QWidget *named(QWidget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Passing the owner to the constructor installs the layout on it. The owner must not have a layout
// yet, as Qt refuses a second one.
template <typename L>
L *layout_on(QWidget *owner, const char *name)
{
    auto *layout = new L(owner);
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

// Builds a title bar of an icon label and a text label and writes them and the layout to the given
// pointers, which must not be null. The bar is a child of parent but in no layout of it: the
// caller has to add the returned widget.
QWidget *header(QWidget *parent, const char *name, QLabel **icon, const char *icon_name, QLabel **text,
                const char *text_name, QHBoxLayout **layout, const char *layout_name)
{
    QWidget *widget = named(new QWidget(parent), name);
    widget->setMinimumHeight(10);
    widget->setMaximumHeight(50);
    widget->setStyleSheet(kHeader);
    *layout = layout_on<QHBoxLayout>(widget, layout_name);
    (*layout)->setSpacing(0);
    (*layout)->setContentsMargins(-1, 5, -1, 0);
    *icon = new QLabel(widget);
    named(*icon, icon_name);
    (*icon)->setStyleSheet(kIcon);
    (*icon)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    *text = new QLabel(widget);
    named(*text, text_name);
    (*text)->setStyleSheet(kHeaderText);
    (*text)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    (*layout)->addWidget(*icon);
    (*layout)->addWidget(*text, 1);
    return widget;
}

// Builds a line with a title on the left and a value of at most 255 pixels on the right. Like
// header(), it hands its parts back through the pointers and leaves adding the line to the caller.
QWidget *info_line(QWidget *parent, const char *name, QHBoxLayout **layout, const char *layout_name,
                   const QMargins &margins, QLabel **title, const char *title_name, QLabel **value,
                   const char *value_name)
{
    QWidget *widget = named(new QWidget(parent), name);
    *layout = layout_on<QHBoxLayout>(widget, layout_name);
    (*layout)->setContentsMargins(margins);
    *title = new QLabel(widget);
    named(*title, title_name);
    *value = new QLabel(widget);
    named(*value, value_name);
    (*value)->setMaximumWidth(255);
    (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Server texts are shown as they are, never as markup.
    (*value)->setTextFormat(Qt::PlainText);
    (*layout)->addWidget(*title);
    (*layout)->addWidget(*value);
    return widget;
}
}

// Call this once for a window that has no layout yet, and before reading a member. Parents are
// created before their children, and the order of the addWidget() calls is the order on screen.
void Ui_Raw_download_presentation::setupUi(QWidget *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("Raw_download_presentation"));
    window->resize(898, 736);
    window->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    window->setStyleSheet(QStringLiteral("QWidget { background: #333333;}"));

    horizontalLayout_4 = layout_on<QHBoxLayout>(window, "horizontalLayout_4");

    verticalWidget = named(new QWidget(window), "verticalWidget");
    verticalWidget->setMinimumWidth(400);
    verticalWidget->setMaximumWidth(400);
    verticalWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The background is bound to the object name; a plain QWidget rule here would darken the
    // nested widgets too.
    verticalWidget->setStyleSheet(kPanel + QStringLiteral(
        "QWidget#verticalWidget { background-color: rgba(0,0,0,0.5); border: 0px; border-radius: 5px; }\n"));
    status_Layout = layout_on<QVBoxLayout>(verticalWidget, "status_Layout");
    status_Layout->setSpacing(15);
    // A margin of -1 keeps the style's default for that side, here left and right.
    status_Layout->setContentsMargins(-1, 9, -1, 9);

    widget_info_system = named(new QWidget(verticalWidget), "widget_info_system");
    // Fixed height keeps this block at its size hint and leaves the spare height of the column to
    // the days block.
    widget_info_system->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    widget_info_system->setStyleSheet(
        QStringLiteral("QWidget#widget_info_system { background-color: rgba(0,0,0,0.5); border-radius: 5px; }"));
    verticalLayout = layout_on<QVBoxLayout>(widget_info_system, "verticalLayout");
    verticalLayout->setSizeConstraint(QLayout::SetMinimumSize);
    verticalLayout->setContentsMargins(0, 0, 0, 2);
    widget_5 = header(widget_info_system, "widget_5", &label, "label", &label_2, "label_2", &horizontalLayout_7,
                      "horizontalLayout_7");
    verticalLayout->addWidget(widget_5);
    widget = named(new QWidget(widget_info_system), "widget");
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    verticalLayout_2 = layout_on<QVBoxLayout>(widget, "verticalLayout_2");
    widget_4 = info_line(widget, "widget_4", &horizontalLayout_6, "horizontalLayout_6", QMargins(10, 15, 10, 10),
                         &lbl_title_server, "lbl_title_server", &lbl_server_name, "lbl_server_name");
    widget_2 = info_line(widget, "widget_2", &horizontalLayout, "horizontalLayout", QMargins(10, 9, 10, 10),
                         &lbl_title_id, "lbl_title_id", &lbl_system_id, "lbl_system_id");
    widget_3 = info_line(widget, "widget_3", &horizontalLayout_5, "horizontalLayout_5", QMargins(10, 15, 10, 10),
                         &lbl_title_state, "lbl_title_state", &lbl_server_state, "lbl_server_state");
    // The lines show in the order server, system, state; the numbers in the widget names do not
    // follow it.
    verticalLayout_2->addWidget(widget_4);
    verticalLayout_2->addWidget(widget_2);
    verticalLayout_2->addWidget(widget_3);
    verticalLayout->addWidget(widget);
    status_Layout->addWidget(widget_info_system);

    widget_days = named(new QWidget(verticalWidget), "widget_days");
    widget_days->setStyleSheet(
        QStringLiteral("QWidget#widget_days { background-color: rgba(0,0,0,0.5); border-radius: 5px; }"));
    verticalLayout_3 = layout_on<QVBoxLayout>(widget_days, "verticalLayout_3");
    verticalLayout_3->setContentsMargins(0, 0, 0, 2);
    widget_7 = header(widget_days, "widget_7", &label_3, "label_3", &lbl_days_list, "lbl_days_list",
                      &horizontalLayout_3, "horizontalLayout_3");
    lbl_days_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    verticalLayout_3->addWidget(widget_7);
    days_tableWidget = new QTableWidget(widget_days);
    named(days_tableWidget, "days_tableWidget");
    days_tableWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    days_tableWidget->setStyleSheet(QStringLiteral("border:0px;"));
    // The table's size hint ignores its contents, so a long list scrolls inside the table and does
    // not stretch the column.
    days_tableWidget->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    days_tableWidget->setShowGrid(false);
    days_tableWidget->horizontalHeader()->setVisible(false);
    verticalLayout_3->addWidget(days_tableWidget);
    status_Layout->addWidget(widget_days);

    widget_actions = named(new QWidget(verticalWidget), "widget_actions");
    widget_actions->setMaximumWidth(400);
    widget_actions->setStyleSheet(buttons(QStringLiteral("#656565"), QStringLiteral("#787878"),
                                          QStringLiteral("#656565")));
    verticalLayout_4 = layout_on<QVBoxLayout>(widget_actions, "verticalLayout_4");
    verticalLayout_4->setSizeConstraint(QLayout::SetMinimumSize);
    widget_6 = named(new QWidget(widget_actions), "widget_6");
    horizontalLayout_2 = layout_on<QHBoxLayout>(widget_6, "horizontalLayout_2");
    horizontalLayout_2->setSizeConstraint(QLayout::SetMinimumSize);
    lbl_export_directory = new QLabel(widget_6);
    named(lbl_export_directory, "lbl_export_directory");
    lbl_export_directory->setWordWrap(true);
    lbl_export_directory->setScaledContents(false);
    lbl_export_directory->setTextFormat(Qt::PlainText);
    btn_sync_directory = new QPushButton(widget_6);
    named(btn_sync_directory, "btn_sync_directory");
    horizontalLayout_2->addWidget(lbl_export_directory, 1);
    horizontalLayout_2->addWidget(btn_sync_directory);
    verticalLayout_4->addWidget(widget_6);
    btn_exportation = new QPushButton(widget_actions);
    named(btn_exportation, "btn_exportation");
    verticalLayout_4->addWidget(btn_exportation);
    status_Layout->addWidget(widget_actions);
    horizontalLayout_4->addWidget(verticalWidget);

    widget_8 = named(new QWidget(window), "widget_8");
    widget_8->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    widget_8->setLayoutDirection(Qt::LeftToRight);
    // The order of the parts matters: the QProgressBar and QPushButton rules have the same weight
    // as the QWidget rule in kPanel, and of equal rules the later one wins. Placed last, kPanel
    // would turn the bars and buttons transparent.
    widget_8->setStyleSheet(
        kPanel
        + QStringLiteral("QWidget#widget_8 { background-color: rgba(0,0,0,0.5); border: 2px solid rgba(255,255,255,0.2);"
                         " border-radius: 5px; }\n"
                         "QProgressBar { border: 1px solid grey; border-radius: 5px; text-align: center; color: white;"
                         " font-size: 14px; background-color: rgba(255,255,255,0.2); padding-top: 3px;"
                         " padding-bottom: 3px; }\n"
                         "QProgressBar::chunk { background-color: #B71C1C; width: 20px; }\n")
        + buttons(QStringLiteral("#B71C1C"), QStringLiteral("#B73030"), QStringLiteral("#B72525")));
    verticalLayout_5 = layout_on<QVBoxLayout>(widget_8, "verticalLayout_5");
    verticalLayout_5->setContentsMargins(2, 2, 2, 2);
    widget_9 = header(widget_8, "widget_9", &label_4, "label_4", &label_5, "label_5", &horizontalLayout_8,
                      "horizontalLayout_8");
    verticalLayout_5->addWidget(widget_9);
    scrollArea = new QScrollArea(widget_8);
    named(scrollArea, "scrollArea");
    scrollArea->setStyleSheet(QStringLiteral("border:0px;"));
    scrollArea->setWidgetResizable(true);
    // Made without a parent because setWidget() below takes ownership of it.
    scrollAreaWidgetContents = named(new QWidget(), "scrollAreaWidgetContents");
    scrollAreaWidgetContents->setGeometry(0, 0, 470, 651);
    layoutWidget = named(new QWidget(scrollAreaWidgetContents), "layoutWidget");
    layoutWidget->setGeometry(-2, 0, 721, 281);
    download_layout = new QVBoxLayout(layoutWidget);
    download_layout->setObjectName(QStringLiteral("download_layout"));
    // Ties the size limits of layoutWidget to those of its contents, so it grows when rows are
    // added.
    download_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    download_layout->setContentsMargins(0, 0, 0, 0);
    // Takes the spare height at the end of the list and so keeps the rows at the top. New rows
    // have to be inserted before it; a row appended after it would sit at the bottom.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    download_layout->addItem(verticalSpacer);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout_5->addWidget(scrollArea);
    horizontalLayout_4->addWidget(widget_8);

    retranslateUi(window);
}

// Can be called again after a language change, but it also resets lbl_server_name, lbl_system_id,
// lbl_server_state and lbl_export_directory to their initial texts, so the real values must be set
// again afterwards.
void Ui_Raw_download_presentation::retranslateUi(QWidget *window)
{
    // The context string is part of the lookup key: translations are found only under this exact
    // name, and a text without one comes back unchanged.
    const auto tr = [](const char *text) { return QCoreApplication::translate("Raw_download_presentation", text); };
    window->setWindowTitle(tr("Form"));
    label->setText(tr("Img"));
    label_2->setText(tr("Informations serveur"));
    lbl_title_server->setText(tr("Serveur "));
    lbl_server_name->setText(tr("lbl_server_name"));
    lbl_title_id->setText(tr("ID système "));
    lbl_system_id->setText(tr("lbl_system_id"));
    lbl_title_state->setText(tr("Etat "));
    lbl_server_state->setText(tr("lbl_server_state"));
    label_3->setText(tr("Img"));
    lbl_days_list->setText(tr("Jours disponibles"));
    lbl_export_directory->setText(tr("lbl_export_directory"));
    btn_sync_directory->setText(tr("Parcourir"));
    btn_exportation->setText(tr("Télécharger la sélection"));
    label_4->setText(tr("Img"));
    label_5->setText(tr("Téléchargements en cours"));
}
