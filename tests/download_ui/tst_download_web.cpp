// One web row with a real web-engine download started from a page of the
// simulated recorder.
#include "downloaditem.h"
#include "downloadmanager.h"
#include "korvanesim.h"
#include "simfiles.h"

#include <QApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

// A single test takes the whole path: a page is loaded, a script clicks its link, the profile
// reports the download, the manager makes a row for it, and the row's texts and the file are
// checked.
class tst_DownloadWeb : public QObject
{
    Q_OBJECT
private slots:
    void downloadFromPage();
};

void tst_DownloadWeb::downloadFromPage()
{
    KorvaneSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    SimFiles files(sim);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("rapport.bin"));

    DownloadManager manager;
    QWebEngineProfile profile;
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, &manager,
                     [&](QWebEngineDownloadRequest *request) {
                         // Folder and name are set before the manager gets the request, since the
                         // web engine takes them only until the download is accepted.
                         request->setDownloadDirectory(folder.path());
                         request->setDownloadFileName(QStringLiteral("rapport.bin"));
                         manager.download(request, target, true);
                     });
    // Declared after the profile, and the view after the page. Locals are destroyed in reverse
    // order, and a profile has to outlive its pages.
    QWebEnginePage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    view.resize(400, 300);
    view.show();
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    const QString href = SimFiles::plainPath(QStringLiteral("report.bin")) + QStringLiteral("?size=300000&rate=600000");
    // The link has a query of its own. Unencoded, its "&rate=600000" would be read as a parameter
    // of the page instead of the file.
    page.load(QUrl(sim.httpUrl(SimFiles::pagePath()).toString() + QStringLiteral("?href=")
                   + QString::fromLatin1(QUrl::toPercentEncoding(href))));
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());
    page.runJavaScript(QStringLiteral("document.getElementById('dl').click()"));

    // The click runs in the page's own process, so the row appears only some time later.
    QTRY_COMPARE_WITH_TIMEOUT(manager.items().size(), 1, 20000);
    DownloadItem *row = manager.items().first();
    QVERIFY(manager.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 20000);
    QVERIFY2(row->succeeded(), qPrintable(row->progressText()));
    QVERIFY2(row->progressText().startsWith(QLatin1String("completed - ")), qPrintable(row->progressText()));
    QCOMPARE(row->infoText(), DownloadItem::sizeText(300000));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), SimFiles::content(300000));
    QCOMPARE(manager.runningCount(), 0);
}

int main(int argc, char **argv)
{
    // Has to be set before the application object exists, hence a main() written out here.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Keeps number formats in the row's texts from following the machine's language.
    QLocale::setDefault(QLocale::c());
    tst_DownloadWeb test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_download_web.moc"
