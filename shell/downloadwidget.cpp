/*
 * Shows one web engine download and follows it by its signals. The constructor builds the parts
 * and connects the size, progress and state changes to updateWidget(), which redraws the row from
 * the request's present values. The request is not owned and is held by a QPointer, so the row can
 * outlive it and then keeps its last display. The single button cancels a running download and
 * otherwise asks the list, through removeClicked, to drop the row.
 */
#include "downloadwidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QWebEngineDownloadRequest>


namespace {
// Loaded at the first call, when the application object already exists, then shared by all rows.
const QIcon &stopIcon()
{
    static const QIcon icon(QStringLiteral(":process-stop.png"));
    return icon;
}

const QIcon &removeIcon()
{
    static const QIcon icon(QStringLiteral(":edit-clear.png"));
    return icon;
}
}

// The request must not be null: its name, address and signals are used directly here.
DownloadWidget::DownloadWidget(QWebEngineDownloadRequest *download, QWidget *parent)
    : QFrame(parent), m_download(download)
{
    // The rate is measured from the creation of the row, not from the first byte received.
    m_timeAdded.start();

    setObjectName(QStringLiteral("DownloadWidget"));
    resize(128, 90);
    setStyleSheet(QStringLiteral("#DownloadWidget {\n  background: palette(button);\n  border: 1px solid "
                                 "palette(dark);\n  margin: 0px;\n}"));
    m_topLevelLayout = new QGridLayout(this);
    m_topLevelLayout->setObjectName(QStringLiteral("m_topLevelLayout"));
    m_topLevelLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    m_dstName = new QLabel(QStringLiteral("TextLabel"), this);
    m_dstName->setObjectName(QStringLiteral("m_dstName"));
    m_dstName->setStyleSheet(QStringLiteral("font-weight: bold\n"));
    // The name comes from outside; as plain text, any markup in it is shown and not interpreted.
    m_dstName->setTextFormat(Qt::PlainText);
    m_topLevelLayout->addWidget(m_dstName, 0, 0);

    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("m_cancelButton"));
    m_cancelButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_cancelButton->setFlat(false);
    m_cancelButton->setStyleSheet(QStringLiteral("QPushButton {\n  margin: 1px;\n  border: none;\n}\n"
                                                 "QPushButton:pressed {\n  margin: none;\n  border: 1px solid "
                                                 "palette(shadow);\n  background: palette(midlight);\n}"));
    m_topLevelLayout->addWidget(m_cancelButton, 0, 1);

    m_srcUrl = new QLabel(QStringLiteral("TextLabel"), this);
    m_srcUrl->setObjectName(QStringLiteral("m_srcUrl"));
    m_srcUrl->setMaximumWidth(350);
    m_srcUrl->setTextFormat(Qt::PlainText);
    m_topLevelLayout->addWidget(m_srcUrl, 1, 0, 1, 2);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("m_progressBar"));
    m_progressBar->setStyleSheet(QStringLiteral("font-size: 12px"));
    m_progressBar->setValue(24);
    m_topLevelLayout->addWidget(m_progressBar, 2, 0, 1, 2);

    m_dstName->setText(download->downloadFileName());
    m_srcUrl->setText(download->url().toDisplayString());
    m_srcUrl->hide();

    connect(m_cancelButton, &QPushButton::clicked, this, [this](bool) {
        // The state is read at the click, not when the icon was set. A request that no longer
        // exists counts as finished, so its row can still be removed.
        if (m_download && m_download->state() == QWebEngineDownloadRequest::DownloadInProgress)
            m_download->cancel();
        else
            emit removeClicked(this);
    });
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, &DownloadWidget::updateWidget);
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, &DownloadWidget::updateWidget);
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, &DownloadWidget::updateWidget);
    // Fills the row at once, without waiting for the first signal; it needs every part created
    // above.
    updateWidget();
}

QString DownloadWidget::sizeText(double bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%L1 B").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%L1 KiB").arg(bytes / 1024, 0, 'f', 2);
    if (bytes < 1024 * 1024 * 1024)
        return QStringLiteral("%L1 MiB").arg(bytes / (1024 * 1024), 0, 'f', 2);
    return QStringLiteral("%L1 GiB").arg(bytes / (1024 * 1024 * 1024), 0, 'f', 2);
}

void DownloadWidget::updateWidget()
{
    if (!m_download)
        return;
    const double total = double(m_download->totalBytes());
    const double received = double(m_download->receivedBytes());
    // No millisecond yet: the rate counts as one millisecond.
    const qint64 elapsed = qMax<qint64>(1, m_timeAdded.elapsed());
    // An average over the whole time, not the present speed: 2048 bytes after 500 ms give 4096 per
    // second, shown as 4.00 KiB.
    const double rate = received / double(elapsed) * 1000;

    switch (m_download->state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
        break;
    case QWebEngineDownloadRequest::DownloadInProgress:
        // The web engine reports a negative total when the size is unknown; no percentage can be
        // given then.
        if (total >= 0) {
            // 300 of 1200 bytes give 25. A total of 0 is kept out of the division.
            m_progressBar->setValue(total > 0 ? qRound(received * 100 / total) : 0);
            m_progressBar->setDisabled(false);
            // %p is left in place by arg(); the progress bar itself replaces it with the
            // percentage.
            m_progressBar->setFormat(QStringLiteral("%p% - %1 of %2 downloaded - %3/s")
                                         .arg(sizeText(received), sizeText(total), sizeText(rate)));
        } else {
            m_progressBar->setValue(0);
            m_progressBar->setDisabled(false);
            m_progressBar->setFormat(
                QStringLiteral("unknown size - %1 downloaded - %2/s").arg(sizeText(received), sizeText(rate)));
        }
        break;
    case QWebEngineDownloadRequest::DownloadCompleted:
        m_progressBar->setValue(100);
        // Disabled in each final state, which greys the bar; a running download enables it again.
        m_progressBar->setDisabled(true);
        m_progressBar->setFormat(
            QStringLiteral("completed - %1 downloaded - %2/s").arg(sizeText(received), sizeText(rate)));
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        m_progressBar->setValue(0);
        m_progressBar->setDisabled(true);
        m_progressBar->setFormat(
            QStringLiteral("cancelled - %1 downloaded - %2/s").arg(sizeText(received), sizeText(rate)));
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        m_progressBar->setValue(0);
        m_progressBar->setDisabled(true);
        m_progressBar->setFormat(QStringLiteral("interrupted: %1").arg(m_download->interruptReasonString()));
        break;
    }

    // The same condition as in the click handler. Both must change together, or the icon and
    // tooltip would promise something other than what the click does.
    if (m_download->state() == QWebEngineDownloadRequest::DownloadInProgress) {
        m_cancelButton->setIcon(stopIcon());
        m_cancelButton->setToolTip(QStringLiteral("Stop downloading"));
    } else {
        m_cancelButton->setIcon(removeIcon());
        m_cancelButton->setToolTip(QStringLiteral("Remove from list"));
    }
}
