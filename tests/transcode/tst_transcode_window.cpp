/*
 * Runs the real transcode window and its models inside a Qt Test process, on files made on the
 * spot. Input reaches the window as dropped text, plain paths or mouse clicks, and results are
 * read back from its cards, its selected files and its title label. Folder searches answer later
 * through a signal, so those tests attach a spy first and then wait on it, while a prompter object
 * fills in and answers the dialogs. Methods ending in _data supply the rows for the test of the
 * same name.
 */
#include "../support/rootname.h"
#include "encrypt.h"
#include "recordingsgenerator.h"
#include "testtranscodeprompter.h"
#include "transcodefixture.h"
#include "wz_drop_enable.h"
#include "wz_transcode_presentation.h"
#include "wz_transcode_presentation_form.h"
#include "wz_transcode_presentation_model.h"
#include "wz_transcode_presentation_treeproxy_model.h"
#include "wzdialog_date.h"
#include "wzfile_dialog.h"
#include "wzfile_presentation_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

using transcodefixture::seek_line;
using transcodefixture::write;

// The transcode window: its form and destination fields, the explorer's
// filter, drops on the send list, the folder question and the cards' removal.
class TestTranscodeWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot by its name before each test function, and again before each data
    // row.
    void init();
    void servers_data();
    void servers();
    void fields();
    void alreadyQueued_data();
    void alreadyQueued();
    void explorerHidesCompanions();
    void dayFolderDuplicates_data();
    void dayFolderDuplicates();
    void modelRoles();
    void dropLines_data();
    void dropLines();
    void dropAddsFiles();
    void folderOfVideosAndImages();
    void recordingsRootGivesDayCards();
    void largeRootListedOffTheGuiThread();
    void removeAndClear();

private:
    // One folder for the whole run, deleted with the test object. The tests use different names in
    // it, because what one test writes is still there for the next.
    QTemporaryDir dir;
};

using transcodefixture::write_servers;

namespace {
// The call is synchronous: when it returns, the widget has handled the event. Tests can therefore
// check direct effects at once, but not a folder search that the drop started.
void drop(QWidget *target, const QString &text)
{
    // The event only borrows this object, so it has to live until event() returns. The cast
    // further down is needed because event() is public in QObject but protected in QWidget.
    QMimeData mime;
    mime.setText(text);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the widget, as the drag manager hands a drop over.
    static_cast<QObject *>(target)->event(&event);
}

// Gives one line in the style of a URI list, ended by CR LF, so that several can be joined into
// one drop. Encoding leaves plain ASCII, which makes the Latin-1 conversion lossless: "clip a.mp4"
// becomes "clip%20a.mp4" and an accented letter becomes percent codes of its UTF-8 bytes.
QString url_line(const QString &path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) + QStringLiteral("\r\n");
}

// Gives null for an index past the end or a widget of another type, so the tests check a count
// before they use a card.
WZFile_presentation_widget *card(WZ_Transcode_presentation &window, int i)
{
    return qobject_cast<WZFile_presentation_widget *>(window.file_widgets().value(i));
}

// Every thread of the global pool kept busy until free(): work handed to the
// pool waits in its queue meanwhile.
class HeldPool
{
public:
    // Queues as many tasks as the pool may run threads. Each task reports itself through held,
    // then blocks on gate, which has no permits yet. With a limit of 8, eight tasks end up
    // occupying all eight threads.
    HeldPool() : threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < threads; ++i) {
            QThreadPool::globalInstance()->start([this] {
                held.release();
                gate.acquire();
            });
        }
    }
    // A failed QVERIFY returns from the test early; without this call the blocked tasks would then
    // wait on the gate for good.
    ~HeldPool() { free(); }
    // Waits up to 10 seconds for a permit from each task, and is false if some thread never got
    // that far. It uses the permits up, so it can succeed only once per object.
    bool all_held() { return held.tryAcquire(threads, 10000); }
    // The flag lets the test call this and the destructor call it again, with the permits handed
    // out just once.
    void free()
    {
        if (!freed)
            gate.release(threads);
        freed = true;
    }

