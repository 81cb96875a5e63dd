/*
 * Shows a popup through showAtGlobal and reads back its position, size, caption, picture and fade
 * state. initTestCase writes one small JPEG first, and the later cases load it by path. Each case
 * builds its own popup, so no caption or running fade carries over into the next.
 */
#include "previewpopup.h"

#include <QImage>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QtTest>

// The alarm thumbnail popup: caption, placement above the pointer, fade and
// a missing picture.
class TestPreviewPopup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void caption_data();
    void caption();
    void missingPicture();
    void fadeRestarts();

private:
    QTemporaryDir m_dir;
    QString m_picture;
};

void TestPreviewPopup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A folder name a URL would misread.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("été #1 %20")));
    // In a URL the # would start a fragment and %20 would become a space, so the picture loads
    // just when this is taken as a plain file path.
    m_picture = m_dir.filePath(QStringLiteral("été #1 %20/thumb.jpg"));
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(m_picture));
}

void TestPreviewPopup::placement_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("topLeft");
    // With a popup of 280 by 210, left is 500 - 140 = 360 and top is 400 - 210 - 20 = 170.
    QTest::newRow("centred 20 px above") << QPoint(500, 400) << QPoint(360, 170);
    QTest::newRow("not clamped to the screen") << QPoint(10, 5) << QPoint(-130, -225);
}

void TestPreviewPopup::placement()
{
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, topLeft);
    PreviewPopup popup;
    QVERIFY(!popup.parent());
    QVERIFY(popup.windowFlags() & Qt::ToolTip);
    popup.showAtGlobal(pointer.x(), pointer.y(), m_picture, QStringLiteral("20250619091625"));
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.size(), QSize(280, 210));
    QCOMPARE(popup.pos(), topLeft);
    QVERIFY(popup.hasImage());
    popup.hidePopup();
    QVERIFY(!popup.isVisible());
}

void TestPreviewPopup::caption_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("caption");
    QTest::newRow("time stamp") << QStringList{"20250619091625"} << "2025-06-19 09:16:25";
    QTest::newRow("plain text") << QStringList{"abc"} << "abc";
    QTest::newRow("empty keeps the earlier") << QStringList{"20250619091625", ""} << "2025-06-19 09:16:25";
    // Fourteen digits, but month 13 and day 40 make no date, so the text is shown unchanged.
    QTest::newRow("not a moment") << QStringList{"20251340999999"} << "20251340999999";
}

void TestPreviewPopup::caption()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, caption);
    PreviewPopup popup;
    // One popup takes the texts in turn, so a caption set by the first can outlive an empty
    // second.
    for (const QString &text : texts)
        popup.showAtGlobal(500, 400, m_picture, text);
    QCOMPARE(popup.caption(), caption);
}

void TestPreviewPopup::missingPicture()
{
    PreviewPopup popup;
    const QString missing = m_dir.filePath(QStringLiteral("none.jpg"));
    // Announced before the call that logs it; QtTest fails the case if this warning never comes.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("[PreviewPopup] Image non chargée: ") + missing));
    popup.showAtGlobal(500, 400, missing, QStringLiteral("20250619091625"));
    QVERIFY(popup.isVisible());
    QVERIFY(!popup.hasImage());
    QCOMPARE(popup.caption(), QStringLiteral("2025-06-19 09:16:25"));
    QCOMPARE(popup.pos(), QPoint(360, 170));
}

void TestPreviewPopup::fadeRestarts()
{
    PreviewPopup popup;
    popup.showAtGlobal(500, 400, m_picture);
    QCOMPARE(popup.fadeAnimation()->state(), QAbstractAnimation::Running);
    QTRY_COMPARE(popup.fadeAnimation()->state(), QAbstractAnimation::Stopped);
    popup.showAtGlobal(600, 400, m_picture);
    QCOMPARE(popup.fadeAnimation()->state(), QAbstractAnimation::Running);
    // A finished fade stands at 200 ms, so a lower time shows that the second call began again
    // from the start.
    QVERIFY(popup.fadeAnimation()->currentTime() < 200);
    QCOMPARE(popup.fadeAnimation()->duration(), 200);
}

QTEST_MAIN(TestPreviewPopup)
#include "tst_previewpopup.moc"
