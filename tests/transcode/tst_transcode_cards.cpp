/*
 * Checks the single cards of the send list by building each one on real files in a temporary
 * folder and reading its child widgets back. One constructor takes a file and the list width and
 * gives a card with a date edit; the other takes a day folder, a camera and two timestamps and
 * gives a card without one. A card reads its files while it is built, so a test writes them first
 * and creates the card afterwards. Qt Test pairs a slot with its _data slot by name and runs it
 * once for each row.
 */
#include "testtranscodeprompter.h"
#include "transcodefixture.h"
#include "wzfile_presentation_widget.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using transcodefixture::seek_line;
using transcodefixture::write;

// The send list's cards: the recording time a file card finds, the text of a
// day card, and the confirmation before a card asks to leave the list.
class TestTranscodeCards : public QObject
{
    Q_OBJECT
private slots:
    void fileCardTime_data();
    void fileCardTime();
    void dayCardText_data();
    void dayCardText();
    void labelWidths();
    void namesArePlainText();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
};

void TestTranscodeCards::fileCardTime_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("seek");     // written beside a .wzvideo when not empty
    QTest::addColumn<QString>("seek_name");   // where the seek index goes
    QTest::addColumn<QString>("expected");    // "mtime", "initial" or dd/MM/yyyy HH:mm:ss

    QTest::newRow("camera, alarm, date, time") << "3_12_20240305_081500.jpg" << QByteArray() << QString()
                                               << "05/03/2024 08:15:00";
    // The whole stamp may stand in one part: 20240305081500 is read as date and time together.
    QTest::newRow("fourteen digits win") << "cam_20240305081500_x.png" << QByteArray() << QString()
                                         << "05/03/2024 08:15:00";
    QTest::newRow("tif") << "3_20240305_081500.tif" << QByteArray() << QString() << "05/03/2024 08:15:00";
    QTest::newRow("tiff") << "3_20240305_081500.tiff" << QByteArray() << QString() << "05/03/2024 08:15:00";
    // A name without a usable date ends in one of two ways: holiday.jpg and a_b.jpg take the
    // modification time, while 2_12_x.jpg, which has three parts, leaves the edit at its initial
    // value.
    QTest::newRow("no underscore") << "holiday.jpg" << QByteArray() << QString() << "mtime";
    QTest::newRow("parts without a date") << "2_12_x.jpg" << QByteArray() << QString() << "initial";
    QTest::newRow("short name") << "a_b.jpg" << QByteArray() << QString() << "mtime";

    // The first line is no record, the second has an empty content type and the third has size -1,
    // so all three are passed over. The fourth gives 08:15:03.250, shown as 08:15:03, and the line
    // for 08:15:04 comes too late to matter.
    const QByteArray lines = QByteArray("not a line\n") + "20240305081500123:video1::160x120:1:10\n"
                             + seek_line("20240305081502500", "-1") + seek_line("20240305081503250")
                             + seek_line("20240305081504000");
    QTest::newRow("recording: first valid seek line")
        << "1_20240305_081500.wzvideo" << lines << "1_20240305_081500.wzseek" << "05/03/2024 08:15:03";
    QTest::newRow("recording without seek index") << "1_20240305_081500.wzvideo" << QByteArray() << QString()
                                                  << "mtime";
    // The second line has six fields, but a day 99 does not exist, so it gives no time. The date
    // in the recording's own name is not used instead: the card goes straight to the modification
    // time.
    QTest::newRow("recording with only bad lines")
        << "1_20240305_081500.wzvideo" << QByteArray("x:y\n20240399081500000:video1:a:b:1:5\n")
        << "1_20240305_081500.wzseek" << "mtime";
    // Only the suffix names the seek index, not a folder called wzvideo.
    QTest::newRow("folder named wzvideo") << "wzvideo/1_20240305_081500.wzvideo" << seek_line("20240305091000000")
                                          << "wzvideo/1_20240305_081500.wzseek" << "05/03/2024 09:10:00";
}