private:
    const int threads;
    // Counts the tasks that have started running, not those merely queued.
    QSemaphore held;
    QSemaphore gate;
    bool freed = false;
};
}

void TestTranscodeWindow::init()
{
    // The path is relative to the working directory. A file that is not there is fine, so the
    // result is not looked at.
    QFile::remove(QStringLiteral("external/wzconfiguration.bin"));
}

// Each server is a list of three strings handed to write_servers(); the first is the text the
// combo box must offer, in the same order.
void TestTranscodeWindow::servers_data()
{
    QTest::addColumn<QList<QStringList>>("servers");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("no deployer server") << QList<QStringList>{} << QStringList{};
    QTest::newRow("two deployer servers")
        << QList<QStringList>{{"Site A", "10.0.0.5", "8443"}, {"Site B", "10.0.0.6", "443"}}
        << QStringList{"Site A", "Site B"};
}

// Checks both faces of the destination fields: with known servers the box is a fixed choice and
// the port is hidden, with none the box can be typed in and the port field and its label appear.
void TestTranscodeWindow::servers()
{
    QFETCH(QList<QStringList>, servers);
    QFETCH(QStringList, names);
    if (!servers.isEmpty())
        write_servers(servers);
    // Built only after the servers are written, since nothing later in the test asks the window to
    // read them again.
    WZ_Transcode_presentation window;
    // isVisible() is false for any child of a window that is not shown, so the visibility checks
    // below would mean nothing without this.
    window.show();
    WZ_Transcode_presentation_form *ui = window.form();
    QStringList offered;
    for (int i = 0; i < ui->ui_comboBox_serveurs->count(); ++i)
        offered.append(ui->ui_comboBox_serveurs->itemText(i));
    QCOMPARE(offered, names);
    QCOMPARE(ui->ui_comboBox_serveurs->isEditable(), names.isEmpty());
    QCOMPARE(ui->txt_port->isVisible(), names.isEmpty());
    QCOMPARE(ui->label_7->isVisible(), names.isEmpty());
}

void TestTranscodeWindow::fields()
{
    WZ_Transcode_presentation window;
    window.show();
    WZ_Transcode_presentation_form *ui = window.form();
    QCOMPARE(window.objectName(), QStringLiteral("WZ_Transcode_presentation"));
    // Nine digits are typed and only eight may stay. Key events go through the same input limit as
    // a user's typing.
    QTest::keyClicks(ui->txt_transmit_code, QStringLiteral("123456789"));
    QCOMPARE(ui->txt_transmit_code->text(), QStringLiteral("12345678"));

    auto items = [](QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        return texts;
    };
    // Texts and order are both compared, so adding, renaming or moving a profile has to be matched
    // here.
    QCOMPARE(items(ui->ui_comboBox_profils_video),
             (QStringList{"Qualité originale", "HIGH (1920x1080)", "MEDIUM (1280x960)", "LOW (640x480)"}));
    QCOMPARE(ui->ui_comboBox_profils_video->currentIndex(), 0);
    QCOMPARE(items(ui->ui_comboBox_profils_image), (QStringList{"Qualité originale", "MEDIUM (1280x960)"}));
    QCOMPARE(ui->ui_comboBox_profils_image->currentIndex(), 0);
    QVERIFY(!ui->button_pause_transmit->isVisible());
    QVERIFY(ui->button_stop_transmit->isVisible());
    QCOMPARE(ui->lbl_title_informations->text(), QStringLiteral("Liste des fichiers"));
    QCOMPARE(ui->pushButton_videoTranscode->text(), QStringLiteral("Transmission des données"));
    QVERIFY(ui->send_files_list_widget->acceptDrops());
    // A label whose picture could not be loaded has a null pixmap, so this notices an icon missing
    // from the resources.
    for (QLabel *icon : {ui->label_5, ui->label_8, ui->label_9, ui->label_10, ui->label_11})
        QVERIFY(!icon->pixmap().isNull());
}

