/*
 * Runs a list of files through one transfer object, one index at a time, while packed files that
 * have arrived are unpacked alongside the next download. start() leads to fetch_next(), which
 * advances m_index and begins a transfer or a check; the outcome comes back by signal to
 * transfer_ended() or to the handlers set in unpack(), and file_done() queues the next
 * fetch_next(). m_active, m_fetching and m_unpackers together decide in check_all_done() when the
 * row ends. Failures are kept by register path in m_failed, and the done count and the bar are
 * worked out from that list and m_index.
 */
#include "downloadmultiitems_presentation.h"

#include "archivefiletransfer.h"
#include "archiveunpacker.h"
#include "jsonparser.h"
#include "logger.h"
#include "maskquery.h"
#include "pagetext.h"
#include "wzdownload_log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace {
// Holds one answer function for all rows, built on first use. While it is empty, confirm() shows a
// real message box.
DownloadMultiItems_Presentation::Confirmer &confirmer()
{
    static DownloadMultiItems_Presentation::Confirmer answer;
    return answer;
}

// A free function has no tr() of its own, so the class name is given as the translation context.
QString tr_multi(const char *text)
{
    return QCoreApplication::translate("DownloadMultiItems_Presentation", text);
}

// Blocks until there is an answer. In the box only a click on the yes button gives true; closing
// it any other way counts as a refusal.
bool confirm(const QString &text)
{
    if (confirmer())
        return confirmer()(text);
    QMessageBox box;
    box.setWindowTitle(tr_multi("Confirmation"));
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    box.addButton(tr_multi("Non"), QMessageBox::NoRole);
    QPushButton *yes = box.addButton(tr_multi("Oui"), QMessageBox::YesRole);
    box.exec();
    return box.clickedButton() == yes;
}

const char *const kBarStyle =
    "QProgressBar {    border: 1px solid grey; border-radius: 5px; text-align: center;color:white; font: 14px;"
    "background-color: rgba(255,255,255,0.2);padding-top:3px;padding-bottom:3px;}";
}

// Applies to all rows from the next question on; an empty function brings the message box back.
void DownloadMultiItems_Presentation::set_confirmer(Confirmer answer)
{
    confirmer() = std::move(answer);
}

void DownloadMultiItems_Presentation::set_retry_base_delay(int milliseconds)
{
    ArchiveFileTransfer::set_retry_base_delay(milliseconds);
}

// The transfer is a child of the row and is reused for each file, so its signals are connected
// once here and not per fetch.
void DownloadMultiItems_Presentation::setupMultiRow()
{
    setupRow();
    m_transfer = new ArchiveFileTransfer(this);
    connect(m_transfer, &ArchiveFileTransfer::attempt, this, [this](const QString &url) {
        logLine(QStringLiteral("[INFO] Download MultiItems Presentation :: fetch :: ") + maskQuery(url));
        // Set on each attempt, because retrying() clears it before the wait.
        m_fetching = true;
    });
    connect(m_transfer, &ArchiveFileTransfer::progress, this, &DownloadMultiItems_Presentation::downloadProgress);
    connect(m_transfer, &ArchiveFileTransfer::changed, this, [this] {
        m_outputPath = m_transfer->record().get_register_path();
        emit statusChanged();
    });
    connect(m_transfer, &ArchiveFileTransfer::attempt_failed, this, [](const QString &url, const QString &error) {
        logLine(QStringLiteral("[ERROR] Download MultiItems Presentation :: ") + maskQuery(url) + QStringLiteral(" :: ")
                + PageText::for_log(error));
    });
    connect(m_transfer, &ArchiveFileTransfer::retrying, this, &DownloadMultiItems_Presentation::retrying);
    connect(m_transfer, &ArchiveFileTransfer::retry_cancelled, this, [] {
        logText("[INFO] Download Multi Items Presentation :: retry cancelled (stopped during backoff)");
    });
    connect(m_transfer, &ArchiveFileTransfer::ended, this, &DownloadMultiItems_Presentation::transfer_ended);
    connect(stopButton, &QPushButton::clicked, this, &DownloadMultiItems_Presentation::stop_button);
    connect(pauseButton, &QPushButton::clicked, this, &DownloadMultiItems_Presentation::pause_button);
    // These two are second names for the base row's widgets, not widgets of their own: a text set
    // through m_label replaces the one in fileNameLabel.
    m_label = fileNameLabel;
    m_progress = progressBar;
}

