/*
 * Feeds hand-written SOAP replies to a DomParser and compares the tables, the PTZ record and the
 * strings it gives back. Most reply bodies use placeholder prefixes, and one helper turns each
 * into three spellings of the same XML, so most slots run at least once per spelling by way of a
 * data function. The parser keeps state between calls: a profiles reply starts a new PTZ record,
 * and node, preset and status replies then fill that record. The slots for nodes and presets
 * therefore send a profiles reply first.
 */
#include "domparser.h"
#include "onvif_preset_token.h"
#include "onvif_ptz.h"

#include <QTest>

// The SOAP reply reader over small replies, each written in several prefix
// styles: the usual ONVIF prefixes, other prefixes, and default namespaces.
class TestDomParser : public QObject
{
    Q_OBJECT

private:
    // `body` uses "E:" for the envelope's elements and "O:" for ONVIF's.
    static QString styled(const QString &style, const QString &body)
    {
        // The two-argument arg() fills both marks in one pass, so a percent sign followed by a
        // digit inside the body is left alone.
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<E:Envelope %1>\n  <E:Body>\n%2\n  </E:Body>\n</E:Envelope>\n")
                           .arg(QStringLiteral("xmlns:E=\"http://www.w3.org/2003/05/soap-envelope\" "
                                               "xmlns:O=\"http://www.onvif.org/ver10/schema\""),
                                body);
        // The declarations need replacements of their own because "E:" does not occur in
        // "xmlns:E="; without them the new prefixes would be unbound. The last two replacements
        // run over the whole text, element content included, so a value such as "E:Sender" becomes
        // "SOAP-ENV:Sender" as well.
        auto prefixes = [&text](const QString &e, const QString &o) {
            text.replace(QLatin1String("xmlns:E="), QLatin1String("xmlns:") + e + QLatin1Char('='));
            text.replace(QLatin1String("xmlns:O="), QLatin1String("xmlns:") + o + QLatin1Char('='));
            text.replace(QLatin1String("E:"), e + QLatin1Char(':'));
            text.replace(QLatin1String("O:"), o + QLatin1Char(':'));
        };
        if (style == QLatin1String("onvif"))
            prefixes(QStringLiteral("SOAP-ENV"), QStringLiteral("tt"));
        else if (style == QLatin1String("other"))
            prefixes(QStringLiteral("env12"), QStringLiteral("ns7")); else if (style == QLatin1String("default")) {
            // The ONVIF namespace becomes the default one while the envelope's prefix is dropped,
            // so Envelope, Body and Fault end up in the ONVIF schema namespace too. A reader that
            // insisted on the SOAP namespace would find none of them.
            text.replace(QLatin1String("xmlns:E="), QLatin1String("xmlns:unused="));
            text.replace(QLatin1String("xmlns:O=\"http://www.onvif.org/ver10/schema\""),
                         QLatin1String("xmlns=\"http://www.onvif.org/ver10/schema\""));
            text.replace(QLatin1String("E:"), QString());
            text.replace(QLatin1String("O:"), QString());
        }
        return text;
    }

