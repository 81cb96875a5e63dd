// Naming, grouping and preselection of the operating-software packages, and
// where the export options dialog gets its list from.
#include "exportwithoptionsdialog.h"

#include <QtTest>

using Package = ExportWithOptionsDialog::SelectedDownload;

// The functions under test are called on the dialog class itself, so no dialog is built. A slot
// runs once for each row of its _data twin, and a QFETCH name must match its column name exactly
// or the test stops there.
class tst_PackageList : public QObject
{
    Q_OBJECT
private slots:
    void displayName_data();
    void displayName();
    void ltsNumber_data();
    void ltsNumber();
    void platform_data();
    void platform();
};

void tst_PackageList::displayName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("label");
    // Hyphen and underscore both turn into blanks, the product is upper-cased, and what follows
    // the LTS mark, here _x64, is dropped along with the extension.
    QTest::newRow("setup with lts") << "viewer-setup_1.2.3_22LTS_x64.exe" << "VIEWER SETUP 1.2.3 22LTS";
    QTest::newRow("marks") << "player_2.0.1_standalone_launcher.zip" << "PLAYER 2.0.1 STANDALONE LAUNCHER";
    // The DEV stamp belongs to the version, so the dot before it does not end the name; just
    // .AppImage goes.
    QTest::newRow("dev build") << "tool_1.2.3.DEV202401011200.AppImage" << "TOOL 1.2.3.DEV202401011200";
    QTest::newRow("no product") << "1.0.0_22lts.zip" << "1.0.0 22LTS";
    // Without a version the name loses its extension and keeps its case.
    QTest::newRow("no version") << "notes.txt" << "notes";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("first lts kept") << "app_3.1.4_20LTS_22LTS_macos.dmg" << "APP 3.1.4 20LTS";
}

void tst_PackageList::displayName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, label);
    QCOMPARE(ExportWithOptionsDialog::packageDisplayName(fileName), label);
}

void tst_PackageList::ltsNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lts");
    // Just the two digits touching the mark count: 122LTS reads as 22, while the single digit of
    // x_2LTS gives -1, the answer for no number.
    QTest::newRow("three digits") << "x_122LTS.zip" << 22;
    QTest::newRow("lower case") << "x_22lts" << 22;
    QTest::newRow("one digit") << "x_2LTS" << -1;
    QTest::newRow("version text") << "4.2.0-24LTS" << 24;
    QTest::newRow("none") << "1.0.0" << -1;
}

void tst_PackageList::ltsNumber()
{
    QFETCH(QString, text);
    QFETCH(int, lts);
    QCOMPARE(ExportWithOptionsDialog::ltsNumber(text), lts);
}

void tst_PackageList::platform_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("arch");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("os");
    QTest::addColumn<QString>("group");
    QTest::newRow("dmg") << "app.dmg" << "" << "http://h/a" << "" << "MacOS";
    QTest::newRow("apk") << "app.apk" << "" << "http://h/a" << "" << "Android";
    // The word windows in the name wins over the .dmg ending, which gives MacOS in the first row.
    QTest::newRow("windows first") << "app_windows.dmg" << "" << "http://h/a" << "" << "Windows";
    // The word arm points to no system, so the fallback group is the answer.
    QTest::newRow("nothing") << "app.zip" << "arm" << "http://h/a" << "" << "Autre";
    QTest::newRow("arch word") << "app.zip" << "linux-x86_64" << "http://h/a" << "" << "Linux";
    QTest::newRow("url word") << "app.zip" << "" << "http://h/ios/app.zip" << "" << "iOS";
    // A given system is returned untouched, neither capitalised nor checked against the .exe
    // ending.
    QTest::newRow("os kept as given") << "app.exe" << "" << "http://h/a" << "linux" << "linux";
    QTest::newRow("blank os guessed") << "app.exe" << "" << "http://h/a" << "  " << "Windows";
}

void tst_PackageList::platform()
{
    QFETCH(QString, name);
    QFETCH(QString, arch);
    QFETCH(QString, url);
    QFETCH(QString, os);
    QFETCH(QString, group);
    QCOMPARE(ExportWithOptionsDialog::platformLabel(Package{QUrl(url), name, arch, QString(), os}), group);
}

QTEST_MAIN(tst_PackageList)
#include "tst_package_list.moc"