DownloadMultiItems_Presentation::DownloadMultiItems_Presentation(QList<DownloadFileRecord> files,
                                                                 QString archive_path)
    : m_files(std::move(files)), m_archivePath(std::move(archive_path))
{
    setType(QStringLiteral("multi"));
    logText("[INFO] Download MultiItems Presentation :: Construct with manager");
    WZDownload_log::add_files(m_files);
    // Tells start_downloading_item() that the files are in the log already, so that it does not
    // add them a second time.
    m_registered = true;
    setupMultiRow();
    m_label->setText(tr_multi("%1 fichiers").arg(m_files.size()));
}

// Builds a row that is over from the start: nothing is fetched or added to the log, and m_done
// makes is_active() false even when files are left. m_index stays at -1, so get_pending_files()
// returns the whole of m_files.
DownloadMultiItems_Presentation::DownloadMultiItems_Presentation(QList<DownloadFileRecord> files,
                                                                 QList<DownloadFileRecord> doneFiles,
                                                                 QString archive_path)
    : m_files(std::move(files)), m_archivePath(std::move(archive_path)), m_doneBefore(std::move(doneFiles))
{
    setType(QStringLiteral("multi"));
    logText("[INFO] Download MultiItems Presentation :: Construct");
    logLine(QStringLiteral("[INFO] Download MultiItems Presentation :: Construct :: download         ")
            + QString::number(m_files.size()));
    logLine(QStringLiteral("[INFO] Download MultiItems Presentation :: Construct :: download done    ")
            + QString::number(m_doneBefore.size()));
    setupMultiRow();
    QString label;
    // With 3 files left and none done the label counts 3 in error; with 3 left and 7 done it reads
    // 7 / 10; with none left it gives the done count alone.
    if (!m_files.isEmpty()) {
        label = m_doneBefore.isEmpty()
                    ? tr_multi("%1 fichiers en erreurs").arg(m_files.size())
                    : tr_multi("%1 / %2 fichiers téléchargés").arg(m_doneBefore.size()).arg(m_files.size() + m_doneBefore.size());
        // Summed in KiB to match show_progress(), which divides the received bytes by 1024. A size
        // text that is not a number adds 0.
        qint64 kib = 0;
        for (const DownloadFileRecord &record : std::as_const(m_files))
            kib += record.get_file_size().toLongLong();
        m_fullDatasize = kib;
    } else {
        label = tr_multi("%1 fichiers téléchargés").arg(m_doneBefore.size());
    }
    m_finished = true;
    m_done = true;
    tryAgainButton->setEnabled(!m_files.isEmpty());
    tryAgainButton->setVisible(!m_files.isEmpty());
    fileNameLabel->setText(label);
    if (!m_archivePath.isEmpty()) {
        downloadInfoLabel->setVisible(true);
        downloadInfoLabel->setText(m_archivePath);
    }
    if (!m_doneBefore.isEmpty()) {
        // Any one arrived file is enough here, since openRep() only needs a path from which to
        // take the folder.
        m_outputPath = m_doneBefore.first().get_register_path();
        openRepButton->setEnabled(true);
        openRepButton->setVisible(true);
    }
    progressBar->hide();
    stopButton->setEnabled(false);
    stopButton->hide();
    fileIcon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    fileNameLabel->setStyleSheet(QStringLiteral("color: white;"));
    downloadInfoLabel->setStyleSheet(QStringLiteral("color: white;"));
    progressBar->setStyleSheet(QString::fromLatin1(kBarStyle));
}

