/*
 * Compares the SOAP requests built for a camera byte for byte with stored texts. Each row names
 * one of four builders, its command and arguments, and the action and body expected from it. The
 * test calls that builder, checks its result, then wraps the body in an envelope with a security
 * header made from fixed credentials. A second test makes sure that a builder marks commands it
 * does not know as invalid.
 */
#include "onvifrequests.h"
#include "onvifsoap.h"

#include <QTest>

// Golden requests: one row per request of the catalogue, envelope and security
// header included, with a fixed nonce and Created stamp.
class TestOnvifRequests : public QObject
{
    Q_OBJECT

private:
    // Selects the builder a row goes to. The builders take different arguments, so this also
    // decides how the row's argument list is read.
    enum Sender { Parameterless, Token, Preset, Move };

    // The raw bytes are needed, because the password digest is computed over the decoded nonce.
    // The header then carries them in Base64 again, which is why the same text appears in the
    // golden header.
    static QByteArray nonce() { return QByteArray::fromBase64("LKqI6G/AikKCQrN0zqZFlg=="); }

    static QByteArray goldenHeader()
    {
        // The digest in this text belongs to the password, nonce and Created stamp used in
        // catalogue(); changing one of them means computing a new digest. The text ends with the
        // Body element open, so a test appends the body and the closing tags.
        return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header>"
               "<wsse:Security s:mustUnderstand=\"1\" "
               "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
               "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
               "<wsse:UsernameToken><wsse:Username>admin</wsse:Username>"
               "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
               "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">tuOSpGlFlIXsozq4HFNeeGeFLEI="
               "</wsse:Password><wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
               "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">LKqI6G/AikKCQrN0zqZFlg=="
               "</wsse:Nonce><wsu:Created>2010-09-16T07:50:45Z</wsu:Created>"
               "</wsse:UsernameToken></wsse:Security></s:Header><s:Body>";
    }

private slots:
    void catalogue_data()
    {
        // The sender is stored as an int, so the private enum needs no registration as a meta
        // type.
        QTest::addColumn<int>("sender");
        QTest::addColumn<QString>("command");
        // What the list holds depends on the sender: a media flavour as a number in text form, one
        // token, a profile token with a preset token or name, or a profile token followed by x, y
        // and zoom.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("body");

        // An action is the service's namespace, a slash and the operation. The trailing slash
        // belongs to the action only; the xmlns values in the bodies have none.
        const QString dev = QStringLiteral("http://www.onvif.org/ver10/device/wsdl/");
        const QString m1 = QStringLiteral("http://www.onvif.org/ver10/media/wsdl/");
        const QString m2 = QStringLiteral("http://www.onvif.org/ver20/media/wsdl/");
        const QString ptz = QStringLiteral("http://www.onvif.org/ver20/ptz/wsdl/");
        const QStringList none;
        const QStringList one{QStringLiteral("1")};
        const QStringList two{QStringLiteral("2")};
        // Returns the row by reference, so that the values streamed after it land in the row just
        // created.
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

        row("GetSystemDateAndTime") << int(Parameterless) << "GetSystemDateAndTime" << one
            << dev + "GetSystemDateAndTime"
            << QByteArray("<GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>");
        row("GetCapabilities") << int(Parameterless) << "GetCapabilities" << one << dev + "GetCapabilities"
            << QByteArray("<GetCapabilities xmlns=\"http://www.onvif.org/ver10/device/wsdl\">"
                          "<Category>All</Category></GetCapabilities>");
        // The request asks for the services without their capabilities; that choice is fixed in
        // the builder and not an argument.
        row("GetServices") << int(Parameterless) << "GetServices" << one << dev + "GetServices"
            << QByteArray("<GetServices xmlns=\"http://www.onvif.org/ver10/device/wsdl\">"
                          "<IncludeCapability>false</IncludeCapability></GetServices>");
        row("GetDeviceInformation") << int(Parameterless) << "GetDeviceInformation" << one
            << dev + "GetDeviceInformation"
            << QByteArray("<GetDeviceInformation xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>");
        row("GetVideoSources") << int(Parameterless) << "GetVideoSources" << one << m1 + "GetVideoSources"
            << QByteArray("<GetVideoSources xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>");
        // The number selects the service: 2 gives the Media2 namespace with the prefix tr2, and 1
        // gives Media1 without a prefix.
        row("GetProfiles Media2") << int(Parameterless) << "GetProfiles" << two << m2 + "GetProfiles"
            << QByteArray("<tr2:GetProfiles xmlns:tr2=\"http://www.onvif.org/ver20/media/wsdl\"/>");
        row("GetProfiles Media1") << int(Parameterless) << "GetProfiles" << one << m1 + "GetProfiles"
            << QByteArray("<GetProfiles xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>");
        // With 0, where no flavour is known, the request is the Media1 one, the same as for 1.
        row("GetProfiles no flavour") << int(Parameterless) << "GetProfiles" << QStringList{"0"}
            << m1 + "GetProfiles" << QByteArray("<GetProfiles xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>");
        // This builder asks for all nodes. The same command name in the token builder below asks
        // for a single one.
        row("GetNodes parameterless") << int(Parameterless) << "GetNodes" << one << ptz + "GetNodes"
            << QByteArray("<GetNodes xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"/>");
        row("GetScopes") << int(Parameterless) << "GetScopes" << one << dev + "GetScopes"
            << QByteArray("<GetScopes xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>");

        // Command and operation differ here: "GetNodes" with a token becomes GetNode, in the
        // action as well as in the body. Code that compares a reply with the command name has to
        // allow for this.
        row("GetNode") << int(Token) << "GetNodes" << QStringList{"PTZNODE_1"} << ptz + "GetNode"
            << QByteArray("<GetNode xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\">"
                          "<NodeToken>PTZNODE_1</NodeToken></GetNode>");
        // The token goes into a ProfileToken element here, while GetNodes above puts its own into
        // NodeToken: the command decides what the token stands for.
        row("GetPresets") << int(Token) << "GetPresets" << QStringList{"prof_1"} << ptz + "GetPresets"
            << QByteArray("<GetPresets xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\">"
                          "<ProfileToken>prof_1</ProfileToken></GetPresets>");
        row("GetStatus") << int(Token) << "GetStatus" << QStringList{"prof_1"} << ptz + "GetStatus"
            << QByteArray("<GetStatus xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\">"
                          "<ProfileToken>prof_1</ProfileToken></GetStatus>");
        // Encoder requests go to the Media1 service, with the prefix trt on every element,
        // children included.
        row("GetVideoEncoderConfiguration") << int(Token) << "GetVideoEncoderConfiguration" << QStringList{"enc"}
            << m1 + "GetVideoEncoderConfiguration"
            << QByteArray("<trt:GetVideoEncoderConfiguration xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\">"
                          "<trt:ConfigurationToken>enc</trt:ConfigurationToken>"
                          "</trt:GetVideoEncoderConfiguration>");
        row("GetVideoEncoderConfigurationOptions") << int(Token) << "GetVideoEncoderConfigurationOptions"
            << QStringList{"enc"} << m1 + "GetVideoEncoderConfigurationOptions"
            << QByteArray("<trt:GetVideoEncoderConfigurationOptions "
                          "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\">"
                          "<trt:ConfigurationToken>enc</trt:ConfigurationToken>"
                          "</trt:GetVideoEncoderConfigurationOptions>");

        row("GotoPreset") << int(Preset) << "GotoPreset" << QStringList{"prof_1", "3"} << ptz + "GotoPreset"
            << QByteArray("<GotoPreset xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\">"
                          "<ProfileToken>prof_1</ProfileToken><PresetToken>3</PresetToken></GotoPreset>");
        row("RemovePreset") << int(Preset) << "RemovePreset" << QStringList{"prof_1", "3"} << ptz + "RemovePreset"
            << QByteArray("<RemovePreset xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\">"
                          "<ProfileToken>prof_1</ProfileToken><PresetToken>3</PresetToken></RemovePreset>");
        // The second argument is a name here and goes into PresetName; in the two rows above it is
        // a PresetToken. No token is sent, so the request stores a new preset.
        row("SetPreset") << int(Preset) << "SetPreset" << QStringList{"prof_1", "Door"} << ptz + "SetPreset"
            << QByteArray("<SetPreset xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\">"
                          "<ProfileToken>prof_1</ProfileToken><PresetName>Door</PresetName></SetPreset>");

        // All moves get the same four values: profile, x, y and zoom. They are distinct, so a
        // value in the wrong place shows in the body.
        const QStringList v{QStringLiteral("prof_1"), QStringLiteral("0.5"), QStringLiteral("-0.25"),
                            QStringLiteral("0.1")};
        // The vector elements belong to the schema namespace, so each one declares it itself.
        // Without that they would inherit the PTZ namespace from the move element around them.
        const QByteArray pt = "<PanTilt x=\"0.5\" y=\"-0.25\" xmlns=\"http://www.onvif.org/ver10/schema\"/>";
        const QByteArray zo = "<Zoom x=\"0.1\" xmlns=\"http://www.onvif.org/ver10/schema\"/>";
        // Begins after the element name, so that each row puts its own operation in front of it.
        const QByteArray open = "xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>prof_1</ProfileToken>";
        // The prefix in the command says which axes are sent and is not part of the operation:
        // zoom 0.1 is passed but left out. The Zoom row does the reverse and drops x and y.
        row("PanTilt_RelativeMove") << int(Move) << "PanTilt_RelativeMove" << v << ptz + "RelativeMove"
            << "<RelativeMove " + open + "<Translation>" + pt + "</Translation></RelativeMove>";
        row("Zoom_RelativeMove") << int(Move) << "Zoom_RelativeMove" << v << ptz + "RelativeMove"
            << "<RelativeMove " + open + "<Translation>" + zo + "</Translation></RelativeMove>";
        // One command without a prefix, which sends both vectors, pan and tilt first.
        row("AbsoluteMove") << int(Move) << "AbsoluteMove" << v << ptz + "AbsoluteMove"
            << "<AbsoluteMove " + open + "<Position>" + pt + zo + "</Position></AbsoluteMove>";
        row("PanTilt_ContinuousMove") << int(Move) << "PanTilt_ContinuousMove" << v << ptz + "ContinuousMove"
            << "<ContinuousMove " + open + "<Velocity>" + pt + "</Velocity></ContinuousMove>";
        row("Zoom_ContinuousMove") << int(Move) << "Zoom_ContinuousMove" << v << ptz + "ContinuousMove"
            << "<ContinuousMove " + open + "<Velocity>" + zo + "</Velocity></ContinuousMove>";
        // Carries all three axes in one request, where the two rows above send either pan and tilt
        // or zoom.
        row("Joystick_ContinuousMove") << int(Move) << "Joystick_ContinuousMove" << v << ptz + "ContinuousMove"
            << "<ContinuousMove " + open + "<Velocity>" + pt + zo + "</Velocity></ContinuousMove>";
        // The move values are ignored, and only the profile is used. This stop ends zoom as well
        // as pan and tilt, whereas the zoom stop below leaves a running pan or tilt alone.
        row("STOP_PanTilt_ContinuousMove") << int(Move) << "STOP_PanTilt_ContinuousMove" << v << ptz + "Stop"
            << "<Stop " + open + "<PanTilt>true</PanTilt><Zoom>true</Zoom></Stop>";
        row("STOP_Zoom_ContinuousMove") << int(Move) << "STOP_Zoom_ContinuousMove" << v << ptz + "Stop"
            << "<Stop " + open + "<PanTilt>false</PanTilt><Zoom>true</Zoom></Stop>";

        // Escaping: every text placed in a body, tokens included; the layout stays.
        row("SetPreset name with markup") << int(Preset) << "SetPreset"
            << QStringList{"prof_1", "<a> & \"b\" 'c' &amp;"} << ptz + "SetPreset"
            << QByteArray("<SetPreset xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>prof_1"
                          "</ProfileToken><PresetName>&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos; &amp;amp;"
                          "</PresetName></SetPreset>");
        // Tokens come from cameras and may hold any text. Escaped, the closing tag inside the
        // profile token stays text and cannot end its element early.
        row("GotoPreset token with markup") << int(Preset) << "GotoPreset"
            << QStringList{"p</ProfileToken><x>", "1<2"} << ptz + "GotoPreset"
            << QByteArray("<GotoPreset xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>"
                          "p&lt;/ProfileToken&gt;&lt;x&gt;</ProfileToken><PresetToken>1&lt;2</PresetToken>"
                          "</GotoPreset>");
        row("GetStatus token with markup") << int(Token) << "GetStatus" << QStringList{"a&b"}
            << ptz + "GetStatus"
            << QByteArray("<GetStatus xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\">"
                          "<ProfileToken>a&amp;b</ProfileToken></GetStatus>");
        // Attribute values need their quotes escaped too. The x value tries to bring its own y
        // attribute; escaped, it remains one odd x value, and y is still the 0 passed for it.
        row("move values with quotes") << int(Move) << "PanTilt_ContinuousMove"
            << QStringList{"p", "1\" y=\"2", "0", "0"} << ptz + "ContinuousMove"
            << QByteArray("<ContinuousMove xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>p"
                          "</ProfileToken><Velocity><PanTilt x=\"1&quot; y=&quot;2\" y=\"0\" "
                          "xmlns=\"http://www.onvif.org/ver10/schema\"/></Velocity></ContinuousMove>");
    }

    void catalogue()
    {
        QFETCH(int, sender);
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        QFETCH(QString, action);
        QFETCH(QByteArray, body);

        OnvifRequest r;
        // value() returns an empty string for an index beyond the list, so a row with too few
        // arguments ends in a failed comparison and not in a crash.
        switch (sender) {
        case Parameterless: r = OnvifRequests::parameterless(command, args.value(0).toInt()); break;
        case Token: r = OnvifRequests::withToken(command, args.value(0)); break;
        case Preset: r = OnvifRequests::preset(command, args.value(0), args.value(1)); break;
        case Move: r = OnvifRequests::move(command, args.value(0), args.value(1), args.value(2), args.value(3)); break;
        }
        // Checked first, because action and body mean something only for a known command.
        QVERIFY(r.valid);
        QCOMPARE(r.action, action);
        // Bytes are compared, not XML meaning, so a changed attribute order, quote style or space
        // fails even where a camera would accept it.
        QCOMPARE(r.body, body);

        // Nonce and Created are passed in, not generated, which is what makes the digest
        // repeatable.
        const QByteArray header = OnvifSoap::buildSecurityHeader(QStringLiteral("admin"),
                                                                 QStringLiteral("userpassword"),
                                                                 QStringLiteral("2010-09-16T07:50:45Z"), nonce());
        // Checks header and envelope together for every row, so it also shows that the body is
        // inserted as built, without being escaped a second time.
        QCOMPARE(OnvifSoap::buildEnvelope(header, r.body), goldenHeader() + body + "</s:Body></s:Envelope>");
    }

    void unknownCommands()
    {
        // Command names are case-sensitive: only "GetServices" is known.
        QVERIFY(!OnvifRequests::parameterless(QStringLiteral("getservices"), 1).valid);
        // Each builder knows its own commands only. GetPresets needs a profile token and is
        // refused here, just as GetServices is refused by the token builder below.
        QVERIFY(!OnvifRequests::parameterless(QStringLiteral("GetPresets"), 1).valid);
        QVERIFY(!OnvifRequests::withToken(QStringLiteral("GetServices"), QStringLiteral("t")).valid);
        // ListPresets is an action of the driver; the request behind it is GetPresets, which the
        // token builder makes.
        QVERIFY(!OnvifRequests::preset(QStringLiteral("ListPresets"), QStringLiteral("p"), QString()).valid);
        QVERIFY(!OnvifRequests::move(QStringLiteral("clic"), QStringLiteral("p"), {}, {}, {}).valid);
    }
};

// Building requests is plain text work, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestOnvifRequests)
#include "tst_onvif_requests.moc"
