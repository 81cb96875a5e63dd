/*
 * Shows the progress and the verdict of one day's integrity check in an application-modal window.
 * follow() connects the check's signals to slots that append message lines, move the bar and
 * finally write the verdict; user_stopped travels the other way when the user asks to stop. One
 * button serves for both stopping and closing, and its text tells which. The slots share total,
 * done and stopped, so the file count has to arrive before the first file begins for the
 * percentage to mean anything.
 */
#include "integritydialog.h"

#include "integritycheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kRed = QStringLiteral("color: red;");

const char kDarkStyle[] =
    "QWidget { background-color: #121212; color: #EEEEEE; }\n"
    "QLabel { color: #EEEEEE; }\n"
    "QPushButton { background-color: #2E2E2E; color: #FFFFFF; border: 1px solid #444; padding: 6px 12px; }\n"
    "QPushButton:hover { background-color: #3E3E3E; }\n"
    "QProgressBar { border: 1px solid #555; border-radius: 5px; text-align: center; font: 14px; "
    "background-color: #1E1E1E; color: white; padding-top: 3px; padding-bottom: 3px; }\n"
    "QProgressBar::chunk { background-color: #00C853; width: 20px; }\n";

const char kLightStyle[] =
    "QWidget { background-color: palette(window); color: black; }\n"
    "QLabel { color: black; }\n"
    "QPushButton { background-color: #f0f0f0; color: black; border: 1px solid #aaa; padding: 6px 12px; }\n"
    "QPushButton:hover { background-color: #e0e0e0; }\n"
    "QProgressBar { border: 1px solid grey; border-radius: 5px; text-align: center; font: 14px; "
    "background-color: rgba(255,255,255,0.2); color: black; padding-top: 3px; padding-bottom: 3px; }\n"
    "QProgressBar::chunk { background-color: gray; width: 20px; }\n";

// Set on the bar itself, so it takes precedence over the QProgressBar rules of the dialog's sheet,
// in the dark theme too.
const char kBarStyle[] =
    "QProgressBar { border: 1px solid grey; border-radius: 5px; text-align: center;color:black; font: 14px; "
    "background-color: rgba(255,255,255,0.2); padding-top:3px; padding-bottom:3px; }"
    "QProgressBar::chunk { background-color: gray; width: 20px; }";

} // namespace

IntegrityDialog::IntegrityDialog(QString recordings_root, QString day_text, QWidget *parent)
    : QDialog(parent), root(std::move(recordings_root)), day(std::move(day_text))
{
    // The dialog deletes itself once closed, so it must be created on the heap and its pointer not
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::ApplicationModal);

    // Read before the dialog's own sheet is set, so it reflects the surrounding theme. Lightness
    // runs from 0 to 255: a window colour of #121212 gives 18 and picks the dark sheet.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    setStyleSheet(QString::fromLatin1(dark ? kDarkStyle : kLightStyle));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);

    auto *title = new QLabel(QStringLiteral("Vérification d'intégrité de la journée du ") + day, this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    layout->addWidget(title);

    auto *root_label = new QLabel(QStringLiteral("[") + root + QStringLiteral("]"), this);
    root_label->setAlignment(Qt::AlignCenter);
    root_label->setStyleSheet(QStringLiteral("font: 10px;"));
    layout->addWidget(root_label);

    auto *bar_box = new QWidget(this);
    bar_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *bar_layout = new QHBoxLayout(bar_box);
    progress = new QProgressBar(bar_box);
    progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    progress->setMinimumHeight(30);
    progress->setValue(0);
    progress->setFormat(QStringLiteral("Vérification en attente ..."));
    progress->setStyleSheet(QString::fromLatin1(kBarStyle));
    bar_layout->addWidget(progress);
    layout->addWidget(bar_box);

    auto *message_box = new QWidget(this);
    message_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    messages = new QVBoxLayout(message_box);
    layout->addWidget(message_box);

    close_button = new QPushButton(QStringLiteral("Fermer"), this);
    close_button->setStyleSheet(QStringLiteral("padding: 6px 12px; font: 12px;"));
    layout->addWidget(close_button, 0, Qt::AlignCenter);
    connect(close_button, &QPushButton::clicked, this, &IntegrityDialog::handle_close_or_stop);
}

