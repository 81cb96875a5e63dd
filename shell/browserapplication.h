#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>

class MainWindow;

// The application object: reads the command line into the application context
// and keeps the main windows, newest first.
class BrowserApplication : public QApplication
{
    Q_OBJECT
public:
    BrowserApplication(int &argc, char **argv);
    ~BrowserApplication() override;

    static BrowserApplication *instance();

    void setImportUrl(const QString &url) { m_connectUrl = url; }
    QString connectUrl() const { return m_connectUrl; }
    bool isFullScreen() const { return m_fullScreen; }
    QSize kioskSize() const { return m_kioskSize; }

    MainWindow *getWindow();
    QList<MainWindow *> getWindows();

    // Whether startAutoUpdate scheduled the first update check.
    bool isAutoUpdateScheduled() const { return m_autoUpdateScheduled; }

public slots:
    MainWindow *newMainWindow(bool connectScreen);
    void startAutoUpdate();

signals:
    // The first update check is due; the updater connects here.
    void autoUpdateCheckDue();

private:
    void parseCommandLine();
    void dropClosedWindows();
    void placeConnectionWindow(MainWindow *window);

    bool m_fullScreen = false;
    bool m_connectScreen = true;
    bool m_autoUpdateScheduled = false;
    QString m_connectUrl;
    QSize m_kioskSize = QSize(-1, -1);
    QList<QPointer<MainWindow>> m_windows;
};
