#pragma once

#include "ui_downloaditem_presentation.h"

#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

// The base of the rows of the download window: three state flags, a type
// ("single", "multi", "encode", "vivezozu") and what the window asks of a row.
class Presentation_Interface : public QWidget, public Ui_DownloadItem_Presentation
{
    Q_OBJECT
public:
    Presentation_Interface();
    ~Presentation_Interface() override;

    virtual void init() = 0;
    virtual bool isFinished() const { return m_finished; }
    virtual void setFinished();
    virtual bool isStopped() const { return m_stopped; }
    virtual bool isStarted() const { return m_started; }
    virtual void setStarted();
    virtual bool isPaused() const = 0;
    virtual void start_downloading_item() = 0;
    // Finished, its retry button hidden (rows that pause add their own rule).
    virtual bool isSucceeded() const;
    virtual QString get_filename() const = 0;
    virtual void setType(const QString &type) { m_type = type; }
    virtual QString getType() const { return m_type; }
    virtual void updateInfoLabel() = 0;
    virtual QString sizeText(qint64 bytes) const;

    // Older name of get_filename().
    QString getFileName() const { return get_filename(); }
    // A row whose stop button is enabled is a download in progress.
    virtual bool is_active() const;

    // The byte count in o, ko, Mo or Go, rounded down.
    static QString size_text(qint64 bytes);

    // Tests open files and folders in place of the desktop.
    using DesktopOpener = std::function<bool(const QUrl &url)>;

public slots:
    virtual void downloadReadyRead() {}
    virtual void error(QNetworkReply::NetworkError code) { Q_UNUSED(code); }
    virtual void downloadProgress(qint64 bytesReceived, qint64 bytesTotal) = 0;
    virtual void metaDataChanged() {}
    virtual void stop() = 0;
    virtual void tryAgain() = 0;
    virtual void open() {}
    virtual void openRep() {}
    virtual void finished() = 0;

signals:
    void statusChanged();

protected:
    // setupUi, buttons hidden, the common connections.
    void setupRow();
    // A running row: stop shown and enabled, both open buttons hidden and
    // disabled, the progress bar shown.
    void showRunning();
    // A finished row: progress bar and stop hidden, both open buttons shown.
    void showDone();
    // Stop hidden, both open buttons shown; the progress bar left as it is.
    void showStopped();
    static bool open_on_desktop(const QUrl &url);

public:
    // The window marks its failed copies.
    void setStoppedFlag(bool stopped) { m_stopped = stopped; }

protected:

    bool m_finished = false;
    bool m_started = false;
    bool m_stopped = false;

private:
    QString m_type;
};
