#include "wz_transcode_presentation.h"

#include "externalserver.h"
#include "externalserverprovider.h"
#include "logger.h"
#include "recordinglayout.h"
#include "transcodeprompter.h"
#include "wz_drop_enable.h"
#include "wz_transcode_presentation_form.h"
#include "wz_transcode_presentation_model.h"
#include "wz_transcode_presentation_treeproxy_model.h"
#include "wzdialog_date.h"
#include "wzfile_dialog.h"
#include "wzfile_presentation_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {
void log_display(const QString &text)
{
    logLine(QStringLiteral("[INFO] WZTranscode display :: ") + text);
}

QPixmap icon(const QString &path)
{
    return QPixmap(path).scaled(20, 20, Qt::KeepAspectRatio, Qt::FastTransformation);
}
}

WZ_Transcode_presentation::WZ_Transcode_presentation(QWidget *parent)
    : QWidget(parent), ui(new WZ_Transcode_presentation_form), p_queues(new WZ_Transcode_queues(this)),
      p_folder_search(new SendFolderSearch(this))
{
    connect(p_folder_search, &SendFolderSearch::listed, this, &WZ_Transcode_presentation::show_folder);
    ui->setupUi(this);
    connect_engine();
    init_treeview();
    p_queues->check_app_log();

    for (QScrollArea *area : {ui->ui_scrollArea_transcode, ui->ui_scrollArea_transmit, ui->ui_scrollArea_send_filelist}) {
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setWidgetResizable(true);
    }
    connect(ui->ui_clear_list_button, &QPushButton::clicked, this, &WZ_Transcode_presentation::clear_wzfile_presentation);
    ui->layout_send_filelist->setSpacing(0);
    ui->layout_send_filelist->setContentsMargins(0, 0, 0, 0);
    ui->ui_scrollAreaWidgetContents_send_filelist->setContentsMargins(0, 0, 0, 0);
    ui->ui_scrollArea_send_filelist->setContentsMargins(0, 0, 0, 0);

    setObjectName(QStringLiteral("WZ_Transcode_presentation"));

    const ExternalServerProvider provider;
    externalserver_list = provider.get_server_list();
    if (!externalserver_list.isEmpty()) {
        log_display(QStringLiteral("externalserver_list not empty"));
        for (ExternalServer *server : std::as_const(externalserver_list)) {
            log_display(QStringLiteral("server     ") + server->get_name());
            log_display(QStringLiteral("address    ") + server->get_address());
            log_display(QStringLiteral("port       ") + server->get_port());
            ui->ui_comboBox_serveurs->addItem(server->get_name());
        }
        ui->ui_comboBox_serveurs->setEditable(false);
        ui->txt_port->hide();
        ui->label_7->hide();
    }

    ui->ui_comboBox_profils_video->clear();
    ui->ui_comboBox_profils_video->addItems({QStringLiteral("Qualité originale"), QStringLiteral("HIGH (1920x1080)"),
                                             QStringLiteral("MEDIUM (1280x960)"), QStringLiteral("LOW (640x480)")});
    ui->ui_comboBox_profils_video->setCurrentIndex(0);
    ui->ui_comboBox_profils_image->clear();
    ui->ui_comboBox_profils_image->addItems({QStringLiteral("Qualité originale"), QStringLiteral("MEDIUM (1280x960)")});
    ui->ui_comboBox_profils_image->setCurrentIndex(0);

    ui->label_5->setPixmap(icon(QStringLiteral(":/imgs/001-file.png")));
    ui->label_8->setPixmap(icon(QStringLiteral(":/imgs/003-info.png")));
    ui->label_9->setPixmap(icon(QStringLiteral(":/imgs/004-document.png")));
    ui->label_10->setPixmap(icon(QStringLiteral(":/imgs/002-video.png")));
    ui->label_11->setPixmap(icon(QStringLiteral(":/imgs/001-up-arrow.png")));
}

