// The simulated recorder's bridge pages, its recording endpoint, its timed
// streams and its snapshot receiver.
#include "korvanesim.h"
#include "simbridgepage.h"
#include "simsnapshotreceiver.h"
#include "simvideostream.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

class TestSimBridge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pageCarriesItsMessages();
    void recordRoundTrip();
    void timedStreams_data();
    void timedStreams();
    void snapshotUpload();

private:
    QByteArray wait(QNetworkReply *reply);

    KorvaneSim m_sim{KorvaneSim::Options{QHostAddress(QHostAddress::LocalHost), true, 0, false, 0, false}};
    SimBridgePage m_bridge{m_sim};
    SimSnapshotReceiver m_snapshots{m_sim};
    QNetworkAccessManager m_nam;
};

void TestSimBridge::initTestCase()
{
    SimVideoStream::install(m_sim);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
}

QByteArray TestSimBridge::wait(QNetworkReply *reply)
{
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(10000);
    reply->deleteLater();
    return reply->readAll();
}

void TestSimBridge::pageCarriesItsMessages()
{
    const QJsonArray msgs{QJsonObject{{"mesg_type", "video_overlay_load"}, {"video_id", 2}, {"url", "/x"}},
                          QJsonObject{{"mesg_type", "video_overlay_hide"}, {"video_id", 2}}};
    QUrl url = m_sim.httpUrl(QStringLiteral("/bridge.php"));
    url.setQuery(QStringLiteral("msgs=") + QString::fromLatin1(QUrl::toPercentEncoding(
                                               QString::fromUtf8(QJsonDocument(msgs).toJson(QJsonDocument::Compact)))));
    const QByteArray page = wait(m_nam.get(QNetworkRequest(url)));
    QVERIFY(page.contains("/js/qwebchannel.js"));
    QVERIFY(page.contains("/bridge/record"));
    // The load gets the recorder's own plain address; the other message is left as sent.
    const QByteArray expected = "\"ip\":\"127.0.0.1\",\"mesg_type\":\"video_overlay_load\",\"proto\":\"http\","
                                "\"url\":\"/x\",\"video_id\":2,\"videoport\":"
                                + QByteArray::number(m_sim.httpUrl().port());
    QVERIFY2(page.contains(expected), page.constData());
    QVERIFY(page.contains("{\"mesg_type\":\"video_overlay_hide\",\"video_id\":2}"));
    const QByteArray live = wait(m_nam.get(QNetworkRequest(m_sim.httpUrl(QStringLiteral("/live.php")))));
    QVERIFY(live.contains("\"best_videostream_url\":\"" + SimBridgePage::streamPath(QStringLiteral("hd")).toUtf8()));
}

void TestSimBridge::recordRoundTrip()
{
    QNetworkRequest post(m_sim.httpUrl(QStringLiteral("/bridge/record")));
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    wait(m_nam.post(post, QByteArray(R"({"mesg_type":"video_timestamp","video_id":1})")));
    QCOMPARE(m_bridge.received().size(), 1);
    const QByteArray all = wait(m_nam.get(QNetworkRequest(m_sim.httpUrl(QStringLiteral("/bridge/record")))));
    QCOMPARE(all, QByteArray(R"([{"mesg_type":"video_timestamp","video_id":1}])"));

    // Posts that overtake each other are kept in the order the page got the
    // messages; a post without its time goes last.
    const struct
    {
        QByteArray at;
        QByteArray body;
    } later[] = {{"2000.500", R"({"n":"b"})"}, {"1000.250", R"({"n":"a"})"}, {"", R"({"n":"c"})"}};
    for (const auto &p : later) {
        post.setRawHeader("X-Received-At", p.at.isEmpty() ? QByteArray() : p.at);  // null: none
        wait(m_nam.post(post, p.body));
    }
    QStringList order;
    for (const QJsonObject &m : m_bridge.received())
        order << m.value(QStringLiteral("n")).toString(m.value(QStringLiteral("mesg_type")).toString());
    QCOMPARE(order, (QStringList{"video_timestamp", "a", "b", "c"}));
}

void TestSimBridge::timedStreams_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("firstAfterMin");
    QTest::addColumn<int>("firstAfterMax");
    QTest::newRow("sd") << "sd" << 0 << 2000;
    QTest::newRow("late") << "late" << 3500 << 6000;
    QTest::newRow("silent") << "silent" << -1 << -1;
}

void TestSimBridge::timedStreams()
{
    QFETCH(QString, kind);
    QFETCH(int, firstAfterMin);
    QFETCH(int, firstAfterMax);
    SimVideoStream::packets(QStringLiteral("h264"), 640, 360, 50, 25);  // encoded before the clock starts
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = m_nam.get(QNetworkRequest(m_sim.httpUrl(SimBridgePage::streamPath(kind))));
    qint64 first = -1;
    while (clock.elapsed() < 6500 && first < 0) {
        QTest::qWait(20);
        if (reply->peek(4096).contains("Content-Type: frame/h264"))
            first = clock.elapsed();
        if (firstAfterMin < 0 && clock.elapsed() > 2000)
            break;
    }
    reply->abort();
    reply->deleteLater();
    if (firstAfterMin < 0) {
        QCOMPARE(first, -1);
        return;
    }
    QVERIFY2(first >= firstAfterMin && first <= firstAfterMax, qPrintable(QString::number(first)));
}

void TestSimBridge::snapshotUpload()
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart image;
    image.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("image/jpg"));
    image.setHeader(QNetworkRequest::ContentDispositionHeader,
                    QByteArray("form-data; name=\"image\"; filename=\"test.jpg\";"));
    image.setBody(QByteArray("\xFF\xD8\xFF\xE0 jpeg", 9));
    QHttpPart session;
    session.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"PHPSESSID\""));
    session.setBody("S3551ON");
    multi->append(image);
    multi->append(session);
    QUrl url = m_sim.httpUrl(SimSnapshotReceiver::path());
    url.setQuery(QStringLiteral("cam=3"));
    QNetworkRequest request(url);
    request.setRawHeader("Cookie", "PHPSESSID=S3551ON");
    QNetworkReply *reply = m_nam.post(request, multi);
    multi->setParent(reply);
    QCOMPARE(wait(reply), QByteArray("ok"));
    QCOMPARE(m_snapshots.uploads().size(), 1);
    const SimSnapshotReceiver::Upload u = m_snapshots.uploads().first();
    QCOMPARE(u.cookieSession, QStringLiteral("S3551ON"));
    QCOMPARE(u.fields.value(QStringLiteral("PHPSESSID")), QByteArray("S3551ON"));
    QCOMPARE(u.query, QStringLiteral("cam=3"));
    QVERIFY(u.jpeg);
}

QTEST_GUILESS_MAIN(TestSimBridge)
#include "tst_sim_bridge.moc"
