#include "raw_download_presentation.h"

#include "dayprogressbar.h"
#include "logger.h"
#include "raw_download.h"
#include "raw_download_files.h"
#include "raw_video_files.h"
#include "rawdownloadrequest.h"
#include "rawdownloadtexts.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedPointer>

namespace {
Raw_download_presentation::FolderChooser &folder_chooser()
{
    static Raw_download_presentation::FolderChooser chooser;
    return chooser;
}

QString default_folder()
{
    const QString home = QDir::homePath();
    if (QDir(home + QStringLiteral("/Downloads/")).exists())
        return home + QStringLiteral("/Downloads/");
    if (QDir(home + QStringLiteral("/Téléchargements/")).exists())
        return home + QStringLiteral("/Téléchargements/");
    return home + QStringLiteral("/");
}

void set_icon(QLabel *label, const QString &path)
{
    label->setPixmap(QPixmap(path).scaled(20, 20, Qt::KeepAspectRatio, Qt::FastTransformation));
}

QTableWidgetItem *fixed_item(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}
}

Raw_download_presentation::Raw_download_presentation()
{
    setupUi(this);
}

Raw_download_presentation::Raw_download_presentation(Raw_download *download) : m_download(download)
{
    setupUi(this);
    build();
}

Raw_download_presentation::~Raw_download_presentation()
{
    // Days still in download stop with the window that shows them.
    const QList<Raw_download_files *> jobs = day_jobs.values();
    day_jobs.clear();
    for (Raw_download_files *job : jobs) {
        job->shutdown();
        delete job;
    }
}

void Raw_download_presentation::set_folder_chooser(FolderChooser chooser)
{
    folder_chooser() = std::move(chooser);
}