// The rows show that a name is sought among the parts of the queued paths, not just at their end:
// "2024-13-45" is found as a folder in "/x/2024-13-45/a". A valid date is the exception and never
// counts as queued, even though "2024-03-01" is a folder of the first path.
void TestTranscodeWindow::alreadyQueued_data()
{
    QTest::addColumn<QStringList>("transcodes");
    QTest::addColumn<QStringList>("transmissions");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("queued");
    QTest::newRow("day name never") << QStringList{"/rec/2024-03-01/a.mp4"} << QStringList{} << "2024-03-01" << false;
    QTest::newRow("transcode queue") << QStringList{"/home/u/clip.mp4"} << QStringList{} << "clip.mp4" << true;
    QTest::newRow("transmission queue") << QStringList{} << QStringList{"/home/u/clip.mp4"} << "clip.mp4" << true;
    QTest::newRow("letter case counts") << QStringList{"/home/u/clip.mp4"} << QStringList{"/home/u/clip.mp4"}
                                        << "Clip.mp4" << false;
    QTest::newRow("invalid date is a name") << QStringList{"/x/2024-13-45/a"} << QStringList{} << "2024-13-45" << true;
}

void TestTranscodeWindow::alreadyQueued()
{
    QFETCH(QStringList, transcodes);
    QFETCH(QStringList, transmissions);
    QFETCH(QString, name);
    QFETCH(bool, queued);
    WZ_Transcode_presentation window;
    // Both queues are filled directly through the engine, so the paths need not exist on disk.
    window.engine()->transcode_waiting_list() = transcodes;
    window.engine()->transmit_waiting_list() = transmissions;
    QCOMPARE(window.check_file_already_in_list(name), queued);
}

// Checks the filter on a real folder tree: seek indexes, "-thumb" pictures and text files
// disappear, while pictures and videos stay, also with an upper-case extension such as "film.MP4".
void TestTranscodeWindow::explorerHidesCompanions()
{
    QTemporaryDir tree;
    for (const char *name : {"2024-05-17/clip.jpg", "2024-05-17/clip-thumb.jpg", "2024-05-17/1_20240517_081500.wzseek",
                             "2024-05-17/notes.txt", "2024-05-17/film.MP4", "photos/clip.jpg", "photos/clip-thumb.jpg",
                             "photos/1.wzseek"})
        QVERIFY(write(tree.filePath(QString::fromLatin1(name))));
    WZ_Transcode_presentation window;
    Wz_transcode_presentation_model *model = window.model();
    Wz_transcode_presentation_treeproxy_model *proxy = window.proxy_model();
    // Attached before the root path is set, because the file system model reads folders in a
    // thread of its own and reports each one by this signal.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    model->setRootPath(tree.path());
    // Reads the names as the explorer would show them, through the proxy. They are sorted because
    // the order of arrival is not fixed.
    auto names_in = [&](const QString &folder) {
        const QModelIndex source = model->index(tree.filePath(folder));
        const QModelIndex index = proxy->mapFromSource(source);
        QStringList names;
        for (int i = 0; i < proxy->rowCount(index); ++i)
            names.append(proxy->index(i, 0, index).data().toString());
        names.sort();
        return names;
    };
    for (const QString &folder : {QStringLiteral("2024-05-17"), QStringLiteral("photos")}) {
        // No view is there to expand the folder, so the test itself asks the model to read it.
        // Rows must then turn up in the model and also pass the proxy.
        model->fetchMore(model->index(tree.filePath(folder)));
        QTRY_VERIFY(!loaded.isEmpty() && model->rowCount(model->index(tree.filePath(folder))) > 0
                    && names_in(folder).size() >= 1);
    }
    // Retried while events are processed, since entries may arrive, and be filtered, in more than
    // one batch.
    QTRY_COMPARE(names_in(QStringLiteral("2024-05-17")), (QStringList{"clip.jpg", "film.MP4"}));
    QTRY_COMPARE(names_in(QStringLiteral("photos")), (QStringList{"clip.jpg"}));
}