// The current file still counts as pending: with 5 files and m_index 2, files 2, 3 and 4 are
// returned. Once m_index has passed the last file the result is empty.
QList<DownloadFileRecord> DownloadMultiItems_Presentation::get_pending_files() const
{
    return m_index < 0 ? m_files : m_files.mid(m_index);
}

// Takes the files before m_index that have not failed, after those a copy brought along. A packed
// file counts from the moment the row moves past it, even while it is being unpacked, and drops
// out again if its unpacking fails.
QList<DownloadFileRecord> DownloadMultiItems_Presentation::get_done_files() const
{
    QList<DownloadFileRecord> done = m_doneBefore;
    // fetch_next() leaves m_index at the list size after the last file, or above it if called
    // again, hence the limit.
    const int ended = m_index < 0 ? 0 : int(qMin<qsizetype>(m_index, m_files.size()));
    for (int i = 0; i < ended; ++i) {
        if (!m_failed.contains(m_files.at(i).get_register_path()))
            done << m_files.at(i);
    }
    return done;
}

// Goes through m_files and not m_failed, so the result holds whole records in download order.
QList<DownloadFileRecord> DownloadMultiItems_Presentation::get_failed_files() const
{
    QList<DownloadFileRecord> failed;
    for (const DownloadFileRecord &record : m_files) {
        if (m_failed.contains(record.get_register_path()))
            failed << record;
    }
    return failed;
}

// With m_done false, is_active() is true again as long as the row has files. m_registered is left
// alone, so a copy's files enter the log when the row starts and not here.
void DownloadMultiItems_Presentation::reset_state()
{
    m_finished = false;
    m_started = false;
    m_stopped = false;
    m_done = false;
    tryAgainButton->setEnabled(false);
    tryAgainButton->hide();
    openRepButton->setEnabled(false);
    openRepButton->hide();
    // Its files and the folder, not the copy's summary.
    fileNameLabel->setText(tr_multi("%1 fichiers").arg(m_files.size()));
}

void DownloadMultiItems_Presentation::init()
{
    m_stopped = false;
    setStarted();
}

void DownloadMultiItems_Presentation::setFinished()
{
    logText("[INFO] Download Multi Items Presentation :: setFinished");
    m_stopped = false;
    Presentation_Interface::setFinished();
}

void DownloadMultiItems_Presentation::start_downloading_item()
{
    logText("[INFO] Download Multi Items Presentation :: start downloading item");
    setStarted();
    stopButton->setEnabled(true);
    stopButton->setVisible(true);
    pauseButton->setEnabled(true);
    pauseButton->setVisible(true);
    openRepButton->setEnabled(false);
    openRepButton->hide();
    progressBar->setVisible(true);
    tryAgainButton->setEnabled(false);
    tryAgainButton->hide();
    tryAgainButton->setText(tr_multi("Relancer"));
    downloadInfoLabel->clear();
    progressBar->setValue(0);
    // An unknown size is -1 and gives a maximum of 0; with a minimum of 0 as well, QProgressBar
    // shows a busy bar instead of a percentage. A size above INT_MAX is cut to fit the bar's int
    // range.
    progressBar->setMaximum(int(qBound<qint64>(0, m_fullDatasize, qint64(INT_MAX))));
    progressBar->setMinimum(0);
    if (!m_registered) {
        // A fresh row from a failed copy: its files are downloading again.
        WZDownload_log::add_files(m_files);
        m_registered = true;
    }
    init();
    // Comes last because it goes straight on to the first fetch, which changes the label and may
    // move the bar prepared above.
    start();
}

