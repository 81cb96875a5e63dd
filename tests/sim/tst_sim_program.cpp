// The korvane-sim program as `make run` starts it (the options of
// scripts/run.sh, on free ports): it prints a line for every road, answers
// each road's first request, links every road from its live page, serves
// recordings of its own as they lie in its folder, and offers one update whose
// package has the published digest.
#include "../support/simprogramprocess.h"
#include "simapplist.h"
#include "simroadpages.h"
#include "simupdateserver.h"

#include "lumora_build_config.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QVersionNumber>

namespace {

// What get() brings back. A status of 0 means that no HTTP response came; error is filled only
// when the wait ran out or there was no status, so a 404 has its status and an empty error.
struct Answer
{
    int status = 0;
    QByteArray type;
    QByteArray body;
    QString error;
};

// A crash report as the client sends it: the log, its digest, no dump.
QByteArray crashReport(QByteArray *type)
{
    // The accented letter makes the digest depend on the bytes of the log as they are sent, not on
    // its characters.
    const QByteArray log = "[INFO] journal de démonstration\n";
    const QByteArray sha = QCryptographicHash::hash(log, QCryptographicHash::Sha256).toHex();
    // Each delimiter line in the body is this boundary with two more dashes in front, and the
    // closing one has two more behind. The caller must send the type written here with the body,
    // or the parts can't be told apart.
    const QByteArray b = "----lumoraroad";
    *type = "multipart/form-data; boundary=" + b;
    QByteArray body;
    // Both digest fields carry the SHA-256 of the log, and no dump part follows.
    for (const auto &part : {QPair<QByteArray, QByteArray>{"product_name", "LUMORA"}, {"sha_log", sha}, {"sha_dump", sha}})
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + part.first + "\"\r\n\r\n" + part.second + "\r\n";
    // The line break between the log and the closing delimiter belongs to the delimiter. The file
    // part is therefore exactly the log, and its digest holds.
    body += "--" + b + "\r\nContent-Disposition: form-data; name=\"upload_file_log\"; filename=\"wzlogfile.log\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" + log + "\r\n--" + b + "--\r\n";
    return body;
}

// The first two numbers of the build's version, which name its folder on the update server: a
// version 2.7.1 gives 2.7. A version that doesn't start with two numbers gives an empty string.
QString track()
{
    return QRegularExpression(QStringLiteral("^(\\d+\\.\\d+)")).match(QStringLiteral(LUMORA_APP_VERSION)).captured(1);
}

} // namespace

// One program process serves all the tests: initTestCase() starts it, cleanupTestCase() stops it,
// and the tests in between reach it through the addresses m_program gives. Its printed output
// builds up over the whole run, and Qt Test calls the slots in the order they are declared here.
class TestSimProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void printsEveryRoad_data();
    void printsEveryRoad();
    void firstRequest_data();
    void firstRequest();
    void liveMenuLinksEveryRoad();
    void bannerRoadFromTheRunPage();
    void servesThePackagesItOffers();
    void servesItsOwnRecordings();
    void offersOneNewerPackage();
    void tellsTheCrashReportsItReceived();

private:
    Answer get(const QString &url, const QByteArray &method = "GET", const QByteArray &body = QByteArray(),
               const QByteArray &type = QByteArray());
    QString resolve(const QString &where, QString path) const;
    struct Part
    {
        // Stays empty, with size 0, when no part head was recognised; firstPart() relies on that
        // to tell success from a stream that merely ended.
        QByteArray type;
        int size = 0;
        QString error;
    };
    // The first part of a multipart stream: its type and its announced length.
    Part firstPart(const QString &url);

    SimProgramProcess m_program;
    // Shared by all requests, so open connections and cookies can carry over from one to the next.
    QNetworkAccessManager m_nam;
};

void TestSimProgram::initTestCase()
{
    QString error;
    // A failure here makes Qt Test skip the test functions, which would have nothing to talk to.
    QVERIFY2(m_program.start(&error), qPrintable(error));
}

void TestSimProgram::cleanupTestCase()
{
    // The paths are copied before stop(), so the checks below don't depend on what it leaves in
    // m_program. The recordings path must also be non-empty, because an empty path doesn't exist
    // either and would pass for a deleted folder.
    const QString recordings = m_program.recordings;
    const QString authority = m_program.caPath;
    m_program.stop();
    // The program has to end by itself; a crash or a forced kill would be reported as CrashExit.
    QCOMPARE(m_program.process().exitStatus(), QProcess::NormalExit);
    // Its recordings and certificates go with it.
    QVERIFY(!recordings.isEmpty() && !QFileInfo::exists(recordings));
    QVERIFY(!QFileInfo::exists(authority));
}