WZ_Transcode_presentation::~WZ_Transcode_presentation()
{
    if (p_wait_cursor)
        QApplication::restoreOverrideCursor();
    // The proxy has no parent: it goes before the model it shows.
    ui->treeView->setModel(nullptr);
    delete p_proxy_model;
    delete ui;
}

void WZ_Transcode_presentation::init_treeview()
{
    logText("[INFO] WZTranscode display :: init_treeview");
    p_model = new Wz_transcode_presentation_model(this);
    p_proxy_model = new Wz_transcode_presentation_treeproxy_model(nullptr);

    if (p_video_filters.isEmpty())
        p_video_filters = WZ_Transcode_queues::video_filters();
    if (p_wzvideo_filters.isEmpty())
        p_wzvideo_filters = WZ_Transcode_queues::wzvideo_filters();
    if (p_image_filters.isEmpty())
        p_image_filters = WZ_Transcode_queues::image_filters();

    p_model->setNameFilters(p_video_filters + p_wzvideo_filters + p_image_filters);
    p_model->setNameFilterDisables(false);

    p_proxy_model->setFilterKeyColumn(0);
    p_proxy_model->setDynamicSortFilter(true);
    p_proxy_model->setSourceModel(p_model);

    QTreeView *tree = ui->treeView;
    tree->setModel(p_proxy_model);
    tree->hideColumn(1);
    tree->hideColumn(2);
    tree->hideColumn(3);
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);
    tree->resizeColumnToContents(0);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);

    connect(tree, &QTreeView::clicked, this, &WZ_Transcode_presentation::tree_clicked);
    connect(tree, &QTreeView::doubleClicked, this, &WZ_Transcode_presentation::tree_doubleclicked);
    connect(tree, &QTreeView::clicked, this, &WZ_Transcode_presentation::tree_entered);
    connect(tree, &QTreeView::expanded, this, &WZ_Transcode_presentation::tree_entered);
    tree->setDragEnabled(true);

    p_model->setRootPath(QStringLiteral("C:/"));

    connect(ui->pushButton_videoTranscode, &QPushButton::clicked, this,
            &WZ_Transcode_presentation::transcode_test_connection);
    connect(ui->button_stop_transcode, &QPushButton::clicked, this, &WZ_Transcode_presentation::stop_transcode);
    connect(ui->button_pause_transmit, &QPushButton::clicked, this, &WZ_Transcode_presentation::pause_transmit);
    connect(ui->button_stop_transmit, &QPushButton::clicked, this, &WZ_Transcode_presentation::stop_transmit);
    connect(ui->send_files_list_widget, &WZ_drop_enable::drop_event, this, &WZ_Transcode_presentation::get_drop_event);
    ui->button_pause_transmit->hide();
}

void WZ_Transcode_presentation::set_geometry(QRect rect)
{
    setGeometry(rect);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WZ_Transcode_presentation::close()
{
    p_queues->close();
}

bool WZ_Transcode_presentation::check_file_already_in_list(const QString &name) const
{
    log_display(QStringLiteral("check_file_already_in_list :: filename     :: ") + name);
    if (RecordingLayout::is_day_name(name))
        return false;
    for (const QString &entry : p_queues->transcode_waiting_list()) {
        if (entry.contains(name))
            return true;
    }
    for (const QString &entry : p_queues->transmit_waiting_list()) {
        if (entry.contains(name))
            return true;
    }
    return false;
}

void WZ_Transcode_presentation::tree_clicked(QModelIndex) {}

void WZ_Transcode_presentation::tree_entered(QModelIndex) {}

void WZ_Transcode_presentation::tree_doubleclicked(QModelIndex index)
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || !p_model || !p_proxy_model)
        return;
    const QFileInfo file = p_model->fileInfo(p_proxy_model->mapToSource(index));
    if (!file.isFile())
        return;
    log_display(QStringLiteral("Tree double clicked filename ::  ") + file.absoluteFilePath());
    insert_into_transmit_list(file.absoluteFilePath());
}