void DownloadMultiItems_Presentation::finished()
{
    progressBar->hide();
    stopButton->setEnabled(false);
    stopButton->hide();
    pauseButton->setEnabled(false);
    pauseButton->hide();
    openRepButton->setEnabled(true);
    openRepButton->setVisible(true);
    tryAgainButton->setEnabled(m_paused);
    tryAgainButton->setVisible(m_paused);
    setFinished();
    // Needs the final state of the run: check_all_done() has set m_done by now, so no file is
    // counted as pending.
    updateInfoLabel();
    logLine(QStringLiteral("[INFO] Download Multi Items Presentation ::finished :: downloadInfoLabel :: ")
            + downloadInfoLabel->text());
    emit statusChanged();
}

// The total is done plus failed plus pending, with pending left out once m_done is set: a row that
// ended with 4 files done and 1 failed shows 4 / 5.
void DownloadMultiItems_Presentation::updateInfoLabel()
{
    const int done = int(get_done_files().size());
    const int failed = int(m_failed.size());
    const int pending = m_done ? 0 : int(get_pending_files().size());
    qint64 bytes = 0;
    // Measured on disk and not taken from the announced sizes; a file that is no longer at its
    // path adds 0 bytes.
    for (const DownloadFileRecord &record : get_done_files())
        bytes += QFileInfo(record.get_register_path()).size();
    if (m_paused)
        downloadInfoLabel->setText(tr_multi("%1 / %2 fichier(s) - Arrêté").arg(done).arg(done + failed + pending));
    else
        downloadInfoLabel->setText(
            tr_multi("%1 / %2 fichier(s) - %3").arg(done).arg(done + failed + pending).arg(sizeText(bytes)));
}

void DownloadMultiItems_Presentation::stop_button()
{
    logText("[INFO] Download Multi Items Presentation :: stop button called");
    if (confirm(tr_multi("Confirmer l'arrêt du téléchargement ?"))) {
        stop();
        downloadInfoLabel->setText(tr_multi("Arrêt Utilisateur"));
    }
}

void DownloadMultiItems_Presentation::pause_button()
{
    logText("[INFO] Download Multi Items Presentation :: pause button called");
    // The message box runs its own event loop, so the download goes on behind it. If the row ends
    // before the answer comes, pause() finds m_active false and returns.
    if (confirm(tr_multi("Mettre en pause le téléchargement ?\nLa reprise sera proposée au prochain démarrage de "
                         "l'application.")))
        pause();
}

// Has two ways to go. With m_stopped set, the row does not restart itself: it clears the flag and
// asks for a fresh row by signal. Otherwise it cuts m_files down to what is pending and starts
// again in place, provided the button is enabled.
void DownloadMultiItems_Presentation::tryAgain()
{
    logLine(QStringLiteral("[INFO] Download Multi Items Presentation :: try Again ") + QString::number(m_stopped));
    if (m_stopped) {
        logText("[INFO] Download Multi Items Presentation :: tryAgain :: tryAgainFromError");
        tryAgainButton->setEnabled(true);
        tryAgainButton->setVisible(true);
        m_stopped = false;
        emit tryAgainFromError(getType());
        return;
    }
    if (!tryAgainButton->isEnabled())
        return;
    const QList<DownloadFileRecord> pending = get_pending_files();
    if (!pending.isEmpty())
        WZDownload_log::add_files(pending);
    // The files left start over from the first pending one.
    m_files = pending;
    m_doneBefore = get_done_files();
    // The old index belonged to the longer list, and start() returns at once while m_active is
    // set, so the run state is reset before start_downloading_item().
    m_index = -1;
    m_failed.clear();
    m_paused = false;
    m_active = false;
    m_done = false;
    start_downloading_item();
    emit statusChanged();
}

void DownloadMultiItems_Presentation::openRep()
{
    // absolutePath() leaves off the last part of the path, so for a downloaded file the desktop
    // opens the folder that holds it.
    const QString path = QFileInfo(m_outputPath.isEmpty() ? m_archivePath : m_outputPath).absolutePath();
    logLine(QStringLiteral("[INFO] Download Multi Items Presentation :: openRep + ") + path);
    open_on_desktop(QUrl::fromLocalFile(path));
}