// Sends one request and waits for the whole answer, so it suits only answers that end; firstPart()
// is there for running streams. It makes no check itself: the caller judges the status, and error
// tells why there is none.
Answer TestSimProgram::get(const QString &url, const QByteArray &method, const QByteArray &body, const QByteArray &type)
{
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(m_program.trust());
    // Qt aborts a transfer that makes no progress for 20 seconds, which also emits finished(). The
    // 30 second wait below is thus left for answers that keep trickling in.
    request.setTransferTimeout(20000);
    // Without a type the header is left out altogether, as for the GET requests.
    if (!type.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, type);
    QNetworkReply *reply = m_nam.sendCustomRequest(request, method, body);
    // The spy is in place before isFinished() is read. The check is needed because wait() returns
    // only for a new signal and would sit out its full time on a reply that is already done.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    Answer answer;
    if (!reply->isFinished() && !finished.wait(30000))
        answer.error = QStringLiteral("no answer");
    // The attribute is missing when no response head arrived, and toInt() then gives 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.body = reply->readAll();
    // Qt reports 4xx and 5xx answers as errors too. Only a missing status counts here: a refused
    // connection fills the error text, while a 404 leaves it empty and is judged by its status.
    if (answer.error.isEmpty() && reply->error() != QNetworkReply::NoError && answer.status == 0)
        answer.error = reply->errorString();
    reply->deleteLater();
    return answer;
}

// Reads a multipart stream just far enough to see the head of its first part, then drops the
// connection. Waiting for the reply to finish, as get() does, could take forever on a live stream.
TestSimProgram::Part TestSimProgram::firstPart(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(m_program.trust());
    QNetworkReply *reply = m_nam.get(request);
    QByteArray received;
    Part part;
    // Content-Type must come first and Content-Length last before the empty line; other header
    // lines may stand between them. A head with type frame/h264, a Timestamp line and length 512
    // gives "frame/h264" and 512. The pattern is static, so it is compiled once for all streams.
    static const QRegularExpression head(
        QStringLiteral("Content-Type: (\\S+)\r\n(?:[^\r\n]+\r\n)*?Content-Length: (\\d+)\r\n\r\n"));
    // Bytes are gathered over calls because a part head can be split between two network reads.
    // Latin-1 turns each byte into one character, so binary frame data after the head can't upset
    // the conversion.
    const auto read = [&] {
        received += reply->readAll();
        const QRegularExpressionMatch m = head.match(QString::fromLatin1(received));
        if (!m.hasMatch())
            return false;
        part.type = m.captured(1).toLatin1();
        part.size = m.captured(2).toInt();
        return true;
    };
    // read() comes before isFinished(), so bytes that arrive together with the end of the reply
    // are still looked at. The wait also succeeds when the stream ends without a part, hence the
    // extra test on the type.
    const bool found = QTest::qWaitFor([&] { return read() || reply->isFinished(); }, 15000) && !part.type.isEmpty();
    if (!found)
        part.error = reply->isFinished() ? reply->errorString() : QStringLiteral("no part");
    // The error text is taken before this call, since abort() gives a running reply an error of
    // its own.
    reply->abort();
    reply->deleteLater();
    return part;
}

// "http", "https" or "camera <name>", and a path where {code}, {updates} and {track} are filled in.
QString TestSimProgram::resolve(const QString &where, QString path) const
{
    // Placeholders are filled in before the address is built, whichever listener it goes to. An
    // ordinary path contains none of them and passes through unchanged.
    path.replace(QLatin1String("{code}"), m_program.code);
    path.replace(QLatin1String("{updates}"), SimUpdateServer::directoryOf(QStringLiteral("LUMORA")));
    path.replace(QLatin1String("{track}"), track());
    if (where == QLatin1String("http"))
        return m_program.http(path);
    if (where == QLatin1String("https"))
        return m_program.https(path);
    // The camera's name is what follows the first space: "camera axis" asks for the port of
    // "axis". The path is put in last, so that a percent code in it can't be taken for a
    // placeholder by a later arg().
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_program.cameraPort(where.section(QLatin1Char(' '), 1))).arg(path);
}