void TestTranscodeCards::fileCardTime()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, seek);
    QFETCH(QString, seek_name);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(write(path));
    // The seek_name column decides whether an index is written, so a row without one leaves it
    // null and the recording stands alone.
    if (!seek_name.isEmpty())
        QVERIFY(write(dir.filePath(seek_name), seek));

    const QFileInfo file(path);
    WZFile_presentation_widget card(file, 900);
    QDateTimeEdit *editor = card.get_datetime_edit();
    QVERIFY(editor);
    QCOMPARE(editor->displayFormat(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // Whole seconds are compared, so a fraction kept by the file system does not matter. The
    // initial value is the one a QDateTimeEdit starts with, midnight on 1 January 2000.
    if (expected == QLatin1String("mtime"))
        QCOMPARE(editor->dateTime().toSecsSinceEpoch(), file.lastModified().toSecsSinceEpoch());
    else if (expected == QLatin1String("initial"))
        QCOMPARE(editor->dateTime(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    else
        QCOMPARE(editor->dateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), expected);
    QCOMPARE(card.windowFilePath(), file.absoluteFilePath());
    // A file card has no camera, even when its name starts with a camera number as in
    // 3_12_20240305_081500.jpg.
    QCOMPARE(card.get_camera_id(), QString());
}

void TestTranscodeCards::dayCardText_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("text");
    QTest::newRow("one morning") << "20240305081500" << "20240305094030" << "[ 2024-03-05 / 08:15:00-09:40:30 ]";
    // Neither end is a fourteen-digit stamp, so date and times stay blank and only the punctuation
    // is left. The folder is still called 2024-03-05, which shows that the date in the label comes
    // from the timestamps.
    QTest::newRow("ends that do not read") << "0815" << "" << "[  / - ]";
}

void TestTranscodeCards::dayCardText()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("2024-03-05")));
    const QFileInfo folder(dir.filePath(QStringLiteral("2024-03-05")));
    WZFile_presentation_widget card(folder, QStringLiteral("3"), first, last, 900);
    QVERIFY(!card.get_datetime_edit());
    QCOMPARE(card.get_period_label()->text(), text);
    QCOMPARE(card.get_name_label()->text(), QStringLiteral("Camera 3"));
    QCOMPARE(card.get_camera_id(), QStringLiteral("3"));
    // The ends come back exactly as passed in, so 0815 is still returned although the label shows
    // nothing for it.
    QCOMPARE(card.get_first_timestamp(), first);
    QCOMPARE(card.get_last_timestamp(), last);
    QCOMPARE(card.windowFilePath(), folder.absoluteFilePath());
}

void TestTranscodeCards::labelWidths()
{
    QTemporaryDir dir;
    QVERIFY(write(dir.filePath(QStringLiteral("clip.mp4"))));
    WZFile_presentation_widget file_card(QFileInfo(dir.filePath(QStringLiteral("clip.mp4"))), 900);
    // A file card keeps 275 pixels of the list width for its other parts: 900 - 275 = 625. A day
    // card keeps 320, which leaves 580.
    QCOMPARE(file_card.get_name_label()->maximumWidth(), 625);
    WZFile_presentation_widget day_card(QFileInfo(dir.path()), QStringLiteral("1"), QString(), QString(), 900);
    QCOMPARE(day_card.get_name_label()->maximumWidth(), 580);
    QCOMPARE(day_card.get_period_label()->minimumWidth(), 220);
    // A list narrower than the fixed parts gives an empty label, not a negative width.
    WZFile_presentation_widget narrow(QFileInfo(dir.filePath(QStringLiteral("clip.mp4"))), 100);
    QCOMPARE(narrow.get_name_label()->maximumWidth(), 0);
}

void TestTranscodeCards::namesArePlainText()
{
    QTemporaryDir dir;
    // The second tag has no slash because a file name cannot contain one.
    const QString name = QStringLiteral("<b>gras<b> & co.mp4");
    QVERIFY(write(dir.filePath(name)));
    WZFile_presentation_widget card(QFileInfo(dir.filePath(name)), 900);
    // text() returns the raw string in any format, so comparing it is not enough. With QLabel's
    // default automatic format the tags would be taken as markup and vanish from the display.
    QCOMPARE(card.get_name_label()->textFormat(), Qt::PlainText);
    QCOMPARE(card.get_name_label()->text(), name);
    WZFile_presentation_widget day(QFileInfo(dir.path()), QStringLiteral("<i>1</i>"), QString(), QString(), 900);
    QCOMPARE(day.get_name_label()->textFormat(), Qt::PlainText);
    QCOMPARE(day.get_period_label()->textFormat(), Qt::PlainText);
}

void TestTranscodeCards::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Oui") << true;
    QTest::newRow("Non") << false;
}

void TestTranscodeCards::deleteAsksFirst()
{
    QFETCH(bool, yes);
    TestTranscodePrompter prompter;
    // The answer must be set before the click, because the question is asked and answered while
    // mouseClick runs and the results are read straight after it.
    prompter.answer_yes = yes;
    QTemporaryDir dir;
    QVERIFY(write(dir.filePath(QStringLiteral("clip.mp4"))));
    const QFileInfo file(dir.filePath(QStringLiteral("clip.mp4")));
    WZFile_presentation_widget card(file, 900);
    QSignalSpy asked(&card, &WZFile_presentation_widget::delete_wzfile_presentation);
    QTest::mouseClick(card.get_delete_button(), Qt::LeftButton);

    QCOMPARE(prompter.questions.size(), 1);
    QCOMPARE(prompter.questions.first().title, QStringLiteral("Attention"));
    QCOMPARE(prompter.questions.first().text, QStringLiteral("Confirmer la suppression ?"));
    QCOMPARE(prompter.questions.first().yesText, QStringLiteral("Oui"));
    QCOMPARE(prompter.questions.first().noText, QStringLiteral("Non"));
    // After "Non" the card emits nothing; after "Oui" it emits once, with the absolute path that
    // identifies it. A failed comparison leaves the test, so first() is not reached on an empty
    // list.
    QCOMPARE(asked.size(), yes ? 1 : 0);
    if (yes)
        QCOMPARE(asked.first().first().toString(), file.absoluteFilePath());
}

// The Q_OBJECT class is defined in this source file, so the moc output has to be included here,
// after the class.
QTEST_MAIN(TestTranscodeCards)
#include "tst_transcode_cards.moc"