void DownloadMultiItems_Presentation::retrying(int retry, int delay, const QString &url)
{
    logLine(QStringLiteral("[ERROR] Download Multi Items Presentation :: error :: retry %1 in %2 ms :: %3")
                .arg(retry)
                .arg(delay)
                .arg(maskQuery(url)));
    m_fetching = false;
    // The bar shows what arrived, not the attempt that failed.
    show_progress(0);
    tryAgainButton->setEnabled(true);
    tryAgainButton->hide();
    openRepButton->setEnabled(false);
    openRepButton->hide();
}

DownloadMultiItems_Presentation::~DownloadMultiItems_Presentation()
{
    // Ends the network side first, so that no further file is begun while the unpackers are waited
    // for.
    m_transfer->stop();
    // An archive being unpacked is finished first: its files and its journal
    // entries are never cut half-way.
    for (ArchiveUnpacker *unpacker : std::as_const(m_unpackers)) {
        // Cut off before the deletion: the handler for finished would take the unpacker out of
        // m_unpackers while this loop walks it, and would call into a row that is being destroyed.
        unpacker->disconnect(this);
        delete unpacker;
    }
}

namespace {
// Looks for the mark anywhere in the path, so a name with a further suffix after it counts as
// packed too.
bool is_packed(const DownloadFileRecord &record)
{
    return record.get_register_path().contains(QLatin1String(".wztar"));
}
}

// A size of 0 or less leaves the bar's maximum as it is and turns show_progress() into a no-op.
void DownloadMultiItems_Presentation::set_full_datasize(qint64 size)
{
    m_fullDatasize = size;
    if (size > 0)
        m_progress->setMaximum(int(qMin<qint64>(size, INT_MAX)));
}

// Does nothing while a run is active, so a second call cannot send the index back to the
// beginning.
void DownloadMultiItems_Presentation::start()
{
    if (m_active)
        return;
    m_active = true;
    m_done = false;
    if (m_paused) {
        // The file that the pause cut is fetched again.
        m_paused = false;
        // One step back, because fetch_next() adds one before it reads the index: paused at file
        // 3, m_index becomes 2 and file 3 is fetched again. The failures from before the pause are
        // kept.
        m_index = qMax(-1, m_index - 1);
    } else {
        m_index = -1;
        m_failed.clear();
    }
    fetch_next();
}

// Leaves the log entries alone, unlike stop(), and does not set m_done, so the row stays active
// for is_active().
void DownloadMultiItems_Presentation::pause()
{
    if (!m_active || !m_fetching)
        return;
    // Unpackers go on during a pause. With the path cleared, an intact check no longer calls
    // file_done(), so it cannot move a paused row forward; after the pause fetch_next() sees
    // through unpacking() that the file is in hand.
    m_checking.clear();
    m_transfer->stop();
    m_fetching = false;
    m_active = false;
    m_paused = true;
    logText("[INFO] Download Multi Items Presentation :: pause");
    // Holds back repainting until the buttons and the label have all changed, so the row is
    // redrawn once.
    setUpdatesEnabled(false);
    stopButton->setEnabled(false);
    stopButton->hide();
    pauseButton->setEnabled(false);
    pauseButton->hide();
    openRepButton->setEnabled(true);
    openRepButton->setVisible(true);
    tryAgainButton->setEnabled(true);
    tryAgainButton->setVisible(true);
    tryAgainButton->setText(tr_multi("Reprendre"));
    downloadInfoLabel->setVisible(true);
    downloadInfoLabel->setText(tr_multi("En pause - reprise au prochain démarrage"));
    setUpdatesEnabled(true);
    emit statusChanged();
}

