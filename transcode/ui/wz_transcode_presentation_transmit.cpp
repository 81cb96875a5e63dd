// The transmission panel of the transcode window, and the rows of both panels.
#include "wz_transcode_presentation.h"

#include "transcodeprompter.h"
#include "wz_transcode_presentation_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Each sheet marks one state of a row. The chunk rule colours the filled part and the plain
// QProgressBar rule the part behind it. setStyleSheet() replaces the whole previous sheet, so a
// retried bar loses the red of its failure without any reset.
const char kBarFinished[] = "QProgressBar::chunk { background-color: gray; width: 20px; }";
const char kBarFailed[] =
    "QProgressBar::chunk { background-color: red; width: 20px; } QProgressBar {background-color: rgba(255,0,0,0.5); }";
const char kBarRetried[] = "QProgressBar::chunk { background-color: gray; width: 20px; } QProgressBar "
                           "{background-color: rgba(255,255,255,0.2); }";
const char kBarRefused[] = "QProgressBar { background-color: red; }";
}

// Appends a row with one bar and returns the bar, which is the handle to the whole row. The bar
// must stay a direct child of the row widget: remove_row() and show_upload_failed() find the row
// again through bar->parentWidget().
QProgressBar *WZ_Transcode_presentation::add_progress_row(QVBoxLayout *layout, const QString &format)
{
    // Created without a parent; addWidget() below hands the row to the widget that owns the
    // layout.
    auto *row = new QWidget;
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *row_layout = new QHBoxLayout(row);
    auto *bar = new QProgressBar(row);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    bar->setFormat(format);
    bar->setMinimumHeight(30);
    bar->setValue(0);
    row_layout->addWidget(bar);
    QLayoutItem *spacer = nullptr;
    // A trailing spacer pushes the rows to the top, so it has to stay last. It is taken out before
    // the insertion and put back after it: [A, spacer] becomes [A, B, spacer]. takeAt() passes
    // ownership to this method, and addItem() gives it back to the layout.
    if (layout->count() > 0 && layout->itemAt(layout->count() - 1)->spacerItem())
        spacer = layout->takeAt(layout->count() - 1);
    layout->addWidget(row, 0, Qt::AlignTop);
    if (spacer)
        layout->addItem(spacer);
    return bar;
}

// Adds the button beside the bar, in the layout that add_progress_row() gave the row. The slot is
// a parameter, so one helper can serve different kinds of job.
void WZ_Transcode_presentation::add_retry_button(QWidget *row, const QString &key,
                                                 void (WZ_Transcode_presentation::*slot)())
{
    if (!row || !row->layout())
        return;
    auto *button = new QPushButton(QStringLiteral("Recommencer"), row);
    // The clicked signal carries no file key, so the key travels as the object name;
    // retry_transmit() reads it back from sender().
    button->setObjectName(key);
    button->setStyleSheet(QStringLiteral("font: 14px;"));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(button, &QPushButton::clicked, this, slot);
    row->layout()->addWidget(button);
}

// Expects a bar made by add_progress_row(), not null. The row leaves the layout at once but is
// deleted, with the bar and any button in it, when control is back in the event loop. The caller
// must drop the bar from its hash, or a later signal would reach a deleted widget.
void WZ_Transcode_presentation::remove_row(QVBoxLayout *layout, QProgressBar *bar)
{
    QWidget *row = bar->parentWidget();
    layout->removeWidget(row);
    layout->invalidate();
    row->deleteLater();
}

void WZ_Transcode_presentation::clear_layout(QVBoxLayout *layout)
{
    // Every row goes; the spacer stays last for the next one.
    for (int i = layout->count() - 1; i >= 0; --i) {
        // Going from the last index down keeps the indexes still to visit valid after takeAt().
        // Deleting the layout item does not delete its widget, hence the separate deleteLater().
        if (QWidget *widget = layout->itemAt(i)->widget()) {
            delete layout->takeAt(i);
            widget->deleteLater();
        }
    }
    layout->invalidate();
}

