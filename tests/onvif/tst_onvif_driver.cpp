/*
 * Checks the Onvif driver and the PendingRequest helper with hand-written replies and refused
 * connections, so the results don't depend on a device or a network. Probe opens up protected
 * parts of the driver, and TestOnvifDriver feeds them SOAP or XML text and compares stored values
 * and emitted signals. Most tests are table driven: a slot ending in _data fills rows and the slot
 * of the same name runs once per row. Tests that build a Probe make a new one each time, so no
 * driver state passes between rows. Where a test depends on discovery being over, it waits for
 * step 9 before going on.
 */
#include "onvif.h"
#include "pendingrequest.h"
#include "soapfault.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// The driver's own helpers without a camera: the fault text, the probe tag,
// the pending slot's dispatch, the video source token and the focus range
// reader. The driver points at a loopback port that refuses connections.
class Probe : public Onvif
{
public:
    // Only the port varies; the host is fixed to loopback, so discovery traffic stays on this
    // machine.
    explicit Probe(quint16 port)
        : Onvif(QStringLiteral("http"), QStringLiteral("127.0.0.1"), QString::number(port), QStringLiteral("admin"),
                QStringLiteral("pw"), QString(), QString(), QStringLiteral("x"), true, false)
    {
    }
    using Onvif::parseAndStoreVideoSourceToken;
    using Onvif::parseFocusMoveOptions;
    using Onvif::handle_response;
    // These readers hand out protected driver fields by value, so a test can look at parser
    // results but not change them.
    QString storedVideoSource() const { return videoSourceToken; }
    bool focusKnown() const { return focusMoveOptionsKnown; }
    float focusMin() const { return focusDistanceMin; }
    float focusMax() const { return focusDistanceMax; }
};

