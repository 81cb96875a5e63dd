/*
 * Serves both as the test runner and as the program under test. Started with "--print", main
 * writes four AppInfo properties as key=value lines and exits. Started otherwise, it runs the Qt
 * tests, one of which launches a copy of this executable from a temporary folder with a chosen
 * working directory and APPIMAGE, then compares the printed lines with the row's expectations. The
 * other test calls the static folder lookup in this process, on a tree holding nested and
 * lookalike roots.
 */
#include "appinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

// AppInfo as a copied program sees it: this test copies its own executable
// into temporary trees and runs it there with "--print".
class TestAppInfo : public QObject
{
    Q_OBJECT
private slots:
    void from_the_program_folder_data();
    void from_the_program_folder();
    void find_from_a_path_data();
    void find_from_a_path();
};

namespace {

// Four groups of four characters follow the prefix; the lookalike row further down has only three
// and must not be taken for a root.
const QString kRoot = QStringLiteral("korvane_0a1b-2c3d-4e5f-6a7b");

// Runs in the launched copy. The keys are looked up by name in from_the_program_folder, so a
// renamed key has to change in both places.
int print_properties()
{
    AppInfo info;
    std::printf("appDir=%s\nparentAppDir=%s\nparentKorvaneDir=%s\nworkingDir=%s\n", qPrintable(info.appDir()),
                qPrintable(info.parentAppDir()), qPrintable(info.parentKorvaneDir()), qPrintable(info.workingDir()));
    return 0;
}

} // namespace

void TestAppInfo::from_the_program_folder_data()
{
    QTest::addColumn<QString>("program");   // folder of the copied program, under the tree
    QTest::addColumn<QString>("appimage");  // APPIMAGE under the tree, "-" for unset
    QTest::addColumn<QString>("korvane");   // expected parentKorvaneDir under the tree
    QTest::addColumn<QString>("parent");    // expected parentAppDir under the tree

    QTest::newRow("bin of a player folder of a root") << kRoot + "/player/bin" << "-" << kRoot << kRoot;
    // The root is expected from where the APPIMAGE file lies, while the parent folder still comes
    // from the program's own place, two levels above "bin". Only the program folder is created, so
    // this root exists in the path text alone.
    QTest::newRow("AppImage lying in a root, mounted elsewhere")
        << "mnt/.mount_x/usr/bin" << kRoot + "/Lumora.AppImage" << kRoot << "mnt/.mount_x";
    QTest::newRow("AppImage without a root above: the program folder next")
        << kRoot + "/2024-03-12/bin" << "elsewhere/Lumora.AppImage" << kRoot << kRoot;
    // Letter case does not matter for the match, and the result keeps the spelling of the path.
    QTest::newRow("root in capitals") << "KORVANE_0A1B-2C3D-4E5F-6A7B/app" << "-" << "KORVANE_0A1B-2C3D-4E5F-6A7B"
                                      << "";
    QTest::newRow("program folder is the root") << kRoot << "-" << kRoot << "";
    // Here APPIMAGE is set to an empty string, which differs from the "-" rows, where it is
    // removed.
    QTest::newRow("no root anywhere, APPIMAGE empty") << "plain/app/x" << "" << "none" << "plain/app";
}

void TestAppInfo::from_the_program_folder()
{
    QFETCH(QString, program);
    QFETCH(QString, appimage);
    QFETCH(QString, korvane);
    QFETCH(QString, parent);
    QTemporaryDir dir;
    // The temporary path may run through a symbolic link, whereas the child may report resolved
    // paths; resolving it first keeps the comparisons exact.
    const QString tree = QDir(dir.path()).canonicalPath();
    const QString folder = tree + QLatin1Char('/') + program;
    QVERIFY(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/player");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first, so a value inherited from the test's own surroundings cannot reach the "-"
    // rows.
    env.remove(QStringLiteral("APPIMAGE"));
    if (appimage != QLatin1String("-"))
        env.insert(QStringLiteral("APPIMAGE"), appimage.isEmpty() ? QString() : tree + QLatin1Char('/') + appimage);
    process.setProcessEnvironment(env);
    // Differs from the program folder in each row, so a mix-up of workingDir and appDir would
    // show.
    process.setWorkingDirectory(tree);
    process.start(copy, {QStringLiteral("--print")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QHash<QString, QString> values;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        // Splits at the first "=", which keeps a value containing "=" whole; the empty piece after
        // the last newline gives -1 and is skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    QCOMPARE(values.value("appDir"), folder);
    QCOMPARE(values.value("workingDir"), tree);
    QCOMPARE(values.value("parentKorvaneDir"), korvane == QLatin1String("none") ? QString() : tree + QLatin1Char('/') + korvane);
    // An empty cell means the folder directly above the program. For the row whose program folder
    // is the root, that is the tree itself, which tree + "/" + "" would spell with a trailing
    // slash.
    const QString expected_parent = parent.isEmpty() ? QFileInfo(folder).path() : tree + QLatin1Char('/') + parent;
    QCOMPARE(values.value("parentAppDir"), expected_parent);
}

void TestAppInfo::find_from_a_path_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("found");
    QTest::newRow("a folder inside a root") << kRoot + "/2024-03-12/101500" << kRoot;
    QTest::newRow("a file inside a root") << kRoot + "/2024-03-12/hash.json" << kRoot;
    QTest::newRow("a path that does not exist") << kRoot + "/nowhere/file.txt" << kRoot;
    // Both folders in the path qualify, and the search must stop at the inner one.
    QTest::newRow("the nearest of two roots") << kRoot + "/korvane_1111-2222-3333-4444/x" << kRoot + "/korvane_1111-2222-3333-4444";
    QTest::newRow("a name that only looks alike") << "korvane_0a1b-2c3d-4e5f/x" << "";
}

void TestAppInfo::find_from_a_path()
{
    QFETCH(QString, path);
    QFETCH(QString, found);
    QTemporaryDir dir;
    const QString tree = QDir(dir.path()).canonicalPath();
    // The same three folders and one file are made for each row; "nowhere/file.txt" is left out on
    // purpose, as its row needs a path absent from disk.
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/") + kRoot + QStringLiteral("/2024-03-12/101500")));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/") + kRoot + QStringLiteral("/korvane_1111-2222-3333-4444/x")));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/korvane_0a1b-2c3d-4e5f/x")));
    QFile(tree + QStringLiteral("/") + kRoot + QStringLiteral("/2024-03-12/hash.json")).open(QIODevice::WriteOnly);
    QCOMPARE(AppInfo::findParentKorvaneDir(tree + QLatin1Char('/') + path),
             found.isEmpty() ? QString() : tree + QLatin1Char('/') + found);
}

int main(int argc, char **argv)
{
    // Checked before the test library sees the arguments, since "--print" is not one of its
    // options.
    if (argc > 1 && std::strcmp(argv[1], "--print") == 0) {
        QCoreApplication app(argc, argv);
        return print_properties();
    }
    QCoreApplication app(argc, argv);
    TestAppInfo test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appinfo.moc"