// Appends one line below the earlier ones. An empty style leaves the label to the dialog's sheet.
void IntegrityDialog::add_line(const QString &text, const QString &style)
{
    auto *label = new QLabel(text, this);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    messages->addWidget(label);
}

// Reads the texts back from the layout in display order, the state and closing labels included. A
// spacing item has no widget, so the cast gives null and it is skipped.
QStringList IntegrityDialog::lines() const
{
    QStringList out;
    for (int i = 0; i < messages->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(messages->itemAt(i)->widget()))
            out.append(label->text());
    }
    return out;
}

// The first label with exactly this text decides. An empty result means either an unstyled line or
// no such line.
QString IntegrityDialog::line_style(const QString &text) const
{
    for (int i = 0; i < messages->count(); ++i) {
        auto *label = qobject_cast<QLabel *>(messages->itemAt(i)->widget());
        if (label && label->text() == text)
            return label->styleSheet();
    }
    return QString();
}

void IntegrityDialog::is_hash_file_found(bool found)
{
    add_line(QStringLiteral("Fichier HASH trouvé : ") + (found ? QStringLiteral("OK") : QStringLiteral("ERREUR")),
             found ? QString() : kRed);
}

void IntegrityDialog::get_file_count(int count)
{
    total = count;
    // A count of 0 leaves the bar with the range 0 to 0, which Qt draws as a busy indicator;
    // end_check widens it when the check failed.
    progress->setMaximum(count);
    add_line(QStringLiteral("Nombre de fichiers à vérifier : ") + QString::number(count));
}

void IntegrityDialog::is_file_count_check(bool ok)
{
    add_line(QStringLiteral("Intégrité du compte de fichiers : ") + (ok ? QStringLiteral("OK") : QStringLiteral("ERREUR")),
             ok ? QString() : kRed);
}

// Resets the counters and the stop mark, and turns the button into the stop button.
void IntegrityDialog::start_check()
{
    done = 0;
    progress->setValue(0);
    close_button->setText(QStringLiteral("Arrêter"));
    close_button->setEnabled(true);
    stopped = false;
    // Created once and kept, so that end_check can rewrite the text in place instead of adding
    // another line.
    if (!state_label) {
        state_label = new QLabel(QStringLiteral("État de la vérification d'intégrité : EN COURS ..."), this);
        messages->addWidget(state_label);
    }
}

void IntegrityDialog::begin_check_file(QString file)
{
    // Counted at the beginning of a file, so the bar includes the one under way: with a total of
    // 4, the first file already shows 25 %.
    ++done;
    progress->setValue(done);
    // The product is formed in 64 bits because done * 100 would overflow an int from 21474837
    // files on. A total of 0 shows 0 % instead of dividing by it.
    const int percent = total <= 0 ? 0 : int(qint64(done) * 100 / total);
    progress->setFormat(QString::number(percent) + QStringLiteral(" %  [ ") + file + QStringLiteral(" ]"));
}

void IntegrityDialog::end_check_file(QString file, bool ok)
{
    // Only failures get a line; a file that passes shows in the bar alone.
    if (!ok)
        add_line(QStringLiteral("Erreur lors de la vérification du fichier : ") + file, kRed);
}

