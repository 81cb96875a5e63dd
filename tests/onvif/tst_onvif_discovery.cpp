/*
 * Runs the ONVIF driver against a simulated camera on loopback and checks both ends: what the
 * driver reports through signals and state, and what the camera logged as received. Making a
 * driver starts discovery, so the slots start the camera first, then wait until the step reaches 8
 * (ready) or 9 (failed). Some slots also send commands before or after that point, to follow the
 * pending slot, the refusals and a failed transport. Others leave the driver out and post signed
 * requests themselves, to test the simulated camera that the remaining slots rely on.
 */
#include "logcapture.h"
#include "nativeptzinterface.h"
#include "ptzdriverfactory.h"
#include "onvif_preset_token.h"
#include "onvif_ptz.h"
#include "onvif.h"
#include "simcamera.h"
#include "simcamera_onvif.h"

#include "onvifsoap.h"
#include "ptzjobworker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>

#include <memory>

// Discovery of a driver built as the video canvas builds it (type "onvif",
// probing on, verbose off) against the simulated ONVIF camera, one row per
// camera: the final step, the messages to the owner and the requests the
// camera received, in order, with its verdicts.
class TestOnvifDiscovery : public QObject
{
    Q_OBJECT

private:
    // Cast to int for the data column, which then needs no metatype of its own. Not every value
    // has a case in makeCamera(): Media1 is the default camera, OtherHost is set up after the
    // switch, and LateAnswer and WrongPassword change something in discovery() instead.
    enum Scenario { Media1, Media2Ptz, Media2NoPtz, BothMedia, ServicesUnsupported, OtherHost, NoVideoSource,
                    HtmlPage, EmptyBody, LateAnswer, ClockOffset, OtherPrefixes, DefaultPrefixes, WrongPassword,
                    NodeWithoutPtzService };

    // "onvif" is owned through "sim" and stays valid when a Camera is returned or moved, since
    // moving a unique_ptr does not move the object behind it. "trap" listens in the OtherHost
    // scenario only.
    struct Camera
    {
        std::unique_ptr<SimCamera> sim;
        SimCameraOnvif *onvif = nullptr;
        std::unique_ptr<QTcpServer> trap;
    };

    static Camera makeCamera(int scenario)
    {
        auto personality = std::make_unique<SimCameraOnvif>();
        SimCameraOnvif *onvif = personality.get();
        Camera c;
        c.sim = std::make_unique<SimCamera>(std::move(personality));
        c.onvif = onvif;
        c.trap = std::make_unique<QTcpServer>();
        SimCameraOnvif::Settings s;
        switch (scenario) {
        case Media2Ptz: s.media1 = false; s.media2 = true; break;
        case Media2NoPtz: s.media1 = false; s.media2 = true; s.ptz = false; break;
        case BothMedia: s.media2 = true; break;
        case ServicesUnsupported: s.servicesSupported = false; break;
        case NoVideoSource: s.videoSourceInProfiles = false; break;
        case NodeWithoutPtzService: s.advertisePtz = false; break;
        case HtmlPage: s.htmlFor = QStringLiteral("GetServices"); break;
        case EmptyBody: s.emptyFor = QStringLiteral("GetProfiles"); break;
        // The camera runs 3600 s behind and accepts a Created up to 30 s off its own clock. A
        // driver that signed with the workstation's time would be refused, so the row passes only
        // if the offset is learned from the camera's clock and applied.
        case ClockOffset: s.clockOffsetSecs = -3600; s.createdToleranceSecs = 30; break;
        case OtherPrefixes: s.prefixes = SimCameraOnvif::Prefixes::Other; break;
        case DefaultPrefixes: s.prefixes = SimCameraOnvif::Prefixes::Default; break;
        default: break;
        }
        // Port 0 lets the system choose a free port. If the address cannot be bound, the
        // advertised host stays unset, and discovery() fails on isListening() rather than pass
        // without having tested anything.
        if (scenario == OtherHost) {
            // Never a real address: a listener on another loopback address
            // that must see no connection at all.
            if (c.trap->listen(QHostAddress(QStringLiteral("127.0.0.2")), 0))
                s.advertisedHost = QStringLiteral("127.0.0.2:%1").arg(c.trap->serverPort());
        }
        onvif->setSettings(s);
        return c;
    }