// Wires the signals of the queues to the rows. To be called once per window, as a second call
// would double every connection.
void WZ_Transcode_presentation::connect_engine()
{
    WZ_Transcode_queues *q = p_queues;
    // The lambda holds a bare this, so the queues must not call it once the window is gone.
    q->set_form_destination([this] { return resolve_form_destination(false); });

    connect(q, &WZ_Transcode_queues::transcode_added, this, &WZ_Transcode_presentation::show_transcode_added);
    // value() gives a null pointer for an unknown key, so progress that arrives for a row already
    // removed is dropped. The other progress lambdas rely on the same test.
    connect(q, &WZ_Transcode_queues::transcode_progress, this, [this](const QString &key, int frames) {
        if (QProgressBar *bar = p_transcode_progressbar_hash.value(key))
            bar->setValue(frames);
    });
    connect(q, &WZ_Transcode_queues::transcode_progress_maximum, this, [this](const QString &key, int maximum) {
        if (QProgressBar *bar = p_transcode_progressbar_hash.value(key))
            bar->setMaximum(maximum);
    });
    connect(q, &WZ_Transcode_queues::transcode_progress_text, this, [this](const QString &key, const QString &text) {
        if (QProgressBar *bar = p_transcode_progressbar_hash.value(key))
            bar->setFormat(text);
    });
    connect(q, &WZ_Transcode_queues::transcode_failed, this, &WZ_Transcode_presentation::show_transcode_failed);
    connect(q, &WZ_Transcode_queues::transcode_retried, this, &WZ_Transcode_presentation::show_transcode_retried);
    connect(q, &WZ_Transcode_queues::transcode_done, this, &WZ_Transcode_presentation::show_transcode_done);
    connect(q, &WZ_Transcode_queues::transcodes_stopped, this, &WZ_Transcode_presentation::show_transcodes_stopped);
    connect(q, &WZ_Transcode_queues::transcode_count, this, &WZ_Transcode_presentation::show_transcode_count);

    connect(q, &WZ_Transcode_queues::upload_added, this, &WZ_Transcode_presentation::show_upload_added);
    connect(q, &WZ_Transcode_queues::upload_progress, this, [this](const QString &key, int value) {
        if (QProgressBar *bar = p_transmit_progressbar_hash.value(key))
            bar->setValue(value);
    });
    connect(q, &WZ_Transcode_queues::upload_progress_maximum, this, [this](const QString &key, int maximum) {
        if (QProgressBar *bar = p_transmit_progressbar_hash.value(key))
            bar->setMaximum(maximum);
    });
    connect(q, &WZ_Transcode_queues::upload_progress_text, this, [this](const QString &key, const QString &text) {
        if (QProgressBar *bar = p_transmit_progressbar_hash.value(key))
            bar->setFormat(text);
    });
    connect(q, &WZ_Transcode_queues::upload_refused, this, &WZ_Transcode_presentation::show_upload_refused);
    connect(q, &WZ_Transcode_queues::upload_done, this, &WZ_Transcode_presentation::show_upload_done);
    connect(q, &WZ_Transcode_queues::upload_failed, this, &WZ_Transcode_presentation::show_upload_failed);
    connect(q, &WZ_Transcode_queues::upload_retried, this, &WZ_Transcode_presentation::show_upload_retried);
    connect(q, &WZ_Transcode_queues::uploads_stopped, this, &WZ_Transcode_presentation::show_uploads_stopped);
    connect(q, &WZ_Transcode_queues::upload_count, this, &WZ_Transcode_presentation::show_upload_count);

    // Shown from the event loop, never from inside a step of the queues.
    connect(q, &WZ_Transcode_queues::journal_failed, this, &WZ_Transcode_presentation::display_error_message,
            Qt::QueuedConnection);
}

