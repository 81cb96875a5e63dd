/*
 * Connects a web page to the program around it. The constructor links the engine's two certificate
 * signals to slots and initialises SDL; certificate errors are deferred and passed on by signal,
 * while requests for a client certificate are answered within their slot. File choices go through
 * a dialog whose filter is built from the page's accepted types.
 */
#include "webpage.h"

#include "ff_audio_decoder_sdl_player.h"
#include "listclientcertificateprompter.h"
#include "logger.h"
#include "pagetext.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

#include <SDL.h>

namespace {

// One chooser serves every page; it is built when a request first finds several certificates.
ClientCertificatePrompter *client_prompter()
{
    static ListClientCertificatePrompter list;
    return &list;
}

} // namespace

WebPage::WebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::selectClientCertificate, this, &WebPage::handleSelectClientCertificate);
    connect(this, &QWebEnginePage::certificateError, this, &WebPage::handleCertificateError);
    // SDL would turn SIGINT and SIGTERM into quit events nobody reads: the
    // program must still end when the session or the system asks it to.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ff_audio_decoder_sdl_player::prepare_audio_driver();
    // Runs for each page: SDL counts initialisations per subsystem, so repeating it is allowed.
    // The hint above has to be set earlier because SDL reads it during initialisation. A failure
    // is logged and the page is still built.
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) < 0)
        logText("[INFO] Web page :: ERREUR CHARGEMENT SDL");
}

void WebPage::handleCertificateError(QWebEngineCertificateError error)
{
    logLine(QStringLiteral("[INFO] Web page :: handleCertificateError :: url=%1 :: type=%2 :: desc=%3")
                .arg(PageText::for_log(error.url().toString()), QString::number(int(error.type())),
                     error.description()));
    // Keeps the error open after this slot returns; without it the engine would settle the matter
    // before the queued signal is emitted.
    error.defer();
    // With the page as context, nothing is emitted if it is destroyed before the next turn.
    QTimer::singleShot(0, this, [this, error]() { emit createCertificateErrorDialog(error); });
}

void WebPage::handleSelectClientCertificate(QWebEngineClientCertificateSelection selection)
{
    logText("[INFO] Web page :: handleSelectClientCertificate");
    const QList<QSslCertificate> certificates = selection.certificates();
    if (certificates.isEmpty()) {
        logText("[WARN] Web page :: handleSelectClientCertificate :: aucun certificat client disponible");
        selection.selectNone();
        return;
    }
    if (certificates.size() == 1) {
        selection.select(certificates.first());
        return;
    }
    // Several could apply: the user says which one the server gets, if any.
    auto *view = qobject_cast<QWidget *>(parent());
    // An index outside the list, such as -1, counts as no choice. The request is answered on every
    // path, with a certificate or with none.
    const int chosen = client_prompter()->choose(view ? view->window() : nullptr, selection.host(), certificates);
    if (chosen >= 0 && chosen < certificates.size())
        selection.select(certificates.at(chosen));
    else
        selection.selectNone();
}

void WebPage::visibleChanged(bool)
{
    logText("[INFO] Web page :: visibleChanged");
}

QString WebPage::name_filter(const QStringList &acceptedMimeTypes)
{
    // An entry without a slash is taken as an extension: ".csv" becomes "*.csv". Together with
    // "image/png" the result is "Fichiers acceptés (*.png *.csv)".
    QStringList patterns;
    for (const QString &type : acceptedMimeTypes) {
        if (type == QLatin1String("image/jpeg"))
            patterns << QStringLiteral("*.jpg") << QStringLiteral("*.jpeg");
        else if (type == QLatin1String("image/png"))
            patterns << QStringLiteral("*.png");
        else if (type == QLatin1String("image/gif"))
            patterns << QStringLiteral("*.gif");
        else if (type == QLatin1String("image/bmp"))
            patterns << QStringLiteral("*.bmp");
        else if (type == QLatin1String("application/pdf"))
            patterns << QStringLiteral("*.pdf");
        else if (!type.contains(QLatin1Char('/')))
            patterns << QLatin1Char('*') + type;
    }
    // Reached for an empty list, or when no type is known here, such as "video/mp4" alone.
    if (patterns.isEmpty())
        return QStringLiteral("Tous les fichiers (*)");
    return QStringLiteral("Fichiers acceptés (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QStringList WebPage::chooseFiles(FileSelectionMode mode, const QStringList &, const QStringList &acceptedMimeTypes)
{
    QFileDialog dialog(nullptr, QString(), QString(), QString());
    dialog.setDirectory(QDir::home().absolutePath());
    dialog.setFileMode(mode == QWebEnginePage::FileSelectOpenMultiple ? QFileDialog::ExistingFiles
                                                                      : QFileDialog::ExistingFile);
    dialog.setNameFilter(name_filter(acceptedMimeTypes));
    if (dialog.exec() == QDialog::Accepted)
        return dialog.selectedFiles();
    // An empty list tells the engine that nothing was chosen.
    return {};
}