    static void styles()
    {
        QTest::addColumn<QString>("style");
        for (const char *s : {"onvif", "other", "default"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }

private slots:
    void services_data() { styles(); }
    void services()
    {
        QFETCH(QString, style);
        DomParser p;
        const QString reply = styled(style, QStringLiteral(
            "<O:GetServicesResponse>"
            "<O:Service><O:Namespace>http://www.onvif.org/ver10/device/wsdl</O:Namespace>"
            "<O:XAddr> http://10.0.0.5/onvif/device_service </O:XAddr><O:Version><O:Major>2</O:Major></O:Version></O:Service>"
            "<O:Service><O:Namespace>http://www.onvif.org/ver20/ptz/wsdl</O:Namespace>"
            "<O:XAddr>http://10.0.0.5/onvif/ptz</O:XAddr></O:Service>"
            "<O:Service><O:Namespace>http://www.onvif.org/ver20/ptz/wsdl</O:Namespace>"
            "<O:XAddr>http://10.0.0.5/onvif/ptz2</O:XAddr></O:Service>"
            "<O:Service><O:Namespace>http://www.onvif.org/ver10/media/wsdl</O:Namespace><O:XAddr></O:XAddr></O:Service>"
            "</O:GetServicesResponse>"));
        // Four Service elements give two entries. The device address loses its surrounding blanks,
        // the second PTZ service overwrites the first, so ptz2 wins, and the media service with an
        // empty XAddr is left out instead of being stored without an address.
        const QHash<QString, QString> s = p.getServices(reply);
        QCOMPARE(s.size(), 2);
        QCOMPARE(s.value(QStringLiteral("http://www.onvif.org/ver10/device/wsdl")),
                 QStringLiteral("http://10.0.0.5/onvif/device_service"));
        QCOMPARE(s.value(QStringLiteral("http://www.onvif.org/ver20/ptz/wsdl")), QStringLiteral("http://10.0.0.5/onvif/ptz2"));

        // A second, shorter list replaces the first whole; an empty reply empties it.
        const QHash<QString, QString> again = p.getServices(styled(style, QStringLiteral(
            "<O:Service><O:Namespace>n</O:Namespace><O:XAddr>a</O:XAddr></O:Service>")));
        QCOMPARE(again, (QHash<QString, QString>{{QStringLiteral("n"), QStringLiteral("a")}}));
        QVERIFY(p.getServices(QString()).isEmpty());
        QVERIFY(p.serviceAddresses().isEmpty());
    }

    void capabilities_data() { styles(); }
    void capabilities()
    {
        QFETCH(QString, style);
        DomParser p;
        const QHash<QString, QString> c = p.getCapabilities(styled(style, QStringLiteral(
            "<O:GetCapabilitiesResponse><O:Capabilities>"
            "<O:Device><O:XAddr>http://c/onvif/device_service</O:XAddr></O:Device>"
            "<O:Media><O:XAddr>http://c/onvif/media</O:XAddr></O:Media>"
            "<O:PTZ><O:XAddr>http://c/onvif/ptz</O:XAddr></O:PTZ>"
            "<O:Imaging><O:XAddr>http://c/onvif/imaging</O:XAddr></O:Imaging>"
            "<O:Events><O:XAddr></O:XAddr></O:Events>"
            "</O:Capabilities></O:GetCapabilitiesResponse>")));
        // Four filled addresses make five entries, because the imaging address is filed under both
        // the ver10 and the ver20 namespace. The reply names its services by element, so the
        // parser supplies the namespace keys. Events has an empty address and gets no key.
        QCOMPARE(c.size(), 5);
        QCOMPARE(c.value(QStringLiteral("http://www.onvif.org/ver10/media/wsdl")), QStringLiteral("http://c/onvif/media"));
        QCOMPARE(c.value(QStringLiteral("http://www.onvif.org/ver20/ptz/wsdl")), QStringLiteral("http://c/onvif/ptz"));
        QCOMPARE(c.value(QStringLiteral("http://www.onvif.org/ver20/imaging/wsdl")), QStringLiteral("http://c/onvif/imaging"));
        QCOMPARE(c.value(QStringLiteral("http://www.onvif.org/ver10/imaging/wsdl")), QStringLiteral("http://c/onvif/imaging"));
        QVERIFY(!c.contains(QStringLiteral("http://www.onvif.org/ver10/events/wsdl")));
        QVERIFY(p.getCapabilities(QStringLiteral("not xml at all")).isEmpty());
    }

    void dateTime_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("expected");
        for (const char *s : {"onvif", "other", "default"}) {
            // The second column holds the date elements, a bar, then the time elements. One-digit
            // values are widened to two digits: month 3 becomes 03 and minute 5 becomes 05.
            QTest::addRow("%s padded", s) << QString::fromLatin1(s)
                << "<O:Year>2024</O:Year><O:Month>3</O:Month><O:Day>7</O:Day>|<O:Hour>9</O:Hour><O:Minute>5</O:Minute><O:Second>0</O:Second>"
                << "2024-03-07T09:05:00Z";
            // One missing element voids the whole answer: the result is an empty string, not a
            // time with an assumed second.
            QTest::addRow("%s no second", s) << QString::fromLatin1(s)
                << "<O:Year>2024</O:Year><O:Month>3</O:Month><O:Day>7</O:Day>|<O:Hour>9</O:Hour><O:Minute>5</O:Minute>"
                << "";
        }
        // Padding fills up to two characters and neither cuts nor checks the range, so month 123
        // comes out as it went in.
        QTest::newRow("long text kept") << "onvif"
            << "<O:Year>2024</O:Year><O:Month>123</O:Month><O:Day>07</O:Day>|<O:Hour>23</O:Hour><O:Minute>59</O:Minute><O:Second>59</O:Second>"
            << "2024-123-07T23:59:59Z";
    }
    void dateTime()
    {
        QFETCH(QString, style);
        QFETCH(QString, parts);
        QFETCH(QString, expected);
        // In the body the marks stand in the other order, %2 for the time before %1 for the date.
        // The parts carry "O:" prefixes themselves, so they are put in before styled() rewrites
        // the prefixes.
        const QStringList dt = parts.split(QLatin1Char('|'));
        // The local time comes first and must not be taken.
        const QString body = QStringLiteral(
            "<O:GetSystemDateAndTimeResponse><O:SystemDateAndTime>"
            "<O:LocalDateTime><O:Time><O:Hour>11</O:Hour><O:Minute>1</O:Minute><O:Second>1</O:Second></O:Time>"
            "<O:Date><O:Year>1999</O:Year><O:Month>1</O:Month><O:Day>1</O:Day></O:Date></O:LocalDateTime>"
            "<O:UTCDateTime><O:Time>%2</O:Time><O:Date>%1</O:Date></O:UTCDateTime>"
            "</O:SystemDateAndTime></O:GetSystemDateAndTimeResponse>").arg(dt.value(0), dt.value(1));
        DomParser p;
        QCOMPARE(p.getSystemDateAndTime(styled(style, body)), expected);
    }

    void profiles_data() { styles(); }
    void profiles()
    {
        QFETCH(QString, style);
        DomParser p;
        // A record exists even before the first reply. This pointer is not used again, since
        // getProfiles() puts a new record in its place.
        Onvif_ptz *before = p.ptzRecord();
        QVERIFY(before);
        Onvif_ptz *r = p.getProfiles(styled(style, QStringLiteral(
            "<O:GetProfilesResponse>"
            "<O:Profiles token=\"main\" fixed=\"true\"><O:Name>main</O:Name>"
            "<O:VideoSourceConfiguration token=\"vsc\"><O:SourceToken>src0</O:SourceToken></O:VideoSourceConfiguration>"
            "<O:VideoEncoderConfiguration token=\"enc0\"/>"
            "<O:PTZConfiguration token=\"ptzc\"><O:NodeToken>node0</O:NodeToken></O:PTZConfiguration></O:Profiles>"
            "<O:Profiles><O:Token>sub</O:Token>"
            "<O:PTZConfiguration token=\"node0\"/></O:Profiles>"
            "<O:Profile token=\"m2\"><O:Configurations><O:VideoSource token=\"vs2\"/></O:Configurations></O:Profile>"
            "<O:Profiles token=\"main\"><O:VideoEncoderConfiguration token=\"enc9\"/></O:Profiles>"
            "<O:Profiles><O:Name>no token</O:Name></O:Profiles>"
            "</O:GetProfilesResponse>")));
        QCOMPARE(r, p.ptzRecord());
        // The repeated "main" is listed once and the profile without a token is dropped; the order
        // is that of the reply.
        QCOMPARE(r->profileTokens(), (QStringList{"main", "sub", "m2"}));
        // In "main" the node comes from the NodeToken child and not from the configuration's own
        // token, so "ptzc" is absent. The node0 of "sub" adds no second entry.
        QCOMPARE(r->nodeTokens(), QStringList{"node0"});
        // The second "main" overwrites enc0 with enc9 but brings no video source, so src0 from the
        // first one stays.
        QCOMPARE(p.encoderTokenMap().value(QStringLiteral("main")), QStringLiteral("enc9"));
        QCOMPARE(p.sourceTokenMap().value(QStringLiteral("main")), QStringLiteral("src0"));
        // With no SourceToken child, the token attribute of VideoSource serves as the source.
        // "sub" has neither and so has no key at all, which differs from a key with an empty
        // value.
        QCOMPARE(p.sourceTokenMap().value(QStringLiteral("m2")), QStringLiteral("vs2"));
        QVERIFY(!p.sourceTokenMap().contains(QStringLiteral("sub")));
        QCOMPARE(p.currentProfileToken(), QStringLiteral("main"));

        // A reply that cannot be parsed leaves a fresh empty record.
        Onvif_ptz *empty = p.getProfiles(QString());
        QVERIFY(empty->profileTokens().isEmpty());
        QVERIFY(p.sourceTokenMap().isEmpty());
        QVERIFY(p.encoderTokenMap().isEmpty());
    }

    void nodes_data() { styles(); }
    void nodes()
    {
        QFETCH(QString, style);
        DomParser p;
        // getNodes() writes into the record that the last profiles reply made, so one is sent
        // first, in the order discovery uses.
        p.getProfiles(styled(style, QStringLiteral("<O:Profiles token=\"a\"/>")));
        Onvif_ptz *r = p.getNodes(styled(style, QStringLiteral(
            "<O:GetNodeResponse><O:PTZNode token=\"node0\"><O:SupportedPTZSpaces>"
            "<O:ContinuousPanTiltVelocitySpace><O:URI>http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace</O:URI>"
            "<O:XRange><O:Min>-0.5</O:Min><O:Max>0.5</O:Max></O:XRange><O:YRange><O:Min>-0.25</O:Min><O:Max>0.75</O:Max></O:YRange>"
            "</O:ContinuousPanTiltVelocitySpace>"
            "<O:ContinuousZoomVelocitySpace><O:URI>http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace</O:URI>"
            "<O:XRange><O:Min>-1</O:Min></O:XRange></O:ContinuousZoomVelocitySpace>"
            "<O:RelativePanTiltTranslationSpace><O:URI>http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationSpaceFov</O:URI>"
            "<O:XRange><O:Min>-9</O:Min><O:Max>9</O:Max></O:XRange></O:RelativePanTiltTranslationSpace>"
            "<O:RelativeZoomTranslationSpace><O:URI></O:URI><O:XRange><O:Min>-9</O:Min><O:Max>9</O:Max></O:XRange>"
            "</O:RelativeZoomTranslationSpace>"
            "<O:AbsolutePanTiltPositionSpace><O:XRange><O:Min>-0.9</O:Min><O:Max>0.9</O:Max></O:XRange>"
            "<O:YRange><O:Min>x</O:Min><O:Max>0.8</O:Max></O:YRange></O:AbsolutePanTiltPositionSpace>"
            "<O:AbsoluteZoomPositionSpace><O:URI>http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace</O:URI>"
            "<O:XRange><O:Min>0</O:Min><O:Max>1</O:Max></O:XRange></O:AbsoluteZoomPositionSpace>"
            "</O:SupportedPTZSpaces></O:PTZNode></O:GetNodeResponse>")));
        QVERIFY(r->continuousSupported());
        QCOMPARE(r->continuousPanMin(), -0.5f);
        QCOMPARE(r->continuousPanMax(), 0.5f);
        QCOMPARE(r->continuousTiltMin(), -0.25f);
        QCOMPARE(r->continuousTiltMax(), 0.75f);
        // A Min without Max keeps the default Max (speeds must not all become 0).
        QCOMPARE(r->continuousZoomMin(), -1.0f);
        QCOMPARE(r->continuousZoomMax(), 1.0f);
        // Spaces in degrees or with an empty URI are passed over.
        QVERIFY(!r->relativeSupported());
        // The refused spaces offered -9 and 9, so the 1 and -1 seen here are the record's
        // defaults, left untouched.
        QCOMPARE(r->relativePanMax(), 1.0f);
        QCOMPARE(r->relativeZoomMin(), -1.0f);
        // A space without URI element is read; a bound that is no number reads as 0.
        QVERIFY(r->absoluteSupported());
        QCOMPARE(r->absolutePanMin(), -0.9f);
        QCOMPARE(r->absoluteTiltMin(), 0.0f);
        QCOMPARE(r->absoluteTiltMax(), 0.8f);
        QCOMPARE(r->absoluteZoomMin(), 0.0f);
        QCOMPARE(r->absoluteZoomMax(), 1.0f);
    }

    void presetsAndStatus_data() { styles(); }
    void presetsAndStatus()
    {
        QFETCH(QString, style);
        DomParser p;
        p.getProfiles(styled(style, QStringLiteral("<O:Profiles token=\"a\"/>")));
        const QString presets = styled(style, QStringLiteral(
            "<O:GetPresetsResponse>"
            "<O:Preset token=\"1\"><O:Name>Home</O:Name></O:Preset>"
            "<O:Preset token=\"2\"><O:Name>Preset 2</O:Name></O:Preset>"
            "<O:Preset token=\"3\"><O:Name>PRESET_3</O:Name></O:Preset>"
            "<O:Preset token=\"4\"><O:Name>MyPreset</O:Name></O:Preset>"
            "<O:Preset token=\"5\"/>"
            "<O:Preset token=\"\"><O:Name>blank</O:Name></O:Preset>"
            "<O:Preset token=\"1\"><O:Name>Home again</O:Name></O:Preset>"
            "<O:Preset token=\"6\"><O:Name>Door &amp; gate</O:Name></O:Preset>"
            "</O:GetPresetsResponse>"));
        // The same reply is read twice on one record: the second reading must leave the list as it
        // was and not add to it.
        Onvif_ptz *r = p.getPresets(presets);
        r = p.getPresets(presets);
        QStringList got;
        for (const Onvif_preset_token *t : r->presets())
            got << t->token() + QLatin1Char('=') + t->name();
        // Eight elements leave three presets. Presets 2, 3 and 4 go because their names contain
        // "preset" in some mix of cases, and the empty token goes too. For a repeated token the
        // first name wins, unlike the service table, where the last address wins. A preset without
        // a Name is kept with an empty one.
        QCOMPARE(got, (QStringList{"1=Home", "5=", "6=Door & gate"}));

        r = p.getStatus(styled(style, QStringLiteral(
            "<O:GetStatusResponse><O:PTZStatus><O:Position><O:PanTilt x=\"0.25\" y=\"-0.5\" space=\"s\"/>"
            "<O:Zoom x=\"0.75\"/></O:Position></O:PTZStatus></O:GetStatusResponse>")));
        QCOMPARE(r->panPosition(), 0.25f);
        QCOMPARE(r->tiltPosition(), -0.5f);
        QCOMPARE(r->zoomPosition(), 0.75f);
        // This status has no response element around it and its PanTilt carries no y, so pan moves
        // to 0.5 while tilt keeps the -0.5 of the status before. A missing attribute means no
        // change, not zero.
        r = p.getStatus(styled(style, QStringLiteral(
            "<O:PTZStatus><O:Position><O:PanTilt x=\"0.5\"/></O:Position></O:PTZStatus>")));
        QCOMPARE(r->panPosition(), 0.5f);
        QCOMPARE(r->tiltPosition(), -0.5f);

        // A new profiles reply discards the record with its presets.
        Onvif_ptz *fresh = p.getProfiles(styled(style, QStringLiteral("<O:Profiles token=\"a\"/>")));
        QVERIFY(fresh->presets().isEmpty());
        QCOMPARE(fresh->panPosition(), 0.0f);
    }

    void faultAndElement_data() { styles(); }
    void faultAndElement()
    {
        QFETCH(QString, style);
        DomParser p;
        const QString fault = styled(style, QStringLiteral(
            "<E:Fault><E:Code><E:Value>E:Sender</E:Value></E:Code><E:Reason><E:Text>Bad thing</E:Text></E:Reason>"
            "</E:Fault>"));
        QCOMPARE(p.faultReason(fault), QStringLiteral("Bad thing"));
        // The prefix asked for, "env", occurs in none of the styles, so the match goes by local
        // name. The expected value follows styled(), which rewrites text inside elements too:
        // "SOAP-ENV:Sender", "env12:Sender" or plain "Sender".
        QCOMPARE(p.elementText(fault, QStringLiteral("env:Value")), QStringLiteral("E:Sender").replace(
            QLatin1String("E:"), style == QLatin1String("onvif") ? QStringLiteral("SOAP-ENV:")
                               : style == QLatin1String("other") ? QStringLiteral("env12:") : QString()));
        QCOMPARE(p.elementText(fault, QStringLiteral("Missing")), QString());
        // The name has to be taken as plain text. Pasted into a quoted XPath condition, it would
        // close the string and add a test that holds for every element.
        QCOMPARE(p.elementText(fault, QStringLiteral("x') or ('1'='1")), QString());
    }

    void damagedReplies()
    {
        // The first reply never closes its Service element and uses a namespace unrelated to
        // ONVIF, yet the complete pair inside is returned. In the second, the entity is not
        // loaded, so the element's text is empty.
        DomParser p;
        // Recovered trees still answer.
        QCOMPARE(p.getServices(QStringLiteral("<a:Service xmlns:a=\"u\"><a:Namespace>n</a:Namespace><a:XAddr>x</a:XAddr>"))
                     .value(QStringLiteral("n")),
                 QStringLiteral("x"));
        // No network, no entity expansion from outside.
        QCOMPARE(p.elementText(QStringLiteral("<!DOCTYPE r [<!ENTITY e SYSTEM \"http://127.0.0.1:9/x\">]><r><v>&e;</v></r>"),
                               QStringLiteral("v")),
                 QString());
        // No profiles reply came before and the text is no XML, yet the caller still gets a
        // record.
        QVERIFY(p.getNodes(QStringLiteral("\xff\xfe garbage")) != nullptr);
    }
};

QTEST_APPLESS_MAIN(TestDomParser)
#include "tst_domparser.moc"