// The same five items go under both parent names. Under a valid date the second "a.jpg" is
// dropped; "2024-13-45" has a month 13, so it is an ordinary folder and keeps both. The seek index
// and the thumbnail are hidden either way.
void TestTranscodeWindow::dayFolderDuplicates_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("day folder: first of a name") << "2024-05-17" << QStringList{"a.jpg", "b.jpg"};
    QTest::newRow("not a date: all") << "2024-13-45" << QStringList{"a.jpg", "b.jpg", "a.jpg"};
}

void TestTranscodeWindow::dayFolderDuplicates()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, shown);
    // An in-memory model stands in for the disk, as one real folder cannot hold two files of the
    // same name.
    QStandardItemModel source;
    auto *parent = new QStandardItem(folder);
    for (const char *name : {"a.jpg", "b.jpg", "a.jpg", "a.wzseek", "a-thumb.jpg"}) {
        auto *item = new QStandardItem(QString::fromLatin1(name));
        // The name is stored under the file system model's role as well as the display role, so
        // the proxy finds it whichever of the two it asks for.
        item->setData(QString::fromLatin1(name), QFileSystemModel::FileNameRole);
        parent->appendRow(item);
    }
    source.appendRow(parent);
    Wz_transcode_presentation_treeproxy_model proxy;
    proxy.setSourceModel(&source);
    const QModelIndex top = proxy.index(0, 0);
    QStringList names;
    for (int i = 0; i < proxy.rowCount(top); ++i)
        names.append(proxy.index(i, 0, top).data().toString());
    QCOMPARE(names, shown);
}

void TestTranscodeWindow::modelRoles()
{
    QTemporaryDir tree;
    QVERIFY(write(tree.filePath(QStringLiteral("clip.mp4"))));
    Wz_transcode_presentation_model model;
    const QModelIndex index = model.index(tree.filePath(QStringLiteral("clip.mp4")));
    QVERIFY(index.isValid());
    // Role 15 has to give the same answer as the display role.
    QCOMPARE(model.data(index, 15), model.data(index, Qt::DisplayRole));
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
    // Setting the check state must report success and announce exactly one change, yet the value
    // read back stays as it was: the model accepts the tick without keeping it.
    const QVariant before = model.data(index, Qt::CheckStateRole);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(index, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.data(index, Qt::CheckStateRole), before);
}

// The text is cut at each line feed and empty pieces are kept. A closing line feed therefore gives
// one more, empty line, and empty text still gives one, so whoever receives drop_event must cope
// with an empty string.
void TestTranscodeWindow::dropLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("three lines") << "a\nb\nc" << QStringList{"a", "b", "c"};
    QTest::newRow("word and line feed") << "word\n" << QStringList{"word", ""};
    QTest::newRow("no line feed") << "file:///x y" << QStringList{"file:///x y"};
    QTest::newRow("no text") << "" << QStringList{""};
}

void TestTranscodeWindow::dropLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    WZ_drop_enable zone;
    QVERIFY(zone.acceptDrops());
    // Holds one entry per emitted signal, in order, which is how the number of lines and their
    // sequence get checked together.
    QSignalSpy spy(&zone, &WZ_drop_enable::drop_event);
    drop(&zone, text);
    QStringList emitted;
    for (const QList<QVariant> &args : spy)
        emitted.append(args.first().toString());
    QCOMPARE(emitted, lines);
}

