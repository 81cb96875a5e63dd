#include "reporterwidget.h"

#include "detaildialog.h"
#include "dumpsender.h"
#include "http_singleton.h"
#include "reporterprompter.h"
#include "ui_reporterwidget.h"
#include "updaterules.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Keeps an open form in front of the program's windows that show after it (a
// main window, its video windows, the banner), as a window manager keeps an
// on-top window, and gives it the focus over the first of them. Dialogs and
// popups that open later stay above it.
class KeepInFront : public QObject
{
public:
    explicit KeepInFront(QWidget *form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget == m_form || !widget->isWindow() || (type != Qt::Window && type != Qt::Tool))
            return false;
        // The show event comes before the window is on the screen.
        const bool focus = !m_focused;
        m_focused = true;
        QTimer::singleShot(0, m_form, [form = m_form, focus] {
            form->raise();
            if (focus)
                form->activateWindow();
        });
        return false;
    }

private:
    QWidget *m_form;
    bool m_focused = false;
};

const char kButtonRules[] =
    "QPushButton { background: #2A2A2A; color: #E0E0E0; border: 1px solid #3A3A3A; border-radius: 6px;"
    " font-size: 13px; font-weight: 500; padding: 7px 14px; }"
    "QPushButton:hover { background: #333333; border: 1px solid #2196F3; color: #FFFFFF; }"
    "QPushButton:pressed { background: #2A2A2A; }";

const char kRedOutline[] =
    "QPushButton { background: transparent; color: #E53935; border: 1px solid #E53935; border-radius: 6px;"
    " font-size: 13px; font-weight: 500; padding: 7px 14px; }"
    "QPushButton:hover { background: #B71C1C; color: #FFFFFF; border: 1px solid #B71C1C; }"
    "QPushButton:pressed { background: #8F1616; border: 1px solid #8F1616; }";

