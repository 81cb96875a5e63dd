#include "wzfile_dialog.h"

#include "logger.h"
#include "recordinglayout.h"
#include "wzdialog_date.h"
#include "wztranscodeseek.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Whether a recording file lies in the day folder named day (day/HHmmss/file,
// or straight in it); an empty day takes every file.
bool in_day(const QFileInfo &file, const QString &day)
{
    if (day.isEmpty())
        return true;
    QDir folder = file.absoluteDir();
    if (folder.dirName() == day)
        return true;
    return folder.cdUp() && folder.dirName() == day;
}

QString camera_of(const QString &file_name)
{
    const int cut = file_name.indexOf(QLatin1Char('_'));
    return cut < 0 ? QString() : file_name.left(cut);
}
}

WZFile_dialog::WZFile_dialog(const QList<QFileInfo> &videos, const QList<QFileInfo> &images,
                             const QList<QFileInfo> &wzfiles, const QList<QFileInfo> &day_folders)
    : QDialog(nullptr), fileinfo_list_from_wz_dir(wzfiles)
{
    resize(200, 200);
    setMaximumWidth(200);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Plusieurs fichiers présent dans le dossier."), this));
    layout->addWidget(new QLabel(QStringLiteral("Souhaitez-vous les placer dans la file ?"), this));

    if (!wzfiles.isEmpty() && !day_folders.isEmpty()) {
        setMaximumWidth(QWIDGETSIZE_MAX);
        for (const QFileInfo &folder : day_folders) {
            logLine(QStringLiteral("[INFO] WZFile dialog :: contruct :: wzdir          ") + folder.absoluteFilePath());
            logLine(QStringLiteral("[INFO] WZFile dialog :: contruct :: fileinfo_list_from_wz_dir size ")
                    + QString::number(wzfiles.size()));
            if (!folder.isDir())
                continue;
            auto *row = new WZDialog_date(this);
            row->day_checkbox->setText(folder.fileName());
            get_cameras_information_from_wzfiles(wzfiles, row->camera_combobox, folder.fileName());
            layout->addWidget(row);
            date_rows.append(row);
            connect(row, &WZDialog_date::camera_text_changed, this, &WZFile_dialog::combobox_camera_text_changed);
            set_duration_from_wzfiles(wzfiles, row->camera_combobox->currentText(), row, folder.fileName());
        }
    } else {
        auto add = [&](const QList<QFileInfo> &list, const QString &kind) -> QCheckBox * {
            if (list.isEmpty())
                return nullptr;
            auto *box = new QCheckBox(QString::number(list.size()) + kind, this);
            box->setChecked(true);
            layout->addWidget(box);
            return box;
        };
        wzfiles_checkbox = add(wzfiles, QStringLiteral(" fichiers korvane"));
        videos_checkbox = add(videos, QStringLiteral(" vidéos"));
        images_checkbox = add(images, QStringLiteral(" images"));
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void WZFile_dialog::get_cameras_information_from_wzfiles(const QList<QFileInfo> &files, QComboBox *combo,
                                                         const QString &day)
{
    logText("[INFO] WZFile dialog ::get_cameras_information_from_wzfiles");
    QStringList cameras;
    for (const QFileInfo &file : files) {
        logLine(QStringLiteral("[INFO] WZFile dialog ::get_cameras_information_from_wzfiles :: filename ")
                + file.absoluteFilePath());
        if (!in_day(file, day))
            continue;
        if (!file.fileName().contains(QLatin1Char('_')))
            continue;
        const QString camera = camera_of(file.fileName());
        if (!cameras.contains(camera))
            cameras.append(camera);
    }
    if (combo->count() > 0)
        combo->clear();
    combo->addItems(cameras);
}

void WZFile_dialog::set_duration_from_wzfiles(const QList<QFileInfo> &files, const QString &camera,
                                              WZDialog_date *row, const QString &day)
{
    logLine(QStringLiteral("[INFO] WZFile dialog ::set_duration_from_wzfiles : fileinfos_list size         ")
            + QString::number(files.size()));
    auto candidate = [&](const QFileInfo &file) {
        if (!in_day(file, day) || RecordingLayout::file_kind(file.fileName()) != RecordingLayout::FileKind::Video)
            return false;
        return file.fileName().split(QLatin1Char('_')).first() == camera;
    };

    QString first_text;
    for (const QFileInfo &file : files) {
        logLine(QStringLiteral("[INFO] WZFile dialog ::set_duration_from_wzfiles : check filename          ")
                + file.fileName());
        if (!candidate(file))
            continue;
        const QStringList parts = file.fileName().split(QLatin1Char('_'));
        if (parts.size() < 3)
            continue; // no start time in a short name
        first_text = parts.at(2).section(QLatin1Char('.'), 0, 0);
        break;
    }

    QString last_text;
    QString day_text;
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        if (!candidate(*it))
            continue;
        const WZFrame frame = get_seek_last_frame(RecordingLayout::seek_path(it->filePath()));
        const QDateTime time = QDateTime::fromString(frame.get_timestamp(), QStringLiteral("yyyyMMddHHmmsszzz"));
        last_text = time.toString(QStringLiteral("HHmmss"));
        day_text = time.toString(QStringLiteral("yyyyMMdd"));
        if (!last_text.isEmpty())
            break;
    }

    logLine(QStringLiteral("[INFO] WZFile dialog ::set_duration_from_wzfiles : first timestamp         ") + first_text);
    logLine(QStringLiteral("[INFO] WZFile dialog ::set_duration_from_wzfiles : last timestamp          ") + last_text);
    row->period_date = day_text;
    if (!day_text.isEmpty())
        date_text = day_text;
    const QTime start = QTime::fromString(first_text, QStringLiteral("HHmmss"));
    if (start.isValid())
        row->start_time_edit->setTime(start);
    const QTime end = QTime::fromString(last_text, QStringLiteral("HHmmss"));
    if (end.isValid())
        row->end_time_edit->setTime(end);
}

WZFrame WZFile_dialog::get_seek_last_frame(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        logLine(QStringLiteral("[ERROR] WZFile dialog :: get_seek_last_frame :: Error Opening Seek File ") + path);
        return WZTranscodeSeek::empty_frame(-1);
    }
    logLine(QStringLiteral("[INFO] WZFile dialog :: get_seek_last_frame:: Read Seek file :") + path);
    bool opened = false;
    const WZFrame frame = WZTranscodeSeek::last_frame(path, &opened);
    if (!opened)
        logLine(QStringLiteral("[ERROR] WZFile dialog :: get_seek_last_frame :: Error Opening Seek File ") + path);
    return frame;
}

void WZFile_dialog::combobox_camera_text_changed(QString text)
{
    logLine(QStringLiteral("[INFO] WZFile dialog :: combobox_camera_text_changed ") + text);
    auto *row = qobject_cast<WZDialog_date *>(sender());
    if (!row)
        return;
    set_duration_from_wzfiles(fileinfo_list_from_wz_dir, row->camera_combobox->currentText(), row,
                              row->day_checkbox->text());
}

void WZFile_dialog::wzfiles_checkbox_state_changed(int)
{
}
