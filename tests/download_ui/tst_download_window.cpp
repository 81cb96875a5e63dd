// The download window with driven rows: which rows start, where rows that
// ended go, the headers, the removal rules and the close of the window.
#include "download_presentation.h"
#include "downloadencodeitem_presentation.h"
#include "downloaditem_presentation.h"
#include "downloadmultiitems_presentation.h"
#include "fakerow.h"
#include "../support/logcapture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QTabBar>
#include <QtTest>

// Most tests use FakeRow, whose succeed(), fail() and stop() are called by the test, so no network
// or timing is involved. The window reacts to those calls at once: it moves rows between its
// lists, starts waiting ones and updates headers. Only the deletion of a row that ended is left to
// the event loop, so most checks follow the call directly.
class TestDownloadWindow : public QObject
{
    Q_OBJECT

    static QList<FakeRow *> add_rows(Download_presentation &window, int count)
    {
        // Holds the rows in the order they were added. It does not follow the window: a row that
        // ended is deleted once the event loop runs, and its pointer here must not be used after
        // that.
        QList<FakeRow *> rows;
        for (int i = 0; i < count; ++i) {
            rows << new FakeRow(QStringLiteral("/tmp/file%1.wzvideo").arg(i));
            window.add_item(rows.last());
        }
        return rows;
    }

private slots:
    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 o";
        // A negative count stays in plain bytes instead of being scaled.
        QTest::newRow("negative") << qint64(-5) << "-5 o";
        QTest::newRow("1023") << qint64(1023) << "1023 o";
        QTest::newRow("1024") << qint64(1024) << "1 ko";
        // Units are cut, not rounded: 1048575 / 1024 is 1023.999 and shows as 1023 ko, one byte
        // short of 1 Mo.
        QTest::newRow("below a mebibyte") << qint64(1048575) << "1023 ko";
        QTest::newRow("twelve mebibytes") << qint64(12) * 1048576 << "12 Mo";
        QTest::newRow("below a gibibyte") << qint64(1073741823) << "1023 Mo";
        QTest::newRow("a gibibyte") << qint64(1073741824) << "1 Go";
        // Go is the largest unit used, so 5 * 1024 gives 5120 Go.
        QTest::newRow("five tebibytes") << (qint64(5) << 40) << "5120 Go";
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // The same table is run through two kinds of row, which have to agree on the texts.
        FakeRow row("x");
        QCOMPARE(row.sizeText(bytes), text);
        DownloadItem_Presentation single(QStringLiteral("/tmp/x"));
        QCOMPARE(single.sizeText(bytes), text);
    }

    void isSucceeded_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("retryShown");
        QTest::addColumn<bool>("paused"); // a single-file row pauses only as it ends
        QTest::addColumn<bool>("succeeded");
        // Success means finished with no retry offered. The paused flag has no say in it, as the
        // second row shows.
        QTest::newRow("finished") << true << false << false << true;
        QTest::newRow("finished, paused flag") << true << false << true << true;
        QTest::newRow("running") << false << false << false << false;
        QTest::newRow("finished with retry") << true << true << false << false;
    }
    void isSucceeded()
    {
        QFETCH(bool, finished);
        QFETCH(bool, retryShown);
        QFETCH(bool, paused);
        QFETCH(bool, succeeded);
        // An archive row built this way counts as finished from the start, so only the running
        // case needs a call, whereas the fake row below starts out unfinished.
        DownloadMultiItems_Presentation archive({}, {DownloadFileRecord()}, QStringLiteral("/r"));
        if (!finished)
            archive.setStarted();
        // The row itself is never shown, so isVisible() would be false here in any case.
        // isSucceeded() has to go by the button's own hidden state for the retry case to come out
        // false.
        archive.tryAgainButton->setVisible(retryShown);
        QCOMPARE(archive.isSucceeded(), succeeded);
        FakeRow row("x");
        if (finished)
            row.setFinished();
        row.tryAgainButton->setVisible(retryShown);
        row.set_paused(paused);
        QCOMPARE(row.isSucceeded(), succeeded);
    }

    void singleCopyAfterStop()
    {
        // Built from a path alone, the row stands for a download that is already done: it can be
        // opened but not stopped.
        DownloadItem_Presentation copy(QStringLiteral("/tmp/done.wzvideo"));
        QVERIFY(copy.isSucceeded());
        QVERIFY(copy.isFinished());
        QVERIFY(!copy.stopButton->isEnabled());
        QVERIFY(copy.openButton->isEnabled());
        // A stop still takes the success away, even from a finished copy, and makes the retry
        // available.
        copy.stop();
        QVERIFY(!copy.isSucceeded());
        QVERIFY(copy.tryAgainButton->isEnabled());
    }

    void startsTwoAndMoves_data()
    {
        QTest::addColumn<bool>("success");
        QTest::newRow("first succeeds") << true;
        QTest::newRow("first fails") << false;
    }
    void startsTwoAndMoves()
    {
        QFETCH(bool, success);
        Download_presentation window;
        const QList<FakeRow *> rows = add_rows(window, 3);
        // Two rows run at a time. The third waits, but the heading counts it, hence 3 beside a
        // running count of 2.
        QCOMPARE(rows.at(0)->starts, 1);
        QCOMPARE(rows.at(1)->starts, 1);
        QCOMPARE(rows.at(2)->starts, 0);
        QCOMPARE(window.running_downloads_count(), 2);
        QCOMPARE(window.label_current_download->text(), QStringLiteral("En cours (3)"));
        QCOMPARE(window.downloadsView->model()->data(window.downloadsView->model()->index(2, 0), Qt::ToolTipRole)
                     .toString(),
                 QStringLiteral("En attente..."));

        // Turns null when the row is deleted, which a plain pointer would not show.
        QPointer<FakeRow> first = rows.at(0);
        if (success)
            rows.at(0)->succeed();
        else
            rows.at(0)->fail(QStringLiteral("Erreur réseau : refusée"));
        // The freed slot starts the waiting row once, and the row already running is not started
        // again.
        QCOMPARE(rows.at(2)->starts, 1);
        QCOMPARE(rows.at(1)->starts, 1);
        QCOMPARE(window.items().size(), 2);
        QVERIFY(!window.items().contains(first.data()));
        QCOMPARE(window.succeeded_items().size(), success ? 1 : 0);
        QCOMPARE(window.failed_items().size(), success ? 0 : 1);
        QCOMPARE(window.label_current_download->text(), QStringLiteral("En cours (2)"));
        QCOMPARE(window.tabWidget->tabText(0), QStringLiteral("Réussis (%1)").arg(success ? 1 : 0));
        QCOMPARE(window.tabWidget->tabText(1), QStringLiteral("Échoués (%1)").arg(success ? 0 : 1));
        // The colour is tied to failures: the title turns red in the failing case and must not in
        // the other.
        QCOMPARE(window.tabWidget->tabBar()->tabTextColor(1) == QColor(Qt::red), !success);

        // The ended row is not moved itself. The window puts a new object in the list, with the
        // same file name and already finished.
        Presentation_Interface *copy = success ? window.succeeded_items().first() : window.failed_items().first();
        QCOMPARE(copy->get_filename(), QStringLiteral("/tmp/file0.wzvideo"));
        QVERIFY(copy->isFinished());
        // Opening the file or its folder makes sense only if the download arrived.
        QCOMPARE(copy->openButton->isEnabled(), success);
        QCOMPARE(copy->openRepButton->isEnabled(), success);
        // isHidden() reads the button's own state. As the window is not shown, isVisible() would
        // be false either way and prove nothing.
        QVERIFY(copy->tryAgainButton->isHidden());
        QAbstractItemModel *model = success ? window.finished_downloadsView->model() : window.failure_downloadsView->model();
        QCOMPARE(model->rowCount(), 1);
        // The widget in the view's cell has to be the very object in the list, or clicks would
        // reach another row.
        QCOMPARE(success ? window.finished_downloadsView->indexWidget(model->index(0, 0))
                         : window.failure_downloadsView->indexWidget(model->index(0, 0)),
                 copy);
        if (!success)
            QCOMPARE(copy->downloadInfoLabel->text(), QStringLiteral("Erreur réseau : refusée"));
        // A single-file copy has no tooltip.
        QVERIFY(model->data(model->index(0, 0), Qt::ToolTipRole).isNull());
        // The row that ended goes later, never at once.
        QVERIFY(first);
        // The deletion needs the event loop, which this wait runs.
        QTRY_VERIFY(!first);
    }

    void failedTabShowsRed_data()
    {
        QTest::addColumn<bool>("failure");
        QTest::addColumn<int>("current");
        QTest::newRow("failure, succeeded list shown") << true << 0;
        QTest::newRow("failure, failed list shown") << true << 1;
        // The failed tab is selected but empty, so being selected must not turn it red.
        QTest::newRow("success only") << false << 1;
    }
    // In the main window every tab bar inside it takes the shell's tab texts
    // (grey, white when selected); the failed tab's red still shows.
    void failedTabShowsRed()
    {
        QFETCH(bool, failure);
        QFETCH(int, current);
        QWidget shell;
        // A colour from a style sheet normally wins over one set with setTabTextColor(), so the
        // window has to do more than set the tab's colour.
        shell.setStyleSheet(QStringLiteral("QTabBar::tab { color: #9a9a9a; } QTabBar::tab:selected { color: #ffffff; }"));
        auto *layout = new QHBoxLayout(&shell);
        auto *window = new Download_presentation;
        // Makes the window a child of the shell, and with that the shell's style sheet applies to
        // it.
        layout->addWidget(window);
        const QList<FakeRow *> rows = add_rows(*window, 1);
        if (failure)
            rows.at(0)->fail(QStringLiteral("Erreur réseau : refusée"));
        else
            rows.at(0)->succeed();
        window->tabWidget->setCurrentIndex(current);
        shell.resize(1093, 674);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QTabBar *bar = window->tabWidget->tabBar();
        const QImage image = bar->grab().toImage();
        // Counts the clearly red pixels of a tab. The shell's grey is 154 in each channel: its red
        // passes the limit of 150, but its green is not below 90, so it does not count. White
        // drops out in the same way.
        const auto red_pixels = [&](int tab) {
            // Clipped to the picture, as a tab may reach beyond the visible part of the bar.
            const QRect r = bar->tabRect(tab).intersected(image.rect());
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += c.red() > 150 && c.green() < 90 && c.blue() < 90;
                }
            return n;
        };
        // A handful of stray pixels from smoothed edges is not enough; the text itself has to be
        // red.
        QCOMPARE(red_pixels(1) > 10, failure);
        QCOMPARE(red_pixels(0), 0);
    }

    void deleteRules()
    {
        Download_presentation window;
        const QList<FakeRow *> rows = add_rows(window, 3);
        rows.at(0)->succeed();
        QCOMPARE(window.succeeded_items().size(), 1);

        // Waiting and running rows stay.
        window.downloadsView->setFocus();
        // Row 0 of the view is now the second row added, since the first has gone to the succeeded
        // list.
        window.downloadsView->setCurrentIndex(window.downloadsView->model()->index(0, 0));
        QTest::keyClick(window.downloadsView, Qt::Key_Delete);
        QTest::keyClick(window.downloadsView, Qt::Key_Backspace);
        QCOMPARE(window.items().size(), 2);

        // A row stopped by the user (retry shown) may go.
        rows.at(1)->stop();
        // A stopped row stays in its list instead of moving to the failed one, so it is still at
        // index 0.
        window.downloadsView->setCurrentIndex(window.downloadsView->model()->index(0, 0));
        QTest::keyClick(window.downloadsView, Qt::Key_Delete);
        QCOMPARE(window.items().size(), 1);

        // A finished row can go without any condition on its buttons.
        window.finished_downloadsView->setCurrentIndex(window.finished_downloadsView->model()->index(0, 0));
        QTest::keyClick(window.finished_downloadsView, Qt::Key_Delete);
        QCOMPARE(window.succeeded_items().size(), 0);
        // Removal leaves the headers to the next update.
        QCOMPARE(window.tabWidget->tabText(0), QStringLiteral("Réussis (1)"));
    }

    void updateFromErrorOfAnUnknownType()
    {
        // Created before the window, so that it catches whatever the window logs.
        LogCapture log;
        Download_presentation window;
        const QList<FakeRow *> rows = add_rows(window, 1);
        // Puts one row in the failed list first; the call below must leave both lists as they are.
        rows.at(0)->fail(QStringLiteral("Erreur"));
        // Called by name through the meta-object, which also reaches a slot that is not public.
        // The argument type has to match the slot's, or invokeMethod() returns false.
        QVERIFY(QMetaObject::invokeMethod(&window, "updateFromError", Q_ARG(QString, QStringLiteral("single"))));
        QCOMPARE(log.count("[ERROR] Download Presentation :: update From Error :: unknown type"), 1);
        QCOMPARE(window.failed_items().size(), 1);
        QVERIFY(window.items().isEmpty());
    }

    // A failed export goes to the failed list with its text and its thread;
    // its retry puts a fresh row with that thread back in the queue.
    void exportFailureAndRetry()
    {
        Download_presentation window;
        auto *row = new DownloadEncodeItem_Presentation(nullptr, QStringLiteral("/tmp/export.mp4"));
        row->setType(QStringLiteral("encode"));
        window.add_item(row);
        // The window starts the row as it is added, since a slot is free.
        QVERIFY(row->isStarted());
        // The code becomes a text for the user, here "Période invalide.", which the copy must
        // carry on both its label and its tool tip.
        row->error(-13);
        QCOMPARE(window.failed_items().size(), 1);
        // The copy has to be of the export class too, as its retry depends on more than a name.
        auto *copy = qobject_cast<DownloadEncodeItem_Presentation *>(window.failed_items().first());
        QVERIFY(copy);
        QCOMPARE(copy->downloadInfoLabel->text(), QStringLiteral("Période invalide."));
        QVERIFY(copy->isStopped());
        // Asked relative to the copy, because the window is not on screen.
        QVERIFY(copy->tryAgainButton->isVisibleTo(copy));
        QAbstractItemModel *failed = window.failure_downloadsView->model();
        // Unlike the copy of a single-file row, an export has its error in the tool tip as well.
        QCOMPARE(failed->data(failed->index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Période invalide."));

        // Within the click the copy leaves the failed list and a new row is queued and started.
        copy->tryAgainButton->click();
        QCOMPARE(window.failed_items().size(), 0);
        QCOMPARE(window.items().size(), 1);
        auto *fresh = qobject_cast<DownloadEncodeItem_Presentation *>(window.items().first());
        // No event loop has run since the failure, so the first row still exists and its address
        // cannot have been given to the new one.
        QVERIFY(fresh && fresh != row);
        QCOMPARE(fresh->get_filename(), QStringLiteral("/tmp/export.mp4"));
        QCOMPARE(fresh->getType(), QStringLiteral("encode"));
        QVERIFY(fresh->isStarted());
    }

    void closeStopsActiveRows()
    {
        Download_presentation window;
        const QList<FakeRow *> rows = add_rows(window, 4);
        // Frees a slot for the third row: two rows now run and the fourth waits, which makes three
        // active.
        rows.at(0)->succeed();
        // Waiting rows have a hidden but enabled stop button: they count.
        QCOMPARE(window.active_downloads_count(), 3);
        QCloseEvent close;
        // Sent directly, so the handler has run when the call returns and its answer can be read
        // from the event.
        QApplication::sendEvent(&window, &close);
        QVERIFY(close.isAccepted());
        // Exactly one stop for each remaining row, the waiting one included.
        QCOMPARE(rows.at(1)->stops, 1);
        QCOMPARE(rows.at(2)->stops, 1);
        QCOMPARE(rows.at(3)->stops, 1);
        QCOMPARE(window.active_downloads_count(), 0);
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("Oui") << true;
        QTest::newRow("Non") << false;
    }
    void closeQuestion()
    {
        QFETCH(bool, answer);
        QWidget *asked = nullptr;
        // Takes the place of the message box, which would wait for a click. It also notes the
        // parent it is given, to show that the question belongs to the right window.
        Download_presentation::set_cancel_prompter([&](QWidget *parent) {
            asked = parent;
            return answer;
        });
        QWidget parent;
        QCOMPARE(Download_presentation::ask_cancel_downloads(&parent), answer);
        QCOMPARE(asked, &parent);
        // The function refers to locals of this test and is held statically, so it has to go
        // before they do.
        Download_presentation::set_cancel_prompter({});
    }
};

QTEST_MAIN(TestDownloadWindow)
#include "tst_download_window.moc"
