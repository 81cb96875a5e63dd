// The send action and the transcode panel of the transcode window.
#include "wz_transcode_presentation.h"

#include "externalserver.h"
#include "logger.h"
#include "recordinglayout.h"
#include "transcodeprompter.h"
#include "wz_transcode_presentation_form.h"
#include "wz_transcode_test_connection.h"
#include "wzfile_presentation_widget.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

namespace {
void log_display(const QString &text)
{
    logLine(QStringLiteral("[INFO] WZTranscode display :: ") + text);
}

const char kBarFailed[] =
    "QProgressBar::chunk { background-color: red; width: 20px; } QProgressBar {background-color: rgba(255,0,0,0.5); }";
const char kBarRetried[] = "QProgressBar::chunk { background-color: gray; width: 20px; } QProgressBar "
                           "{background-color: rgba(255,255,255,0.2); }";
}

WZ_Transcode_presentation::Destination WZ_Transcode_presentation::resolve_form_destination(bool with_defaults)
{
    Destination out;
    QString text = ui->ui_comboBox_serveurs->currentText();
    if (!externalserver_list.isEmpty()) {
        for (ExternalServer *server : std::as_const(externalserver_list)) {
            if (!server->get_name().isEmpty() && server->get_name() == text) {
                out.server = server->get_address();
                out.port = server->get_port();
            }
        }
    } else if (!text.isEmpty()) {
        if (with_defaults) {
            for (const QString &prefix : {QStringLiteral("https://"), QStringLiteral("http://")}) {
                if (text.contains(prefix)) {
                    text.remove(prefix);
                    ui->ui_comboBox_serveurs->setCurrentText(text);
                }
            }
        }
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

void WZ_Transcode_presentation::set_send_busy(bool busy)
{
    QPushButton *button = ui->pushButton_videoTranscode;
    button->setEnabled(!busy);
    button->setText(busy ? QStringLiteral("Chargement en cours ...") : QStringLiteral("Transmission des données"));
    button->setStyleSheet(busy ? QStringLiteral("color: gray;") : QStringLiteral("color: #fff;"));
}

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
    const QList<QWidget *> cards = p_file_widget_list;
    for (QWidget *widget : cards) {
        auto *card = qobject_cast<WZFile_presentation_widget *>(widget);
        if (!card)
            continue;
        const QFileInfo file = card->get_fileinfo();
        const QString path = file.absoluteFilePath();
        QDateTimeEdit *editor = card->get_datetime_edit();
        const QDateTime when = editor ? editor->dateTime() : QDateTime();
        const QString compact = editor ? when.toString(QStringLiteral("yyyyMMddHHmmss")) : QString();
        using Kind = WZ_Transcode_queues::CardKind;
        switch (WZ_Transcode_queues::classify(file, convert_images)) {
        case Kind::Video:
            log_display(QStringLiteral("transmit file ") + path);
            p_queues->transcode_file(path, destination,
                                     editor ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(),
                                     video_quality());
            break;
        case Kind::Recording: {
            log_display(QStringLiteral("transmit wzvideo ") + path);
            const QString base = RecordingLayout::with_suffix(path, QString());
            p_queues->transmit_recording(base, destination, compact);
            break;
        }
        case Kind::ImageToConvert:
            log_display(QStringLiteral("convert to JPEG ") + path);
            log_display(QStringLiteral("convert to JPEG ") + ui->ui_comboBox_profils_image->currentText());
            p_queues->convert_jpeg(path, path, compact, ui->ui_comboBox_profils_image->currentText(), destination);
            break;
        case Kind::ImageToSend:
            log_display(QStringLiteral("transmit JPEG ") + path);
            p_queues->route_upload(path, path, destination, compact);
            break;
        case Kind::Directory:
            log_display(QStringLiteral("dir ") + path);
            p_queues->transcode_dir(path, destination, card->get_camera_id(), card->get_first_timestamp(),
                                    card->get_last_timestamp(), video_quality());
            break;
        case Kind::Other:
            logLine(QStringLiteral("[ERROR] WZTranscode display :: failed to transmit  :: ") + path);
            break;
        }
        delete_wzfile_presentation(path);
    }
    set_send_busy(false);
    if (QItemSelectionModel *selection = ui->treeView->selectionModel())
        selection->setCurrentIndex(ui->treeView->currentIndex(), QItemSelectionModel::Deselect);
}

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

QString WZ_Transcode_presentation::video_quality() const
{
    return ui->ui_comboBox_profils_video->isVisible() ? ui->ui_comboBox_profils_video->currentText() : QString();
}

void WZ_Transcode_presentation::transcode_file(QString path, QString server, QString port, QString code,
                                               QString datetime)
{
    p_queues->transcode_file(path, Destination{server, port, code}, datetime, video_quality());
}

void WZ_Transcode_presentation::transcode_dir(QString path, QString server, QString port, QString code,
                                              QString camera_id, QString first_timestamp, QString last_timestamp)
{
    p_queues->transcode_dir(path, Destination{server, port, code}, camera_id, first_timestamp, last_timestamp,
                            video_quality());
}

void WZ_Transcode_presentation::show_transcode_added(const QString &key, const QString &text)
{
    QProgressBar *bar = add_progress_row(ui->layout_progress_transcode, text);
    p_transcode_progressbar_hash.insert(key, bar);
}

void WZ_Transcode_presentation::show_transcode_failed(const QString &key)
{
    QProgressBar *bar = p_transcode_progressbar_hash.value(key);
    if (!bar)
        return;
    bar->setStyleSheet(QString::fromLatin1(kBarFailed));
    add_retry_button(bar->parentWidget(), key, &WZ_Transcode_presentation::retry_transcode);
}

void WZ_Transcode_presentation::show_transcode_retried(const QString &key, const QString &text)
{
    if (QProgressBar *bar = p_transcode_progressbar_hash.value(key)) {
        bar->setFormat(text);
        bar->setStyleSheet(QString::fromLatin1(kBarRetried));
    }
}

void WZ_Transcode_presentation::show_transcode_done(const QString &key)
{
    if (QProgressBar *bar = p_transcode_progressbar_hash.take(key))
        remove_row(ui->layout_progress_transcode, bar);
}

void WZ_Transcode_presentation::show_transcodes_stopped()
{
    p_transcode_progressbar_hash.clear();
    clear_layout(ui->layout_progress_transcode);
}

void WZ_Transcode_presentation::show_transcode_count(int waiting)
{
    ui->label_title_transcode->setText(waiting == 0 ? QStringLiteral("Transcodages")
                                                    : QStringLiteral("Transcodages en cours (")
                                                          + QString::number(waiting) + QStringLiteral(")"));
}

void WZ_Transcode_presentation::retry_transcode()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QString key = button->objectName();
    button->deleteLater();
    p_queues->retry_transcode(key);
}

void WZ_Transcode_presentation::stop_transcode()
{
    const TranscodePrompter::Question question{
        QStringLiteral("Attention"), QStringLiteral("Souhaitez-vous vraiment annuler et supprimer les transcodages ?"),
        QStringLiteral("Oui"), QStringLiteral("Non")};
    if (!TranscodePrompter::current()->confirm(question))
        return;
    p_queues->stop_transcode();
}
