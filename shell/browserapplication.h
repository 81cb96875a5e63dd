#pragma once

#include <QApplication>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

class ConnectionTest;
class DownloadBinary;
class DownloadManager;
class MainWindow;
class NetworkAccessManager;

// The application object: reads the command line into the application context,
// checks the start address, keeps the main windows (newest first) and creates
// them, runs the automatic update check and hands out the download manager.
class ExportController;
class BrowserApplication : public QApplication
{
    Q_OBJECT
public:
    BrowserApplication(int &argc, char **argv);
    ~BrowserApplication() override;

    static BrowserApplication *instance();
    static DownloadManager *getDownloadManager();
    // The player's export rows go to the active main window's download tab.
    static void connectExportController(ExportController *controller);
    // The server a start address is checked on: scheme "://" host ":" port,
    // the scheme's own port when the address names none.
    static QString server_address(const QUrl &url);

    void setImportUrl(QString url) { connectUrl = url; }
    MainWindow *getWindow();
    QList<MainWindow *> getWindows();
    void startAutoUpdate();
    void showUpdateDialog();
    QIcon defaultTabIcon(QUrl url);

    bool is_first_show_done() const { return firstShowDone; }
    void set_first_show_done(bool done) { firstShowDone = done; }
    bool is_update_found() const { return updateFound; }
    QString get_update_summary() const { return updateSummary; }

    QString get_connect_url() const { return connectUrl; }
    bool is_full_screen() const { return fullScreen; }
    QSize get_kiosk_size() const { return kioskSize; }
    DownloadBinary *get_updater() const { return updater; }

public slots:
    MainWindow *newMainWindow(bool _connectScreen);
    MainWindow *newMainWindow(bool connectScreen, bool autoConnectEnable, int x, int y, int width, int height,
                              int maximized);
    void checkConnect(QString url_auto_connect, bool isHttps);
    void checkWzapictrlConnect(QString serveur, QString url_autoconnect, bool isHttps);
    void onUpdateAvailable(QVersionNumber current, QVersionNumber remote, QString notes, QUrl packageUrl,
                           QString sha256);

private:
    void parseCommandLine();
    void dropClosedWindows();
    void ensureConnectionTest(MainWindow *window);
    void placeConnectionWindow(MainWindow *window);

    bool firstShowDone = false;
    ConnectionTest *m_connectionTest = nullptr;
    QList<QPointer<MainWindow>> windows;
    bool connectScreen = true;
    bool fullScreen = false;
    QIcon defaultIcon;
    QString connectUrl;
    MainWindow *currentWindow = nullptr;
    QSize kioskSize = QSize(-1, -1);
    DownloadBinary *updater = nullptr;
    QPointer<NetworkAccessManager> uploadNetwork;
    bool updateFound = false;
    bool updateDialogOpen = false;
    QString updateSummary;
};
