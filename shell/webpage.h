#pragma once

#include <QStringList>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEnginePage>

class QWebEngineProfile;

// The page of every tab and popup. A certificate error is held back and handed,
// on the next turn of the event loop, to the view that shows the page; a request
// for a client certificate takes the only one available, and asks the user when
// several are; the file chooser filters by the types the page accepts.
class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    WebPage(QWebEngineProfile *profile, QObject *parent);

    // The file dialog's name filter for the types a page accepts.
    static QString name_filter(const QStringList &acceptedMimeTypes);

signals:
    void createCertificateErrorDialog(QWebEngineCertificateError error);

public slots:
    void handleCertificateError(QWebEngineCertificateError error);
    void handleSelectClientCertificate(QWebEngineClientCertificateSelection clientCertSelection);
    void visibleChanged(bool);

protected:
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
};