void TestTranscodeWindow::dropAddsFiles()
{
    // The accent and the space make sure that the percent codes written by url_line() are decoded
    // back to the real path.
    const QString clip = dir.filePath(QStringLiteral("Vidéos/clip a.mp4"));
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(write(clip));
    QVERIFY(write(notes));
    WZ_Transcode_presentation window;
    window.show();
    QWidget *zone = window.form()->send_files_list_widget;
    QLabel *title = window.form()->lbl_title_informations;

    drop(zone, url_line(clip));
    QCOMPARE(window.selected_files().size(), 1);
    QCOMPARE(window.selected_files().first().absoluteFilePath(), QFileInfo(clip).absoluteFilePath());
    QCOMPARE(title->text(), QStringLiteral("Listes de fichiers ( 1 sélectionnés )"));
    drop(zone, url_line(clip)); // the same file again
    QCOMPARE(window.file_widgets().size(), 1);

    // Two URLs in one drop, of which the clip is already listed: the count goes from 1 to 2, not
    // to 3, and the new card comes last.
    drop(zone, url_line(notes) + url_line(clip)); // any kind of file, two lines
    QCOMPARE(window.selected_files().size(), 2);
    QCOMPARE(card(window, 1)->get_fileinfo().fileName(), QStringLiteral("notes.txt"));
    QCOMPARE(title->text(), QStringLiteral("Listes de fichiers ( 2 sélectionnés )"));

    // Text that names no existing file is ignored and leaves the list as it was.
    drop(zone, QStringLiteral("just words"));
    QCOMPARE(window.selected_files().size(), 2);
}

// A folder with loose media brings up a question with one checkbox per kind. The videos sit in a
// subfolder, so the count of 12 also proves that the search goes down the tree, and readme.txt is
// in neither count.
void TestTranscodeWindow::folderOfVideosAndImages()
{
    const QString folder = dir.filePath(QStringLiteral("kinds"));
    for (int i = 0; i < 12; ++i)
        QVERIFY(write(folder + QStringLiteral("/sub/v%1.MP4").arg(i)));
    for (int i = 0; i < 3; ++i)
        QVERIFY(write(folder + QStringLiteral("/i%1.jpg").arg(i)));
    QVERIFY(write(folder + QStringLiteral("/readme.txt")));

    TestTranscodePrompter prompter;
    QStringList boxes;
    // Runs while the dialog is up. A QVERIFY that fails in here leaves only this lambda; the texts
    // then stay empty and the comparison of boxes fails instead.
    prompter.on_dialog = [&](QDialog &dialog) {
        auto &files = static_cast<WZFile_dialog &>(dialog);
        QVERIFY(files.get_videos_checkbox() && files.get_images_checkbox());
        boxes = {files.get_videos_checkbox()->text(), files.get_images_checkbox()->text()};
        files.get_images_checkbox()->setChecked(false);
    };
    WZ_Transcode_presentation window;
    QSignalSpy listed(window.folder_search(), &SendFolderSearch::listed);
    window.get_drop_event(QString::fromLatin1(QUrl::fromLocalFile(folder).toEncoded()));
    // The dialog has to be answered by the time this returns, because the counts below are read
    // without further waiting.
    QVERIFY(listed.wait());
    QCOMPARE(prompter.dialogs, 1);
    QCOMPARE(boxes, (QStringList{"12 vidéos", "3 images"}));
    QCOMPARE(window.selected_files().size(), 12);
    for (const QFileInfo &file : window.selected_files())
        QCOMPARE(file.suffix(), QStringLiteral("MP4"));

    // Refused: nothing more comes in.
    prompter.on_dialog = nullptr;
    // The dialog still opens and is counted, but it is turned down.
    prompter.accept_dialog = false;
    // Takes a plain path, whereas get_drop_event() was given the URL as text.
    window.insert_into_transmit_list(folder);
    // wait() sees only signals that come after it is called, so the listing must arrive through
    // the event loop and not during the call above.
    QVERIFY(listed.wait());
    QCOMPARE(prompter.dialogs, 2);
    QCOMPARE(window.selected_files().size(), 12);
}

