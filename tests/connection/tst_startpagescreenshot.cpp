// A picture of the start page as an operator sees it: two coloured lists, one
// favourite marked for automatic connection. Kept in the build folder.
#include "startpagefixture.h"

#include <QDir>
#include <QScreen>

class TestStartPageScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void startPage();
};

void TestStartPageScreenshot::startPage()
{
    StartPageFixture f;
    const QString auto_ = f.add(QStringLiteral("Siège — accueil"), QStringLiteral("10.0.0.1"));
    f.add(QStringLiteral("Entrepôt"), QStringLiteral("10.0.0.2"));
    f.add(QStringLiteral("Parking nord"), QStringLiteral("10.0.1.1"), QStringLiteral("Site Nord"));
    f.add(QStringLiteral("Quai de chargement"), QStringLiteral("10.0.1.2"), QStringLiteral("Site Nord"));
    f.add(QStringLiteral("Agence Sud"), QStringLiteral("10.0.2.1"), QStringLiteral("Site Sud"));
    {
        Settings settings;
        settings.set_favoris_auto_connect(auto_);
        settings.set_group_color(settings.get_group_id(QStringLiteral("Site Nord")),
                                 MainConnectionWidget::stored_group_color(QColor(0x43, 0xa0, 0x47)));
        settings.set_group_color(settings.get_group_id(QStringLiteral("Site Sud")),
                                 MainConnectionWidget::stored_group_color(QColor(0xfb, 0x8c, 0x00)));
    }
    MainConnectionWidget *page = f.show(1100, 720);
    QVERIFY(page);
    page->show_update_banner(QStringLiteral("version 2.4.0 stable"));
    QTest::qWait(600);
    const QImage shot = page->grab().toImage();
    QVERIFY(!shot.isNull());
    const QString path = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots/start_page.png");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(shot.save(path));
    qInfo("start page picture: %s", qPrintable(path));
    // Three list boxes and their cards are on the picture.
    QCOMPARE(page->tables().size(), 3);
}

QTEST_MAIN(TestStartPageScreenshot)
#include "tst_startpagescreenshot.moc"