// QTest runs each private slot as a test, except the _data slots, which it calls first to get the
// rows. closedPort sits outside the slots section so that it isn't run as a test.
class TestOnvifDriver : public QObject
{
    Q_OBJECT

private:
    // A port nothing listens on.
    static quint16 closedPort()
    {
        // Port 0 lets the system pick a free port. The number is read while the server still
        // listens; the server is then destroyed on return, which closes the port, so later
        // connections to it are refused.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }

private slots:
    void formatFault_data()
    {
        QTest::addColumn<bool>("isFault");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("all three") << true << "ter:InvalidArgVal" << "Invalid argument value" << "x"
                                   << "[ter:InvalidArgVal] Invalid argument value (Detail: x)";
        // An empty code drops the brackets and an empty detail drops the "(Detail: ...)" part,
        // leaving the bare reason.
        QTest::newRow("no code") << true << "" << "Reason only" << "" << "Reason only";
        // The flag decides, not the fields: code, reason and detail are all filled here, yet the
        // text must be empty.
        QTest::newRow("no fault") << false << "c" << "r" << "d" << "";
    }
    void formatFault()
    {
        QFETCH(bool, isFault);
        QFETCH(QString, code);
        QFETCH(QString, reason);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        SoapFault f;
        f.isFault = isFault;
        f.code = code;
        f.reason = reason;
        f.detail = detail;
        QCOMPARE(Onvif::formatFault(f), text);
    }

    void probeTag()
    {
        QCOMPARE(Onvif::stripProbeTag(QStringLiteral("Probe:GetServices")), QStringLiteral("GetServices"));
        // The tag is matched without regard to case, while a different prefix such as "PTZ:" must
        // stay in place.
        QCOMPARE(Onvif::stripProbeTag(QStringLiteral("probe:GetServices")), QStringLiteral("GetServices"));
        QCOMPARE(Onvif::stripProbeTag(QStringLiteral("PTZ:Stop")), QStringLiteral("PTZ:Stop"));
    }

    // Without a camera clock: -99 at step 9, nothing offered, nothing sent later.
    void unreachableCamera()
    {
        // Kept in a variable because the expected service address at the end is built from the
        // same number.
        const quint16 port = closedPort();
        Probe d(port);
        // These checks come before this test runs the event loop, so they describe a driver that
        // has not yet learned anything from the network.
        QCOMPARE(d.capabilities(), QStringLiteral("no-ptz"));
        QVERIFY(!d.supportsPtz() && !d.supportsImaging() && !d.supportsFocus());
        QCOMPARE(d.tagProbe(QStringLiteral("GetServices")), QStringLiteral("Probe:GetServices"));
        // The spy has to be attached before the wait below, because the failure message is emitted
        // while that wait processes events.
        QSignalSpy spy(&d, &NativePTZInterface::status_message);
        // The macro keeps processing events until the step is 9 or five seconds have passed; a
        // plain compare would look before the refused connection was noticed.
        QTRY_COMPARE_WITH_TIMEOUT(d.discoveryStep(), 9, 5000);
        // Exactly one message is allowed, so a driver that went on to try further requests and
        // reported those too would fail here.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), -99);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("GetSystemDateAndTime"));
        QCOMPARE(spy.at(0).at(2).toString(), QStringLiteral("not supported"));
        // With no address learned from a camera, the driver falls back to one made from its own
        // host and port.
        QCOMPARE(d.imagingServiceUrl(), QStringLiteral("http://127.0.0.1:%1/onvif/imaging_service").arg(port));
    }

    // Replies to preset and focus commands and failed operator jobs, by name
    // after discovery.
    void repliesByName_data()
    {
        // A status of 1 stands for a reply that arrived and -1 for a transport failure. Each
        // "said" entry is code|command|text as sent through status_message, and "finished" lists
        // the codes from send_request_finished.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("response");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QList<int>>("finished");
        // The same body serves preset, focus and move rows, so success must not depend on the
        // response element matching the command.
        const QString ok = QStringLiteral("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
                                          "<GotoPresetResponse/></s:Body></s:Envelope>");
        const QString fault = QStringLiteral(
            "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><s:Fault><s:Code><s:Value>"
            "s:Sender</s:Value><s:Subcode><s:Value>ter:InvalidArgVal</s:Value></s:Subcode></s:Code><s:Reason>"
            "<s:Text>No such preset</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>");
        // The detail joins outer code and subcode with an arrow, so "s:Sender" appears twice: once
        // in brackets and once in the detail.
        const QString ft = QStringLiteral("[s:Sender] No such preset (Detail: s:Sender -> ter:InvalidArgVal)");
        QTest::newRow("preset ok") << 1 << "Preset:GotoPreset" << ok << QStringList{"1|Preset:GotoPreset|"}
                                   << QList<int>{};
        QTest::newRow("preset fault") << 1 << "Preset:RemovePreset" << fault
                                      << QStringList{"-1|Preset:RemovePreset|" + ft} << QList<int>{};
        // The status is 1 although the page is an error, so the failure has to be recognised from
        // the response text.
        QTest::newRow("focus mode 404") << 1 << "Focus:SetMode:AUTO" << "<h1>404 not found</h1>"
            << QStringList{"-1|Focus:SetMode:AUTO|HTTP error (404 / not ONVIF imaging)"} << QList<int>{};
        QTest::newRow("focus stop ok") << 1 << "Focus:Stop" << ok << QStringList{"1|Focus:Stop|"} << QList<int>{};
        // The lower case prefix must still be treated as focus, and the command is reported back
        // exactly as it was given.
        QTest::newRow("focus step fault") << 1 << "focus:step:NEAR" << fault
                                          << QStringList{"-1|focus:step:NEAR|" + ft} << QList<int>{};
        QTest::newRow("move options only read") << 1 << "Focus:GetMoveOptions" << ok << QStringList{} << QList<int>{};
        QTest::newRow("unknown command") << 1 << "Something" << ok << QStringList{} << QList<int>{};
        // Leading blanks and an upper case tag check that HTML is detected regardless of both.
        QTest::newRow("HTML page") << 1 << "Preset:GotoPreset" << "  <HTML><body>x</body></HTML>"
            << QStringList{"-2|Preset:GotoPreset|HTTP/HTML error (not ONVIF SOAP)"} << QList<int>{};
        QTest::newRow("empty reply: logged only") << 1 << "Preset:GotoPreset" << "" << QStringList{} << QList<int>{};
        QTest::newRow("preset transport failure: no success")
            << -1 << "Preset:GotoPreset" << "Couldn't connect to server" << QStringList{} << QList<int>{};
        QTest::newRow("focus transport failure: no success")
            << -1 << "Focus:Stop" << "Timeout was reached" << QStringList{} << QList<int>{};
        // Move commands also emit send_request_finished. With an error text present only that
        // signal is expected, and the text produces no status message here.
        QTest::newRow("move transport failure") << -1 << "PTZ:PanTilt_ContinuousMove" << "Timeout was reached"
                                                << QStringList{} << QList<int>{-1};
        QTest::newRow("move transport failure without text")
            << -1 << "PTZ:PanTilt_ContinuousMove" << ""
            << QStringList{"-2|PTZ:PanTilt_ContinuousMove|Transport error / timeout"} << QList<int>{-1};
        // Unlike preset and focus faults, which carry the formatted fault text with code -1, a
        // move fault gives a fixed text with code -2 and also finishes with -1.
        QTest::newRow("move fault") << 1 << "PTZ:AbsoluteMove" << fault
                                    << QStringList{"-2|PTZ:AbsoluteMove|PTZ command failed"} << QList<int>{-1};
        QTest::newRow("move ok") << 1 << "PTZ:AbsoluteMove" << ok << QStringList{} << QList<int>{1};
    }
    void repliesByName()
    {
        QFETCH(int, status);
        QFETCH(QString, command);
        QFETCH(QString, response);
        QFETCH(QStringList, said);
        QFETCH(QList<int>, finished);
        Probe d(closedPort());
        // Discovery must be over first, since these rows describe how replies are sorted by name
        // afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(d.discoveryStep(), 9, 5000);
        // Created after the wait on purpose: the -99 message from discovery would otherwise be
        // counted in every row.
        QSignalSpy messages(&d, &NativePTZInterface::status_message);
        QSignalSpy ends(&d, &NativePTZInterface::send_request_finished);
        d.handle_response(status, command, response);
        QStringList got;
        // The two strings go into one arg call, which replaces both markers in a single pass, so a
        // percent sign inside the command cannot be taken for a marker.
        for (const QList<QVariant> &m : messages)
            got << QStringLiteral("%1|%2|%3").arg(m.at(0).toInt()).arg(m.at(1).toString(), m.at(2).toString());
        // Comparing whole lists also catches extra, missing or reordered messages, and rows with
        // an empty list prove silence.
        QCOMPARE(got, said);
        QList<int> codes;
        for (const QList<QVariant> &e : ends)
            codes << e.at(0).toInt();
        QCOMPARE(codes, finished);
    }

    void pendingDispatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        // Value carries the choice within a kind: 1 for AUTO or NEAR, 2 for MANUAL or FAR, and 0
        // where there is none. Kinds are stored as int so that the enum needs no metatype
        // registration.
        QTest::addColumn<int>("value");
        using K = PendingRequest::Kind;
        QTest::newRow("gesture") << "PanTilt_ContinuousMove" << int(K::Gesture) << 0;
        QTest::newRow("preset any case") << "preset:GotoPreset" << int(K::Preset) << 0;
        QTest::newRow("focus auto") << "FOCUS:SetMode:AUTO" << int(K::FocusSetMode) << 1;
        QTest::newRow("focus manual lower case") << "focus:setmode:manual" << int(K::FocusSetMode) << 2;
        // An unrecognised mode makes the whole request Nothing rather than a FocusSetMode with
        // value 0.
        QTest::newRow("focus mode unknown") << "FOCUS:SetMode:HALF" << int(K::Nothing) << 0;
        QTest::newRow("focus one push") << "FOCUS:OnePush" << int(K::FocusOnePush) << 0;
        QTest::newRow("continuous near") << "FOCUS:Continuous:NEAR" << int(K::FocusContinuous) << 1;
        // Splitting at colons and dropping empty parts leaves FOCUS, Step, FAR, the same as
        // without the doubled colons.
        QTest::newRow("step far, empty parts dropped") << "FOCUS::Step::FAR" << int(K::FocusStep) << 2;
        QTest::newRow("step without direction") << "FOCUS:Step" << int(K::Nothing) << 0;
        QTest::newRow("status") << "FOCUS:GetStatus" << int(K::FocusGetStatus) << 0;
        QTest::newRow("stop") << "FOCUS:Stop" << int(K::FocusStop) << 0;
        QTest::newRow("one part") << "FOCUS:" << int(K::Nothing) << 0;
        QTest::newRow("unknown word") << "FOCUS:Zoom" << int(K::Nothing) << 0;
    }
    void pendingDispatch()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(int, value);
        const PendingRequest::Dispatch d = PendingRequest::entry(text, 0.4f).dispatch();
        QCOMPARE(int(d.kind), kind);
        QCOMPARE(d.value, value);
    }

    void pendingGesture()
    {
        // The channel is given as -3 and must come out as 1. The calls below show that 0 also
        // becomes 1, while 4 is kept.
        const PendingRequest low = PendingRequest::gesture(QStringLiteral("clic"), true, 640, 480, -3, 1, 2, 3, 10, 20);
        QCOMPARE(low.channel, 1);
        QCOMPARE(PendingRequest::gesture(QStringLiteral("clic"), false, -1, -1, 0, 0, 0, 0, -1, -1).channel, 1);
        QCOMPARE(PendingRequest::gesture(QStringLiteral("clic"), false, -1, -1, 4, 0, 0, 0, -1, -1).channel, 4);
        QVERIFY(low.zoomOnly);
        QCOMPARE(low.width, 640);
        QCOMPARE(low.areaHeight, 20);
        QCOMPARE(low.z, 3.0f);
        // An entry made from text keeps its number in x, and what it was not given takes defaults:
        // width -1 and channel 1.
        const PendingRequest focus = PendingRequest::entry(QStringLiteral("FOCUS:Continuous:FAR"), 0.4f);
        QCOMPARE(focus.x, 0.4f);
        QCOMPARE(focus.width, -1);
        QCOMPARE(focus.channel, 1);
    }

    void videoSourceToken_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("stored");
        // The prefix here is "t" bound to an arbitrary namespace, so elements are found by local
        // name; the token " src1 " is stored trimmed.
        QTest::newRow("one") << "<e:Envelope xmlns:e=\"x\" xmlns:t=\"y\"><e:Body><t:GetVideoSourcesResponse>"
                                "<t:VideoSources token=\" src1 \"/></t:GetVideoSourcesResponse></e:Body></e:Envelope>"
                             << "src1";
        // Both spellings and any letter case of the element count, and the first token wins: "000"
        // is kept although "001" follows.
        QTest::newRow("repeated and several: the first") << "<r><VideoSources token=\"000\"/><videosource token=\"000\"/>"
                                                            "<VideoSource token=\"001\"/></r>"
                                                         << "000";
        QTest::newRow("blank tokens") << "<r><VideoSources token=\"  \"/><VideoSource/></r>" << "";
        // The root is never closed. Token "a" is readable before the error shows up, yet nothing
        // may be stored from a reply that does not parse to its end.
        QTest::newRow("broken XML") << "<r><VideoSources token=\"a\"/>" << "";
    }
    void videoSourceToken()
    {
        QFETCH(QString, reply);
        QFETCH(QString, stored);
        Probe d(closedPort());
        d.parseAndStoreVideoSourceToken(reply);
        QCOMPARE(d.storedVideoSource(), stored);
        // The flag and the public getter must agree with the stored field, so an empty token means
        // that no source is known.
        QCOMPARE(d.hasVideoSourceToken(), !stored.isEmpty());
        QCOMPARE(d.defaultVideoSourceToken(), stored);
    }

    void focusMoveOptions_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("known");
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        // Leaves the root element open; each row using it adds its own closing tag, or omits it to
        // provoke an error.
        const QString open = QStringLiteral("<r xmlns:tt=\"http://www.onvif.org/ver10/schema\">");
        // The -9 under Absolute comes first in the reply and must be skipped; only Distance inside
        // Relative counts. Blanks around -2.5 are tolerated.
        QTest::newRow("relative distance") << open + "<tt:Absolute><tt:Min>-9</tt:Min></tt:Absolute><tt:Relative>"
                                                     "<tt:Distance><tt:Min> -2.5 </tt:Min><tt:Max>2.5</tt:Max></tt:Distance>"
                                                     "</tt:Relative></r>"
                                           << true << -2.5f << 2.5f;
        // Local names alone are not enough here, unlike for the video source token: the same
        // structure in a foreign namespace is ignored.
        QTest::newRow("other namespace") << "<r xmlns:o=\"urn:other\"><o:Relative><o:Distance><o:Min>-1</o:Min>"
                                            "<o:Max>1</o:Max></o:Distance></o:Relative></r>"
                                         << false << 0.0f << 0.0f;
        // A range needs both ends. The -1 that was read must not leak into the stored minimum,
        // which stays 0.
        QTest::newRow("max missing") << open + "<tt:Relative><tt:Distance><tt:Min>-1</tt:Min></tt:Distance></tt:Relative></r>"
                                     << false << 0.0f << 0.0f;
        // Both limits are read before the document breaks off, so this fails if values are stored
        // before the parse has ended well.
        QTest::newRow("XML error") << open + "<tt:Relative><tt:Distance><tt:Min>-1</tt:Min><tt:Max>1</tt:Max>"
                                   << false << 0.0f << 0.0f;
    }
    void focusMoveOptions()
    {
        QFETCH(QString, reply);
        QFETCH(bool, known);
        QFETCH(float, min);
        QFETCH(float, max);
        Probe d(closedPort());
        d.parseFocusMoveOptions(reply);
        QCOMPARE(d.focusKnown(), known);
        QCOMPARE(d.focusMin(), min);
        QCOMPARE(d.focusMax(), max);
    }
};

// Builds a main with a QCoreApplication, which supplies the event loop the waits need without a
// display. The moc include after it is required because a Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestOnvifDriver)
#include "tst_onvif_driver.moc"