void IntegrityDialog::end_check(bool ok)
{
    QString state;
    QString text;
    QString colour;
    QString closing;
    QString extra;
    // A stop by the user wins over the verdict: whatever ok says, an interrupted check is shown
    // neither as valid nor as failed.
    if (stopped) {
        state = QStringLiteral("État de la vérification : interrompue par l'utilisateur");
        text = QStringLiteral("Vérification arrêtée");
        colour = QStringLiteral("grey");
    } else if (ok) {
        state = QStringLiteral("État de la vérification d'intégrité : OK");
        text = QStringLiteral("Intégrité validée");
        colour = QStringLiteral("green");
        closing = QStringLiteral("Vérification d'intégrité terminée et validée");
    } else {
        state = QStringLiteral("État de la vérification d'intégrité : ERREUR");
        text = QStringLiteral("Intégrité non valide");
        colour = QStringLiteral("red");
        closing = QStringLiteral("Vérification d'intégrité terminée et non conforme");
        extra = kRed;
    }

    if (stopped)
        add_line(QStringLiteral("Vérification interrompue avant la fin."),
                 QStringLiteral("font-weight: bold; color: orange;"));
    // A failure fills the bar to the end, so that red covers all of it, even when the check broke
    // off early. A range of 0 to 0 has no end to fill and is first widened to 100. A stopped check
    // keeps the bar where it stood.
    if (!stopped && !ok) {
        if (progress->maximum() == 0)
            progress->setMaximum(100);
        progress->setValue(progress->maximum());
    }
    // Still null when the check ends without having reached start_check.
    if (state_label)
        state_label->setText(state);
    progress->setFormat(text);
    // This replaces the bar's earlier sheet as a whole, which is why border and padding are
    // repeated and not just the chunk colour.
    progress->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid grey; border-radius: 5px; text-align: center; font-weight: "
                       "bold; font-size: 14px; background-color: rgba(255,255,255,0.2);padding-top:3px; "
                       "padding-bottom:3px; }QProgressBar::chunk { background-color: ")
        + colour + QStringLiteral("; width: 20px; }"));

    // A stopped check has no verdict line.
    if (!closing.isEmpty()) {
        messages->addSpacing(20);
        auto *closing_label = new QLabel(closing, this);
        closing_label->setAlignment(Qt::AlignCenter);
        closing_label->setStyleSheet(QStringLiteral("font-weight: bold;") + extra);
        messages->addWidget(closing_label);
    }

    // Brings back the closing role and enables the button again after a stop request disabled it.
    close_button->setText(QStringLiteral("Fermer"));
    close_button->setEnabled(true);
    close_button->setFocus();
}

void IntegrityDialog::handle_close_or_stop()
{
    // The text is the button's state, so this literal must stay the same as the one set in
    // start_check; otherwise a click during a check would close the dialog instead of stopping it.
    if (close_button->text() == QStringLiteral("Arrêter")) {
        // The mark and the disabled button come before the signal: a directly connected receiver
        // may lead to end_check within the emit, which reads stopped and enables the button again.
        stopped = true;
        add_line(QStringLiteral("Arrêt de la vérification demandé par l'utilisateur."), QStringLiteral("color: orange;"));
        close_button->setEnabled(false);
        emit user_stopped();
        return;
    }
    close();
}

// To be called before the check runs, since signals emitted earlier are lost. The dialog does not
// take ownership of the check; Qt drops the connections when either object is destroyed.
void IntegrityDialog::follow(IntegrityCheck *check)
{
    connect(check, &IntegrityCheck::hash_file_found, this, &IntegrityDialog::is_hash_file_found);
    connect(check, &IntegrityCheck::file_count, this, &IntegrityDialog::get_file_count);
    connect(check, &IntegrityCheck::file_count_check, this, &IntegrityDialog::is_file_count_check);
    connect(check, &IntegrityCheck::start_check, this, &IntegrityDialog::start_check);
    connect(check, &IntegrityCheck::end_check, this, &IntegrityDialog::end_check);
    connect(check, &IntegrityCheck::begin_check_file, this, &IntegrityDialog::begin_check_file);
    connect(check, &IntegrityCheck::end_check_file, this, &IntegrityDialog::end_check_file);
    connect(this, &IntegrityDialog::user_stopped, check, &IntegrityCheck::user_stop);
}
