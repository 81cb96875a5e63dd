/*
 * Builds one card of a list in one of two forms and lets its user ask for its removal. Each
 * constructor creates the grid and fills columns 0 and 1, a name with either a date editor or a
 * fixed period text; finish() then adds the delete button in column 2 and the settings both forms
 * share. The card does not remove itself: after a confirmation it emits the path, and the receiver
 * acts on it.
 */
#include "wzfile_presentation_widget.h"

#include "logger.h"
#include "sendfiletime.h"
#include "transcodeprompter.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const char *const k_datetime_style =
    "QDateTimeEdit {   width: 175px;   height: 25px;   padding: .25rem .5rem;   line-height: 1.5px;   color: #fff;"
    "   background-color: rgba(255,255,255,0.05);   background-clip: padding-box;"
    "   border: 1px solid rgba(255,255,255,0.5);   border-radius: .25rem;}"
    "QDateTimeEdit::up-button {    image: url(:/imgs/arrow_up_white.png);}"
    "QDateTimeEdit::down-button {    image: url(:/imgs/arrow_down_white.png);}";

const char *const k_delete_style =
    "QPushButton {   border: 0px solid #8f8f91;   border-radius: 6px;   margin-top: 8px;"
    "   background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
    "                                   stop: 0 #f6f7fa, stop: 1 #dadbde);   min-width: 10px;   max-width: 10px;}";

// Label widths below zero would mean nothing: a too narrow list gives 0.
int label_width(int width, int taken)
{
    return qMax(0, width - taken);
}

// File and camera names come from outside, and a QLabel guesses the format by default: a name
// holding "<b>" would be rendered as markup. The format is set before the text so that the guess
// is never made.
QLabel *plain_label(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}
}

WZFile_presentation_widget::WZFile_presentation_widget(const QFileInfo &file, int width, QWidget *parent)
    : QWidget(parent), fileinfo(file)
{
    logLine(QStringLiteral("[INFO] WZFile Presentation :: width()  ") + QString::number(width));
    logLine(QStringLiteral("[INFO] WZFile Presentation :: filename_width  ") + QString::number(width - 275));
    grid = new QGridLayout(this);
    name_label = plain_label(file.fileName(), this);
    // The date editor's 175 px and the delete button take the rest.
    name_label->setMinimumWidth(label_width(width, 275));
    // Equal minimum and maximum fix the width, which keeps the editors of cards built with the
    // same width in one column. A width of 600 gives 325, and 200 gives 0.
    name_label->setMaximumWidth(label_width(width, 275));

    datetime_edit = new QDateTimeEdit(this);
    datetime_edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // 150 px cuts the seconds off at the tab's 14 px font.
    datetime_edit->setMinimumWidth(175);
    datetime_edit->setMaximumWidth(175);

    const QString time_text = SendFileTime::recorded_time(file);
    // No recorded time means the file's modification time is shown instead. A time that is present
    // but cannot be parsed is only logged.
    if (time_text.isEmpty()) {
        datetime_edit->setDateTime(file.lastModified());
    } else {
        // The pattern asks for seventeen digits, milliseconds included, although the editor
        // displays whole seconds.
        const QDateTime time = QDateTime::fromString(time_text, QStringLiteral("yyyyMMddHHmmsszzz"));
        if (time.isValid()) {
            logLine(QStringLiteral("[INFO] WZFile Presentation :: check datetime :: set new datetime for JPEG ")
                    + time_text);
            datetime_edit->setDateTime(time);
        } else {
            logLine(QStringLiteral("[ERROR] WZFile Presentation :: check datetime :: ") + time_text
                    + QStringLiteral(" not valid"));
        }
    }
    datetime_edit->setStyleSheet(QString::fromLatin1(k_datetime_style));

    grid->addWidget(name_label, 0, 0);
    grid->addWidget(datetime_edit, 0, 1);
    finish();
}

// The card of one camera in a day folder. It has no date editor, so get_datetime_edit() returns
// null, and fileinfo is the folder rather than a file.
WZFile_presentation_widget::WZFile_presentation_widget(const QFileInfo &folder, const QString &camera,
                                                       const QString &first_timestamp, const QString &last_timestamp,
                                                       int width, QWidget *parent)
    : QWidget(parent), fileinfo(folder), m_first_timestamp(first_timestamp), m_last_timestamp(last_timestamp),
      m_camera(camera)
{
    grid = new QGridLayout(this);
    name_label = plain_label(QStringLiteral("Camera ") + camera, this);
    name_label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    name_label->setMinimumWidth(label_width(width, 320));
    name_label->setMaximumWidth(label_width(width, 320));
    grid->addWidget(name_label, 0, 0);

    logLine(QStringLiteral("[INFO] WZFile Presentation :: m_first_timestamp : ") + m_first_timestamp);
    // Both stamps are fourteen digits. Ends of 08:30:00 and 09:15:00 show as "08:30:00-09:15:00"
    // after the date, which is taken from the start alone. A stamp that does not parse leaves its
    // part of the text empty.
    const QDateTime start = QDateTime::fromString(m_first_timestamp, QStringLiteral("yyyyMMddHHmmss"));
    const QDateTime end = QDateTime::fromString(m_last_timestamp, QStringLiteral("yyyyMMddHHmmss"));
    period_label = plain_label(QStringLiteral("[ ") + start.toString(QStringLiteral("yyyy-MM-dd"))
                                   + QStringLiteral(" / ") + start.toString(QStringLiteral("HH:mm:ss"))
                                   + QStringLiteral("-") + end.toString(QStringLiteral("HH:mm:ss"))
                                   + QStringLiteral(" ]"),
                               this);
    // At least 220 px; the rest of the row too, so the end time is never cut.
    period_label->setMinimumWidth(220);
    grid->addWidget(period_label, 0, 1);
    finish();
}

// Must run last in a constructor: it needs the grid to exist and fileinfo to be set.
void WZFile_presentation_widget::finish()
{
    delete_button = new QPushButton(this);
    delete_button->setIcon(QIcon(QStringLiteral(":/imgs/close-black-solid.png")));
    delete_button->setText(QString());
    delete_button->setStyleSheet(QString::fromLatin1(k_delete_style));
    connect(delete_button, &QPushButton::clicked, this, &WZFile_presentation_widget::delete_current);
    grid->addWidget(delete_button, 0, 2);
    // Ties the widget's smallest and largest size to those of its layout, so the card cannot be
    // squeezed below its contents.
    grid->setSizeConstraint(QLayout::SetMinAndMaxSize);
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Stores the path on the widget itself, where windowFilePath() gives it back without a cast to
    // this class.
    setWindowFilePath(fileinfo.absoluteFilePath());
}

// Emits only after a yes; neither the card nor the file is touched here.
void WZFile_presentation_widget::delete_current()
{
    logText("[INFO] WZFile Presentation :: clicked delete_current");
    TranscodePrompter::Question question;
    question.title = tr("Attention");
    question.text = tr("Confirmer la suppression ?");
    question.yesText = tr("Oui");
    question.noText = tr("Non");
    if (TranscodePrompter::current()->confirm(question))
        emit delete_wzfile_presentation(fileinfo.absoluteFilePath());
}

WZFrame WZFile_presentation_widget::get_seek_first_frame(const QString &path)
{
    return SendFileTime::seek_first_frame(path);
}
