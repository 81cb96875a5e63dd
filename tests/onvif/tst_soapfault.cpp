/*
 * Runs parseSoapFault over whole replies and compares the four fields of the resulting SoapFault,
 * then checks the two word tests, mentions and looksLikeSoapFault. The rows fall into two groups:
 * replies with SOAP markup, judged by their elements, and other text, judged by known words in it.
 * In the first group code, reason and detail come from the reply; in the second they are fixed
 * texts. Each row is parsed on its own, so their order does not matter.
 */
#include "soapfault.h"

#include <QTest>

// The SOAP fault reader over SOAP 1.2 and 1.1 faults, error pages and
// ordinary replies.
class TestSoapFault : public QObject
{
    Q_OBJECT

private:
    // Wraps the content of Code, and whatever follows Code, in a SOAP 1.2 fault. Both values go in
    // with one arg call, so a percent sign in the first is not taken for a place marker when the
    // second is inserted.
    static QString soap12(const QString &code, const QString &rest)
    {
        return QStringLiteral("<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
                              "xmlns:ter=\"http://www.onvif.org/ver10/error\"><env:Body><env:Fault><env:Code>%1"
                              "</env:Code>%2</env:Fault></env:Body></env:Envelope>")
            .arg(code, rest);
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isFault");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("detail");

        // InvalidArgVal does not replace the outer value: the code stays env:Sender, and the
        // subcode appears only in the detail, where the values are joined from the outside in.
        QTest::newRow("1.2 sender with InvalidArgVal subcode")
            << soap12("<env:Value>env:Sender</env:Value><env:Subcode><env:Value>ter:InvalidArgVal</env:Value>"
                      "</env:Subcode>",
                      "<env:Reason><env:Text xml:lang=\"en\">Invalid argument</env:Text></env:Reason>")
            << true << "env:Sender" << "Invalid argument" << "env:Sender -> ter:InvalidArgVal";
        // The same shape as the row above, but this subcode is one that takes the place of the
        // outer value. The detail still shows the full chain, so env:Receiver is not lost.
        QTest::newRow("1.2 ActionNotSupported subcode is the code")
            << soap12("<env:Value>env:Receiver</env:Value><env:Subcode><env:Value>ter:ActionNotSupported"
                      "</env:Value></env:Subcode>",
                      "<env:Reason><env:Text>Not supported</env:Text></env:Reason>")
            << true << "ter:ActionNotSupported" << "Not supported" << "env:Receiver -> ter:ActionNotSupported";
        // NotAuthorized replaces env:Sender, but the deeper ter:Other is not a known name and
        // leaves the code alone. Taking simply the innermost value would give ter:Other here.
        QTest::newRow("1.2 nested subcodes, last named one wins")
            << soap12("<env:Value>env:Sender</env:Value><env:Subcode><env:Value>ter:NotAuthorized</env:Value>"
                      "<env:Subcode><env:Value>ter:Other</env:Value></env:Subcode></env:Subcode>",
                      "<env:Reason><env:Text>Sender not authorized</env:Text></env:Reason>")
            << true << "ter:NotAuthorized" << "Sender not authorized"
            << "env:Sender -> ter:NotAuthorized -> ter:Other";
        // Without a Reason the text is made from the code, so a fault still has something to
        // display. A single code value makes no chain, and the detail stays empty.
        QTest::newRow("1.2 receiver only, no reason")
            << soap12("<env:Value>env:Receiver</env:Value>", QString()) << true << "env:Receiver"
            << "SOAP Fault: env:Receiver" << "";
        // The text is taken from the child element inside Detail, and the blanks around "too far"
        // are trimmed.
        QTest::newRow("1.2 with Detail")
            << soap12("<env:Value>env:Sender</env:Value>",
                      "<env:Reason><env:Text>Bad</env:Text></env:Reason><env:Detail><x:Why xmlns:x=\"u\">"
                      "  too far </x:Why></env:Detail>")
            << true << "env:Sender" << "Bad" << "too far";
        // SOAP 1.1 uses other element names, without a prefix and in lower case, and they fill the
        // same fields. The detail text sits two levels down and is still found.
        QTest::newRow("1.1 fault")
            << QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                              "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode>"
                              "<faultstring>Wrong request</faultstring><detail><e><inner>the reason</inner></e>"
                              "</detail></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>")
            << true << "SOAP-ENV:Client" << "Wrong request" << "the reason";
        // Elements are matched by local name without regard to case, so neither the prefix S nor
        // "fault" in lower case matters. The code is content, not a name, and keeps its prefix as
        // sent.
        QTest::newRow("other prefixes and lower case names")
            << QStringLiteral("<S:envelope xmlns:S=\"http://www.w3.org/2003/05/soap-envelope\"><S:body><S:fault>"
                              "<S:code><S:value>S:Sender</S:value></S:code><S:reason><S:text>Nope</S:text>"
                              "</S:reason></S:fault></S:body></S:envelope>")
            << true << "S:Sender" << "Nope" << "";
        // With a default namespace there are no prefixes at all, neither on the elements nor in
        // the code value.
        QTest::newRow("default namespace")
            << QStringLiteral("<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body><Fault><Code>"
                              "<Value>Sender</Value></Code><Reason><Text>Plain</Text></Reason></Fault></Body>"
                              "</Envelope>")
            << true << "Sender" << "Plain" << "";
        // A page without SOAP markup is searched for known words. Unauthorized gives the code
        // NotAuthorized and a fixed reason, not the page's own title.
        QTest::newRow("HTML 401 page")
            << QStringLiteral("<html><head><title>401 Unauthorized</title></head><body>401 Unauthorized</body></html>")
            << true << "NotAuthorized" << "Authentication failed or insufficient permissions" << "";
        // Both words are known, and NoSuchService comes first in the text. The order of the rules
        // decides, not the position in the text, so NotAuthorized wins.
        QTest::newRow("plain text, earlier rule wins")
            << QStringLiteral("NoSuchService ... Unauthorized") << true << "NotAuthorized"
            << "Authentication failed or insufficient permissions" << "";
        // Again two known words: ActionNotSupported is tested before InvalidArgVal, although it
        // stands later in the text.
        QTest::newRow("plain text OperationNotSupported")
            << QStringLiteral("Error: InvalidArgVal or ActionNotSupported") << true << "ActionNotSupported"
            << "Requested operation is not supported by the device" << "";
        // In plain text there is no outer value to keep, so InvalidArgVal itself becomes the code,
        // unlike in the first SOAP row.
        QTest::newRow("plain text InvalidArgVal") << QStringLiteral("InvalidArgVal") << true << "InvalidArgVal"
                                                  << "Invalid argument value" << "";
        // A SOAP answer is judged by its elements: a preset named Unauthorized is no fault.
        QTest::newRow("preset named Unauthorized")
            << QStringLiteral("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
                              "<tptz:GetPresetsResponse xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\">"
                              "<tptz:Preset token=\"1\"><tt:Name xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
                              "Unauthorized</tt:Name></tptz:Preset></tptz:GetPresetsResponse></s:Body></s:Envelope>")
            << false << "" << "" << "";
        QTest::newRow("ordinary reply")
            << QStringLiteral("<s:Envelope xmlns:s=\"x\"><s:Body><GetStatusResponse/></s:Body></s:Envelope>")
            << false << "" << "" << "";
        QTest::newRow("empty") << QString() << false << "" << "" << "";
        // The text breaks off before Reason is closed. The XML error must not discard the code and
        // reason already read, nor turn the result into "no fault".
        QTest::newRow("broken fault keeps what was read")
            << QStringLiteral("<e:Envelope xmlns:e=\"x\"><e:Body><e:Fault><e:Code><e:Value>e:Sender</e:Value>"
                              "</e:Code><e:Reason><e:Text>Half</e:Text>")
            << true << "e:Sender" << "Half" << "";
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, isFault);
        QFETCH(QString, code);
        QFETCH(QString, reason);
        QFETCH(QString, detail);
        const SoapFault f = parseSoapFault(text);
        // A failed comparison ends the row, so the fault flag is checked first: if it is wrong,
        // the other fields say little. An empty expected text also matches a field that was never
        // set.
        QCOMPARE(f.isFault, isFault);
        QCOMPARE(f.code, code);
        QCOMPARE(f.reason, reason);
        QCOMPARE(f.detail, detail);
    }

    void mentionsWords()
    {
        SoapFault f;
        f.isFault = true;
        f.code = QStringLiteral("ter:NotAuthorized");
        f.reason = QStringLiteral("Sender not Authorized");
        f.detail = QStringLiteral("env:Sender -> ter:InvalidSecurity");
        // Found in the code, ignoring case. The reason cannot supply it, since "not Authorized"
        // has a blank in between.
        QVERIFY(mentions(f, QStringLiteral("notauthorized")));
        // This word occurs only in the detail, as part of InvalidSecurity, so the detail is
        // searched too and part of a word is enough.
        QVERIFY(mentions(f, QStringLiteral("SECURITY")));
        QVERIFY(!mentions(f, QStringLiteral("NoSuchService")));
        QVERIFY(!looksLikeSoapFault(QStringLiteral("<GetStatusResponse/>")));
        // The text is not valid XML, yet it passes: this is a test on the characters, not a parse,
        // and it ignores the case of "fault".
        QVERIFY(looksLikeSoapFault(QStringLiteral("x:fault")));
    }
};

// Parsing text needs no application object, so the main function creates none.
QTEST_APPLESS_MAIN(TestSoapFault)
#include "tst_soapfault.moc"
