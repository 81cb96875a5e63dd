// The send action and the transcode queue of the transcode window.
#include "wz_transcode_presentation.h"

#include "externalserver.h"
#include "logger.h"
#include "recordinglayout.h"
#include "transcodeprompter.h"
#include "wz_transcode.h"
#include "wz_transcode_log.h"
#include "wz_transcode_presentation_form.h"
#include "wz_transcode_test_connection.h"
#include "wzfile_presentation_widget.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
void log_display(const QString &text)
{
    logLine(QStringLiteral("[INFO] WZTranscode display :: ") + text);
}

// Style of the progress bar of a failed transcode. transcode_error applies it, and kBarRetried
// replaces it once the user asks for a retry.
const char kBarFailed[] =
    "QProgressBar::chunk { background-color: red; width: 20px; } QProgressBar {background-color: rgba(255,0,0,0.5); }";
const char kBarRetried[] = "QProgressBar::chunk { background-color: gray; width: 20px; } QProgressBar "
                           "{background-color: rgba(255,255,255,0.2); }";

// Patterns have the form "*.mp4": mid(1) drops the star and the rest is compared with the end of
// the name, ignoring case. The size test asks for at least one character before the suffix:
// "a.mp4" passes (5 > 4), a file named just ".mp4" does not (4 > 4).
bool has_suffix_in(const QFileInfo &file, const QStringList &patterns)
{
    const QString name = file.fileName();
    for (const QString &pattern : patterns)
        if (name.endsWith(pattern.mid(1), Qt::CaseInsensitive) && name.size() > pattern.size() - 1)
            return true;
    return false;
}
}

// With configured servers, the combo box text is a name to look up, and a name that matches none
// leaves server and port empty. Without them, the text itself is parsed as a host with an optional
// port. The code is read from the form in both cases, and callers have to check for empty fields
// themselves.
WZ_Transcode_presentation::Destination WZ_Transcode_presentation::resolve_form_destination(bool with_defaults)
{
    Destination out;
    QString text = ui->ui_comboBox_serveurs->currentText();
    if (!externalserver_list.isEmpty()) {
        for (ExternalServer *server : std::as_const(externalserver_list)) {
            // Servers without a name are skipped, so an empty combo box text matches nothing. The
            // loop runs to the end, so of two servers with the same name the later one counts.
            if (!server->get_name().isEmpty() && server->get_name() == text) {
                out.server = server->get_address();
                out.port = server->get_port();
            }
        }
    } else if (!text.isEmpty()) {
        if (with_defaults) {
            for (const QString prefix : {QStringLiteral("https://"), QStringLiteral("http://")}) {
                if (text.contains(prefix)) {
                    text.remove(prefix);
                    ui->ui_comboBox_serveurs->setCurrentText(text);
                }
            }
        }
        // "host:8443" gives server "host" and port "8443", and the port is copied to the port
        // field. Without a colon the whole text is the server and the port comes from that field.
        // A colon with nothing after it gives an empty port and leaves the field as it was.
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon < 0) {
            out.server = text;
            out.port = ui->txt_port->text();
        } else {
            out.server = text.left(colon);
            out.port = text.mid(colon + 1);
            if (!out.port.isEmpty())
                ui->txt_port->setText(out.port);
        }
    }
    out.code = ui->txt_transmit_code->text();
    return out;
}

