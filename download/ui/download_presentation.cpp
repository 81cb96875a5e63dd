#include "download_presentation.h"

#include "downloadencodeitem_presentation.h"
#include "downloaditem_presentation.h"
#include "downloadmultiitems_presentation.h"
#include "downloadpresentationmodel.h"
#include "logger.h"
#include "presentation_interface.h"
#include "wzdownload_encode_data.h"
#include "wzdownload_log.h"
#include "wztheme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>

namespace {
Download_presentation::CancelPrompter &cancel_prompter()
{
    static Download_presentation::CancelPrompter prompter;
    return prompter;
}

QString tr_window(const char *text)
{
    return QCoreApplication::translate("Download_presentation", text);
}

const char *const kViewStyle = "EditTableView::item {border: 0px;border-bottom: 1px solid gray;}";
const char *const kBarStyle =
    "QProgressBar {    border: 1px solid grey; border-radius: 5px; text-align: center;color:white; font: 14px;"
    "background-color: rgba(255,255,255,0.2);padding-top:3px;padding-bottom:3px;}";

bool is_running(const Presentation_Interface *row)
{
    return !row->isFinished() && row->isStarted() && !row->isPaused();
}

bool is_waiting(const Presentation_Interface *row)
{
    return !row->isFinished() && !row->isStarted();
}

// What a finished export shows in "Réussis": the size of the file it wrote.
QString finished_text(Presentation_Interface *copy)
{
    return copy->sizeText(QFileInfo(copy->get_filename()).size());
}
}

Download_presentation::Download_presentation() : QWidget(nullptr)
{
    build();
}

Download_presentation::Download_presentation(QWidget *parent) : QWidget(parent)
{
    build();
}

Download_presentation::~Download_presentation()
{
    // The views go with the form; the rows left in the lists go with them.
    for (QList<Presentation_Interface *> *list : {&m_inProgress, &m_succeeded, &m_failed}) {
        const QList<Presentation_Interface *> rows = *list;
        list->clear();
        for (Presentation_Interface *row : rows) {
            row->disconnect(this);
            if (!row->parent())
                delete row;
        }
    }
}