void Raw_download_presentation::set_geometry(const QRect &rect)
{
    setGeometry(rect);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString Raw_download_presentation::export_directory() const
{
    return lbl_export_directory->text();
}

void Raw_download_presentation::build()
{
    if (m_download)
        connect(m_download, &Raw_download::download_finished, this, &Raw_download_presentation::update_frame);
    if (Raw_video_files *record = m_download ? m_download->video_files() : nullptr) {
        lbl_server_state->setText(record->status());
        lbl_server_name->setText(record->server_address());
        lbl_system_id->setText(record->system_id());
    }

    days_tableWidget->setColumnCount(3);
    days_tableWidget->setHorizontalHeaderLabels({QString(), QStringLiteral("Jours"), QStringLiteral("Taille")});
    days_tableWidget->verticalHeader()->setVisible(false);
    btn_exportation->setEnabled(false);
    btn_sync_directory->setEnabled(false);

    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea->setWidgetResizable(true);
    // The rows layout moves from its placeholder onto the scrolled widget.
    download_layout->removeItem(verticalSpacer);
    delete layoutWidget;
    layoutWidget = nullptr;
    download_layout = new QVBoxLayout(scrollAreaWidgetContents);
    download_layout->setObjectName(QStringLiteral("download_layout"));
    download_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    download_layout->setContentsMargins(0, 0, 0, 0);
    download_layout->addItem(verticalSpacer);
    scrollAreaWidgetContents->setMinimumSize(820, 520);
    scrollArea->setWidget(scrollAreaWidgetContents);
    scrollAreaWidgetContents->setGeometry(0, 440, 820, 520);

    lbl_export_directory->setText(default_folder());

    set_icon(label_4, QStringLiteral(":/imgs/001-up-arrow.png"));
    set_icon(label, QStringLiteral(":/imgs/003-info.png"));
    set_icon(label_3, QStringLiteral(":/imgs/004-document.png"));
}

void Raw_download_presentation::update_frame()
{
    Raw_video_files *record = m_download ? m_download->video_files() : nullptr;
    if (!record)
        return;
    const QString status = record->status();
    const QString server = record->server_address();
    const QString system_id = record->system_id();
    if (!status.isEmpty())
        lbl_server_state->setText(status);
    if (!server.isEmpty())
        lbl_server_name->setText(server);
    if (!system_id.isEmpty())
        lbl_system_id->setText(system_id);
    if (RawDownloadRequest::is_safe_system_id(system_id))
        lbl_export_directory->setText(lbl_export_directory->text() + system_id);
    else if (!system_id.isEmpty())
        logLine(QStringLiteral("Download Presentation :: system id not used as a folder: ") + system_id);

    if (!status.contains(QLatin1String("deviceok")))
        return;
    const QMap<QString, QString> days = record->days();
    QStringList names = days.keys();
    std::sort(names.begin(), names.end());
    for (const QString &day : std::as_const(names)) {
        if (!RawDownloadRequest::is_day(day)) {
            logLine(QStringLiteral("Download Presentation :: refused day ") + day);
            continue;
        }
        const int row = days_tableWidget->rowCount();
        days_tableWidget->insertRow(row);
        QTableWidgetItem *check = fixed_item(QString());
        check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
        days_tableWidget->setItem(row, 0, check);
        days_tableWidget->setItem(row, 1, fixed_item(day));
        days_tableWidget->setItem(row, 2, fixed_item(RawDownloadTexts::day_size_text(days.value(day))));
    }
    days_tableWidget->resizeRowsToContents();
    days_tableWidget->resizeColumnsToContents();
    btn_exportation->setEnabled(true);
    btn_sync_directory->setEnabled(true);
    if (!m_connected) {
        m_connected = true;
        connect(btn_exportation, &QPushButton::clicked, this, &Raw_download_presentation::register_selected_days);
        connect(btn_sync_directory, &QPushButton::clicked, this, &Raw_download_presentation::set_export_directory);
    }
}

void Raw_download_presentation::set_export_directory()
{
    const QString title = tr("Répertoire de sauvegarde");
    const QString start = lbl_export_directory->text();
    QString chosen;
    if (folder_chooser()) {
        chosen = folder_chooser()(this, title, start);
    } else {
        QScopedPointer<QWidget> parent(new QWidget);
        chosen = QFileDialog::getExistingDirectory(parent.data(), title, start, QFileDialog::ShowDirsOnly);
    }
    if (chosen.isEmpty())
        return;
    const QString system_id = m_download && m_download->video_files() ? m_download->video_files()->system_id()
                                                                       : QString();
    if (RawDownloadRequest::is_safe_system_id(system_id) && !chosen.endsWith(system_id))
        chosen += QLatin1Char('/') + system_id;
    lbl_export_directory->setText(chosen);
}

void Raw_download_presentation::register_selected_days()
{
    logText("Download Presentation :: Do Export");
    QStringList days;
    QStringList sizes;
    const QMap<QString, QString> known = m_download && m_download->video_files() ? m_download->video_files()->days()
                                                                                 : QMap<QString, QString>();
    for (int row = 0; row < days_tableWidget->rowCount(); ++row) {
        const QTableWidgetItem *check = days_tableWidget->item(row, 0);
        const QTableWidgetItem *day = days_tableWidget->item(row, 1);
        if (!check || !day || check->checkState() != Qt::Checked)
            continue;
        days.append(day->text());
        sizes.append(known.value(day->text()));
    }
    set_export(days, sizes);
}

QWidget *Raw_download_presentation::new_day_row(const QString &day, QProgressBar **bar, QPushButton **stop)
{
    auto *row = new QWidget;
    row->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    auto *layout = new QHBoxLayout(row);
    *bar = new DayProgressBar(row);
    (*bar)->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    (*bar)->setValue(0);
    (*bar)->setFormat(QStringLiteral("[") + day + QStringLiteral("] - Téléchargement en attente ..."));
    *stop = new QPushButton(QStringLiteral("Stop"), row);
    (*stop)->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addWidget(*bar);
    layout->addWidget(*stop);
    return row;
}

void Raw_download_presentation::set_export(QStringList days, QStringList sizes)
{
    for (int i = 0; i < days.size(); ++i) {
        const QString &day = days.at(i);
        if (queued_days.contains(day))
            continue;
        if (!RawDownloadRequest::is_day(day)) {
            logLine(QStringLiteral("Download Presentation :: refused day ") + day);
            continue;
        }
        queued_days.append(day);
        queued_sizes.append(sizes.value(i));
    }
    if (!m_download)
        return;
    for (int i = 0; i < queued_days.size(); ++i) {
        const QString day = queued_days.at(i);
        if (day_jobs.contains(day))
            continue;
        QProgressBar *bar = nullptr;
        QPushButton *stop = nullptr;
        QWidget *row = new_day_row(day, &bar, &stop);
        auto *job = new Raw_download_files(m_download->key(), m_download->server_url(), bar, stop, row, day,
                                           queued_sizes.at(i), lbl_export_directory->text());
        job->set_manager(m_download->manager());
        connect(job, &Raw_download_files::stop_download, this, &Raw_download_presentation::has_stopped);
        day_jobs.insert(day, job);
        download_layout->removeItem(verticalSpacer);
        download_layout->addWidget(row, 0, Qt::AlignTop);
        download_layout->addItem(verticalSpacer);
    }
    do_export();
}

void Raw_download_presentation::do_export()
{
    for (const QString &day : std::as_const(queued_days)) {
        if (running_days.size() >= 2)
            break;
        if (running_days.contains(day))
            continue;
        Raw_download_files *job = day_jobs.value(day);
        if (!job)
            continue;
        running_days.append(day);
        job->start(QThread::InheritPriority);
    }
    status_Layout->setSizeConstraint(QLayout::SetNoConstraint);
}

void Raw_download_presentation::has_stopped(QString day, QWidget *row)
{
    Q_UNUSED(row);
    // Only the day's own job speaks for it.
    auto *job = qobject_cast<Raw_download_files *>(sender());
    if (job && day_jobs.value(day) != job)
        return;
    running_days.removeAll(day);
    const int at = queued_days.indexOf(day);
    if (at >= 0) {
        queued_days.removeAt(at);
        queued_sizes.removeAt(at);
    }
    // The job ends itself with its day.
    day_jobs.remove(day);
    do_export();
}
