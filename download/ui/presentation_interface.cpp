#include "presentation_interface.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace {
Presentation_Interface::DesktopOpener &desktop_opener()
{
    static Presentation_Interface::DesktopOpener opener;
    return opener;
}
}

bool Presentation_Interface::open_on_desktop(const QUrl &url)
{
    if (desktop_opener())
        return desktop_opener()(url);
    return QDesktopServices::openUrl(url);
}

Presentation_Interface::Presentation_Interface() : QWidget(nullptr) {}

Presentation_Interface::~Presentation_Interface() = default;

void Presentation_Interface::setFinished()
{
    m_finished = true;
    m_started = false;
}

void Presentation_Interface::setStarted()
{
    m_started = true;
    m_finished = false;
}

bool Presentation_Interface::isSucceeded() const
{
    return isFinished() && tryAgainButton->isHidden();
}

bool Presentation_Interface::is_active() const
{
    return stopButton->isEnabled();
}

QString Presentation_Interface::sizeText(qint64 bytes) const
{
    return size_text(bytes);
}

QString Presentation_Interface::size_text(qint64 bytes)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("Presentation_Interface", text); };
    qint64 value = bytes;
    QString unit = tr("o");
    if (bytes >= (qint64(1) << 30)) {
        value = bytes >> 30;
        unit = tr("Go");
    } else if (bytes >= (qint64(1) << 20)) {
        value = bytes >> 20;
        unit = tr("Mo");
    } else if (bytes >= 1024) {
        value = bytes >> 10;
        unit = tr("ko");
    }
    return QString::fromLatin1("%1 %2").arg(value).arg(unit);
}

void Presentation_Interface::setupRow()
{
    setupUi(this);
    tryAgainButton->hide();
    stopButton->hide();
    pauseButton->hide();
    openButton->hide();
    progressBar->hide();
    openRepButton->hide();
    connect(openButton, &QPushButton::clicked, this, &Presentation_Interface::open);
    connect(openRepButton, &QPushButton::clicked, this, &Presentation_Interface::openRep);
    connect(tryAgainButton, &QPushButton::clicked, this, &Presentation_Interface::tryAgain);
}

void Presentation_Interface::showRunning()
{
    stopButton->setEnabled(true);
    stopButton->show();
    openButton->setEnabled(false);
    openButton->hide();
    openRepButton->setEnabled(false);
    openRepButton->hide();
    progressBar->show();
}

void Presentation_Interface::showDone()
{
    progressBar->hide();
    showStopped();
}

void Presentation_Interface::showStopped()
{
    stopButton->setEnabled(false);
    stopButton->hide();
    openButton->setEnabled(true);
    openButton->show();
    openRepButton->setEnabled(true);
    openRepButton->show();
}