// Dropping a folder of recordings gives one card per ticked day instead of one per file, and such
// cards do not count as selected files.
void TestTranscodeWindow::recordingsRootGivesDayCards()
{
    RecordingsGenerator generator(dir.filePath(QStringLiteral("roots")));
    RecDayPlan plan;
    plan.cameras = {RecCameraPlan(3)};
    plan.previews = false;
    plan.journal = false;
    plan.date = QDate(2024, 3, 5);
    plan.start = QTime(8, 15, 0);
    // The plan is passed as it stands now, then changed and passed again for the next day.
    generator.add_day(plan);
    plan.date = QDate(2024, 3, 6);
    plan.start = QTime(9, 0, 0);
    generator.add_day(plan);
    QVERIFY(write(generator.root() + QStringLiteral("/export.mp4"))); // not offered beside recordings

    TestTranscodePrompter prompter;
    prompter.on_dialog = [](QDialog &dialog) {
        for (WZDialog_date *row : static_cast<WZFile_dialog &>(dialog).get_date_items())
            row->day_checkbox->setChecked(true);
    };
    WZ_Transcode_presentation window;
    QSignalSpy listed(window.folder_search(), &SendFolderSearch::listed);
    window.get_drop_event(url_line(generator.root()));
    QVERIFY(listed.wait());
    QCOMPARE(window.file_widgets().size(), 2);
    QVERIFY(window.selected_files().isEmpty());
    WZFile_presentation_widget *first = card(window, 0);
    WZFile_presentation_widget *second = card(window, 1);
    QCOMPARE(first->get_camera_id(), QStringLiteral("3"));
    // Stamps are year to second without separators: 2024-03-05 at 08:15:00 becomes 20240305081500.
    QCOMPARE(first->get_first_timestamp(), QStringLiteral("20240305081500"));
    QVERIFY(first->get_last_timestamp().startsWith(QStringLiteral("20240305")));
    // Each day keeps its own date, not the last day read.
    QCOMPARE(second->get_first_timestamp(), QStringLiteral("20240306090000"));
    QVERIFY(second->get_last_timestamp().startsWith(QStringLiteral("20240306")));
    // Cut before the last digit, so an end from 09:00:00 to 09:00:09 will do and the exact length
    // of the recording does not matter.
    QVERIFY(second->get_period_label()->text().startsWith(QStringLiteral("[ 2024-03-06 / 09:00:00-09:00:0")));

    // The same day accepted again gives a second card; removing its path removes both.
    window.insert_into_transmit_list(generator.root() + QStringLiteral("/2024-03-05"));
    QVERIFY(listed.wait());
    // Unlike a file dropped twice, a day already in the list is added again, which makes three.
    QCOMPARE(window.file_widgets().size(), 3);
    // Removal goes by path, so both cards of 5 March leave and the one of 6 March stays. The first
    // pointer must not be used after this.
    window.delete_wzfile_presentation(first->get_fileinfo().absoluteFilePath());
    QCOMPARE(window.file_widgets().size(), 1);
}