void TestSimProgram::printsEveryRoad_data()
{
    // The label finds the road's line in the program's output, and the shape is a pattern for the
    // text road() returns. Shapes are anchored at both ends, so extra text on a line fails as
    // well.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shape");
    // Ports are left open as digits because the program runs on free ports. The dots are escaped
    // to match only dots.
    const QString http = QStringLiteral("http://127\\.0\\.0\\.1:\\d+");
    const QString https = QStringLiteral("https://127\\.0\\.0\\.1:\\d+");
    QTest::newRow("live video") << "flux vidéo" << "^" + http + "/wzstream\\?codec=h264&fps=25$";
    QTest::newRow("live page") << "page en direct avec son incrustation" << "^" + https + "/live\\.php$";
    QTest::newRow("live sound") << "son en direct" << "^" + https + "/audio/live$";
    // A file path on this machine, not an address: the test authority's certificate.
    QTest::newRow("authority") << "autorité de test" << "^/\\S+\\.(crt|pem)$";
    // The three days and the two cameras are the same figures that servesItsOwnRecordings() counts
    // files from.
    QTest::newRow("recordings") << "enregistrements de démonstration" << "^/\\S+ \\(3 jours, caméras 1,2\\)$";
    QTest::newRow("downloads") << "téléchargements (période, archive, fichier)"
                               << "^" + https + "/demo/telechargements\\.php$";
    QTest::newRow("export") << "export vidéo d'une période" << "^" + https + "/demo/export\\.php$";
    QTest::newRow("raw downloads") << "enregistrements bruts jour par jour"
                                   << "^" + http + "/cgi-bin/wzapictrl\\?key=rawkey&wzctrl=wzdownload&datatype=evideorec$";
    QTest::newRow("banner") << "bandeau des caméras" << "^" + https + "/demo/bandeau\\.php$";
    QTest::newRow("onvif camera") << "caméra ONVIF" << "^" + http + "/onvif/device_service \\(admin / secret\\), page "
                                                      + https + "/demo/onvif\\.php$";
    // The three drivers share one page, so their rows differ only in the label.
    for (const char *driver : {"axis", "hanwha", "hik"})
        QTest::newRow(driver) << QStringLiteral("caméra ") + QLatin1String(driver)
                              << "^" + http + " \\(admin / secret\\), page " + https + "/demo/ptz\\.php$";
    // No page is named on this line, unlike those of the cameras above, because no driver creates
    // this one.
    QTest::newRow("fuji") << "caméra fuji" << "^" + http + " \\(aucun pilote ne la crée\\)$";
    QTest::newRow("transmission") << "transmission :" << "^serveur 127\\.0\\.0\\.1, port \\d+, code DEMO2024$";
    // Any version passes here; offersOneNewerPackage() compares the printed one with the update
    // index.
    QTest::newRow("updates") << "mises à jour" << "^" + https + "/wzapps/ \\(version \\d+\\.\\d+\\.\\d+ proposée\\)$";
    QTest::newRow("crash reports") << "rapports de plantage" << "^" + https + "/traitement$";
    QTest::newRow("bandwidth") << "test de débit" << "^" + http + "/lib/256k\\.bytes$";
}

void TestSimProgram::printsEveryRoad()
{
    QFETCH(QString, label);
    QFETCH(QString, shape);
    // The line goes into the failure message together with its label, so a changed wording can be
    // read straight from the test log.
    const QString line = m_program.road(label);
    QVERIFY2(QRegularExpression(shape).match(line).hasMatch(), qPrintable(label + QStringLiteral(" :: ") + line));
}