// Ends the run for good: m_done makes is_active() false, and a later start() begins at the first
// file because m_paused is cleared. Unpackers already running are left to finish, but with
// m_active false their end no longer leads to finished().
void DownloadMultiItems_Presentation::stop()
{
    m_paused = false;
    m_checking.clear();
    m_transfer->stop();
    m_fetching = false;
    m_active = false;
    m_done = true;
    // Drops the current file and those after it from the log: stopped at index 2 of 5, files 2, 3
    // and 4. Before the first fetch the index is -1, which is raised to 0 and so drops the whole
    // list.
    WZDownload_log::delete_files(m_files.mid(qMax(0, m_index)));
    logText("[INFO] Download Multi Items Presentation :: stop");
    setUpdatesEnabled(false);
    stopButton->setEnabled(false);
    stopButton->hide();
    pauseButton->setEnabled(false);
    pauseButton->hide();
    openRepButton->setEnabled(true);
    openRepButton->setVisible(true);
    tryAgainButton->setEnabled(true);
    tryAgainButton->setVisible(true);
    // A maximum of 0 means a busy bar, which would go on moving after the stop.
    if (progressBar->maximum() == 0)
        progressBar->hide();
    setUpdatesEnabled(true);
    emit statusChanged();
}

// Moves on to the next file and picks one of three ways: pass over a file that is being unpacked
// already, check one found on disk, or download it.
void DownloadMultiItems_Presentation::fetch_next()
{
    ++m_index;
    if (m_index >= m_files.size()) {
        // Stays true from one file to the next and is cleared here at the end of the list, so an
        // unpacker that ends between two files does not end the row.
        m_fetching = false;
        check_all_done();
        return;
    }
    m_fetching = true;
    const DownloadFileRecord record = m_files.at(m_index);
    m_current = record.get_register_path();
    fileNameLabel->setText(QFileInfo(m_current).fileName());
    if (is_packed(record) && QFileInfo::exists(m_current)) {
        if (unpacking(m_current)) {
            // Being unpacked since before a pause.
            file_done();
            return;
        }
        // Without a recorded digest there is nothing to compare the file on disk with, so it is
        // downloaded again.
        if (!record.get_sha256().isEmpty()) {
            // Downloaded before the program stopped: checked, then unpacked again.
            logLine(QStringLiteral("[INFO] Download MultiItems Presentation :: unpack again :: ") + m_current);
            // Makes the row wait: the checked handler in unpack() compares its path with this one,
            // then moves on if the file is intact or downloads it if it is damaged.
            m_checking = m_current;
            unpack(record, true);
            return;
        }
    }
    fetch(record);
}

void DownloadMultiItems_Presentation::fetch(const DownloadFileRecord &record)
{
    m_transfer->start(record);
}

void DownloadMultiItems_Presentation::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    Q_UNUSED(bytesTotal);
    show_progress(bytesReceived);
}

// Works in KiB. With three files of 100 and a maximum of 300, the first failed, the second arrived
// and 51200 bytes of the third received, the bar stands at 100 + 50 = 150. With the third complete
// it would be 200.
void DownloadMultiItems_Presentation::show_progress(qint64 bytesReceived)
{
    if (m_fullDatasize <= 0)
        return;
    // The files that arrived, then what came of the current one, never more
    // than its announced size: a failed file or attempt adds nothing.
    qint64 done = 0;
    for (int i = 0; i < m_index && i < m_files.size(); ++i) {
        if (!m_failed.contains(m_files.at(i).get_register_path()))
            done += m_files.at(i).get_file_size().toLongLong();
    }
    // The index is -1 before the first fetch and equals the list size after the last, so both ends
    // are checked before at() is called.
    const qint64 current =
        m_index >= 0 && m_index < m_files.size() ? m_files.at(m_index).get_file_size().toLongLong() : 0;
    // Never full while a file is still on its way: the row ends (and hides
    // its bar) once the last one has arrived.
    const qint64 value = qMin<qint64>(done + qMin(bytesReceived / 1024, current), m_progress->maximum() - 1);
    // The lower bound matters when the maximum is 0: the limit of maximum minus one is then -1.
    m_progress->setValue(int(qBound<qint64>(0, value, qint64(m_progress->maximum()))));
}