class BoxPrompter : public ReporterPrompter
{
public:
    void warn(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box.setStyleSheet(ReporterWidget::messageBoxStyle());
        box.exec();
    }
    bool confirmDelete(QWidget *parent, const QString &title, const QString &text, const QString &informative) override
    {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
        box.setInformativeText(informative);
        box.setStyleSheet(ReporterWidget::messageBoxStyle());
        QPushButton *remove = box.addButton(QCoreApplication::translate("ReporterWidget", "Supprimer"),
                                            QMessageBox::DestructiveRole);
        remove->setStyleSheet(QStringLiteral(
            "QPushButton { background: transparent; color: #E53935; border: 1px solid #E53935; border-radius: 6px;"
            " padding: 6px 16px; min-width: 80px; font-weight: 500; }"
            "QPushButton:hover { background: #B71C1C; color: #FFFFFF; border: 1px solid #B71C1C; }"));
        QPushButton *cancel =
            box.addButton(QCoreApplication::translate("ReporterWidget", "Annuler"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.exec();
        return box.clickedButton() == remove;
    }
    void inform(const QString &title, const QString &text, bool ok) override
    {
        auto *box = new QMessageBox(ok ? QMessageBox::Information : QMessageBox::Warning, title, text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box->setModal(false);
        box->setStyleSheet(ReporterWidget::messageBoxStyle());
        box->show();
    }
};

// The word on the report once its answer came; the form is gone by then.
void tellOutcome(const DumpSender::Outcome &outcome)
{
    ReporterPrompter::current()->inform(outcome.title(), outcome.text(), outcome.sent);
}

ReporterPrompter *g_prompter = nullptr;

} // namespace

ReporterPrompter *ReporterPrompter::current()
{
    static BoxPrompter boxes;
    return g_prompter ? g_prompter : &boxes;
}

void ReporterPrompter::install(ReporterPrompter *prompter)
{
    g_prompter = prompter;
}

QString ReporterWidget::messageBoxStyle()
{
    return QStringLiteral(
        "QMessageBox { background: #262626; }"
        "QMessageBox QLabel { color: #FFFFFF; background: transparent; }"
        "QMessageBox QPushButton { background: #2A2A2A; color: #E0E0E0; border: 1px solid #3A3A3A; border-radius: 6px;"
        " padding: 6px 16px; min-width: 80px; font-weight: 500; }"
        "QMessageBox QPushButton:hover { background: #333333; border: 1px solid #2196F3; color: #FFFFFF; }");
}

ReporterWidget::ReporterWidget(const QString &dumpFileName, const QString &dumpPath, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_ReporterWidget>())
{
    m_ui->setupUi(this);
    applyStyle();
    connect(m_ui->restartButton, &QPushButton::clicked, this, &ReporterWidget::sendReport);
    connect(m_ui->quitButton, &QPushButton::clicked, this, &ReporterWidget::discardReport);
    connect(m_ui->detailButton, &QPushButton::clicked, this, &ReporterWidget::showDetails);
    connect(m_ui->commentTextEdit, &QTextEdit::textChanged, this, &ReporterWidget::onCommentEdited);
    connect(m_ui->emailLineEdit, &QLineEdit::textEdited, this, &ReporterWidget::emailAdressChanged);
    m_dumpFileName = dumpFileName;
    m_dumpPath = dumpPath;
    applyMode();
}

ReporterWidget::~ReporterWidget() = default;

void ReporterWidget::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

void ReporterWidget::applyStyle()
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QDialog#ReporterWidget { background: #262626; font-family: 'Public Sans'; }"
                                 "QLabel { background: transparent; color: #FFFFFF; }"
                                 "QLineEdit, QTextEdit { background: #1F1F1F; color: #FFFFFF; border: 1px solid #555555;"
                                 " border-radius: 6px; padding: 5px 10px; }"
                                 "QLineEdit:focus, QTextEdit:focus { border: 1px solid #2196F3; }")
                  + QLatin1String(kButtonRules)
                  + QStringLiteral("QPushButton#restartButton { background: #1976D2; color: #FFFFFF; border: 0px; }"
                                   "QPushButton#restartButton:hover { background: #2196F3; border: 0px; }"
                                   "QPushButton#restartButton:pressed { background: #1565C0; border: 0px; }"
                                   "QLabel#requiredHintLabel { color: #787878; }"
                                   "QLabel#subtitleLabel { color: #B0B0B0; }"
                                   "QLabel#crashdateLabel { color: #B0B0B0; }"
                                   "QLabel#descriptionHintLabel { color: #B0B0B0; }"));
    for (QWidget *field : {static_cast<QWidget *>(m_ui->emailLineEdit), static_cast<QWidget *>(m_ui->commentTextEdit)}) {
        QPalette palette = field->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::PlaceholderText, QColor(0x77, 0x77, 0x77));
        field->setPalette(palette);
    }
    setMinimumSize(440, 520);
    m_ui->label_3->setBuddy(m_ui->emailLineEdit);
    m_ui->emailLineEdit->setAccessibleName(tr("Adresse e-mail"));
    m_ui->commentTextEdit->setAccessibleName(tr("Description du problème"));
}