void TestSimProgram::firstRequest_data()
{
    // A word for resolve(): "http" and "https" choose a listener of the program, "camera" and a
    // name choose that camera's own port.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("requestType");
    QTest::addColumn<int>("status");
    // The start of the expected Content-Type. An empty value accepts any type, because every byte
    // array starts with the empty one.
    QTest::addColumn<QByteArray>("type");
    // Bytes the answer must contain somewhere. Empty means that the content isn't checked, only
    // the status and the type.
    QTest::addColumn<QByteArray>("holds");

    const QByteArray form = "application/x-www-form-urlencoded";
    const QByteArray html = "text/html";
    const QByteArray json = "application/json";
    // The live rows ask for two frames and the playback row for a period of one second. Such
    // answers end, which get() needs since it waits for the whole reply.
    const QByteArray multipart = "multipart/x-mixed-replace";
    // ONVIF lets a client ask for the device's time before it logs in, so the envelope has no
    // security header.
    const QByteArray soap = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">"
                            "<s:Body><GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>"
                            "</s:Body></s:Envelope>";
    QByteArray crashType;
    // This call also fills crashType, so it must run before the crash report row reads it;
    // otherwise the row would carry an empty type without the boundary.
    const QByteArray crash = crashReport(&crashType);
    // Gives a pointer because newRow() returns a reference to an object that can't be copied, and
    // a plain auto return type would try to copy it. The rows therefore start with a star.
    const auto row = [](const char *name) { return &QTest::newRow(name); };
    *row("live page") << "http" << QByteArray("GET") << "/live.php" << QByteArray() << QByteArray() << 200 << html
                      << QByteArray("\"mesg_type\":\"video_overlay_load\"");
    *row("live video") << "http" << QByteArray("GET") << "/wzstream?codec=h264&fps=25&frames=2" << QByteArray()
                       << QByteArray() << 200 << multipart << QByteArray("Content-Type: frame/h264");
    *row("live sound") << "https" << QByteArray("GET") << "/audio/live?frames=2&paced=0" << QByteArray() << QByteArray()
                       << 200 << QByteArray("audio/aac") << QByteArray();
    *row("server check") << "https" << QByteArray("POST") << "/bin/wzservercheck.php"
                         << QByteArray("key=" LUMORA_API_KEY "&wzctrl=apicheck") << form << 200 << json
                         << QByteArray("korvane_err");
    *row("downloads page") << "http" << QByteArray("GET") << SimRoadPages::downloadsPath() << QByteArray() << QByteArray()
                           << 200 << html << QByteArray("raw_video_download");
    *row("recordings of a period") << "http" << QByteArray("GET")
                                   << "/cgi-bin/wzapictrl?key=k&wzctrl=wzdownload&data_type=wzrawvideo&camlist=1,2"
                                   << QByteArray() << QByteArray() << 200 << json << QByteArray("1_20240312_101600.wzvideo");
    *row("prepared archive") << "http" << QByteArray("GET")
                             << "/cgi-bin/wzapictrl?key=k&wzctrl=wzdownload&data_type=wzarchive&archive_id=archive"
                             << QByteArray() << QByteArray() << 200 << json << QByteArray("1_20240313_101600.wztar");
    *row("one file") << "http" << QByteArray("GET") << "/wzdownload/1_20240311_101500.wzvideo?digest=1" << QByteArray()
                     << QByteArray() << 200 << QByteArray("application/octet-stream") << QByteArray();
    *row("raw days") << "http" << QByteArray("GET") << "/cgi-bin/wzapictrl?key=rawkey&wzctrl=wzdownload&datatype=evideorec"
                     << QByteArray() << QByteArray() << 200 << json << QByteArray("\"day\":\"2024-03-13\"");
    *row("export page") << "http" << QByteArray("GET") << SimRoadPages::exportPath() << QByteArray() << QByteArray() << 200
                        << html << QByteArray("\"export_video_format\":\"H264_MP4\"");
    *row("playback of a period") << "http" << QByteArray("GET")
                                 << "/cgi-bin/playback?key=k&id=1&resolution=1&starttime=20240312101500"
                                    "&endtime=20240312101501&wzmultipart=1&fps=0&nofpsctrl=1"
                                 << QByteArray() << QByteArray() << 200 << multipart
                                 << QByteArray("Timestamp: 20240312101500000");
    *row("banner page") << "http" << QByteArray("GET") << SimRoadPages::bannerPath() << QByteArray() << QByteArray() << 200
                        << html << QByteArray("/view_k.php?idcam=");
    *row("camera page") << "https" << QByteArray("GET") << "/view_k.php?idcam=11" << QByteArray() << QByteArray() << 200
                        << html << QByteArray("var wzworkspaces = \"\";");
    *row("banner cameras") << "http" << QByteArray("GET") << "/ctrl/cameras?token=t" << QByteArray() << QByteArray() << 200
                           << json << QByteArray("camera_name");
    *row("web ptz") << "http" << QByteArray("GET") << "/cgi-bin/wzptzevent?clic=320,180&resolution=640x360" << QByteArray()
                    << QByteArray() << 200 << QByteArray("text/plain") << QByteArray("OK");
    *row("onvif page") << "http" << QByteArray("GET") << SimRoadPages::onvifPath() << QByteArray() << QByteArray() << 200
                       << html << QByteArray("\"onvif_port\":");
    *row("onvif camera") << "camera ONVIF" << QByteArray("POST") << "/onvif/device_service" << soap
                         << QByteArray("application/soap+xml") << 200 << QByteArray("application/soap+xml")
                         << QByteArray("SystemDateAndTime");
    *row("ptz page") << "http" << QByteArray("GET") << SimRoadPages::ptzPath() << QByteArray() << QByteArray() << 200
                     << html << QByteArray("\"direct_ptz_driver\":\"hanwha\"");
    *row("axis camera") << "camera axis" << QByteArray("GET") << "/axis-cgi/com/ptz.cgi?query=position" << QByteArray()
                        << QByteArray() << 200 << QByteArray("text/plain") << QByteArray("pan=");
    *row("hanwha camera") << "camera hanwha" << QByteArray("GET")
                          << "/stw-cgi/ptzcontrol.cgi?msubmenu=stop&action=control&Channel=0" << QByteArray()
                          << QByteArray() << 200 << QByteArray("text/plain") << QByteArray("OK");
    *row("hik camera") << "camera hik" << QByteArray("PUT") << "/ISAPI/PTZCtrl/channels/1/continuous"
                       << QByteArray("<PTZData><pan>0</pan><tilt>0</tilt><zoom>0</zoom></PTZData>")
                       << QByteArray("application/xml") << 200 << QByteArray("application/xml") << QByteArray();
    *row("transmission code") << "https" << QByteArray("POST") << "/cgi-bin/wzrecimport"
                              << QByteArray("key={code}&action=checkkey") << form << 200 << json
                              << QByteArray("\"WZRETURN_CODE\":\"OK\"");
    *row("another code") << "https" << QByteArray("POST") << "/cgi-bin/wzrecimport"
                         << QByteArray("key=AUTRE123&action=checkkey") << form << 200 << json
                         << QByteArray("ERR_UNKNOWN_TRANSMIT_CODE");
    *row("update listing") << "https" << QByteArray("GET") << "{updates}" << QByteArray() << QByteArray() << 200
                           << html << QByteArray("{track}/");
    *row("release notes") << "https" << QByteArray("GET") << "{updates}{track}/CHANGELOG.md" << QByteArray()
                          << QByteArray() << 200 << QByteArray() << QByteArray("## Lumora");
    *row("crash report") << "https" << QByteArray("POST") << "/traitement" << crash << crashType << 200 << json
                         << QByteArray("\"status\":\"OK\"");
    *row("bandwidth") << "http" << QByteArray("GET") << "/lib/256k.bytes" << QByteArray() << QByteArray() << 200
                      << QByteArray("application/octet-stream") << QByteArray();
    *row("player packages") << "http" << QByteArray("GET") << "/files/packages.json" << QByteArray() << QByteArray() << 200
                            << json << QByteArray();
    *row("workspace save") << "http" << QByteArray("POST") << "/config/bin/wzworkspace-json.php"
                           << QByteArray("wzctrl=save&key=k") << form << 200 << json << QByteArray("wzreturncode");
}