// Every way out after the index check calls file_done(), so a failed file is noted and the next
// one still gets its turn.
void DownloadMultiItems_Presentation::transfer_ended(const TransferOutcome &outcome)
{
    using K = TransferOutcome::Kind;
    // An outcome that arrives when no file is current is dropped, since at() needs a valid index.
    if (m_index < 0 || m_index >= m_files.size())
        return;
    DownloadFileRecord record = m_files.at(m_index);
    switch (outcome.kind) {
    case K::Complete:
        break;
    case K::RenameFailed:
        logLine(QStringLiteral("[ERROR] Download MultiItems Presentation :: rename failed :: ") + record.get_register_path());
        Q_FALLTHROUGH();
    case K::DigestMismatch:
        logLine(QStringLiteral("[ERROR] Download MultiItems Presentation :: digest mismatch :: ") + record.get_file_name());
        failed(record.get_register_path(), QStringLiteral("Empreinte SHA-256 différente de celle du serveur"));
        WZDownload_log::set_video_downloading(record.get_register_path(), false);
        file_done();
        return;
    default:
        // The server's answer is added in brackets when there is one: cause "timeout" with answer
        // "busy" becomes "timeout (busy)".
        failed(record.get_register_path(), outcome.answer.isEmpty()
                                               ? outcome.cause
                                               : outcome.cause + QStringLiteral(" (") + outcome.answer + QLatin1Char(')'));
        WZDownload_log::set_video_downloading(record.get_register_path(), false);
        file_done();
        return;
    }
    // Must come before the journal entry and the unpacking below, which both take their digest
    // from this record.
    record.set_sha256(outcome.sha256);
    // A file of no recording day (the player package) has no journal to go to.
    if (record.get_date().isEmpty())
        logLine(QStringLiteral("[INFO] Download Multi Items Presentation :: item finished :: hors journee d archive, pas de "
                               "journal d empreinte :: ")
                + record.get_register_path());
    else
        JSONparser().log_file_hash(record);
    // A packed file is finished once unpacked, by its unpacker.
    if (is_packed(record))
        unpack(record, false);
    else
        WZDownload_log::set_video_downloading(record.get_register_path(), false);
    // Does not wait for the unpacker, so the next download runs while this file is unpacked.
    file_done();
}

// Called both for failed transfers and for failed unpacking, so it can concern a file the row has
// long since moved past. The tool tip names the latest failure only; m_reasons keeps the cause for
// each path.
void DownloadMultiItems_Presentation::failed(const QString &path, const QString &why)
{
    m_failed << path;
    m_reasons.insert(path, why);
    m_label->setText(QStringLiteral("%1 fichiers, %2 en erreur").arg(m_files.size()).arg(m_failed.size()));
    m_label->setToolTip(QFileInfo(path).fileName() + QStringLiteral(" : ") + why);
}

// Takes the causes from another row, matched by register path. A reason whose path is not in
// m_files is not shown, and if none match, the label and tool tip stay as they were.
void DownloadMultiItems_Presentation::show_failure_reasons(const QHash<QString, QString> &reasons)
{
    m_reasons = reasons;
    QStringList lines;
    // Follows m_files because a QHash has no fixed order; the first line is then the first failed
    // file in download order.
    for (const DownloadFileRecord &record : std::as_const(m_files)) {
        const QString path = record.get_register_path();
        if (reasons.contains(path))
            lines << QFileInfo(path).fileName() + QStringLiteral(" : ") + reasons.value(path);
    }
    if (lines.isEmpty())
        return;
    // The failing file's name first, where a narrow row still shows it; the
    // folder in the tool tip.
    QString text = lines.first();
    // Three failures give the first file with its cause, followed by a count of 2 others.
    if (lines.size() > 1)
        text += tr_multi(" et %1 autre(s)").arg(lines.size() - 1);
    downloadInfoLabel->setVisible(true);
    downloadInfoLabel->setText(text);
    // Added after the label text has been taken from the first line, so the folder shows in the
    // tool tip and not in the label.
    if (!m_archivePath.isEmpty())
        lines.prepend(m_archivePath);
    downloadInfoLabel->setToolTip(lines.join(QLatin1Char('\n')));
}