void Download_presentation::build()
{
    setupUi(this);
    m_downloadModel = new DownloadPresentationModel(this, QStringLiteral("download"), this);
    m_successModel = new DownloadPresentationModel(this, QStringLiteral("success"), this);
    m_errorModel = new DownloadPresentationModel(this, QStringLiteral("error"), this);
    const QList<QPair<EditTableView *, DownloadPresentationModel *>> views = {
        {downloadsView, m_downloadModel}, {finished_downloadsView, m_successModel}, {failure_downloadsView, m_errorModel}};
    for (const auto &[view, model] : views) {
        view->setShowGrid(true);
        view->verticalHeader()->hide();
        view->horizontalHeader()->hide();
        view->setAlternatingRowColors(false);
        view->horizontalHeader()->setStretchLastSection(true);
        view->setModel(model);
        view->setStyleSheet(QString::fromLatin1(kViewStyle));
    }
    label_14->setPixmap(
        QPixmap(QStringLiteral(":/imgs/download.png")).scaled(20, 20, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void Download_presentation::set_geometry(QRect rect)
{
    setGeometry(rect);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Download_presentation::add_item(Presentation_Interface *item)
{
    if (!item)
        return;
    logText("[INFO] Download Presentation :: add item");
    connect(item, SIGNAL(statusChanged()), this, SLOT(update()));
    const int n = int(m_inProgress.size());
    m_downloadModel->insert_row(item);
    if (n == 0)
        show();
    downloadsView->setIndexWidget(m_downloadModel->index(n, 0), item);
    item->fileIcon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    downloadsView->setRowHeight(n, 100);
    item->fileNameLabel->setStyleSheet(QStringLiteral("color: white;"));
    item->downloadInfoLabel->setStyleSheet(QStringLiteral("color: white;"));
    item->downloadInfoLabel->setText(tr_window("En attente..."));
    item->downloadInfoLabel->show();
    item->progressBar->setStyleSheet(QString::fromLatin1(kBarStyle));
    emit item->statusChanged();
    downloadsView->repaint();
}

int Download_presentation::active_downloads_count() const
{
    int count = 0;
    for (const Presentation_Interface *item : m_inProgress)
        count += item->stopButton->isEnabled() ? 1 : 0;
    return count;
}

int Download_presentation::running_downloads_count() const
{
    int count = 0;
    for (const Presentation_Interface *item : m_inProgress)
        count += is_running(item) ? 1 : 0;
    return count;
}

void Download_presentation::append_to(Presentation_Interface *copy, QList<Presentation_Interface *> &target,
                                      DownloadPresentationModel *model, EditTableView *view)
{
    const int n = int(target.size());
    model->insert_row(copy);
    view->setIndexWidget(model->index(n, 0), copy);
    view->setRowHeight(n, 100);
}

void Download_presentation::remove_in_progress(Presentation_Interface *row)
{
    const int index = int(m_inProgress.indexOf(row));
    if (index >= 0)
        m_downloadModel->removeRows(index, 1);
}

void Download_presentation::move_to(Presentation_Interface *sender, Presentation_Interface *copy,
                                    QList<Presentation_Interface *> &target, DownloadPresentationModel *model,
                                    EditTableView *view)
{
    remove_in_progress(sender);
    append_to(copy, target, model, view);
}

void Download_presentation::connect_copy(Presentation_Interface *copy)
{
    connect(copy, SIGNAL(statusChanged()), this, SLOT(update()));
    connect(copy, SIGNAL(tryAgainFromError(QString)), this, SLOT(updateFromError(QString)));
}

int Download_presentation::start_first_waiting()
{
    for (int i = 0; i < m_inProgress.size(); ++i) {
        if (is_waiting(m_inProgress.at(i))) {
            m_inProgress.at(i)->start_downloading_item();
            return i;
        }
    }
    return -1;
}

void Download_presentation::update()
{
    if (m_inProgress.isEmpty()) {
        logText("[INFO] Download Presentation :: no download to update");
        update_headers();
        return;
    }
    auto *row = qobject_cast<Presentation_Interface *>(sender());
    const int index = row ? int(m_inProgress.indexOf(row)) : -1;
    if (index >= 0) {
        const QString type = row->getType();
        if (type.contains(QLatin1String("multi"))) {
            auto *multi = qobject_cast<DownloadMultiItems_Presentation *>(row);
            if (multi && !multi->isStarted() && multi->isSucceeded() && !multi->get_done_files().isEmpty()) {
                logText("[INFO] Download Presentation :: multi type :: update :: downloadedSuccessfully");
                auto *copy = new DownloadMultiItems_Presentation({}, multi->get_done_files(), multi->get_archive_path());
                copy->setType(QStringLiteral("multi"));
                move_to(multi, copy, m_succeeded, m_successModel, finished_downloadsView);
                logLine(QStringLiteral("[INFO] Download Presentation :: multi type :: update :: STOPPED FILE        ")
                        + multi->get_filename());
                logText("[INFO] Download Presentation :: multi type :: update :: START NEW DOWNLOAD  ");
                const int started = start_first_waiting();
                if (started >= 0)
                    logLine(QStringLiteral("[INFO] Download Presentation :: multi type :: update :: START NEW DOWNLOAD ")
                            + QString::number(started));
                downloadsView->repaint();
                finished_downloadsView->repaint();
                logLine(QStringLiteral("[INFO] Download Presentation :: multi type :: update :: files downloaded in ")
                        + QString::number(m_lastStart.isValid() ? m_lastStart.msecsTo(QDateTime::currentDateTime()) / 1000.0 : 0.0,
                                          'g', 6)
                        + QStringLiteral(" s"));
            }
            if (multi && !multi->isStarted() && (multi->isStopped() || !multi->get_failed_files().isEmpty())) {
                logText("[INFO] Download Presentation :: multi type :: update :: error detected");
                auto *copy = new DownloadMultiItems_Presentation(multi->get_failed_files(), {}, multi->get_archive_path());
                copy->show_failure_reasons(multi->failure_reasons());
                connect_copy(copy);
                copy->setType(QStringLiteral("multi"));
                copy->setStoppedFlag(true);
                move_to(multi, copy, m_failed, m_errorModel, failure_downloadsView);
                downloadsView->repaint();
                failure_downloadsView->repaint();
            }
            if (multi && multi->isStarted() && downloadsView->rowHeight(int(m_inProgress.indexOf(multi))) <= 99) {
                downloadsView->setRowHeight(int(m_inProgress.indexOf(multi)), 100);
                downloadsView->repaint();
            }
        } else if (type.contains(QLatin1String("encode"))) {
            auto *encode = qobject_cast<DownloadEncodeItem_Presentation *>(row);
            if (encode && encode->isSucceeded()) {
                WZDownload_log::set_video_downloading(encode->get_filename(), false);
                logText("[INFO] Download Presentation :: encode type :: item downloaded Successfully");
                auto *copy = new DownloadEncodeItem_Presentation(this, encode->get_filename());
                copy->setType(QStringLiteral("encode"));
                copy->setFinished();
                copy->downloadInfoLabel->setText(finished_text(copy));
                move_to(encode, copy, m_succeeded, m_successModel, finished_downloadsView);
                logLine(QStringLiteral("[INFO] Download Presentation :: encode type :: STOPPED FILE        ")
                        + encode->get_filename());
                // Its work is done: the thread goes once its run has ended.
                encode->stop();
                logText("[INFO] Download Presentation :: encode type :: START NEW DOWNLOAD  ");
                const int started = start_first_waiting();
                if (started >= 0)
                    logLine(QStringLiteral("[INFO] Download Presentation :: encode type :: START NEW DOWNLOAD ")
                            + QString::number(started));
                downloadsView->repaint();
                finished_downloadsView->repaint();
            } else if (encode && encode->isStopped()) {
                WZDownload_log::set_video_downloading(encode->get_filename(), false);
                logText("[INFO] Download Presentation :: encode type :: item in error");
                const QString text = encode->downloadInfoLabel->text();
                auto *copy = new DownloadEncodeItem_Presentation(this, encode->get_filename());
                connect_copy(copy);
                copy->setType(QStringLiteral("encode"));
                copy->setFinished();
                copy->set_stopped(true);
                copy->set_download_encode(encode->take_download_encode());
                remove_in_progress(encode);
                logLine(QStringLiteral("[INFO] Download Presentation :: encode type :: ") + text);
                copy->downloadInfoLabel->setText(text);
                append_to(copy, m_failed, m_errorModel, failure_downloadsView);
                downloadsView->repaint();
                failure_downloadsView->repaint();
            }
        } else if (row->isSucceeded()) {
            WZDownload_log::set_video_downloading(row->get_filename(), false);
            logText("[INFO] Download Presentation :: item downloaded Successfully");
            auto *copy = new DownloadItem_Presentation(row->get_filename());
            copy->setType(row->getType());
            // A file row ends on its own finished text; a player export on its last progress.
            copy->downloadInfoLabel->setText(row->getType() == QLatin1String("vivezozu") ? finished_text(copy)
                                                                                          : row->downloadInfoLabel->text());
            move_to(row, copy, m_succeeded, m_successModel, finished_downloadsView);
            logLine(QStringLiteral("[INFO] Download Presentation ::STOPPED FILE        ") + row->get_filename());
            logText("[INFO] Download Presentation ::START NEW DOWNLOAD  ");
            const int started = start_first_waiting();
            if (started >= 0)
                logLine(QStringLiteral("[INFO] Download Presentation ::START NEW DOWNLOAD ") + QString::number(started));
            downloadsView->repaint();
            finished_downloadsView->repaint();
        } else if (row->isStopped()) {
            WZDownload_log::set_video_downloading(row->get_filename(), false);
            logText("[INFO] Download Presentation :: item in error");
            const QString text = row->downloadInfoLabel->text();
            auto *copy = new DownloadItem_Presentation(row->get_filename());
            copy->setType(row->getType());
            remove_in_progress(row);
            logLine(QStringLiteral("[INFO] Download Presentation :: downloadInfoLabel txt ") + text);
            copy->downloadInfoLabel->setText(text);
            copy->openButton->setEnabled(false);
            copy->openButton->hide();
            copy->openRepButton->setEnabled(false);
            copy->openRepButton->hide();
            append_to(copy, m_failed, m_errorModel, failure_downloadsView);
            downloadsView->repaint();
            failure_downloadsView->repaint();
        }
    }
    if (running_downloads_count() <= 1) {
        for (int i = 0; i < m_inProgress.size(); ++i) {
            if (is_waiting(m_inProgress.at(i))) {
                logLine(QStringLiteral("[INFO] Download Presentation :: global start new download ")
                        + QString::number(i));
                m_lastStart = QDateTime::currentDateTime();
                m_inProgress.at(i)->start_downloading_item();
                break;
            }
        }
    }
    update_headers();
}

void Download_presentation::update_headers()
{
    label_current_download->setText(tr_window("En cours (%1)").arg(m_inProgress.size()));
    tabWidget->setTabText(0, tr_window("Réussis (%1)").arg(m_succeeded.size()));
    tabWidget->setTabText(1, tr_window("Échoués (%1)").arg(m_failed.size()));
    QTabBar *bar = tabWidget->tabBar();
    bar->setTabTextColor(1, m_failed.isEmpty() ? bar->palette().color(QPalette::WindowText) : QColor(Qt::red));
    // Inside the main window the tab texts take the colours of its own tab
    // bar's style sheet, over the one set above; the bar's own rule comes
    // first. The failed tab is the last one; hovered, it stays white.
    const QString sheet = m_failed.isEmpty() ? QString() : QStringLiteral("QTabBar::tab:last:!hover { color: red; }");
    if (bar->styleSheet() != sheet)
        bar->setStyleSheet(sheet);
}

void Download_presentation::updateFromError(QString type)
{
    logText("[INFO] Download Presentation :: updateFromError");
    if (m_failed.isEmpty()) {
        logText("[INFO] Download Presentation :: no download error to update");
        return;
    }
    auto *row = qobject_cast<Presentation_Interface *>(sender());
    const int index = row ? int(m_failed.indexOf(row)) : -1;
    logLine(QStringLiteral("[INFO] Download Presentation :: updateFromError :: row ") + QString::number(index));
    logLine(QStringLiteral("[INFO] Download Presentation :: updateFromError :: error type ") + type);
    Presentation_Interface *fresh = nullptr;
    if (type.contains(QLatin1String("multi"))) {
        auto *multi = qobject_cast<DownloadMultiItems_Presentation *>(row);
        if (!multi)
            return;
        fresh = new DownloadMultiItems_Presentation(multi->get_pending_files(), multi->get_done_files(),
                                                    multi->get_archive_path());
        fresh->setType(QStringLiteral("multi"));
        static_cast<DownloadMultiItems_Presentation *>(fresh)->reset_state();
    } else if (type.contains(QLatin1String("encode"))) {
        auto *encode = qobject_cast<DownloadEncodeItem_Presentation *>(row);
        if (!encode)
            return;
        auto *next = new DownloadEncodeItem_Presentation(this, encode->get_filename());
        next->setType(QStringLiteral("encode"));
        next->reset_state();
        next->set_download_encode(encode->take_download_encode());
        fresh = next;
    } else {
        logText("[ERROR] Download Presentation :: update From Error :: unknown type");
        return;
    }
    if (index >= 0) {
        // The copy's retry button is enabled: the model lets it go.
        m_errorModel->removeRows(index, 1);
    }
    failure_downloadsView->repaint();
    add_item(fresh);
}

void Download_presentation::closeEvent(QCloseEvent *event)
{
    logText("[INFO] Download Presentation ::closeEvent");
    const QList<Presentation_Interface *> rows = m_inProgress;
    for (Presentation_Interface *row : rows) {
        if (m_inProgress.contains(row) && row->stopButton->isEnabled())
            row->stop();
    }
    event->accept();
}

void Download_presentation::set_cancel_prompter(CancelPrompter prompter)
{
    cancel_prompter() = std::move(prompter);
}

bool Download_presentation::ask_cancel_downloads(QWidget *parent)
{
    if (cancel_prompter())
        return cancel_prompter()(parent);
    QMessageBox box(parent);
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    box.setIcon(QMessageBox::Question);
    box.setText(tr_window("Téléchargements actifs"));
    box.setInformativeText(tr_window("Souhaitez-vous annuler les téléchargements actifs ?"));
    box.addButton(tr_window("Non"), QMessageBox::NoRole);
    QPushButton *yes = box.addButton(tr_window("Oui"), QMessageBox::YesRole);
    box.exec();
    return box.clickedButton() == yes;
}
