// Page text in the log file: hostile page messages against a test view, with
// the program's own message handler writing ~/.Lumora/wzlogfile.log. However
// long the text, every line stays short, a secret in it is masked, and what
// the log held before is still there.
#include "../support/testpage.h"
#include "http_singleton.h"
#include "jsinterface.h"
#include "logger.h"
#include "networkaccessmanager.h"
#include "pagetext.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Stamp, "{Debug} ", the quotes and the longest fixed text of a line around
// one capped page text.
constexpr int kLineCap = PageText::cap + 300;
const QString kCanary = QStringLiteral("C4n4ry7e6d5c");

QByteArray readLog()
{
    QFile f(QDir::homePath() + QStringLiteral("/.Lumora/wzlogfile.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject json(const QString &text)
{
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    if (o.isEmpty())
        qFatal("bad fixture %s", qPrintable(text));
    return o;
}

// A megabyte of page text after a path, a secret field before it.
QString longPath(const char *path)
{
    return QLatin1String(path) + QStringLiteral("?session=") + kCanary + QStringLiteral("&pad=")
           + QString(1 << 20, QLatin1Char('a'));
}

} // namespace

class TestPageLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void longPageText_data();
    void longPageText();

private:
    NetworkAccessManager m_uploads;
};

void TestPageLog::initTestCase()
{
    Http_singleton::instance()->set_log_level(1);
    installMessageHandler();
    SnapshotUpload::set_network_access([this] { return static_cast<QNetworkAccessManager *>(&m_uploads); });
}

void TestPageLog::longPageText_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("last");     // the row's last line to wait for
    QTest::addColumn<int>("positionLines"); // most lines of the positions message, -1 not counted
    // The displayed picture is uploaded at once (the full one needs a frame).
    QJsonObject snapshot = json(R"({"mesg_type":"video_overlay_snapshot","snapshot_type":"view","video_id":1})");
    snapshot.insert(QStringLiteral("snapshot_upload_uri"),
                    QStringLiteral("/upload/") + QString(1 << 20, QLatin1Char('u')) + QStringLiteral("?token=")
                        + kCanary);
    QTest::newRow("1 MB snapshot_upload_uri") << snapshot << "[ERROR] NetworkController :: requestfinished error string"
                                              << -1;
    QJsonObject sound = json(R"({"mesg_type":"audio_play"})");
    sound.insert(QStringLiteral("uri"), longPath("/sounds/alarm.mp3"));
    QTest::newRow("1 MB audio_play uri") << sound << "[ERROR] Audio Streamdecoder :: Could not open " << -1;
    QJsonObject stream = json(R"({"mesg_type":"audio_stream_playing","action":"play"})");
    stream.insert(QStringLiteral("http_audio_uri"), longPath("/audio"));
    QTest::newRow("1 MB http_audio_uri") << stream << "[ERROR] Audio Streamdecoder :: Could not open " << -1;

    // Entries placed, refused and of unknown overlays, in turn.
    QJsonArray entries;
    for (int i = 0; i < 100000; ++i) {
        const int kind = i % 3;
        entries.append(QJsonObject{{"id", kind == 2 ? 9 : 1}, {"left", i % 500}, {"top", 0},
                                   {"width", kind == 1 ? -320 : 100}, {"height", kind == 1 ? -180 : 80}});
    }
    const QJsonObject positions{{"mesg_type", "video_plugins_position"}, {"video_plugins", entries}};
    // The message's line, at most two for each logged entry, the count of the rest.
    QTest::newRow("100000 positions") << positions
                                      << "video_plugins_position :: 100000 entries, 33334 placed, 33333 refused, "
                                         "99992 not logged"
                                      << 1 + 2 * JsInterface::logged_positions + 1;
}

void TestPageLog::longPageText()
{
    QFETCH(QJsonObject, message);
    QFETCH(QString, last);
    QFETCH(int, positionLines);
    TestPage<> page;
    page.send(json(R"({"mesg_type":"video_overlay_load","proto":"http","ip":"127.0.0.1","videoport":9,
        "url":"/wzstream?codec=h264","video_id":1,"left":10,"top":20,"width":320,"height":240})"));
    QVERIFY(page.canvas(1));
    const QByteArray before = QByteArray("[INFO] TEST :: before the page's message ") + QTest::currentDataTag();
    logLine(QString::fromUtf8(before));
    const qint64 start = readLog().size();

    page.send(message);
    QTRY_VERIFY_WITH_TIMEOUT(readLog().mid(start).contains(last.toUtf8()), 20000);

    const QByteArray log = readLog();
    QVERIFY2(log.contains(before), "the lines before the message are gone");
    QVERIFY(!log.contains(kCanary.toUtf8()));
    const QByteArray written = log.mid(start);
    QVERIFY2(written.size() < 64 * 1024, QByteArray::number(written.size()).constData());
    int positionsLogged = 0;
    for (const QByteArray &line : written.split('\n')) {
        QVERIFY2(line.size() <= kLineCap, (QByteArray::number(line.size()) + ": " + line.left(300)).constData());
        positionsLogged += line.contains("video_plugins_position") ? 1 : 0;
    }
    if (positionLines >= 0)
        QVERIFY2(positionsLogged > 2 && positionsLogged <= positionLines,
                 QByteArray::number(positionsLogged).constData());
}

QTEST_MAIN(TestPageLog)
#include "tst_pagelog.moc"