void TestTranscodeWindow::largeRootListedOffTheGuiThread()
{
    // 10 days of 50 minutes of 5 cameras, each minute a recording and its seek
    // index: 5,000 files. Camera c's last frame of a day is at 08:49:30 + c s.
    const QString root = dir.filePath(root_name(QStringLiteral("large root")));
    for (int day = 0; day < 10; ++day) {
        const QDate date = QDate(2024, 3, 1).addDays(day);
        for (int minute = 0; minute < 50; ++minute) {
            // Minute 49 gives 08:49:00, the start of the last recording of the day.
            const QDateTime time(date, QTime(8, 0).addSecs(60 * minute));
            const QString folder = root + date.toString(QStringLiteral("/yyyy-MM-dd/")) + time.toString(QStringLiteral("HHmmss/"));
            for (int camera = 1; camera <= 5; ++camera) {
                // For camera 1 in the first minute this ends in
                // "/2024-03-01/080000/1_20240301_080000".
                const QString base = folder + QString::number(camera) + time.toString(QStringLiteral("_yyyyMMdd_HHmmss"));
                QVERIFY(write(base + QStringLiteral(".wzvideo")));
                // The stamp has milliseconds. Camera 5 in minute 49 of the first day gets
                // 20240301084935000, and that sets the end of its period.
                QVERIFY(write(base + QStringLiteral(".wzseek"),
                              seek_line(time.addSecs(30 + camera).toString(QStringLiteral("yyyyMMddHHmmsszzz")))));
            }
        }
    }
    const QString clip = dir.filePath(QStringLiteral("after the root.mp4"));
    QVERIFY(write(clip));

    TestTranscodePrompter prompter;
    QStringList rows;
    // Copies what each row shows into text, since the dialog is only available during this call.
    prompter.on_dialog = [&](QDialog &dialog) {
        for (WZDialog_date *row : static_cast<WZFile_dialog &>(dialog).get_date_items()) {
            QStringList cameras;
            for (int i = 0; i < row->camera_combobox->count(); ++i)
                cameras.append(row->camera_combobox->itemText(i));
            // Has to come before the time fields are read: they follow the chosen camera, and
            // camera 5 ends at 08:49:35 where camera 1 ends at 08:49:31.
            row->camera_combobox->setCurrentText(QStringLiteral("5")); // its period comes from the search too
            rows.append(row->day_checkbox->text() + QLatin1Char(' ') + cameras.join(QLatin1Char(','))
                        + QLatin1Char(' ') + row->start_time_edit->time().toString(QStringLiteral("HH:mm:ss"))
                        + QLatin1Char('-') + row->end_time_edit->time().toString(QStringLiteral("HH:mm:ss"))
                        + QLatin1Char(' ') + row->period_date);
            row->day_checkbox->setChecked(true);
        }
    };
    // Not shown: painting takes threads of the pool that is held below.
    WZ_Transcode_presentation window;
    QSignalSpy listed(window.folder_search(), &SendFolderSearch::listed);
    // A timer can fire only if the event loop turns, so its ticks prove that the window's thread
    // is not blocked by the search.
    QTimer tick;
    tick.setInterval(5);
    QSignalSpy ticks(&tick, &QTimer::timeout);

    {
        // The search cannot run before the pool is freed: whatever the window
        // does meanwhile, it does while its listing is still to come.
        HeldPool pool;
        // Without this check a free thread could start the search at once, and the checks below
        // would depend on luck.
        QVERIFY(pool.all_held());
        window.get_drop_event(url_line(root));
        window.get_drop_event(url_line(clip)); // waits behind the root
        // Both drops have returned, yet there is no dialog and no card, not even for the single
        // file. Only the wait cursor shows that work is pending.
        QCOMPARE(prompter.dialogs, 0);
        QVERIFY(window.file_widgets().isEmpty());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        tick.start();
        // Each turn runs the event loop for up to a second. Three ticks are asked for, then the
        // spy must still be empty.
        while (ticks.size() < 3)
            QVERIFY(ticks.wait(1000));
        QVERIFY(listed.isEmpty());
        // Called here and not left to the end of the block, because the wait that follows can
        // succeed only once the search has a thread.
        pool.free();
        QVERIFY(listed.wait(60000));
    }
    tick.stop();
    QVERIFY(!QApplication::overrideCursor());

    // The signal carries the whole result, so it can be checked apart from what the window makes
    // of it.
    const SendFolderContent content = listed.first().first().value<SendFolderContent>();
    QVERIFY(content.videos.isEmpty() && content.images.isEmpty());
    QCOMPARE(content.day_folders.size(), 10);
    // 10 days x 50 minutes x 5 cameras are 2,500 recordings; the seek indexes beside them are not
    // counted.
    QCOMPARE(content.recordings.size(), 2500);
    QCOMPARE(content.days.size(), 10);
    QStringList expected;
    for (int day = 0; day < 10; ++day) {
        const QDate date = QDate(2024, 3, 1).addDays(day);
        // The first row reads "2024-03-01 1,2,3,4,5 08:00:00-08:49:35 20240301", in the format put
        // together by the dialog's lambda.
        expected.append(date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 1,2,3,4,5 08:00:00-08:49:35 ")
                        + date.toString(QStringLiteral("yyyyMMdd")));
        // The end belongs to one camera, not to the day: camera 1 stops at 08:49:30 plus 1 second.
        QCOMPARE(content.days.at(day).period(QStringLiteral("1")).end, QStringLiteral("084931"));
    }
    // Only the root raised a question; the single file went in without one.
    QCOMPARE(prompter.dialogs, 1);
    QCOMPARE(rows, expected);

    // Ten day cards, then the file dropped behind the root.
    QCOMPARE(window.file_widgets().size(), 11);
    QCOMPARE(card(window, 0)->get_first_timestamp(), QStringLiteral("20240301080000"));
    // Card 9 is nine days after 1 March, and its end is that of camera 5, the one chosen in the
    // dialog.
    QCOMPARE(card(window, 9)->get_last_timestamp(), QStringLiteral("20240310084935"));
    QCOMPARE(card(window, 10)->get_fileinfo().fileName(), QStringLiteral("after the root.mp4"));
    // The title counts selected files only, so ten day cards and one file read as 1.
    QCOMPARE(window.form()->lbl_title_informations->text(), QStringLiteral("Listes de fichiers ( 1 sélectionnés )"));
}