// The directory test comes first, so a folder named "trip.mp4" is a Directory and not a Video.
// convert_images matters just for jpg, jpeg and png; tiff and tif are ImageToConvert whatever its
// value.
WZ_Transcode_presentation::CardKind WZ_Transcode_presentation::classify(const QFileInfo &file, bool convert_images)
{
    if (file.isDir())
        return CardKind::Directory;
    static const QStringList videos{QStringLiteral("*.mov"), QStringLiteral("*.mp4"), QStringLiteral("*.m4a"),
                                    QStringLiteral("*.mkv"), QStringLiteral("*.3gp"), QStringLiteral("*.3g2"),
                                    QStringLiteral("*.mj2"), QStringLiteral("*.avi")};
    if (has_suffix_in(file, videos))
        return CardKind::Video;
    if (has_suffix_in(file, {QStringLiteral("*.wzvideo")}))
        return CardKind::Recording;
    if (has_suffix_in(file, {QStringLiteral("*.tiff"), QStringLiteral("*.tif")}))
        return CardKind::ImageToConvert;
    if (has_suffix_in(file, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")}))
        return convert_images ? CardKind::ImageToConvert : CardKind::ImageToSend;
    return CardKind::Other;
}

// The button is disabled when a connection test begins, so a second click can't start another send
// meanwhile. It is released when the user declines a duplicate, at the end or an early return of
// transcode_data, and by display_error_message. A new way out of the send has to release it too.
void WZ_Transcode_presentation::set_send_busy(bool busy)
{
    QPushButton *button = ui->pushButton_videoTranscode;
    button->setEnabled(!busy);
    button->setText(busy ? QStringLiteral("Chargement en cours ...") : QStringLiteral("Transmission des données"));
    button->setStyleSheet(busy ? QStringLiteral("color: gray;") : QStringLiteral("color: #fff;"));
}

// First half of a send: checks the cards and the form, asks about files already queued, then
// starts a connection test. Nothing is queued here; transcode_data does that when the test reports
// test_ok.
void WZ_Transcode_presentation::transcode_test_connection()
{
    log_display(QStringLiteral("transcode test connection"));
    if (p_file_widget_list.isEmpty()) {
        display_error_message(QStringLiteral("Pas de fichier ou dossier selectionné."), QString());
        return;
    }
    Destination destination = resolve_form_destination(true);
    log_display(QStringLiteral("transcode test connection :: server ") + destination.server);
    log_display(QStringLiteral("transcode test connection :: port ") + destination.port);
    // The default goes into the form as well as into the local copy, because transcode_data isn't
    // handed this destination but resolves the form again. A server typed without a colon then
    // gets the same port both times.
    if (destination.port.isEmpty()) {
        ui->txt_port->setText(QStringLiteral("443"));
        destination.port = ui->txt_port->text();
    }
    if (destination.code.isEmpty() || destination.server.isEmpty()) {
        logText("[ERROR] WZTranscode display :: Champs transmissions non renseignés.");
        display_error_message(QStringLiteral("Champs transmissions non renseigné."), QString());
        return;
    }
    set_send_busy(true);

    log_display(QStringLiteral("parse sendfiles widget ") + QString::number(p_file_widget_list.size()));
    QString first_time;
    QString first_name;
    for (QWidget *widget : std::as_const(p_file_widget_list)) {
        auto *card = qobject_cast<WZFile_presentation_widget *>(widget);
        if (!card)
            continue;
        const QString path = card->get_fileinfo().absoluteFilePath();
        // The question comes once for each card already in a queue. A single refusal drops the
        // whole send: the button is released and no connection test is made.
        if (check_file_already_in_list(path)) {
            log_display(QStringLiteral("file already in list ") + path);
            const TranscodePrompter::Question question{
                QStringLiteral("Attention"),
                QStringLiteral("Fichier déjà présent en liste d'attente. Souhaitez-vous le rajouter ?"),
                QStringLiteral("Oui"), QStringLiteral("Non")};
            if (!TranscodePrompter::current()->confirm(question)) {
                set_send_busy(false);
                return;
            }
        }
        // Looks for the earliest recording time among the cards. A visible date editor takes
        // precedence over the card's own first timestamp. The yyyyMMddHHmmss form has a fixed
        // width, so comparing text compares times: "20240131235959" < "20240201000000".
        QString time;
        QDateTimeEdit *editor = card->get_datetime_edit();
        if (editor && editor->isVisible())
            time = editor->dateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        else
            time = card->get_first_timestamp();
        if (!time.isEmpty() && (first_time.isEmpty() || time < first_time)) {
            first_time = time;
            first_name = card->get_fileinfo().fileName();
        }
    }

    // Lives until it has answered once.
    auto *check = new WZ_Transcode_test_connection(destination.server, destination.port, destination.code);
    // The connections are made before the test starts, so that an early answer isn't lost. Success
    // leads to transcode_data; failure leads to display_error_message, which also releases the
    // send button. Either answer schedules the deletion of the check object, which has no parent
    // to delete it.
    connect(check, &WZ_Transcode_test_connection::test_ok, this, &WZ_Transcode_presentation::transcode_data);
    connect(check, &WZ_Transcode_test_connection::test_error, this,
            &WZ_Transcode_presentation::display_error_message);
    connect(check, &WZ_Transcode_test_connection::test_ok, check, &QObject::deleteLater);
    connect(check, &WZ_Transcode_test_connection::test_error, check, &QObject::deleteLater);
    if (first_time.isEmpty()) {
        check->test_connection();
    } else {
        log_display(QStringLiteral("test connexion on date : ") + first_time);
        check->test_connection(first_time, first_name);
    }
}

// Second half of a send. The card list and the form are read again, since nothing from
// transcode_test_connection is passed on, and an incomplete destination stops the send before any
// card is handled.
void WZ_Transcode_presentation::transcode_data()
{
    if (p_file_widget_list.isEmpty()) {
        display_error_message(QStringLiteral("Pas de fichier ou dossier selectionné."), QString());
        set_send_busy(false);
        return;
    }
    const Destination destination = resolve_form_destination(false);
    log_display(QStringLiteral("transcode_data :: server ") + destination.server);
    log_display(QStringLiteral("transcode_data :: port ") + destination.port);
    if (!destination.complete()) {
        display_error_message(QStringLiteral("Champs transmissions non renseignés."), QString());
        set_send_busy(false);
        return;
    }
    const bool convert_images = ui->ui_comboBox_profils_image->currentIndex() != 0;
    // The loop runs over a copy because it calls delete_wzfile_presentation for each card it
    // handles, and the member list may change under it.
    const QList<QWidget *> cards = p_file_widget_list;
    for (QWidget *widget : cards) {
        auto *card = qobject_cast<WZFile_presentation_widget *>(widget);
        if (!card)
            continue;
        const QFileInfo file = card->get_fileinfo();
        const QString path = file.absoluteFilePath();
        QDateTimeEdit *editor = card->get_datetime_edit();
        const QDateTime when = editor ? editor->dateTime() : QDateTime();
        // Two date formats are in use: recordings and images take this compact one, while a video
        // is queued with "yyyy-MM-dd HH:mm:ss". A card without an editor passes an empty string in
        // both cases.
        const QString compact = editor ? when.toString(QStringLiteral("yyyyMMddHHmmss")) : QString();
        switch (classify(file, convert_images)) {
        case CardKind::Video:
            log_display(QStringLiteral("transmit file ") + path);
            queue_transcode(path, destination, editor ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(),
                            ui->ui_comboBox_profils_video->isVisible() ? ui->ui_comboBox_profils_video->currentText()
                                                                         : QString());
            break;
        case CardKind::Recording: {
            log_display(QStringLiteral("transmit wzvideo ") + path);
            // The upload is addressed by the path without its suffix: "/d/a.mp4.wzvideo" becomes
            // "/d/a.mp4", used as both origin and path. Chopping a fixed length also works for an
            // upper-case suffix, which classify accepts, and classify has made sure that the name
            // is longer than the suffix.
            QString base = path;
            base.chop(QStringLiteral(".wzvideo").size());
            route_upload(base, base, destination, compact);
            WZ_Transcode_log::json_set_video_transcoding(base, 0);
            break;
        }
        case CardKind::ImageToConvert:
            log_display(QStringLiteral("convert to JPEG ") + path);
            log_display(QStringLiteral("convert to JPEG ") + ui->ui_comboBox_profils_image->currentText());
            convert_jpeg_to(path, path, compact, ui->ui_comboBox_profils_image->currentText(), destination);
            break;
        case CardKind::ImageToSend:
            log_display(QStringLiteral("transmit JPEG ") + path);
            route_upload(path, path, destination, compact);
            break;
        case CardKind::Directory:
            log_display(QStringLiteral("dir ") + path);
            transcode_dir_to(path, destination, card->get_camera_id(), card->get_first_timestamp(),
                             card->get_last_timestamp());
            break;
        case CardKind::Other:
            logLine(QStringLiteral("[ERROR] WZTranscode display :: failed to transmit  :: ") + path);
            break;
        }
        // Done for each kind of card, including Other, whose only trace is the error line in the
        // log.
        delete_wzfile_presentation(path);
    }
    set_send_busy(false);
    if (QItemSelectionModel *selection = ui->treeView->selectionModel())
        selection->setCurrentIndex(ui->treeView->currentIndex(), QItemSelectionModel::Deselect);
}

// Shared end of the failing paths of a send. An empty filename shows the message as plain text;
// otherwise both parts are escaped and joined with line breaks as rich text, so "a<b>.mp4" appears
// as written. The send button is released last.
void WZ_Transcode_presentation::display_error_message(QString message, QString filename)
{
    log_display(QStringLiteral("display error :: message : ") + message);
    log_display(QStringLiteral("display error :: filename : ") + filename);
    // Names and server texts are shown as they are, never as markup.
    const QString text = filename.isEmpty() ? message
                                            : QStringLiteral("Fichier : ") + filename.toHtmlEscaped()
                                                  + QStringLiteral("<br><br>") + message.toHtmlEscaped();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Erreur"), text, QMessageBox::Ok, this);
    box.setTextFormat(filename.isEmpty() ? Qt::PlainText : Qt::RichText);
    TranscodePrompter::current()->run(box);
    set_send_busy(false);
}

// Queues one file for a destination given by the caller. The quality still comes from the form;
// while the video profile list is hidden it is empty, and no quality is then set on the transcoder
// or in the log.
void WZ_Transcode_presentation::transcode_file(QString path, QString server, QString port, QString code,
                                               QString datetime)
{
    queue_transcode(path, Destination{server, port, code}, datetime,
                    ui->ui_comboBox_profils_video->isVisible() ? ui->ui_comboBox_profils_video->currentText()
                                                                 : QString());
}

// Builds a transcoder that is connected to the handlers but not started. It has no parent: the
// caller has to store it in p_transcode_thread_hash, from where the finished, retry and stop paths
// schedule its deletion.
WZ_Transcode *WZ_Transcode_presentation::make_transcoder(const QString &key, const TranscodeJob &job)
{
    auto *transcoder = new WZ_Transcode;
    transcoder->set_filename(key);
    const QString folder = WZ_Transcode_log::destination_dir(job.destination.server, job.destination.port,
                                                             job.destination.code);
    // Passes on just the part of the destination folder below the transmission folder: with "/t"
    // and "/t/x" the result is "/x". This relies on destination_dir starting with the text of
    // transmission_dir.
    transcoder->append_output_path(folder.mid(WZ_Transcode_log::transmission_dir().size()));
    if (!job.datetime.isEmpty())
        transcoder->set_file_datetime(job.datetime);
    if (!job.quality.isEmpty())
        transcoder->set_quality(job.quality);
    connect(transcoder, &WZ_Transcode::finished, this, &WZ_Transcode_presentation::transcode_finished);
    connect(transcoder, &WZ_Transcode::error, this, &WZ_Transcode_presentation::transcode_error);
    connect(transcoder, &WZ_Transcode::minute_finished, this, &WZ_Transcode_presentation::transcode_minute_finished);
    return transcoder;
}

// Registers a transcode under its cleaned path, which is the key for the thread, bar and job
// hashes, the waiting list and the log entry. The job is kept with it so that a retry uses the
// same destination, date and quality.
void WZ_Transcode_presentation::queue_transcode(const QString &path, const Destination &destination,
                                                const QString &datetime, const QString &quality)
{
    log_display(WZ_Transcode_log::mask(QStringLiteral("transcode file ") + path, destination.code));
    QString key = path;
    if (key.contains(QLatin1String("//"))) {
        // One replace isn't enough for longer runs of slashes: "/a///b" first becomes "/a//b" and
        // needs a second pass to give "/a/b". Two spellings of a path thus share one key.
        while (key.contains(QLatin1String("//")))
            key.replace(QLatin1String("//"), QLatin1String("/"));
        log_display(QStringLiteral("transcode new filename ") + key);
    }
    // A key that still has a transcoder is ignored without a message. This includes failed files,
    // whose transcoder stays in the hash until they are retried or the transcodes are stopped.
    if (p_transcode_thread_hash.contains(key))
        return;

    const TranscodeJob job{destination, datetime, quality};
    WZ_Transcode *transcoder = make_transcoder(key, job);
    QProgressBar *bar = add_progress_row(ui->layout_progress_transcode,
                                         QStringLiteral(" Encodage en attente ...  [") + key + QStringLiteral("]"));
    log_display(QStringLiteral("add to layout_progress_transcode"));
    transcoder->set_progress_widgets(bar, bar->parentWidget());
    connect(transcoder, &WZ_Transcode::set_progress, bar, &QProgressBar::setValue);

    p_transcode_thread_hash.insert(key, transcoder);
    p_transcode_progressbar_hash.insert(key, bar);
    p_transcode_jobs.insert(key, job);
    p_filename_waiting_list.append(key);

    // The log entry is written before the thread can start, because transcode_minute_finished and
    // transcode_finished look up this key in the log.
    WZ_Transcode_log::json_add_video_file(key, QString(), destination.server, destination.port, destination.code,
                                          datetime);
    WZ_Transcode_log::json_set_video_transcoding(key, 1);
    if (!quality.isEmpty())
        WZ_Transcode_log::json_set_video_quality(key, quality);

    // A size of one means that nothing was waiting before, so this file is the head and has to be
    // started here. Otherwise it waits until transcode_queue_advance reaches it.
    if (p_filename_waiting_list.size() == 1)
        start_transcode_head();
    ui->label_title_transcode->setText(QStringLiteral("Transcodages en cours (")
                                       + QString::number(p_filename_waiting_list.size()) + QStringLiteral(")"));
}

// Transcodes run one at a time, from the front of the waiting list. Calling this while the head is
// running is harmless, since QThread::start does nothing on a running thread; retry_transcode
// depends on that.
void WZ_Transcode_presentation::start_transcode_head()
{
    if (p_filename_waiting_list.isEmpty())
        return;
    if (QThread *head = p_transcode_thread_hash.value(p_filename_waiting_list.first()))
        head->start(QThread::InheritPriority);
}

// The caller has to take the ended file off the waiting list first, or the same file would still
// be the head and be started again.
void WZ_Transcode_presentation::transcode_queue_advance()
{
    if (p_filename_waiting_list.isEmpty()) {
        ui->label_title_transcode->setText(QStringLiteral("Transcodages"));
        return;
    }
    log_display(QStringLiteral("next file ") + p_filename_waiting_list.first());
    start_transcode_head();
    ui->label_title_transcode->setText(QStringLiteral("Transcodages en cours (")
                                       + QString::number(p_filename_waiting_list.size()) + QStringLiteral(")"));
}

void WZ_Transcode_presentation::transcode_finished(QString filename, QWidget *widget)
{
    log_display(QStringLiteral("transcode_finished ") + filename);
    // False when stop_transcode has already emptied the list and this signal arrives late. The row
    // is then left alone, because stop_transcode has scheduled its deletion.
    const bool queued = p_filename_waiting_list.contains(filename);
    if (queued) {
        if (QThread *job = p_transcode_thread_hash.take(filename)) {
            job->quit();
            job->deleteLater();
        }
        p_transcode_progressbar_hash.remove(filename);
        p_transcode_jobs.remove(filename);
        p_filename_waiting_list.removeAll(filename);
        p_filename_error_list.removeAll(filename);
    }
    transcode_queue_advance();
    WZ_Transcode_log::json_set_video_transcoding(filename, 0);
    // The last minute may have gone already: the entry then has nothing left.
    if (WZ_Transcode_log::json_get_waiting_list(filename).isEmpty())
        WZ_Transcode_log::json_remove_video_file(filename, QString());
    if (queued && widget) {
        ui->layout_progress_transcode->removeWidget(widget);
        ui->layout_progress_transcode->invalidate();
        widget->deleteLater();
    }
}

// The key travels in the button's object name, where the slot reads it back through sender(). The
// slot is a parameter so that one helper can serve different queues. A row without a layout gets
// no button.
void WZ_Transcode_presentation::add_retry_button(QWidget *row, const QString &key,
                                                 void (WZ_Transcode_presentation::*slot)())
{
    if (!row || !row->layout())
        return;
    auto *button = new QPushButton(QStringLiteral("Recommencer"), row);
    button->setObjectName(key);
    button->setStyleSheet(QStringLiteral("font: 14px;"));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(button, &QPushButton::clicked, this, slot);
    row->layout()->addWidget(button);
}

// Takes the file off the waiting list but keeps its transcoder, bar and job, which retry_transcode
// needs. The queue then moves on, so one failure doesn't hold up the files behind it.
void WZ_Transcode_presentation::transcode_error(QString filename, QWidget *widget)
{
    log_display(QStringLiteral("transcode error ") + filename);
    if (p_filename_waiting_list.contains(filename)) {
        log_display(QStringLiteral("transcode error :: position ")
                    + QString::number(p_filename_waiting_list.indexOf(filename)));
        if (QProgressBar *bar = p_transcode_progressbar_hash.value(filename))
            bar->setStyleSheet(QString::fromLatin1(kBarFailed));
        if (!p_filename_error_list.contains(filename))
            p_filename_error_list.append(filename);
        p_filename_waiting_list.removeAll(filename);
        add_retry_button(widget, filename, &WZ_Transcode_presentation::retry_transcode);
        // Not transcoded again at each start: the minutes it made still go.
        WZ_Transcode_log::json_set_video_transcoding(filename, 0);
        // With no minutes left to send, the entry has no further use; retry_transcode adds it
        // again.
        if (WZ_Transcode_log::json_get_waiting_list(filename).isEmpty())
            WZ_Transcode_log::json_remove_video_file(filename, QString());
    }
    transcode_queue_advance();
}

// Puts a failed file back at the tail of the queue, with the button's object name as its key. The
// file stays in p_filename_error_list until it finishes or is stopped, so it can be in both lists
// at once.
void WZ_Transcode_presentation::retry_transcode()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QString key = button->objectName();
    log_display(QStringLiteral("retry transcode ") + key);
    p_filename_waiting_list.append(key);
    button->deleteLater();
    QProgressBar *bar = p_transcode_progressbar_hash.value(key);
    if (!p_transcode_thread_hash.contains(key) || !bar)
        return;
    // The settings come from the stored job and not from the form, which may show another
    // destination by now.
    const TranscodeJob job = p_transcode_jobs.value(key);
    // A fresh transcoder: the failed one has ended its thread.
    if (QThread *old = p_transcode_thread_hash.value(key))
        old->deleteLater();
    WZ_Transcode *transcoder = make_transcoder(key, job);
    transcoder->set_progress_widgets(bar, bar->parentWidget());
    connect(transcoder, &WZ_Transcode::set_progress, bar, &QProgressBar::setValue);
    // Replaces the pointer to the old transcoder under the same key, so that start_transcode_head
    // finds the new one.
    p_transcode_thread_hash.insert(key, transcoder);
    WZ_Transcode_log::json_add_video_file(key, QString(), job.destination.server, job.destination.port,
                                          job.destination.code, job.datetime);
    WZ_Transcode_log::json_set_video_transcoding(key, 1);
    if (!job.quality.isEmpty())
        WZ_Transcode_log::json_set_video_quality(key, job.quality);

    // The bar shows just the file name: "/v/a.mp4" gives "a.mp4". Without a slash lastIndexOf
    // returns -1, so mid(0) keeps the whole key.
    bar->setFormat(QStringLiteral("Transcodage en attente ...  [") + key.mid(key.lastIndexOf(QLatin1Char('/')) + 1)
                   + QStringLiteral("]"));
    bar->setStyleSheet(QString::fromLatin1(kBarRetried));
    start_transcode_head();
    ui->label_title_transcode->setText(QStringLiteral("Transcodages en cours (")
                                       + QString::number(p_filename_waiting_list.size()) + QStringLiteral(")"));
}

// wzvideo_filename comes without a suffix: "/t/m1" stands for the pair "/t/m1.wzvideo" and
// "/t/m1.wzseek". A minute already sent has its generated files removed; any other goes to
// transmit_data with an empty date. The transmission code is masked in the log line.
void WZ_Transcode_presentation::transcode_minute_finished(QString originvideo_filename, QString wzvideo_filename,
                                                          QWidget *)
{
    const QString code = p_transcode_jobs.value(originvideo_filename).destination.code;
    log_display(WZ_Transcode_log::mask(QStringLiteral("transcode_minute_finished ") + wzvideo_filename, code));
    // Done again after a restart: a minute the destination holds whole is not sent twice.
    const QString data = wzvideo_filename + QStringLiteral(".wzvideo");
    if (WZ_Transcode_log::json_get_sent_files(originvideo_filename).contains(data)) {
        log_display(QStringLiteral("transcode_minute_finished :: already sent"));
        for (const QString &file : {data, wzvideo_filename + QStringLiteral(".wzseek")})
            if (WZ_Transcode_log::is_generated_file(file))
                QFile::remove(file);
        return;
    }
    transmit_data(originvideo_filename, wzvideo_filename, QString());
}

// Goes backwards so that takeAt doesn't shift the rows still to be visited. takeAt hands over the
// layout item, which has to be deleted here; the widget is separate from it and is deleted later
// by the event loop.
void WZ_Transcode_presentation::clear_layout(QVBoxLayout *layout)
{
    // Every row goes; the spacer stays last for the next one.
    for (int i = layout->count() - 1; i >= 0; --i) {
        if (QWidget *widget = layout->itemAt(i)->widget()) {
            delete layout->takeAt(i);
            widget->deleteLater();
        }
    }
    layout->invalidate();
}

void WZ_Transcode_presentation::stop_transcode()
{
    const TranscodePrompter::Question question{
        QStringLiteral("Attention"), QStringLiteral("Souhaitez-vous vraiment annuler et supprimer les transcodages ?"),
        QStringLiteral("Oui"), QStringLiteral("Non")};
    if (!TranscodePrompter::current()->confirm(question))
        return;
    log_display(QStringLiteral("stop transcode"));
    // Both loops run over copies, since they remove paths from the member lists as they go.
    const QStringList failed = p_filename_error_list;
    for (const QString &path : failed) {
        p_filename_error_list.removeAll(path);
        // A retried file is in both lists. Its transcoder may be running, so it is left for the
        // second loop, which stops it before scheduling its deletion.
        if (!p_filename_waiting_list.contains(path)) {
            if (QThread *job = p_transcode_thread_hash.take(path))
                job->deleteLater();
            p_transcode_jobs.remove(path);
        }
        WZ_Transcode_log::json_set_video_transcoding(path, 0);
        WZ_Transcode_log::json_remove_video_file(path, QString());
    }
    const QStringList waiting = p_filename_waiting_list;
    for (const QString &path : waiting) {
        log_display(QStringLiteral("stop transcode :: set stop ") + path);
        if (auto *job = qobject_cast<WZ_Transcode *>(p_transcode_thread_hash.take(path))) {
            // quit only ends a thread's event loop, so the job itself is told to stop first. It is
            // already out of the hash, and a late signal from it finds an empty queue and starts
            // nothing.
            job->stop();
            job->quit();
            job->deleteLater();
        }
        WZ_Transcode_log::json_set_video_transcoding(path, 0);
        WZ_Transcode_log::json_remove_video_file(path, QString());
        if (QProgressBar *bar = p_transcode_progressbar_hash.take(path)) {
            ui->layout_progress_transcode->removeWidget(bar->parentWidget());
            bar->parentWidget()->deleteLater();
        }
        p_filename_waiting_list.removeAll(path);
        p_transcode_jobs.remove(path);
        // The source video is the user's: only files the program made go.
        if (path.endsWith(QLatin1String(".wzvideo"))) {
            for (const QString &file : {path, RecordingLayout::seek_path(path)})
                if (WZ_Transcode_log::is_generated_file(file))
                    QFile::remove(file);
        }
    }
    // The bars of failed files are still in the hash at this point. They are dropped together with
    // their rows, so that no pointer to a deleted bar remains.
    p_transcode_progressbar_hash.clear();
    clear_layout(ui->layout_progress_transcode);
    ui->label_title_transcode->setText(QStringLiteral("Transcodages"));
}