void WZ_Transcode_presentation::get_drop_event(QString event_text)
{
    log_display(QStringLiteral("get drop event value ") + event_text);
    if (event_text.contains(QLatin1String("file://"))) {
        // A "text/uri-list" line ends with CR; names are percent-encoded.
        const QString path = QUrl(event_text.trimmed()).toLocalFile();
        if (!path.isEmpty())
            queue_path(path, true);
    }
    show_drop_title();
}

void WZ_Transcode_presentation::show_drop_title()
{
    if (p_selected_fileinfo_list.isEmpty())
        ui->lbl_title_informations->setText(QStringLiteral("Listes de fichiers"));
    else
        ui->lbl_title_informations->setText(QStringLiteral("Listes de fichiers ( ")
                                            + QString::number(p_selected_fileinfo_list.size())
                                            + QStringLiteral(" sélectionnés )"));
}

int WZ_Transcode_presentation::card_width() const
{
    return ui->ui_scrollArea_send_filelist->width();
}

void WZ_Transcode_presentation::add_card(WZFile_presentation_widget *card)
{
    connect(card, &WZFile_presentation_widget::delete_wzfile_presentation, this,
            &WZ_Transcode_presentation::delete_wzfile_presentation);
    p_file_widget_list.append(card);
    card->setMaximumWidth(card_width());
    QVBoxLayout *layout = ui->layout_send_filelist;
    QLayoutItem *spacer = layout->count() > 0 ? layout->takeAt(layout->count() - 1) : nullptr;
    layout->addWidget(card, 0, Qt::AlignTop);
    if (spacer)
        layout->addItem(spacer);
}

void WZ_Transcode_presentation::add_file(const QFileInfo &file)
{
    if (p_selected_fileinfo_list.contains(file))
        return;
    p_selected_fileinfo_list.append(file);
    add_card(new WZFile_presentation_widget(file, card_width(), ui->ui_scrollAreaWidgetContents_send_filelist));
}

void WZ_Transcode_presentation::insert_into_transmit_list(QString path)
{
    queue_path(path, false);
}

void WZ_Transcode_presentation::queue_path(const QString &path, bool dropped)
{
    p_pending_paths.append({path, dropped});
    take_pending();
}

void WZ_Transcode_presentation::take_pending()
{
    while (!p_folder_busy && !p_pending_paths.isEmpty()) {
        const PendingPath next = p_pending_paths.takeFirst();
        take_path(next.path, next.dropped);
    }
}

void WZ_Transcode_presentation::take_path(const QString &path, bool dropped)
{
    const QFileInfo info(path);
    log_display(QStringLiteral("insert into transmit list :: fileinfo file_path ") + path);
    log_display(QStringLiteral("insert into transmit list :: fileinfo path ") + info.absoluteFilePath());
    log_display(QStringLiteral("insert into transmit list :: is file ") + QString::number(int(info.isFile())));
    log_display(QStringLiteral("insert into transmit list :: is dir ") + QString::number(int(info.isDir())));

    if (!info.isDir()) {
        if (p_selected_fileinfo_list.contains(info)) {
            QVBoxLayout *layout = ui->layout_send_filelist;
            for (int i = 0; i < layout->count(); ++i) {
                QWidget *widget = layout->itemAt(i)->widget();
                if (!widget)
                    continue;
                log_display(QStringLiteral("insert into transmit list :: object is widget"));
                if (widget->windowFilePath() == info.absoluteFilePath())
                    log_display(QStringLiteral("insert into transmit list :: file existe, can delete"));
            }
        } else {
            add_file(info);
        }
        if (dropped) // a drop held behind a folder's search gets its title now
            show_drop_title();
        return;
    }

    // The folder is searched off the GUI thread; show_folder goes on.
    p_folder_busy = true;
    p_folder_dropped = dropped;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    p_wait_cursor = true;
    p_folder_search->start(path, {p_video_filters, p_image_filters, p_wzvideo_filters});
}