void TestSimProgram::firstRequest()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, requestType);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, holds);
    // resolve() fills the placeholders of the path only. The body and the expected text get theirs
    // here, each for the single one its rows use.
    body.replace("{code}", m_program.code.toUtf8());
    holds.replace("{track}", track().toUtf8());
    const QString url = resolve(where, path);
    const Answer answer = get(url, method, body, requestType);
    // Checked before the status, so that a dead connection shows its own reason rather than a
    // status of 0.
    QVERIFY2(answer.error.isEmpty(), qPrintable(url + QStringLiteral(" :: ") + answer.error));
    QCOMPARE(answer.status, status);
    // Only the start is compared, which leaves room for a charset or a multipart boundary after
    // the type.
    QVERIFY2(answer.type.startsWith(type), answer.type.constData());
    // The failure message shows at most 600 bytes of the answer, enough to recognise a page
    // without flooding the log.
    QVERIFY2(answer.body.contains(holds), answer.body.left(600).constData());
}

// The menu of the live page and of the landing page, as a recorder's: every
// road page is linked on the visitor's own server and answers on either
// listener; reached over plain HTTP, the banner's page says where its tiles
// are read without leading the session to another origin.
void TestSimProgram::liveMenuLinksEveryRoad()
{
    const Answer live = get(m_program.https(QStringLiteral("/live.php")));
    QCOMPARE(live.status, 200);
    const Answer landing = get(m_program.https(QStringLiteral("/index.php")));
    QCOMPARE(landing.status, 200);
    const QList<QPair<QString, QString>> menu = SimRoadPages::menu();
    // With the count fixed, a road added to or dropped from the menu has to be noted here. It also
    // keeps the loop below from passing on an empty menu.
    QCOMPARE(menu.size(), 5);
    for (const auto &link : menu) {
        // A link that starts with a slash keeps the visitor on the scheme, host and port already
        // in use.
        QVERIFY2(link.second.startsWith(QLatin1Char('/')), qPrintable(link.second));
        // The anchor is compared as exact markup, address and title together, so another attribute
        // after href or a different title fails too.
        const QByteArray anchor = "href=\"" + link.second.toUtf8() + "\">" + link.first.toUtf8() + "</a>";
        QVERIFY2(live.body.contains(anchor), qPrintable(link.second));
        QVERIFY2(landing.body.contains(anchor), qPrintable(link.second));
        for (const QString &url : {m_program.http(link.second), m_program.https(link.second)}) {
            const Answer page = get(url);
            QCOMPARE(page.status, 200);
            // A status of 200 alone could be any page; loading this script marks it as one meant
            // for the client's web view.
            QVERIFY2(page.body.contains("/js/qwebchannel.js"), qPrintable(url));
            // An absolute link would lead away from the listener the page was reached on, so none
            // may be there. Addresses given as plain text don't match this.
            QVERIFY2(!page.body.contains("href=\"http"), qPrintable(url));
        }
    }
    // Over HTTP the page has to name the stream port 79 and the HTTPS live page. Over HTTPS the
    // tiles come from the session's own port, so the note about port 79 must be absent.
    const Answer plain = get(m_program.http(SimRoadPages::bannerPath()));
    QVERIFY(plain.body.contains("port 79"));
    QVERIFY(plain.body.contains(m_program.https(QStringLiteral("/live.php")).toUtf8()));
    QVERIFY(!get(m_program.https(SimRoadPages::bannerPath())).body.contains("port 79"));
}

