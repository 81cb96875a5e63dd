/*
 * Drives the picture viewer through its two constructors, one for an alarm thumbnail's path and
 * one for an image in memory, and checks names, sizes and saving. A scripted prompter is installed
 * before each test row and removed after it; its `answer` plays the file dialog, and `asked` and
 * `messages` keep what the viewer said. Viewers are held in QPointers because a completed save
 * closes and deletes them. Tests that leave a viewer open delete it themselves.
 */
#include "alarmviewer.h"
#include "alarmviewerprompter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

// The alarm and snapshot viewer on a 1920x1080 screen, its proposed names,
// and saving through a prompter that answers for the user.
class TestAlarmViewer : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each row of a data-driven test, so no recorded question
    // or message carries over from one row to the next.
    void init();
    void cleanup();
    void alarm_names_data();
    void alarm_names();
    void snapshot_names_data();
    void snapshot_names();
    void alarm_picture_beside_its_thumbnail();
    void large_picture_opens_at_half_size();
    void save_data();
    void save();
    void proposed_folder();
    void unreadable_picture();
};

namespace {

// Replaces the modal dialogs, which would otherwise block the run waiting for a user.
struct Prompter : AlarmViewerPrompter
{
    QString save_file_name(const QString &title, const QString &proposed, const QString &filter) override
    {
        asked << title + QLatin1Char('|') + proposed + QLatin1Char('|') + filter;
        // An empty answer stands for a cancelled dialog.
        return answer;
    }
    void message(QMessageBox::Icon icon, const QString &title, const QString &text) override
    {
        // The icon is stored as its enum number, so expected texts are built with
        // int(QMessageBox::Warning) and the like instead of a literal.
        messages << QStringLiteral("%1|%2|%3").arg(int(icon)).arg(title, text);
    }
    QString answer;
    QStringList asked;
    QStringList messages;
};

// Shared between init, the tests and cleanup; it is valid only while a test row runs.
Prompter *prompter = nullptr;

QString write_picture(const QString &path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QDir().mkpath(QFileInfo(path).path());
    // The format is named explicitly, so it does not depend on the extension. An empty result
    // reports a failed write.
    return image.save(path, "JPG") ? path : QString();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestAlarmViewer::init()
{
    prompter = new Prompter;
    AlarmViewer::set_prompter(prompter);
}

void TestAlarmViewer::cleanup()
{
    // Withdrawn from AlarmViewer before it is freed, so the class never holds the address of a
    // deleted prompter.
    AlarmViewer::set_prompter(nullptr);
    delete prompter;
    prompter = nullptr;
}

void TestAlarmViewer::alarm_names_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QString>("proposed");
    // The first part, "12", and the "-thumb" suffix go away, and the camera text takes the front
    // place without its blank.
    QTest::newRow("thumbnail of the recording store") << "12_7_20240105_101500-thumb.jpg" << "Entrée Nord"
                                                      << "EntréeNord_7_20240105_101500.jpg";
    QTest::newRow("full-size picture") << "12_7_20240105_101500.jpg" << "Quai" << "Quai_7_20240105_101500.jpg";
    // With three parts the first is still dropped, here "7", which leaves only date and time after
    // the camera.
    QTest::newRow("three parts") << "7_20240105_101500-thumb.jpg" << "Quai" << "Quai_20240105_101500.jpg";
    // Slashes turn into underscores while dots stay, so the result is a single file name and not a
    // path.
    QTest::newRow("camera text that climbs folders") << "12_7_20240105_101500-thumb.jpg" << "../../etc"
                                                     << ".._.._etc_7_20240105_101500.jpg";
    // The colon and the slash become underscores but the blank disappears: "Cour: A/B" gives
    // "Cour_A_B".
    QTest::newRow("camera text with forbidden characters") << "12_7_20240105_101500.jpg" << "Cour: A/B"
                                                           << "Cour_A_B_7_20240105_101500.jpg";
    // Too few parts to drop one: only "-thumb" is removed, and "alarm" is kept whole.
    QTest::newRow("fewer than three parts") << "alarm-thumb.jpg" << "Quai" << "Quai_alarm.jpg";
}

void TestAlarmViewer::alarm_names()
{
    QFETCH(QString, file_name);
    QFETCH(QString, camera);
    QFETCH(QString, proposed);
    QCOMPARE(AlarmViewer::alarm_register_name(file_name, camera), proposed);
}

void TestAlarmViewer::snapshot_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("time with colons") << "12:30:15.jpg" << "12_30_15.jpg";
    // Nothing usable remains once blanks and dots are trimmed, so a fixed name takes over.
    QTest::newRow("only blanks and dots") << " .. . " << "fichier";
    QTest::newRow("a path") << "/tmp/x.jpg" << "_tmp_x.jpg";
}