void WZ_Transcode_presentation::show_folder(const SendFolderContent &content)
{
    if (p_wait_cursor) {
        QApplication::restoreOverrideCursor();
        p_wait_cursor = false;
    }
    for (const QFileInfo &folder : content.day_folders)
        log_display(QStringLiteral("insert into transmit list :: directory only append ") + folder.absoluteFilePath());

    if (!content.is_empty()) {
        WZFile_dialog dialog(content);
        if (TranscodePrompter::current()->run(dialog)) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            add_chosen(dialog, content);
            QApplication::restoreOverrideCursor();
        }
    }
    if (p_folder_dropped)
        show_drop_title();
    p_folder_busy = false;
    take_pending();
}

void WZ_Transcode_presentation::add_chosen(const WZFile_dialog &dialog, const SendFolderContent &content)
{
    if (dialog.get_videos_checkbox() || dialog.get_images_checkbox() || dialog.get_wzfiles_checkbox()) {
        QList<QFileInfo> chosen;
        if (dialog.get_videos_checkbox() && dialog.get_videos_checkbox()->isChecked())
            chosen += content.videos;
        if (dialog.get_images_checkbox() && dialog.get_images_checkbox()->isChecked())
            chosen += content.images;
        if (dialog.get_wzfiles_checkbox() && dialog.get_wzfiles_checkbox()->isChecked())
            chosen += content.recordings;
        for (const QFileInfo &file : std::as_const(chosen))
            add_file(file);
        return;
    }
    for (WZDialog_date *row : dialog.get_date_items()) {
        if (!row->day_checkbox->isChecked())
            continue;
        for (const QFileInfo &day : content.day_folders) {
            if (day.fileName() != row->day_checkbox->text())
                continue;
            // A day without any readable seek index still has its folder's date.
            const QString date = row->period_date.isEmpty()
                ? RecordingLayout::day_date(day.fileName()).toString(QStringLiteral("yyyyMMdd"))
                : row->period_date;
            const QString begin = date + row->start_time_edit->time().toString(QStringLiteral("HHmmss"));
            const QString end = date + row->end_time_edit->time().toString(QStringLiteral("HHmmss"));
            add_card(new WZFile_presentation_widget(day, row->camera_combobox->currentText(), begin, end, card_width(),
                                                    ui->ui_scrollAreaWidgetContents_send_filelist));
        }
    }
}

void WZ_Transcode_presentation::delete_wzfile_presentation(QString path)
{
    log_display(QStringLiteral("delete_wzfile_presentation :: ") + path);
    const QFileInfo info(path);
    for (int i = p_file_widget_list.size() - 1; i >= 0; --i) {
        QWidget *card = p_file_widget_list.at(i);
        if (card->windowFilePath() != path)
            continue;
        ui->layout_send_filelist->removeWidget(card);
        card->deleteLater();
        p_file_widget_list.removeAt(i);
        const qsizetype at = p_selected_fileinfo_list.indexOf(info);
        if (at >= 0)
            p_selected_fileinfo_list.removeAt(at);
    }
    if (p_selected_fileinfo_list.isEmpty())
        ui->lbl_title_informations->setText(QStringLiteral("Liste des fichiers"));
    else
        ui->lbl_title_informations->setText(QStringLiteral("Liste des fichiers ( ")
                                            + QString::number(p_selected_fileinfo_list.size())
                                            + QStringLiteral(" sélectionnés )"));
}

void WZ_Transcode_presentation::clear_wzfile_presentation()
{
    const QList<QWidget *> cards = p_file_widget_list;
    for (QWidget *card : cards) {
        auto *presentation = qobject_cast<WZFile_presentation_widget *>(card);
        if (presentation)
            delete_wzfile_presentation(presentation->get_fileinfo().absoluteFilePath());
    }
}