QString ReporterWidget::dumpDate() const
{
    return QFileInfo(m_dumpPath).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void ReporterWidget::applyMode()
{
    if (!m_dumpPath.isEmpty()) {
        m_ui->crashdateLabel->setText(tr("Date de l'incident : ") + dumpDate());
        m_ui->descriptionHintLabel->setText(
            tr("Par exemple : ouverture d'une caméra, export vidéo, lecture d'un enregistrement…"));
        m_ui->quitButton->setStyleSheet(QLatin1String(kRedOutline));
        return;
    }
    setWindowTitle(tr("Lumora — Envoi des journaux"));
    m_ui->mainWidgetTopLabel->setText(tr("Envoyer les journaux au support"));
    m_ui->subtitleLabel->setText(tr("Vous allez transmettre les journaux de l'application au support technique."));
    m_ui->crashdateLabel->hide();
    m_ui->descriptionHintLabel->setText(tr("Ces informations aident le support à diagnostiquer votre problème."));
    m_ui->commentTextEdit->setPlaceholderText(tr("Décrivez le problème rencontré."));
    m_ui->quitButton->setText(tr("Annuler"));
    m_ui->quitButton->setStyleSheet(QLatin1String(kButtonRules));
}

void ReporterWidget::onCommentEdited()
{
    m_descriptionEdited = true;
    emit commentChanged(m_ui->commentTextEdit->toPlainText());
}

void ReporterWidget::sendReport()
{
    if (!m_descriptionEdited) {
        ReporterPrompter::current()->warn(
            this, tr("Description manquante"),
            tr("Décrivez brièvement ce que vous faisiez au moment du plantage avant d'envoyer."));
        m_ui->commentTextEdit->setFocus();
        return;
    }
    const QString email = m_ui->emailLineEdit->text();
    if (email.isEmpty()) {
        ReporterPrompter::current()->warn(this, tr("Adresse e-mail manquante"),
                                          tr("Indiquez une adresse e-mail pour que le support puisse vous recontacter."));
        m_ui->emailLineEdit->setFocus();
        return;
    }
    auto *sender = new DumpSender(nullptr);
    sender->setComment(m_ui->commentTextEdit->toPlainText());
    sender->setEmail(email);
    connect(sender, &DumpSender::reportFinished, sender, [sender] { tellOutcome(sender->outcome()); });
    sender->sendReport(m_dumpPath);
    accept();
}

void ReporterWidget::discardReport()
{
    if (m_dumpPath.isEmpty()) {
        reject();
        return;
    }
    if (!ReporterPrompter::current()->confirmDelete(
            this, tr("Supprimer le rapport ?"),
            tr("Ce rapport de plantage sera définitivement supprimé et l'incident ne sera pas transmis au support."),
            tr("Voulez-vous vraiment continuer ?")))
        return;
    DumpSender sender;
    sender.removeDump(m_dumpPath);
    reject();
}

void ReporterWidget::showDetails()
{
    if (!m_details) {
        m_details = new DetailDialog(this);
        m_details->setWindowTitle(tr("Détails du rapport"));
        QString text = tr("Les informations suivantes seront envoyées:") + QStringLiteral("\n\n");
        text += tr("Système : %1").arg(DumpSender::osText()) + QLatin1Char('\n');
        text += tr("Nom produit : %1").arg(Http_singleton::product_name()) + QLatin1Char('\n');
        text += tr("Version : %1").arg(Http_singleton::app_version()) + QLatin1Char('\n');
        if (!m_dumpPath.isEmpty())
            text += tr("Date de l'incident : %1").arg(dumpDate()) + QLatin1Char('\n');
        if (!m_ui->emailLineEdit->text().isEmpty())
            text += tr("Adresse e-mail : %1").arg(m_ui->emailLineEdit->text()) + QLatin1Char('\n');
        if (m_descriptionEdited)
            text += tr("Commentaires : %1").arg(m_ui->commentTextEdit->toPlainText()) + QLatin1Char('\n');
        const QList<DumpSender::ReportFile> files = DumpSender::reportFiles(m_dumpPath);
        text += files.isEmpty() ? tr("Fichiers envoyés : aucun") + QLatin1Char('\n')
                                : tr("Fichiers envoyés :") + QLatin1Char('\n');
        for (const DumpSender::ReportFile &file : files) {
            QString size = UpdateRules::formatByteSize(file.size);
            if (!file.refusal.isEmpty())
                size += QStringLiteral(", ") + file.refusal;
            text += QStringLiteral("  %1 (%2)").arg(QDir::toNativeSeparators(file.path), size) + QLatin1Char('\n');
        }
        m_details->setText(text);
    }
    if (m_details->isVisible())
        m_details->showNormal();
    else
        m_details->show();
}

void ReporterWidget::open_form(const QString &dumpFileName, const QString &dumpPath)
{
    auto *form = new ReporterWidget(dumpFileName, dumpPath, nullptr);
    form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form->setModal(false);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The crash scan opens the form while a main window is being built: that
    // window, and the video windows over its page, show afterwards.
    QCoreApplication::instance()->installEventFilter(new KeepInFront(form));
    form->show();
    form->activateWindow();
}