void TestAlarmViewer::snapshot_names()
{
    QFETCH(QString, name);
    QFETCH(QString, proposed);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPointer<AlarmViewer> viewer = new AlarmViewer(image, name);
    QCOMPARE(viewer->register_name(), proposed);
    // The window's file path carries the cleaned name, not the one passed to the constructor.
    QCOMPARE(viewer->windowFilePath(), proposed);
    QCOMPARE(viewer->size(), QSize(40, 30));
    delete viewer;
}

void TestAlarmViewer::alarm_picture_beside_its_thumbnail()
{
    // A folder whose name holds "-thumb" keeps it: only the file name loses it.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/day-thumb/101500");
    // The two files differ in size, 320x240 against 80x60, so the sizes checked below tell which
    // one was loaded.
    write_picture(folder + QStringLiteral("/12_7_20240105_101500.jpg"), QSize(320, 240), Qt::red);
    write_picture(folder + QStringLiteral("/12_7_20240105_101500-thumb.jpg"), QSize(80, 60), Qt::blue);
    QPointer<AlarmViewer> viewer = new AlarmViewer(folder + QStringLiteral("/12_7_20240105_101500-thumb.jpg"),
                                                   QStringLiteral("12_7_20240105_101500-thumb.jpg"), QStringLiteral("Entrée Nord"));
    // Given the thumbnail's path, the viewer must open the full picture next to it.
    QCOMPARE(viewer->source_path(), folder + QStringLiteral("/12_7_20240105_101500.jpg"));
    QCOMPARE(viewer->loaded_name(), viewer->source_path());
    QCOMPARE(viewer->shown_pixmap().size(), QSize(320, 240));
    QCOMPARE(viewer->size(), QSize(320, 240));
    QCOMPARE(viewer->register_name(), QStringLiteral("EntréeNord_7_20240105_101500.jpg"));
    QVERIFY(prompter->messages.isEmpty());
    delete viewer;
}