    static QStringList messages(const QSignalSpy &spy)
    {
        // One line per message, its four arguments joined by bars, as in "1|Init|clic,
        // joystick|ONVIF". The last three go through a single arg() call, so a percent mark in a
        // message text is not taken for a place mark.
        QStringList out;
        for (const QList<QVariant> &m : spy)
            out << QStringLiteral("%1|%2|%3|%4").arg(m.at(0).toInt()).arg(m.at(1).toString(), m.at(2).toString(),
                                                                          m.at(3).toString());
        return out;
    }

private slots:
    void discovery_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("received");

        const QString init = QStringLiteral("1|Init|clic, joystick|ONVIF");
        // The clock request comes first and carries no credentials, hence "open": the driver needs
        // the camera's time before it signs the others.
        const QString clock = QStringLiteral("GetSystemDateAndTime open");
        const QStringList ptzTail{"GetNode ok", "GetPresets ok", "GetStatus ok"};

        QTest::newRow("Media1") << int(Media1) << 8 << QStringList{init}
                                << QStringList{clock, "GetServices ok", "GetProfiles ok"} + ptzTail;
        // Without a node token there is nothing to ask GetNode for, so the chain goes from the
        // profiles straight to the presets. The row with both media services takes the same path,
        // which shows that Media2 was asked there.
        QTest::newRow("Media2 with PTZ, no node token")
            << int(Media2Ptz) << 8 << QStringList{init}
            << QStringList{clock, "GetServices ok", "GetProfiles ok", "GetPresets ok", "GetStatus ok"};
        // A camera without PTZ is no failure: discovery ends at 8, but the message says "no-ptz"
        // and no PTZ request goes out.
        QTest::newRow("Media2 without PTZ") << int(Media2NoPtz) << 8 << QStringList{"1|Init|no-ptz|ONVIF"}
                                            << QStringList{clock, "GetServices ok", "GetProfiles ok"};
        QTest::newRow("Media1 and Media2: Media2 first")
            << int(BothMedia) << 8 << QStringList{init}
            << QStringList{clock, "GetServices ok", "GetProfiles ok", "GetPresets ok", "GetStatus ok"};
        QTest::newRow("GetServices unsupported") << int(ServicesUnsupported) << 8 << QStringList{init}
            << QStringList{clock, "GetServices unsupported", "GetCapabilities ok", "GetProfiles ok"} + ptzTail;
        QTest::newRow("XAddrs on another host") << int(OtherHost) << 8 << QStringList{init}
                                                << QStringList{clock, "GetServices ok", "GetProfiles ok"} + ptzTail;
        QTest::newRow("no video source token") << int(NoVideoSource) << 8 << QStringList{init}
            << QStringList{clock, "GetServices ok", "GetProfiles ok", "GetVideoSources ok"} + ptzTail;
        // The profiles name a node, but the service list holds no PTZ address to send GetNode to.
        // The driver finds this failure by itself, and the camera's log ends with a request that
        // went well.
        QTest::newRow("PTZ node but no PTZ service")
            << int(NodeWithoutPtzService) << 9
            << QStringList{"-2|GetNodes|Required ONVIF service not advertised by device|ONVIF"}
            << QStringList{clock, "GetServices ok", "GetProfiles ok"};
        QTest::newRow("HTML page") << int(HtmlPage) << 9
                                   << QStringList{"-2|GetServices|HTTP/HTML error (not ONVIF SOAP)|ONVIF"}
                                   << QStringList{clock, "GetServices html"};
        QTest::newRow("empty body") << int(EmptyBody) << 9
                                    << QStringList{"-2|GetProfiles|Transport error / timeout|ONVIF"}
                                    << QStringList{clock, "GetServices ok", "GetProfiles empty"};
        // The job gives up with code -1, where the failures in the rows above give -2. GetServices
        // is absent from the expected log although it reached the camera; discovery() counts it by
        // path instead.
        QTest::newRow("answer after the job time-out") << int(LateAnswer) << 9
                                                       << QStringList{"-1|GetServices|not supported|ONVIF"}
                                                       << QStringList{clock};
        QTest::newRow("camera clock an hour behind") << int(ClockOffset) << 8 << QStringList{init}
            << QStringList{clock, "GetServices ok", "GetProfiles ok"} + ptzTail;
        QTest::newRow("other prefixes") << int(OtherPrefixes) << 8 << QStringList{init}
                                        << QStringList{clock, "GetServices ok", "GetProfiles ok"} + ptzTail;
        QTest::newRow("default namespaces") << int(DefaultPrefixes) << 8 << QStringList{init}
                                            << QStringList{clock, "GetServices ok", "GetProfiles ok"} + ptzTail;
        // The open clock request succeeds even so. The first signed one meets the refusal, and its
        // message is filed under Auth instead of the request's name.
        QTest::newRow("wrong password")
            << int(WrongPassword) << 9
            << QStringList{"-2|Auth|[ter:NotAuthorized] Sender not Authorized (Detail: SOAP-ENV:Sender -> ter:NotAuthorized)|ONVIF"}
            << QStringList{clock, "GetServices refused: wrong digest"};
    }

    void discovery()
    {
        QFETCH(int, scenario);
        QFETCH(int, step);
        QFETCH(QStringList, said);
        QFETCH(QStringList, received);

        Camera camera = makeCamera(scenario);
        QVERIFY2(camera.sim->start(), qPrintable(camera.sim->errorString()));
        if (scenario == OtherHost)
            QVERIFY(camera.trap->isListening());
        // The first request to this path, for the clock, is answered normally; the second,
        // GetServices, is held for 2500 ms. The driver's limit is set to 1000 ms below, so it has
        // given up about 1500 ms before the answer.
        if (scenario == LateAnswer)
            camera.sim->sim().setFaultScript(QStringLiteral("/onvif/device_service"),
                                             {SimFault::none().once(), SimFault::delay(2500).once()});

        const QString password = scenario == WrongPassword ? QStringLiteral("wrong") : QStringLiteral("secret");
        std::unique_ptr<NativePTZInterface> driver(make_ptz_driver(
            QStringLiteral("onvif"), QStringLiteral("http"), camera.sim->host(), QString::number(camera.sim->port()),
            QStringLiteral("admin"), password, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
        auto *onvif = qobject_cast<Onvif *>(driver.get());
        QVERIFY(onvif);
        QCOMPARE(onvif->driverName(), QStringLiteral("ONVIF"));
        if (scenario == LateAnswer)
            onvif->setWorkerTimeouts(1000, 1000);
        // No events are processed between the making of the driver and this line, so messages
        // prompted by a reply are still to come.
        QSignalSpy spy(onvif, &NativePTZInterface::status_message);

        QTRY_VERIFY_WITH_TIMEOUT(onvif->discoveryStep() >= 8, 10000);
        // For LateAnswer the wait goes from about 1000 ms to about 3000 ms after the request, past
        // the 2500 ms at which the answer comes, so a driver still listening would have time to
        // react.
        QTest::qWait(scenario == LateAnswer ? 2000 : 100); // nothing more arrives
        QCOMPARE(onvif->discoveryStep(), step);
        QCOMPARE(messages(spy), said);
        QCOMPARE(camera.onvif->log(), received);
        QCOMPARE(onvif->isReady(), step == 8);
        // Media2NoPtz also ends at 8 but has asked for no presets or status, hence the second
        // condition.
        if (step == 8 && onvif->supportsPtz()) {
            // A preset may be named Unauthorized: no authentication failure.
            QStringList presets;
            for (const Onvif_preset_token *p : onvif->ptzConfiguration()->presets())
                presets << p->token() + QLatin1Char('=') + p->name();
            QCOMPARE(presets, (QStringList{"1=Home", "2=Unauthorized"}));
            QCOMPARE(onvif->ptzConfiguration()->zoomPosition(), 0.1f);
        }
        if (scenario == OtherHost) {
            // A driver that followed the advertised addresses would have connected to the trap.
            // The PTZ address is expected on the host the driver was configured with, whatever
            // host the camera put in its reply.
            QVERIFY(!camera.trap->hasPendingConnections());
            QVERIFY(!onvif->serviceTable().isEmpty());
            QVERIFY(onvif->ptzServiceUrl().startsWith(camera.sim->url()));
        }
        // The late answer is never read: the camera saw the request, the
        // driver had given up on it.
        if (scenario == LateAnswer)
            QCOMPARE(camera.sim->requestCount(QStringLiteral("/onvif/device_service")), 2);
        if (scenario == ClockOffset) {
            // The Z is quoted in the format and parsed as a plain letter, so the result counts as
            // local time; setTimeZone() then relabels the same digits as UTC. Example: camera
            // 11:00:00 and workstation 12:00:02 give secsTo() 3602, and 3602 - 3600 = 2 lies
            // within the 5 s allowed.
            QDateTime cam = QDateTime::fromString(onvif->cameraUtcTime(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
            cam.setTimeZone(QTimeZone::utc());
            QVERIFY(qAbs(cam.secsTo(QDateTime::currentDateTimeUtc()) - 3600) <= 5);
        }
        // The camera read every request it received.
        for (const SimCameraRequest &r : camera.sim->requests()) {
            QCOMPARE(r.method, QByteArray("POST"));
            QVERIFY(r.header("Content-Type").startsWith("application/soap+xml; charset=utf-8; action=\""));
        }
    }

    // Verbose is off in a driver built as the canvas builds it; when on, the
    // logged requests show neither the digest nor the nonce.
    void verboseLog()
    {
        Camera quiet = makeCamera(Media1);
        QVERIFY(quiet.sim->start());
        {
            LogCapture log;
            std::unique_ptr<NativePTZInterface> driver(make_ptz_driver(
                QStringLiteral("onvif"), QStringLiteral("http"), quiet.sim->host(), QString::number(quiet.sim->port()),
                QStringLiteral("admin"), QStringLiteral("secret"), QString(), QString(), QStringLiteral("1")));
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<Onvif *>(driver.get())->isReady(), 10000);
            QVERIFY(log.has(QStringLiteral("[INFO] ONVIF :: CREATE :: 127.0.0.1:")));
            QVERIFY(!log.text().contains(QLatin1String("wsse:")));
            QVERIFY(!log.text().contains(QLatin1String("handle_response")));
        }

        Camera camera = makeCamera(Media1);
        QVERIFY(camera.sim->start());
        LogCapture log;
        // Built directly, because the factory leaves verbose off. The last two arguments switch on
        // verbose logging and probe tagging.
        Onvif driver(QStringLiteral("http"), camera.sim->host(), QString::number(camera.sim->port()),
                     QStringLiteral("admin"), QStringLiteral("secret"), QString(), QString(), QStringLiteral("1"), true,
                     true);
        QTRY_VERIFY_WITH_TIMEOUT(driver.isReady(), 10000);
        const QString text = log.text();
        // The masked element is accepted with plain or with backslashed quotes, as the log may
        // hold the request text as it is or in escaped form.
        QVERIFY(text.contains(QLatin1String("#PasswordDigest\">****</wsse:Password>"))
                || text.contains(QLatin1String("#PasswordDigest\\\">****</wsse:Password>")));
        QVERIFY(text.contains(QLatin1String("<wsse:Username>admin</wsse:Username>")));
        const QRegularExpression secret(QStringLiteral("<wsse:(Password|Nonce)[^>]*>([^<]+)<"));
        int checked = 0;
        for (const SimCameraRequest &r : camera.sim->requests()) {
            auto it = secret.globalMatch(QString::fromUtf8(r.body));
            while (it.hasNext()) {
                const QString value = it.next().captured(2);
                QVERIFY2(!text.contains(value), qPrintable(value));
                ++checked;
            }
        }
        // Six requests reach the camera and the clock request is unsigned, which leaves five with
        // a Password and a Nonce each. The count keeps the loop from passing without having
        // compared anything.
        QCOMPARE(checked, 2 * 5);
    }

    // Without probe tagging every reply goes by its name: the same chain ends
    // with the status reply making the driver ready.
    void untaggedDiscovery()
    {
        Camera camera = makeCamera(Media1);
        QVERIFY(camera.sim->start());
        Onvif driver(QStringLiteral("http"), camera.sim->host(), QString::number(camera.sim->port()),
                     QStringLiteral("admin"), QStringLiteral("secret"), QString(), QString(), QStringLiteral("1"), false,
                     false);
        QSignalSpy spy(&driver, &NativePTZInterface::status_message);
        QCOMPARE(driver.tagProbe(QStringLiteral("GetServices")), QStringLiteral("GetServices"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.isReady(), 10000);
        QTest::qWait(100);
        // Here the ready message carries the name of the reply that completed the chain,
        // GetStatus, where a tagged driver says Init.
        QCOMPARE(messages(spy), QStringList{"1|GetStatus|clic, joystick|ONVIF"});
        QCOMPARE(camera.onvif->log(), (QStringList{"GetSystemDateAndTime open", "GetServices ok", "GetProfiles ok",
                                                   "GetNode ok", "GetPresets ok", "GetStatus ok"}));
    }

    // A move whose transport failed is a failure for the owner, never 1 or 2,
    // even after a zero-speed move.
    void moveTransportFailure()
    {
        Camera camera = makeCamera(Media1);
        QVERIFY(camera.sim->start());
        std::unique_ptr<NativePTZInterface> driver(make_ptz_driver(
            QStringLiteral("onvif"), QStringLiteral("http"), camera.sim->host(), QString::number(camera.sim->port()),
            QStringLiteral("admin"), QStringLiteral("secret"), QString(), QString(), QStringLiteral("1")));
        auto *onvif = qobject_cast<Onvif *>(driver.get());
        QTRY_VERIFY_WITH_TIMEOUT(onvif->isReady(), 10000);
        onvif->setWorkerTimeouts(1000, 1000);
        // once() spends the stall on the first request, so the second stop below gets a normal
        // answer.
        camera.sim->sim().setFault(QStringLiteral("/onvif/ptz_service"), SimFault::stall().once());
        // The flag stands for a zero-speed move sent before. It must neither turn the failure into
        // a success code nor outlive it, as the checks below show.
        onvif->ptzConfiguration()->setZeroMoveSent(true);
        QSignalSpy finished(onvif, &NativePTZInterface::send_request_finished);
        QSignalSpy said(onvif, &NativePTZInterface::status_message);
        QCOMPARE(onvif->do_PTZ(QStringLiteral("STOP_PanTilt_ContinuousMove"), false, -1, -1, 1, 0, 0, 0, -1, -1), 1);
        // Two signals come for one command, one from the base class and one from the driver, and
        // both must report -1. The further 100 ms gives a third signal time to show up.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 5000);
        QTest::qWait(100);
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished.at(0).at(0).toInt(), -1);
        QCOMPARE(finished.at(1).at(0).toInt(), -1);
        QCOMPARE(said.count(), 1);
        QCOMPARE(said.at(0).at(0).toInt(), -2);
        QCOMPARE(said.at(0).at(1).toString(), QStringLiteral("PTZ:STOP_PanTilt_ContinuousMove"));
        QVERIFY(!onvif->ptzConfiguration()->zeroMoveSent());

        // The next stop goes through: base 1, driver 1.
        finished.clear();
        QCOMPARE(onvif->do_PTZ(QStringLiteral("STOP_Zoom_ContinuousMove"), true, -1, -1, 1, 0, 0, 0, -1, -1), 1);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 5000);
        QCOMPARE(finished.at(1).at(0).toInt(), 1);
        QCOMPARE(camera.onvif->log().last(), QStringLiteral("Stop ok"));
    }

    // The camera takes Created in every xs:dateTime form other clients sign
    // with, and refuses a reused nonce, a Created off its clock, a plain
    // password and a missing header, each with ter:NotAuthorized.
    void cameraChecks_data()
    {
        QTest::addColumn<QString>("created");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QString>("verdict");
        // QtTest calls the data function once, before the first row runs, so the times of all rows
        // are taken here together. Those meant to be accepted must still be within the camera's
        // tolerance when their row is reached.
        const QString now = OnvifSoap::currentCreated();
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        const QString ok = QStringLiteral("GetStatus ok");
        const QString offClock = QStringLiteral("GetStatus refused: Created off the camera clock");
        QTest::newRow("fresh") << now << false << false << true << ok;
        QTest::newRow("milliseconds") << utc.toString("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'") << false << false << true << ok;
        QTest::newRow("microseconds") << utc.toString("yyyy-MM-dd'T'HH:mm:ss.zzz'417Z'") << false << false << true << ok;
        // toOffsetFromUtc() keeps the instant and shifts the digits: 12:00 UTC is written
        // 14:00+02:00. In the next row -19800 s is 5 hours 30 minutes west, so the same noon reads
        // 06:30-05:30.
        QTest::newRow("offset +02:00") << utc.toOffsetFromUtc(7200).toString("yyyy-MM-dd'T'HH:mm:ss.zzz'+02:00'")
                                       << false << false << true << ok;
        QTest::newRow("offset -05:30") << utc.toOffsetFromUtc(-19800).toString("yyyy-MM-dd'T'HH:mm:ss'-05:30'")
                                       << false << false << true << ok;
        QTest::newRow("no zone, read as UTC") << utc.toString("yyyy-MM-dd'T'HH:mm:ss") << false << false << true << ok;
        // The workstation's UTC digits under an offset are an hour off.
        QTest::newRow("offset not applied") << utc.toString("yyyy-MM-dd'T'HH:mm:ss'+01:00'") << false << false << true
                                            << offClock;
        QTest::newRow("milliseconds, an hour early") << utc.addSecs(-3600).toString("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")
                                                     << false << false << true << offClock;
        // The blank in place of the T makes the text unreadable as a time, so the verdict is "bad
        // Created" and not one about the clock.
        QTest::newRow("not a time") << utc.toString("yyyy-MM-dd HH:mm:ss") << false << false << true
                                    << "GetStatus refused: bad Created";
        QTest::newRow("nonce reused") << now << true << false << true << "GetStatus refused: nonce reused";
        QTest::newRow("an hour early") << OnvifSoap::formatCreated(utc.addSecs(-3600)) << false << false << true
                                       << offClock;
        QTest::newRow("plain password") << now << false << true << true << "GetStatus refused: not a password digest";
        QTest::newRow("no header") << now << false << false << false << "GetStatus refused: no security header";
    }
    void cameraChecks()
    {
        QFETCH(QString, created);
        QFETCH(bool, twice);
        QFETCH(bool, plain);
        QFETCH(bool, header);
        QFETCH(QString, verdict);
        Camera camera = makeCamera(Media1);
        QVERIFY(camera.sim->start());
        QByteArray security = OnvifSoap::buildSecurityHeader(QStringLiteral("admin"), QStringLiteral("secret"), created);
        // Just the type name is swapped; the value is still the digest. The refusal must therefore
        // come from the type.
        if (plain)
            security.replace("#PasswordDigest", "#PasswordText");
        const QByteArray body = OnvifSoap::buildEnvelope(
            header ? security : QByteArray(),
            "<GetStatus xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>prof_main</ProfileToken></GetStatus>");
        QNetworkAccessManager net;
        int lastStatus = 0;
        QByteArray lastBody;
        // The second round posts the same bytes, with the same nonce and Created. The checks below
        // look at the last answer, so the refusal must come from the reuse and not from the
        // content.
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            QNetworkRequest request(QUrl(camera.sim->url(QStringLiteral("/onvif/ptz_service"))));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/soap+xml; charset=utf-8"));
            QNetworkReply *reply = net.post(request, body);
            QSignalSpy done(reply, &QNetworkReply::finished);
            QVERIFY(done.wait(5000));
            lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            lastBody = reply->readAll();
            reply->deleteLater();
        }
        QCOMPARE(camera.onvif->log().last(), verdict);
        const bool ok = verdict.endsWith(QLatin1String(" ok"));
        QCOMPARE(lastStatus, ok ? 200 : 400);
        QCOMPARE(lastBody.contains("ter:NotAuthorized"), !ok);
    }

    // GetNodes, signed as any client signs it, lists the node of the profiles
    // with its spaces and ranges.
    void cameraListsItsNodes()
    {
        Camera camera = makeCamera(Media1);
        QVERIFY(camera.sim->start());
        const QByteArray body = OnvifSoap::buildEnvelope(
            OnvifSoap::buildSecurityHeader(QStringLiteral("admin"), QStringLiteral("secret"),
                                           QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")),
            "<GetNodes xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"/>");
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(camera.sim->url(QStringLiteral("/onvif/ptz_service"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/soap+xml; charset=utf-8"));
        // The reply is declared after the manager and so is deleted before it. The other way round
        // the manager, its parent, would delete it first and the unique_ptr a second time.
        std::unique_ptr<QNetworkReply> reply(net.post(request, body));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QByteArray answer = reply->readAll();
        QCOMPARE(camera.onvif->log(), QStringList{"GetNodes ok"});
        QVERIFY2(answer.contains("<tptz:GetNodesResponse><tptz:PTZNode token=\"node0\">"), answer.constData());
        QVERIFY(answer.contains("<tt:ContinuousPanTiltVelocitySpace>"));
        QVERIFY(answer.contains("<tt:HomeSupported>true</tt:HomeSupported>"));
    }

    // The camera's own digest over the programmer's guide example.
    void cameraDigest()
    {
        // The nonce enters the digest as decoded bytes, not as Base64 text. A fixed example ties
        // the camera's arithmetic to an outside result; if driver and camera were tested only
        // against each other, they could agree on the same mistake.
        QCOMPARE(SimCameraOnvif::digest(QByteArray::fromBase64("LKqI6G/AikKCQrN0zqZFlg=="),
                                        QStringLiteral("2010-09-16T07:50:45Z"), QStringLiteral("userpassword")),
                 QStringLiteral("tuOSpGlFlIXsozq4HFNeeGeFLEI="));
    }

    // Commands given before readiness wait in one slot: only the last is sent,
    // once, when the driver becomes ready; after a failed discovery they are
    // refused.
    void pendingSlot()
    {
        Camera camera = makeCamera(Media1);
        QVERIFY(camera.sim->start());
        std::unique_ptr<NativePTZInterface> driver(make_ptz_driver(
            QStringLiteral("onvif"), QStringLiteral("http"), camera.sim->host(), QString::number(camera.sim->port()),
            QStringLiteral("admin"), QStringLiteral("secret"), QString(), QString(), QStringLiteral("1")));
        auto *onvif = qobject_cast<Onvif *>(driver.get());
        QSignalSpy finished(onvif, &NativePTZInterface::send_request_finished);
        // No events have been processed since the driver was made, so discovery cannot have ended,
        // and each command is accepted with 1 and stored. Each overwrites the one before: the
        // preset and the zoom stop are never sent.
        QCOMPARE(onvif->do_Preset(QStringLiteral("GotoPreset"), QStringLiteral("1"), QString()), 1);
        QCOMPARE(onvif->do_PTZ(QStringLiteral("STOP_Zoom_ContinuousMove"), true, -1, -1, 0, 0, 0, 0, -1, -1), 1);
        QCOMPARE(onvif->do_PTZ(QStringLiteral("STOP_PanTilt_ContinuousMove"), false, -1, -1, 0, 0, 0, 0, -1, -1), 1);
        // Six discovery requests and the one pending command make 7. The 200 ms after it would let
        // an earlier command show up as an eighth.
        QTRY_COMPARE_WITH_TIMEOUT(camera.onvif->log().size(), 7, 10000);
        QTest::qWait(200);
        QCOMPARE(camera.onvif->log().last(), QStringLiteral("Stop ok"));
        QCOMPARE(camera.onvif->log().size(), 7);
        const QByteArray body = camera.sim->requests().last().body;
        QVERIFY(body.contains("<PanTilt>true</PanTilt><Zoom>true</Zoom>"));
        QVERIFY(body.contains("<ProfileToken>prof_main</ProfileToken>"));
        // The base's 1, then the driver's 1 for the accepted stop.
        QTRY_COMPARE(finished.count(), 8);
        // The eight signals are one for each of the six discovery replies and two for the stop.
        QCOMPARE(finished.last().at(0).toInt(), 1);

        LogCapture refusals;
        Camera html = makeCamera(HtmlPage);
        QVERIFY(html.sim->start());
        std::unique_ptr<NativePTZInterface> failing(make_ptz_driver(
            QStringLiteral("onvif"), QStringLiteral("http"), html.sim->host(), QString::number(html.sim->port()),
            QStringLiteral("admin"), QStringLiteral("secret"), QString(), QString(), QStringLiteral("1")));
        auto *f = qobject_cast<Onvif *>(failing.get());
        // Accepted, since the failure is not known yet; the same command returns -1 once step 9 is
        // reached. The two log lines checked below tell the cases apart: refused at the call, or
        // dropped from the slot.
        QCOMPARE(f->do_PTZ(QStringLiteral("STOP_PanTilt_ContinuousMove"), false, -1, -1, 1, 0, 0, 0, -1, -1), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f->discoveryStep(), 9, 10000);
        QCOMPARE(f->do_PTZ(QStringLiteral("STOP_PanTilt_ContinuousMove"), false, -1, -1, 1, 0, 0, 0, -1, -1), -1);
        QCOMPARE(f->do_Preset(QStringLiteral("GotoPreset"), QStringLiteral("1"), QString()), -1);
        QVERIFY(refusals.has(QStringLiteral("[WARN] ONVIF :: do_PTZ STOP_PanTilt_ContinuousMove refused: camera "
                                            "discovery failed")));
        QVERIFY(refusals.has(QStringLiteral("[WARN] ONVIF :: discovery failed, pending command dropped :: "
                                            "STOP_PanTilt_ContinuousMove")));
        QTest::qWait(200);
        QCOMPARE(html.onvif->log(), (QStringList{"GetSystemDateAndTime open", "GetServices html"}));
    }

    // The configured endpoint in every host form: discovery ends ready with
    // every request naming that endpoint, and the device entry of the service
    // table is built on it. The job workers connect to the camera on loopback
    // whatever host the address names. "SIM" stands for the camera's port.
    void endpointAddresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("servicesSupported");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("IPv4") << "127.0.0.1" << "SIM" << true << "127.0.0.1:SIM";
        QTest::newRow("host:port, empty port") << "127.0.0.1:SIM" << "" << true << "127.0.0.1:SIM";
        QTest::newRow("IPv6 literal") << "::1" << "8080" << true << "[::1]:8080";
        // The camera of this row does not support GetServices, so the addresses come from
        // GetCapabilities, and the brackets round an IPv6 host must be right on that path too.
        QTest::newRow("IPv6 literal, capabilities") << "2001:db8::7" << "8080" << false << "[2001:db8::7]:8080";
        QTest::newRow("IPv6 in brackets") << "[::1]" << "SIM" << true << "[::1]:SIM";
    }

    void endpointAddresses()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, servicesSupported);
        QFETCH(QString, endpoint);
        Camera camera = makeCamera(servicesSupported ? Media1 : ServicesUnsupported);
        QVERIFY(camera.sim->start());
        const QString simPort = QString::number(camera.sim->port());
        // QFETCH makes local copies, so the port can be filled in here; the data function runs
        // before the cameras of its rows are started and cannot know it.
        host.replace(QLatin1String("SIM"), simPort);
        port.replace(QLatin1String("SIM"), simPort);
        endpoint.replace(QLatin1String("SIM"), simPort);
        // The redirection is static and outlives the driver, so the guard sets it back to 0 even
        // when a check returns early; otherwise later drivers would inherit the port of a camera
        // that is gone. It is set before the driver is made, because discovery begins with that.
        PtzJobWorker::setLoopbackPort(camera.sim->port());
        const auto restore = qScopeGuard([] { PtzJobWorker::setLoopbackPort(0); });
        std::unique_ptr<NativePTZInterface> driver(make_ptz_driver(
            QStringLiteral("onvif"), QStringLiteral("http"), host, port, QStringLiteral("admin"),
            QStringLiteral("secret"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
        auto *onvif = qobject_cast<Onvif *>(driver.get());
        QVERIFY(onvif);
        QTRY_VERIFY_WITH_TIMEOUT(onvif->discoveryStep() >= 8, 10000);
        QCOMPARE(onvif->discoveryStep(), 8);
        const QString root = QStringLiteral("http://") + endpoint;
        QCOMPARE(onvif->serviceTable().value(QStringLiteral("http://www.onvif.org/ver10/device/wsdl")),
                 root + QStringLiteral("/onvif/device_service"));
        QVERIFY(onvif->ptzServiceUrl().startsWith(root + QLatin1Char('/')));
        const QList<SimCameraRequest> requests = camera.sim->requests();
        // Six requests with GetServices, seven when GetCapabilities has to follow it.
        QVERIFY(requests.size() >= 6);
        // The Host header names the configured endpoint, 8080 included, though the connection went
        // to the camera's own port.
        for (const SimCameraRequest &r : requests)
            QCOMPARE(r.header("Host"), endpoint.toLatin1());
    }
};

QTEST_GUILESS_MAIN(TestOnvifDiscovery)
#include "tst_onvif_discovery.moc"
