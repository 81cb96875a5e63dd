/*
 * Builds the whole dialog in its constructor and leaves the choices in the widgets, where the
 * caller reads them. With both recordings and day folders, each day found gets a row; otherwise
 * each list that is not empty gets a ticked box. date_rows and row_days grow together, and the
 * slot for a changed camera uses a row's position in the first to find its day in the second.
 */
#include "wzfile_dialog.h"

#include "logger.h"
#include "wzdialog_date.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Gathers the four lists into the structure the other constructor takes, so both ways in build the
// same dialog. The days are worked out here because the lists come without them.
SendFolderContent content_of(const QList<QFileInfo> &videos, const QList<QFileInfo> &images,
                             const QList<QFileInfo> &wzfiles, const QList<QFileInfo> &day_folders)
{
    SendFolderContent content;
    content.videos = videos;
    content.images = images;
    content.recordings = wzfiles;
    content.day_folders = day_folders;
    if (!wzfiles.isEmpty())
        content.days = SendFolderSearch::days_of(wzfiles, day_folders);
    return content;
}
}

WZFile_dialog::WZFile_dialog(const QList<QFileInfo> &videos, const QList<QFileInfo> &images,
                             const QList<QFileInfo> &wzfiles, const QList<QFileInfo> &day_folders)
    : WZFile_dialog(content_of(videos, images, wzfiles, day_folders))
{
}

WZFile_dialog::WZFile_dialog(const SendFolderContent &content) : QDialog(nullptr)
{
    resize(200, 200);
    setMaximumWidth(200);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Plusieurs fichiers présent dans le dossier."), this));
    layout->addWidget(new QLabel(QStringLiteral("Souhaitez-vous les placer dans la file ?"), this));

    if (!content.recordings.isEmpty() && !content.day_folders.isEmpty()) {
        // Lifts the 200 px limit set above, which is too narrow for a row with a camera box and
        // two time editors.
        setMaximumWidth(QWIDGETSIZE_MAX);
        // content.days holds the day folders that exist, in the same order.
        qsizetype next = 0;
        for (const QFileInfo &folder : content.day_folders) {
            logLine(QStringLiteral("[INFO] WZFile dialog :: contruct :: wzdir          ") + folder.absoluteFilePath());
            logLine(QStringLiteral("[INFO] WZFile dialog :: contruct :: fileinfo_list_from_wz_dir size ")
                    + QString::number(content.recordings.size()));
            // Walks both lists in step. With folders A, B, C and days A, C: A matches and next
            // becomes 1, B differs from C and is skipped with next unchanged, then C matches. This
            // relies on equal order; one day out of place would block all the days after it.
            if (next >= content.days.size()
                || content.days.at(next).folder.absoluteFilePath() != folder.absoluteFilePath())
                continue;
            const SendDay &day = content.days.at(next++);
            auto *row = new WZDialog_date(this);
            row->day_checkbox->setText(folder.fileName());
            // The box is filled before the connect below, so the change signal of its first item
            // does not reach the dialog while the row is not yet in date_rows.
            for (const SendCameraPeriod &period : day.cameras)
                row->camera_combobox->addItem(period.camera);
            layout->addWidget(row);
            date_rows.append(row);
            row_days.append(day);
            connect(row, &WZDialog_date::camera_text_changed, this, &WZFile_dialog::combobox_camera_text_changed);
            // The first period is shown by a direct call, since the signal for the initial camera
            // has already passed.
            show_period(row, day.period(row->camera_combobox->currentText()));
        }
    } else {
        auto add = [&](const QList<QFileInfo> &list, const QString &kind) -> QCheckBox * {
            // The null pointer reaches the caller through the getters and means that nothing of
            // this kind was found. In the form with day rows all three stay null.
            if (list.isEmpty())
                return nullptr;
            auto *box = new QCheckBox(QString::number(list.size()) + kind, this);
            box->setChecked(true);
            layout->addWidget(box);
            return box;
        };
        wzfiles_checkbox = add(content.recordings, QStringLiteral(" fichiers korvane"));
        videos_checkbox = add(content.videos, QStringLiteral(" vidéos"));
        images_checkbox = add(content.images, QStringLiteral(" images"));
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void WZFile_dialog::show_period(WZDialog_date *row, const SendCameraPeriod &period)
{
    row->period_date = period.date;
    // An empty date clears the row's own date but leaves date_text at the last one known, which
    // may come from another row.
    if (!period.date.isEmpty())
        date_text = period.date;
    // "143005" becomes 14:30:05. Empty or malformed text gives an invalid time, and the editor
    // then keeps what it shows.
    const QTime start = QTime::fromString(period.start, QStringLiteral("HHmmss"));
    if (start.isValid())
        row->start_time_edit->setTime(start);
    const QTime end = QTime::fromString(period.end, QStringLiteral("HHmmss"));
    if (end.isValid())
        row->end_time_edit->setTime(end);
}

WZFrame WZFile_dialog::get_seek_last_frame(const QString &path)
{
    return SendFolderSearch::seek_last_frame(path);
}

// The argument is only logged; the period is looked up from the camera now selected in the row's
// box.
void WZFile_dialog::combobox_camera_text_changed(QString text)
{
    logLine(QStringLiteral("[INFO] WZFile dialog :: combobox_camera_text_changed ") + text);
    // A direct call, or a sender that is not one of the rows, gives -1 and changes nothing.
    const qsizetype at = date_rows.indexOf(qobject_cast<WZDialog_date *>(sender()));
    if (at < 0)
        return;
    WZDialog_date *row = date_rows.at(at);
    show_period(row, row_days.at(at).period(row->camera_combobox->currentText()));
}

void WZFile_dialog::wzfiles_checkbox_state_changed(int)
{
}