// The banner's road from the page `make run` opens (scripts/run.sh): its menu
// leads to the banner's page on the session's server, and every connected
// camera of that server's list sends frames on the address the client's
// banner reads its tile from: the session's own port over https, the
// recorders' stream port 79 over http.
void TestSimProgram::bannerRoadFromTheRunPage()
{
    QString error;
    // An empty address from a failed runPage() makes an invalid QUrl, and the check below then
    // shows the error text.
    const QUrl opened(m_program.runPage(&error));
    QVERIFY2(opened.isValid(), qPrintable(error));
    const Answer live = get(opened.toString());
    QCOMPARE(live.status, 200);
    QVERIFY(live.body.contains("\"mesg_type\":\"video_overlay_load\""));
    // The link is taken from the page as served rather than from SimRoadPages, so the test follows
    // what a visitor would click. The page is decoded as UTF-8 first, as the title has an accent.
    const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("href=\"([^\"]+)\">Bandeau des caméras</a>"))
                                             .match(QString::fromUtf8(live.body));
    QVERIFY(link.hasMatch());
    // Resolved against the opened page as a browser does, so both a relative and an absolute link
    // give a full address.
    const QUrl banner = opened.resolved(QUrl(link.captured(1)));
    // Leaves scheme, host and port, which together decide whether two addresses belong to the same
    // session.
    const auto origin = [](const QUrl &url) { return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery); };
    QCOMPARE(origin(banner), origin(opened));
    QCOMPARE(get(banner.toString()).status, 200);

    // Stops before the port, because the camera list and the streams can be on different ones.
    const QString base = opened.scheme() + QStringLiteral("://") + opened.host() + QLatin1Char(':');
    const Answer list = get(base + QString::number(opened.port()) + QStringLiteral("/ctrl/cameras?token=demo"));
    QCOMPARE(list.status, 200);
    // A page opened over https on port 8443 reads its tiles from 8443, while one opened over http
    // reads them from 79, whatever its own port is.
    const int streamPort = opened.scheme() == QLatin1String("https") ? opened.port() : 79;
    int live_tiles = 0;
    const QJsonArray cameras = QJsonDocument::fromJson(list.body).object().value(QStringLiteral("cameras")).toArray();
    for (const QJsonValue &value : cameras) {
        const QJsonObject camera = value.toObject();
        // A camera without this field reads as 0 and is passed over like a disconnected one.
        if (camera.value(QStringLiteral("camera_isconnected")).toInt() != 1)
            continue;
        // The first stream in the list gives its identifier as the resolution in the address
        // below.
        const QJsonObject stream = camera.value(QStringLiteral("camera_videostreams")).toArray().at(0).toObject();
        const QString url = base + QString::number(streamPort) + QStringLiteral("/cgi-bin/camera?key=demo&id=")
                            + QString::number(camera.value(QStringLiteral("camera_id")).toInt())
                            + QStringLiteral("&wzmultipart=1&wztextoverlay=1&resolution=")
                            + stream.value(QStringLiteral("video_stream_id")).toString();
        // The stream may go on without end, so only its first part head is read.
        const Part frame = firstPart(url);
        QVERIFY2(frame.error.isEmpty(), qPrintable(url + QStringLiteral(" :: ") + frame.error));
        QVERIFY2(frame.type.startsWith("frame/"), frame.type.constData());
        QVERIFY(frame.size > 0);
        ++live_tiles;
    }
    // The loop alone would pass if no camera were connected; the count makes sure that three tiles
    // were really read.
    QCOMPARE(live_tiles, 3);
}