void WZ_Transcode_presentation::show_upload_added(const QString &key, const QString &text)
{
    // An earlier upload of the same file gives its row to this one.
    if (QProgressBar *old = p_transmit_progressbar_hash.take(key))
        remove_row(ui->layout_progress_transmit, old);
    // The new row goes to the end of the list, even when it replaces an older one higher up. The
    // hash holds one bar per key.
    p_transmit_progressbar_hash.insert(key, add_progress_row(ui->layout_progress_transmit, text));
}

// The row stays in the list as a notice, and unlike a failed upload it gets no retry button.
void WZ_Transcode_presentation::show_upload_refused(const QString &key)
{
    if (QProgressBar *bar = p_transmit_progressbar_hash.value(key))
        bar->setStyleSheet(QString::fromLatin1(kBarRefused));
}

void WZ_Transcode_presentation::show_upload_done(const QString &key)
{
    if (QProgressBar *bar = p_transmit_progressbar_hash.value(key)) {
        bar->setValue(100);
        bar->setStyleSheet(QString::fromLatin1(kBarFinished));
    }
}

// Keeps the bar in the hash, so that a retry under the same key goes on in the same row.
void WZ_Transcode_presentation::show_upload_failed(const QString &key)
{
    QProgressBar *bar = p_transmit_progressbar_hash.value(key);
    if (!bar)
        return;
    bar->setStyleSheet(QString::fromLatin1(kBarFailed));
    add_retry_button(bar->parentWidget(), key, &WZ_Transcode_presentation::retry_transmit);
}

// Reuses the failed row. Its button is already on its way out, since retry_transmit() schedules
// the deletion before it calls the queues.
void WZ_Transcode_presentation::show_upload_retried(const QString &key, const QString &text)
{
    if (QProgressBar *bar = p_transmit_progressbar_hash.value(key)) {
        bar->setFormat(text);
        bar->setStyleSheet(QString::fromLatin1(kBarRetried));
    }
}

void WZ_Transcode_presentation::show_uploads_stopped()
{
    // The hash must be emptied along with the rows, as its pointers would dangle once the deferred
    // deletions run.
    p_transmit_progressbar_hash.clear();
    clear_layout(ui->layout_progress_transmit);
}

// With 0 waiting the title stands alone; with 3 it reads "Transmissions en cours (3)".
void WZ_Transcode_presentation::show_upload_count(int waiting)
{
    ui->label_title_transmission->setText(waiting == 0 ? QStringLiteral("Transmissions")
                                                       : QStringLiteral("Transmissions en cours (")
                                                             + QString::number(waiting) + QStringLiteral(")"));
}

// Works only as the slot of a button: sender() is null on a direct call, which then does nothing.
void WZ_Transcode_presentation::retry_transmit()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QString key = button->objectName();
    // The click is still being delivered by this very button, so it cannot be deleted on the spot.
    // Removing it also prevents a second retry from the same failure.
    button->deleteLater();
    p_queues->retry_transmit(key);
}

// The queues own the paused state and return the new one; the label names the action the next
// click will take.
void WZ_Transcode_presentation::pause_transmit()
{
    const bool paused = p_queues->pause_transmit();
    ui->button_pause_transmit->setText(paused ? QStringLiteral("Reprendre") : QStringLiteral("Mettre en pause"));
}

void WZ_Transcode_presentation::stop_transmit()
{
    const TranscodePrompter::Question question{
        QStringLiteral("Attention"), QStringLiteral("Souhaitez-vous vraiment annuler et supprimer les transmissions ?"),
        QStringLiteral("Oui"), QStringLiteral("Non")};
    // Only "Oui" stops: Escape or a closed box leaves everything as it is.
    if (!TranscodePrompter::current()->confirm(question))
        return;
    // The button is disabled while the queues stop and gets its own text back afterwards. Both
    // changes must be undone together if a new return is added in between.
    ui->button_stop_transmit->setEnabled(false);
    ui->button_stop_transmit->setText(QStringLiteral("Chargement en cours ..."));
    p_queues->stop_transmit();
    ui->button_stop_transmit->setText(QStringLiteral("Annuler et supprimer les transmissions"));
    ui->button_stop_transmit->setEnabled(true);
}
