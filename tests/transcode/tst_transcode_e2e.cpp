/*
 * Runs the real browser window through one complete use of the transcode tab and checks what the
 * operator would see. `main` builds the application and hands the test object to Qt Test. Its slot
 * first writes a video and two days of recordings to a temporary folder, then opens the tab by
 * shortcut and sends synthetic drops to the send list. A prompter answers the folder question in
 * the operator's place, so the dialog handler and the signal spy must both be set before the
 * drops. The cards, labels and column order are compared last, just before the picture is taken.
 */
#include "browserapplication.h"
#include "centralwidget_wztranscode.h"
#include "http_singleton.h"
#include "mainwindow.h"
#include "recordingsgenerator.h"
#include "tabwidget.h"
#include "testtranscodeprompter.h"
#include "transcodefixture.h"
#include "wz_drop_enable.h"
#include "wz_transcode_presentation.h"
#include "wz_transcode_presentation_form.h"
#include "wzdialog_date.h"
#include "wzfile_dialog.h"
#include "wzfile_presentation_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QTreeView>
#include <QVBoxLayout>

// The operator's way through the tab: Ctrl+Shift+B in the main window opens
// it, a video and a recordings root are dropped on the send list, one day of
// the folder question is ticked. The picture is kept as
// build/screenshots/transcode_tab.png.
class TestTranscodeEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void dropVideoAndRecordingsDay();
};

namespace {
void drop(QWidget *target, const QString &path)
{
    QMimeData mime;
    mime.setText(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) + QStringLiteral("\r\n"));
    // The event keeps only a pointer to mime, so mime must outlive the delivery. Calling event()
    // directly is synchronous, which makes the two stack objects sufficient.
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the widget, as the drag manager hands a drop over.
    static_cast<QObject *>(target)->event(&event);
}
}

void TestTranscodeEndToEnd::dropVideoAndRecordingsDay()
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("Vidéos/ronde nuit.mp4"));
    QVERIFY(transcodefixture::write(video));
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.date = QDate(2024, 3, 5);
    plan.start = QTime(8, 15, 0);
    plan.minutes = 2;
    plan.cameras = {RecCameraPlan(1), RecCameraPlan(2)};
    plan.previews = false;
    generator.add_day(plan);
    // Same plan, other date: the root now holds two days, hence two rows in the question. Only the
    // first is ticked, so the second must add no card.
    plan.date = QDate(2024, 3, 6);
    generator.add_day(plan);

    MainWindow *window = BrowserApplication::instance()->newMainWindow(true);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    TabWidget *tabs = window->get_tab_widget();
    QTest::keySequence(window, QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    QTRY_COMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("TRANSMISSION VIDEO"));
    auto *page = qobject_cast<CentralWidget_WZTranscode *>(tabs->currentWidget());
    QVERIFY(page && page->m_presentation);
    QVERIFY(page->acceptDrops());
    WZ_Transcode_presentation *presentation = page->m_presentation;
    WZ_Transcode_presentation_form *ui = presentation->form();

    TestTranscodePrompter prompter;
    int rows = 0;
    // The cast holds only while the folder question is the one dialog to appear; the count of
    // dialogs is compared with 1 further down.
    prompter.on_dialog = [&](QDialog &dialog) {
        const QList<WZDialog_date *> days = static_cast<WZFile_dialog &>(dialog).get_date_items();
        rows = days.size();
        if (!days.isEmpty())
            days.first()->day_checkbox->setChecked(true);
    };
    QSignalSpy listed(presentation->folder_search(), &SendFolderSearch::listed);
    drop(ui->send_files_list_widget, video);
    drop(ui->send_files_list_widget, generator.root());
    // wait() counts only a signal that arrives after it is called, so the listing must end in the
    // event loop and not inside drop().
    QVERIFY(listed.wait());
    QCOMPARE(prompter.dialogs, 1);
    QCOMPARE(rows, 2);
    QCOMPARE(presentation->file_widgets().size(), 2);
    auto *file_card = qobject_cast<WZFile_presentation_widget *>(presentation->file_widgets().at(0));
    auto *day_card = qobject_cast<WZFile_presentation_widget *>(presentation->file_widgets().at(1));
    QVERIFY(file_card->get_datetime_edit());
    QCOMPARE(file_card->get_name_label()->text(), QStringLiteral("ronde nuit.mp4"));
    // Two minutes from 08:15:00 end within 08:16; the compared prefix stops before the last digit
    // of the seconds.
    QVERIFY(day_card->get_period_label()->text().startsWith(QStringLiteral("[ 2024-03-05 / 08:15:00-08:16:0")));
    QCOMPARE(ui->lbl_title_informations->text(), QStringLiteral("Listes de fichiers ( 1 sélectionnés )"));

    QTRY_VERIFY(file_card->isVisible() && day_card->isVisible());
    QVERIFY(ui->treeView->isVisible() && ui->widget_transcode_transmit->isVisible());
    QCOMPARE(ui->ui_comboBox_profils_video->currentText(), QStringLiteral("Qualité originale"));
    // Only the end spacers in the progress panels.
    QCOMPARE(ui->layout_progress_transcode->count(), 1);
    QCOMPARE(ui->layout_progress_transmit->count(), 1);
    // Three columns side by side, the explorer on the left.
    const int tree_x = ui->widget->mapTo(window, QPoint(0, 0)).x();
    const int list_x = ui->widget_file_informations->mapTo(window, QPoint(0, 0)).x();
    const int panels_x = ui->widget_transcode_transmit->mapTo(window, QPoint(0, 0)).x();
    QVERIFY(tree_x < list_x && list_x < panels_x);

    QTest::qWait(300);
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    QVERIFY(!shot.isNull());
    const QString folder = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots");
    // QImage::save does not create missing folders.
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + QStringLiteral("/transcode_tab.png")));
    window->close();
}

int main(int argc, char *argv[])
{
    // Qt requires this attribute to be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestTranscodeEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transcode_e2e.moc"