void TestAlarmViewer::large_picture_opens_at_half_size()
{
    // The expected half size only holds for this screen: 3000x2000 does not fit in 1920x1080,
    // while 1500x1000 does. A different platform setup fails here instead of at a puzzling size
    // below.
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    QImage image(3000, 2000, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPointer<AlarmViewer> viewer = new AlarmViewer(image, QStringLiteral("large.jpg"));
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QCOMPARE(viewer->size(), QSize(1500, 1000));
    // Only the window shrinks; the pixmap keeps its full resolution.
    QCOMPARE(viewer->shown_pixmap().size(), QSize(3000, 2000));
    delete viewer;
}

void TestAlarmViewer::save_data()
{
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("writable");
    QTest::newRow("alarm to a new file") << true << false << false << true;
    // The dialog asked before replacing: the copy replaces the file.
    QTest::newRow("alarm over an existing file") << true << true << false << true;
    QTest::newRow("snapshot to a new file") << false << false << false << true;
    QTest::newRow("snapshot over an existing file") << false << true << false << true;
    // An existing viewer must survive a cancel, unlike the other rows, where it closes.
    QTest::newRow("cancelled") << true << false << true << true;
    QTest::newRow("folder that cannot be written") << true << false << false << false;
}

void TestAlarmViewer::save()
{
    QFETCH(bool, alarm);
    QFETCH(bool, existing);
    QFETCH(bool, cancel);
    QFETCH(bool, writable);
    QTemporaryDir dir;
    const QString source = write_picture(dir.path() + QStringLiteral("/101500/12_7_20240105_101500.jpg"), QSize(64, 48), Qt::red);
    write_picture(dir.path() + QStringLiteral("/101500/12_7_20240105_101500-thumb.jpg"), QSize(16, 12), Qt::red);
    // Nothing can be created under /proc, even by root, so this row does not depend on permission
    // bits.
    const QString target = writable ? dir.path() + QStringLiteral("/out/saved.jpg") : QStringLiteral("/proc/nowhere/saved.jpg");
    QDir().mkpath(dir.path() + QStringLiteral("/out"));
    if (existing) {
        // The scope closes the file, and so flushes its text, before the viewer writes over it.
        // The text is no picture, so anything left of it would show in the comparisons below.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous file");
    }
    prompter->answer = cancel ? QString() : target;

    QImage snapshot(50, 40, QImage::Format_RGB32);
    snapshot.fill(Qt::yellow);
    QPointer<AlarmViewer> viewer =
        alarm ? new AlarmViewer(dir.path() + QStringLiteral("/101500/12_7_20240105_101500-thumb.jpg"),
                                QStringLiteral("12_7_20240105_101500-thumb.jpg"), QStringLiteral("Quai"))
              : new AlarmViewer(snapshot, QStringLiteral("10:15:00.jpg"));
    // Shown first, so that the cancel row can tell a viewer left open from one that was never
    // visible.
    viewer->show();
    viewer->save();
    // Every row asks exactly once, including the one over an existing file: no second question
    // comes from the viewer.
    QCOMPARE(prompter->asked.size(), 1);

    if (cancel) {
        QVERIFY(prompter->messages.isEmpty());
        QVERIFY(!viewer.isNull() && viewer->isVisible());
        QVERIFY(!QFile::exists(target));
        // Nothing was saved, so the viewer did not close and the test has to free it.
        delete viewer;
        return;
    }
    // The macro keeps the event loop running, which a deferred deletion needs. A failed write
    // closes the viewer as well.
    QTRY_VERIFY(viewer.isNull());  // closed, and deleted with it
    if (!writable) {
        QCOMPARE(prompter->messages, QStringList{QStringLiteral("%1|Attention|Erreur lors de l'enregistrement du fichier")
                                                     .arg(int(QMessageBox::Warning))});
        return;
    }
    QCOMPARE(prompter->messages, QStringList{QStringLiteral("%1|Information|Fichier enregistré avec succés.")
                                                 .arg(int(QMessageBox::Information))});
    if (alarm) {
        // An alarm is saved as a byte-for-byte copy of the full picture. A snapshot is encoded at
        // saving time, so the other branch only compares its dimensions.
        QCOMPARE(contents(target), contents(source));
    } else {
        const QImage written(target);
        QCOMPARE(written.size(), QSize(50, 40));
    }
    // Nothing is left beside the target.
    QCOMPARE(QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden), QStringList{"saved.jpg"});
}

void TestAlarmViewer::proposed_folder()
{
    const QString home = QDir::homePath();
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    // With an empty answer each save() counts as cancelled, so one viewer can be asked three
    // times.
    prompter->answer.clear();
    // Both folders under the home directory are removed with their contents, so the first save
    // finds neither.
    QDir(home + QStringLiteral("/Downloads")).removeRecursively();
    QDir(home + QStringLiteral("/Téléchargements")).removeRecursively();

    QPointer<AlarmViewer> viewer = new AlarmViewer(image, QStringLiteral("a.jpg"));
    viewer->save();
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Téléchargements")));
    viewer->save();
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Downloads")));
    viewer->save();
    // The order of the steps shows the priority: home when neither folder exists, then
    // Téléchargements, then Downloads, which wins although both exist by then.
    QCOMPARE(prompter->asked, (QStringList{"Enregistrer sous ...|" + home + "/a.jpg|jpg (*.jpg)",
                                           "Enregistrer sous ...|" + home + "/Téléchargements/a.jpg|jpg (*.jpg)",
                                           "Enregistrer sous ...|" + home + "/Downloads/a.jpg|jpg (*.jpg)"}));
    delete viewer;
}

void TestAlarmViewer::unreadable_picture()
{
    QTemporaryDir dir;
    const QString thumb = dir.path() + QStringLiteral("/12_7_20240105_101500-thumb.jpg");
    QPointer<AlarmViewer> viewer = new AlarmViewer(thumb, QStringLiteral("12_7_20240105_101500-thumb.jpg"), QStringLiteral("Quai"));
    // The message comes from the constructor; neither show() nor save() has been called.
    QCOMPARE(prompter->messages.size(), 1);
    // The path reported is that of the full picture, with "-thumb" already taken off, since that
    // is the file the viewer tried to load.
    QVERIFY(prompter->messages.first().contains(QStringLiteral("Cannot load ") + dir.path() + QStringLiteral("/12_7_20240105_101500.jpg.")));
    QVERIFY(viewer->shown_pixmap().isNull());
    QVERIFY(viewer->windowFilePath().isEmpty());
    delete viewer;
}

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestAlarmViewer)
#include "tst_alarmviewer.moc"
