#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QFileDialog;
class QFileSystemWatcher;
class QGroupBox;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The modal dialog in which the user picks the folder a page's download is
// written to and, for raw recordings, the player packages written beside it.
// The package list comes from a loader run on the global thread pool, then
// from a fallback probe that shares a cancellation flag with the dialog; the
// dialog cannot be accepted until the list has settled (or the options are off).
class ExportWithOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // One operating-software package.
    struct SelectedDownload
    {
        QUrl url;
        QString name;
        QString arch;
        QString sha256;
        QString os;
    };

    // What the dialog hands back once accepted.
    struct Result
    {
        QString directory;
        QStringList options;
        QList<SelectedDownload> downloads;
        bool integrateOs = false;
    };

    using DownloadList = QList<SelectedDownload>;
    // Read access to the flag the dialog raises when it goes away.
    using CancelFlag = std::shared_ptr<const std::atomic_bool>;
    using OptionsLoader = std::function<DownloadList()>;
    using FallbackProbe = std::function<DownloadList(CancelFlag cancelled)>;
    // Shows a warning (title, text); tests answer in its place.
    using WarningPresenter = std::function<void(QWidget *parent, const QString &title, const QString &text)>;

    explicit ExportWithOptionsDialog(QWidget *parent = nullptr);
    ~ExportWithOptionsDialog() override;

    void setOptionsUrl(const QUrl &url);
    void setOptionsLoader(OptionsLoader loader);
    void setFallbackProbe(FallbackProbe probe);
    void setOptionsEnabled(bool enabled);
    void setDirectory(const QString &directory);

    Result result() const;
    QString selectedDirectory() const;
    QStringList selectedOptions() const;
    DownloadList selectedDownloads() const;

    static bool runModal(QWidget *parent, Result &result);

    // Package naming and grouping (pure).
    static QString platformLabel(const SelectedDownload &package);
    static int ltsNumber(const QString &text);
    static QString packageDisplayName(const QString &fileName);
    static QString displayNameForUrl(const QUrl &url);
    // Height of the options area: the list's own height, at most 45 % of the
    // dialog's height but never less than 140.
    static int fittedOptionsHeight(int dialogHeight, int listHeight);

    // Seams: the folders media are mounted under (empty: the system's own),
    // the warning boxes, and the version whose LTS number picks the package.
    static void setMountRoots(const QStringList &roots);
    static void setWarningPresenter(WarningPresenter presenter);
    void setClientVersion(const QString &version);

    // The sidebar URLs the chooser shows (home first, then the media).
    QList<QUrl> sidebarUrls() const;

signals:
    void requestOptionsLoad();
    void optionsBecameReady(bool ok);

public slots:
    void setAvailableOptions(QStringList options);
    void accept() override;
    void onToggleOptions(bool expanded);
    void onNetworkFinished(QNetworkReply *reply);
    void onIntegrateOsToggled(bool on);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // dialog (exportwithoptionsdialog.cpp)
    void refreshSidebar();
    void startMediaWatch();
    void styleSidebar();
    void fitOptionsArea();
    void fitOptionsAreaLater();
    void onOptionsToggled(bool expanded);
    void onFolderChosen();
    void showChooserAgain();
    void collectResult();
    bool waitForOptions();
    void warn(const QString &text);
    void setAcceptEnabled(bool enabled);
    void setLoading(bool loading);
    void setOsIntegrationAvailable(bool available);

    // package list (exportwithoptionsdialog_packages.cpp)
    void startLoadingOptions();
    void startFallbackProbe();
    void onLoaderFinished();
    void onFallbackFinished();
    void onRetryClicked();
    void clearOptionBoxes();
    void insertOptionWidget(QWidget *widget);
    void buildOptionCheckboxes(const QStringList &texts);
    void populateDownloadOptions(const DownloadList &packages);
    void addPackageBox(const SelectedDownload &package);
    void preselectOsOption();
    void ensureOsPreselection();

    QFileSystemWatcher *m_mediaWatcher = nullptr;
    QFileDialog *m_chooser = nullptr;
    QToolButton *m_optionsButton = nullptr;
    QWidget *m_optionsContainer = nullptr;
    QVBoxLayout *m_optionsLayout = nullptr;
    QLabel *m_loadingLabel = nullptr;
    QGroupBox *m_optionsGroup = nullptr;
    QScrollArea *m_optionsScroll = nullptr;
    QCheckBox *m_integrateOs = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_retryButton = nullptr;
    bool m_osIntegrationAvailable = false;
    bool m_optionsEnabled = true;
    bool m_ready = false;
    QAbstractButton *m_acceptButton = nullptr;
    Result m_result;
    QNetworkAccessManager *m_network = nullptr;
    QUrl m_optionsUrl;
    bool m_loaded = false;
    bool m_loading = false;
    QList<QCheckBox *> m_optionBoxes;
    OptionsLoader m_loader;
    QFutureWatcher<DownloadList> *m_primaryWatcher = nullptr;
    FallbackProbe m_probe;
    QFutureWatcher<DownloadList> *m_fallbackWatcher = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    QString m_clientVersion;
};

Q_DECLARE_METATYPE(ExportWithOptionsDialog::SelectedDownload)
