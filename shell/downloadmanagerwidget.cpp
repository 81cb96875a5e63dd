/*
 * Shows downloads as a scrolling column of rows, newest on top, with a label in their place while
 * there are none. downloadRequested() asks where to save, accepts or cancels the request, then
 * hands a new row to addDownload(). The row's removeClicked signal brings it back to
 * removeDownload(). Both keep m_numDownloads equal to the number of rows, and the label's
 * visibility depends on that count.
 */
#include "downloadmanagerwidget.h"

#include "downloadwidget.h"
#include "logger.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>

DownloadManagerWidget::DownloadManagerWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DownloadManagerWidget"));
    resize(400, 212);
    setWindowTitle(QStringLiteral("Downloads"));
    setStyleSheet(QStringLiteral("#DownloadManagerWidget {\n    background: palette(button)\n}"));

    m_topLevelLayout = new QVBoxLayout(this);
    m_topLevelLayout->setObjectName(QStringLiteral("m_topLevelLayout"));
    // The layout sets no minimum size on the window, so it can be made smaller than its content.
    m_topLevelLayout->setSizeConstraint(QLayout::SetNoConstraint);
    m_topLevelLayout->setContentsMargins(0, 0, 0, 0);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("m_scrollArea"));
    m_scrollArea->setStyleSheet(QStringLiteral("#m_scrollArea {\n  margin: 2px;\n  border: none;\n}"));
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the scroll area stretch m_items to its own width; with the horizontal bar off, wider
    // content could not be scrolled to.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);

    // No parent is given because setWidget() below makes the scroll area its owner.
    m_items = new QWidget();
    m_items->setObjectName(QStringLiteral("m_items"));
    m_items->setStyleSheet(QStringLiteral("#m_items {background: palette(mid)}"));
    m_itemsLayout = new QVBoxLayout(m_items);
    m_itemsLayout->setObjectName(QStringLiteral("m_itemsLayout"));
    m_itemsLayout->setSpacing(2);
    m_itemsLayout->setContentsMargins(3, 3, 3, 3);

    m_zeroItemsLabel = new QLabel(m_items);
    m_zeroItemsLabel->setObjectName(QStringLiteral("m_zeroItemsLabel"));
    m_zeroItemsLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_zeroItemsLabel->setStyleSheet(QStringLiteral("color: palette(shadow)"));
    m_zeroItemsLabel->setAlignment(Qt::AlignCenter);
    m_zeroItemsLabel->setText(QStringLiteral("No downloads"));
    m_itemsLayout->addWidget(m_zeroItemsLabel);

    m_scrollArea->setWidget(m_items);
    m_topLevelLayout->addWidget(m_scrollArea);
}

void DownloadManagerWidget::downloadRequested(QWebEngineDownloadRequest *download)
{
    if (!download)
        return;
    const bool requested = download->state() == QWebEngineDownloadRequest::DownloadRequested;
    logLine(QStringLiteral("[INFO] DownloadManagerWidget :: download Requested :: ") + QString::number(download->id()));
    logLine(QStringLiteral("[INFO] DownloadManagerWidget :: download Requested :: path : ")
            + download->downloadDirectory() + QStringLiteral(" / ") + download->downloadFileName());
    logLine(QStringLiteral("[INFO] DownloadManagerWidget :: download Requested :: state Download Requested    : ")
            + QLatin1String(requested ? "1" : "0"));
    logLine(QStringLiteral("[INFO] DownloadManagerWidget :: download Requested :: state Download In Progress  : ")
            + QLatin1String(download->state() == QWebEngineDownloadRequest::DownloadInProgress ? "1" : "0"));
    // A request that was already accepted, cancelled or finished gets no dialog and no row.
    if (!requested)
        return;
    // A parent that is never shown and lives only for this call; the dialog is closed before it is
    // destroyed.
    QWidget dialogParent;
    const QString path = QFileDialog::getSaveFileName(
        &dialogParent, QStringLiteral("Sauvegarder le fichier"),
        download->downloadDirectory() + QLatin1Char('/') + download->downloadFileName(), QString());
    // An empty path means that the user cancelled the dialog.
    if (!path.isEmpty()) {
        const QFileInfo chosen(path);
        logLine(QStringLiteral("[INFO] DownloadManagerWidget :: downloadRequested :: selected : ")
                + chosen.absolutePath() + QStringLiteral(" / ") + chosen.fileName());
        // Directory and name must be set before accept(); the web engine takes no change to them
        // afterwards.
        download->setDownloadDirectory(chosen.absolutePath());
        download->setDownloadFileName(chosen.fileName());
        download->accept();
    } else {
        logText("[INFO] DownloadManagerWidget :: downloadRequested :: cancel");
        download->cancel();
    }
    // Cancelled requests get a row too. It is built after accept() or cancel(), so its first
    // display already follows that choice. It has no parent until the layout inserts it.
    addDownload(new DownloadWidget(download));
    show();
}

void DownloadManagerWidget::addDownload(DownloadWidget *downloadWidget)
{
    connect(downloadWidget, &DownloadWidget::removeClicked, this, &DownloadManagerWidget::removeDownload);
    m_itemsLayout->insertWidget(0, downloadWidget, 0, Qt::AlignTop);
    // Tests the count before the increase: going from 0 to 1 hides the label, and further rows
    // leave it alone.
    if (m_numDownloads++ == 0)
        m_zeroItemsLabel->hide();
}

void DownloadManagerWidget::removeDownload(DownloadWidget *downloadWidget)
{
    m_itemsLayout->removeWidget(downloadWidget);
    // The call comes from a signal of the row itself, so deleting it at once would destroy an
    // object whose code is still running. The layout lets go of it first.
    downloadWidget->deleteLater();
    if (--m_numDownloads == 0)
        m_zeroItemsLabel->show();
}