// Covers the two ways out of the list, a card's own button, which needs a yes, and the button that
// empties everything.
void TestTranscodeWindow::removeAndClear()
{
    QVERIFY(write(dir.filePath(QStringLiteral("a.mp4"))));
    QVERIFY(write(dir.filePath(QStringLiteral("b.jpg"))));
    TestTranscodePrompter prompter;
    WZ_Transcode_presentation window;
    window.show();
    QLabel *title = window.form()->lbl_title_informations;

    // "Vider la liste" on an empty list leaves even the title alone.
    title->setText(QStringLiteral("avant"));
    QTest::mouseClick(window.form()->ui_clear_list_button, Qt::LeftButton);
    QCOMPARE(title->text(), QStringLiteral("avant"));

    window.insert_into_transmit_list(dir.filePath(QStringLiteral("a.mp4")));
    window.insert_into_transmit_list(dir.filePath(QStringLiteral("b.jpg")));
    QCOMPARE(window.file_widgets().size(), 2);

    // The answer to the removal question is no, so the card has to stay.
    prompter.answer_yes = false;
    QTest::mouseClick(card(window, 0)->get_delete_button(), Qt::LeftButton);
    QCOMPARE(window.file_widgets().size(), 2);
    prompter.answer_yes = true;
    // A QPointer becomes null when its widget is destroyed, which lets the test see the deletion
    // without touching a dead object.
    QPointer<WZFile_presentation_widget> gone = card(window, 0);
    QTest::mouseClick(gone->get_delete_button(), Qt::LeftButton);
    QCOMPARE(window.file_widgets().size(), 1);
    QCOMPARE(window.selected_files().size(), 1);
    QCOMPARE(title->text(), QStringLiteral("Liste des fichiers ( 1 sélectionnés )"));
    // Retried because the card, whose own button was clicked, may be deleted later by the event
    // loop.
    QTRY_VERIFY(gone.isNull());

    // The prompter still answers yes here. With nothing left, the title drops the count
    // altogether.
    QTest::mouseClick(window.form()->ui_clear_list_button, Qt::LeftButton);
    QVERIFY(window.file_widgets().isEmpty());
    QVERIFY(window.selected_files().isEmpty());
    QCOMPARE(title->text(), QStringLiteral("Liste des fichiers"));
}

// Creates the QApplication that widgets need. The moc file is included after it because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTranscodeWindow)
#include "tst_transcode_window.moc"