// A period's download with the player packages the recorder offers beside it
// (ticked by default in the client): every package of its application list is
// served by this recorder, with the size and digest the list gives.
void TestSimProgram::servesThePackagesItOffers()
{
    const QByteArray stage = "STABLE";
    const QByteArray id = "LUMORA";
    const QByteArray version = LUMORA_APP_VERSION;
    // SHA-256 over salt, identifier, version and stage, joined in this order without separators,
    // in lower-case hex. Identifier, version and stage must equal the fields posted below, and the
    // same token goes on each download address further down.
    const QByteArray token =
        QCryptographicHash::hash(SimAppList::defaultSalt().toUtf8() + id + version + stage, QCryptographicHash::Sha256)
            .toHex();
    // An empty path gives the bare address of the HTTPS listener, to which the paths below are
    // added.
    const QString server = m_program.https(QString());
    const Answer list = get(server + SimAppList::path(), "POST",
                            "app_id=" + id + "&app_version=" + version + "&app_stage=" + stage + "&token=" + token,
                            "application/x-www-form-urlencoded");
    QCOMPARE(list.status, 200);
    const QJsonObject answer = QJsonDocument::fromJson(list.body).object();
    // A missing return code reads as -1, so it can't be taken for the 0 that means success.
    QCOMPARE(answer.value(QStringLiteral("wzreturncode")).toInt(-1), 0);
    QStringList names;
    // The list is one object: members that are objects themselves describe packages, the others,
    // such as the return code, are skipped.
    for (auto it = answer.begin(); it != answer.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject entry = it.value().toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        names << name;
        QVERIFY2(!entry.contains(QStringLiteral("url")), qPrintable(name));
        // A relative link is completed with this server and an absolute one stays as it is. The
        // host and port checks below then show that either kind leads back to this program.
        const QUrl address = QUrl(server).resolved(QUrl(entry.value(QStringLiteral("download_link")).toString()));
        QCOMPARE(address.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(address.port(), int(m_program.httpsPort));
        const Answer bytes = get(address.toString() + QStringLiteral("?token=") + QString::fromLatin1(token));
        QVERIFY2(bytes.status == 200, qPrintable(name));
        // A message page sent with status 200 would have one of these types, so it can't pass for
        // a package.
        QVERIFY2(!bytes.type.contains("html") && !bytes.type.contains("json"), bytes.type.constData());
        QCOMPARE(entry.value(QStringLiteral("size")).toInt(), bytes.body.size());
        QCOMPARE(entry.value(QStringLiteral("sha256")).toString(),
                 QString::fromLatin1(QCryptographicHash::hash(bytes.body, QCryptographicHash::Sha256).toHex()));
    }
    // QJsonObject goes through its members in the order of their sorted keys, not in the order of
    // the text received. The names follow those keys, and the comparison also fails on a missing
    // or extra package.
    QCOMPARE(names, (QStringList{"player.zip", "setup.exe", "Player.dmg"}));
    // The Linux player is a zip archive the client unpacks beside the recordings.
    QVERIFY(get(server + SimAppList::packagePath(QStringLiteral("player.zip"))).body.startsWith("PK\x03\x04"));
}

// What the recorder lists is what its folder holds, byte for byte, with the digests it gives.
void TestSimProgram::servesItsOwnRecordings()
{
    const Answer listing = get(m_program.http(QStringLiteral("/cgi-bin/wzapictrl?key=k&wzctrl=wzdownload&data_type=wzrawvideo")));
    QCOMPARE(listing.status, 200);
    const QJsonArray files = QJsonDocument::fromJson(listing.body).object().value(QStringLiteral("wzdownload_files")).toArray();
    // Files are keyed by bare name, without their folder. Two files of the same name in different
    // folders would become one entry and break the count below.
    QMap<QString, QString> onDisk;
    QDirIterator it(m_program.recordings, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The day's own journal stays with the recorder.
        if (QFileInfo(path).fileName() != QLatin1String("hash.json"))
            onDisk.insert(QFileInfo(path).fileName(), path);
    }
    // Three days, two minutes, camera 1 with sound: video, index, sound, its index and camera file; camera 2 without sound.
    QCOMPARE(files.size(), 3 * 2 * (5 + 3));
    // Equal counts show a file on disk that the list leaves out; the loop below looks up the
    // listed names in turn.
    QCOMPARE(files.size(), onDisk.size());
    for (const QJsonValue &value : files) {
        const QJsonObject file = value.toObject();
        // Cuts the query, then the 12 characters of "/wzdownload/":
        // "/wzdownload/1_20240311_101500.wzvideo?digest=1" leaves "1_20240311_101500.wzvideo".
        const QString name = file.value(QStringLiteral("download_uri")).toString().section(QLatin1Char('?'), 0, 0).mid(12);
        QVERIFY2(onDisk.contains(name), qPrintable(name));
        QFile local(onDisk.value(name));
        QVERIFY(local.open(QIODevice::ReadOnly));
        const QByteArray bytes = local.readAll();
        // The address is used as listed, query included, since that is what a client requests.
        const Answer served = get(m_program.http(file.value(QStringLiteral("download_uri")).toString()));
        QCOMPARE(served.status, 200);
        QVERIFY2(served.body == bytes, qPrintable(name));
        // The digest is worked out from the file on disk. As the served bytes equal that file,
        // folder, list and download are all tied together.
        QCOMPARE(file.value(QStringLiteral("sha256")).toString(),
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }
}

// One package newer than this build, for this platform, whose bytes match its digest.
void TestSimProgram::offersOneNewerPackage()
{
    // The directory ends with a slash, as the track is added to it directly.
    const QString directory = SimUpdateServer::directoryOf(QStringLiteral("LUMORA"));
    const Answer index = get(m_program.https(directory + track() + QStringLiteral("/STABLE/index.json")));
    QCOMPARE(index.status, 200);
    const QJsonArray entries = QJsonDocument::fromJson(index.body).array();
    // The first entry gives the version and the second describes the package; both positions are
    // relied on below.
    QCOMPARE(entries.size(), 2);
    const QString version = entries.at(0).toObject().value(QStringLiteral("version")).toString();
    // The build's version is cut at its first underscore, so 2.7.1_beta is compared as 2.7.1.
    // QVersionNumber compares number by number, which puts 2.10 after 2.9 where a text comparison
    // would not.
    QVERIFY(QVersionNumber::fromString(version) > QVersionNumber::fromString(QStringLiteral(LUMORA_APP_VERSION).section('_', 0, 0)));
    // The version printed at start and the one in the index must agree.
    QVERIFY2(m_program.road(QStringLiteral("mises à jour")).contains(QStringLiteral("version ") + version),
             qPrintable(m_program.road(QStringLiteral("mises à jour"))));
    const QJsonObject package = entries.at(1).toObject();
    QCOMPARE(package.value(QStringLiteral("arch")).toString(), QStringLiteral("linux/64"));
    QVERIFY(package.value(QStringLiteral("name")).toString().contains(version));
    // This address is used as it stands, so the index has to give it in full, unlike the download
    // links of the application list.
    const Answer bytes = get(package.value(QStringLiteral("url")).toString());
    QCOMPARE(bytes.status, 200);
    QCOMPARE(package.value(QStringLiteral("size")).toInt(), bytes.body.size());
    QCOMPARE(package.value(QStringLiteral("sha256")).toString(),
             QString::fromLatin1(QCryptographicHash::hash(bytes.body, QCryptographicHash::Sha256).toHex()));
    // A zip archive whose one file says what it is.
    QVERIFY(bytes.body.startsWith("PK\x03\x04"));
    // A zip archive stores its file names uncompressed, so the name can be found in the raw bytes
    // without unpacking.
    QVERIFY(bytes.body.contains("LISEZMOI.txt"));
}

// A crash report gets its line, after the request's own.
void TestSimProgram::tellsTheCrashReportsItReceived()
{
    QByteArray type;
    // get() takes the type by reference, so it sees what crashReport() writes whichever argument
    // is evaluated first. Were that parameter taken by value, it could be copied while still
    // empty.
    const Answer crash = get(m_program.https(QStringLiteral("/traitement")), "POST", crashReport(&type), type);
    QCOMPARE(crash.status, 200);
    // The program's output comes through a pipe and can arrive later than the HTTP answer, so the
    // line is waited for.
    QVERIFY2(m_program.waitFor(QStringLiteral("korvane-sim: rapport de plantage reçu : wzlogfile.log, "), 10000),
             qPrintable(m_program.output().right(800)));
    QVERIFY(m_program.output().contains(QStringLiteral("sommes justes")));
    // The line break in the expected text makes the path the end of the request's line.
    QVERIFY(m_program.output().contains(QStringLiteral("https POST /traitement\n")));
}

// Creates a core application: the network and the child process need an event loop, but no display
// is required.
QTEST_GUILESS_MAIN(TestSimProgram)
#include "tst_sim_program.moc"