// Common end of a file's turn, whether it arrived, failed or was passed over.
void DownloadMultiItems_Presentation::file_done()
{
    emit statusChanged();
    // m_active is read after the signal, so a listener that pauses or stops the row also prevents
    // the next fetch. The call is queued so that the transfer is not started again from inside its
    // own ended signal, and files passed over in a row do not nest calls.
    if (m_active)
        QMetaObject::invokeMethod(this, &DownloadMultiItems_Presentation::fetch_next, Qt::QueuedConnection);
}

// With check set, the file was found on disk and the row waits for the verdict; without it, the
// file has just been downloaded and the row moves on by itself.
void DownloadMultiItems_Presentation::unpack(const DownloadFileRecord &record, bool check)
{
    // Has no parent: m_unpackers keeps track of it until the finished handler or the destructor
    // deletes it.
    auto *unpacker = new ArchiveUnpacker(record);
    m_unpackers.append(unpacker);
    const QString path = record.get_register_path();
    connect(unpacker, &ArchiveUnpacker::checked, this, [this, path](bool intact) {
        // False when the row was paused or stopped in the meantime, or never waited for this file.
        // An intact archive then needs nothing more, and a damaged one is noted as failed instead
        // of being downloaded now.
        const bool waiting = m_checking == path;
        if (waiting)
            m_checking.clear();
        if (intact) {
            if (waiting)
                file_done(); // the next file comes while this one unpacks
            return;
        }
        logLine(QStringLiteral("[WARN] Download MultiItems Presentation :: damaged, fetched again :: ") + path);
        // m_index has not moved during the check, so it still points at the damaged file.
        if (waiting && m_active && m_index >= 0 && m_index < m_files.size())
            fetch(m_files.at(m_index));
        else
            failed(path, QStringLiteral("Archive endommagée, à télécharger au prochain démarrage"));
    });
    connect(unpacker, &ArchiveUnpacker::finished, this, [this, unpacker, path](bool success) {
        // A damaged archive was dealt with in the checked handler, by a new download or a failure
        // entry, and must not be entered as failed here as well.
        if (!success && !unpacker->damaged())
            failed(path, unpacker->errorString());
        // Has to come before check_all_done(), which ends the row only when this list is empty.
        m_unpackers.removeOne(unpacker);
        // Deferred because this handler may be running inside the unpacker's own signal.
        unpacker->deleteLater();
        check_all_done();
    });
    // Started after both handlers are connected, so that no signal is missed.
    unpacker->start(check);
}

// Lets fetch_next() avoid a second unpacker on the same archive when the row resumes while the
// first is still at work.
bool DownloadMultiItems_Presentation::unpacking(const QString &path) const
{
    for (const ArchiveUnpacker *unpacker : m_unpackers) {
        if (unpacker->record().get_register_path() == path)
            return true;
    }
    return false;
}

// Reached from two sides, the end of the list in fetch_next() and the end of each unpacker;
// whichever comes last gets through the test.
void DownloadMultiItems_Presentation::check_all_done()
{
    if (m_fetching || !m_unpackers.isEmpty() || !m_active)
        return;
    // Cleared first, so that a further call returns at the test above and the end is announced
    // once per run.
    m_active = false;
    m_done = true;
    finished();
    emit all_finished();
}
