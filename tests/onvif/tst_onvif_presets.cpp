/*
 * Runs preset commands through a connected driver and checks both ends: the requests that reach
 * the simulated camera and the signals the driver emits. The tests that expect traffic follow one
 * path: start a camera, take a driver from it, attach signal spies, call do_Preset, then wait for
 * the answer. The return value tells only whether the call was taken up (1) or refused (-1); the
 * outcome arrives later as presetsListed or status_message. Request counts noted before a call
 * separate its traffic from what connecting already caused.
 */
#include "logcapture.h"
#include "onvifcamera.h"

#include <QSignalSpy>
#include <QTest>

using namespace onvifcamera;


// Presets against the simulated camera: listed as the camera keeps them,
// recalled, stored and removed, and the refusals.
class TestOnvifPresets : public QObject
{
    Q_OBJECT

    static QStringList listed(const QSignalSpy &spy)
    {
        // Reads the newest emission only, so the spy must hold at least one. Each preset becomes
        // "token=name", which lets a test compare tokens, names and order in one step.
        QStringList out;
        for (const NativePTZInterface::PresetInfo &p : spy.last().at(0).value<QList<NativePTZInterface::PresetInfo>>())
            out << p.token + QLatin1Char('=') + p.name;
        return out;
    }

    // The token "4&5" needs escaping in XML, so it shows whether tokens survive the way out and
    // back. "Preset 3" is the entry that the driver's list must leave out although the camera
    // holds it.
    static SimCameraOnvif::Settings withGate()
    {
        SimCameraOnvif::Settings s;
        s.presets = {{"1", "Home"}, {"4&5", "Gate"}, {"3", "Preset 3"}};
        return s;
    }

    // ListPresets, then the list it reports.
    static QStringList list(Onvif *driver, QSignalSpy &spy, const QString &profile = QString())
    {
        // Old emissions are dropped so that the list read below belongs to this request. If the
        // call is refused or no signal comes within five seconds, a placeholder list is returned,
        // which fails the caller's comparison visibly instead of reading from an empty spy.
        spy.clear();
        if (driver->do_Preset(QStringLiteral("ListPresets"), QString(), profile) != 1 || !spy.wait(5000))
            return {QStringLiteral("(no list)")};
        return listed(spy);
    }

private slots:
    // The spy stores signal arguments as QVariant, which needs the list type known to the
    // meta-object system before the first spy is made.
    void initTestCase() { qRegisterMetaType<QList<NativePTZInterface::PresetInfo>>(); }

    void listing_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("sent");
        QTest::newRow("no profile token: the first profile") << "" << "prof_main";
        QTest::newRow("a profile token") << "prof_2" << "prof_2";
    }
    void listing()
    {
        QFETCH(QString, profile);
        QFETCH(QString, sent);
        Camera camera(withGate());
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver();
        QVERIFY(driver);
        QSignalSpy spy(driver.get(), &NativePTZInterface::presetsListed);
        // Taken once the driver exists, so the requests made while connecting are not counted as
        // part of the listing.
        const int from = camera.onvif->entries().size();
        // Names holding "Preset" are never listed.
        QCOMPARE(list(driver.get(), spy, profile), (QStringList{"1=Home", "4&5=Gate"}));
        // The second signal argument names the profile that was really asked: with no token given
        // it is "prof_main", not an empty string.
        QCOMPARE(spy.last().at(1).toString(), sent);
        const QList<SimCameraOnvif::Entry> got = camera.after(from, 1);
        QCOMPARE(got.size(), 1);
        // The expected body is written for prof_main and its token swapped for the row's. In the
        // first row the swap changes nothing; in the second it gives a request for prof_2.
        QCOMPARE(got.at(0).body, ptzOp("GetPresets", QString()).replace(QLatin1String("prof_main"), sent));
    }

    void commands()
    {
        Camera camera(withGate());
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver();
        QVERIFY(driver);
        // This spy serves the list() calls, which clear it each time; the other one collects the
        // status of the commands and is read through its last entry.
        QSignalSpy listedSpy(driver.get(), &NativePTZInterface::presetsListed);
        QSignalSpy said(driver.get(), &NativePTZInterface::status_message);
        int from = camera.onvif->entries().size();

        // A status carries three arguments: a code, a label and a text. Success is code 1, with
        // the label made of "Preset:" and the action.
        QCOMPARE(driver->do_Preset(QStringLiteral("GotoPreset"), QStringLiteral("4&5"), QString()), 1);
        QVERIFY(said.wait(5000));
        QCOMPARE(said.last().at(0).toInt(), 1);
        QCOMPARE(said.last().at(1).toString(), QStringLiteral("Preset:GotoPreset"));
        QCOMPARE(camera.after(from, 1).at(0).fields.value(QStringLiteral("PresetToken")), QStringLiteral("4&5"));

        // The mark is moved forward, otherwise index 0 below would be the GotoPreset request
        // again.
        from = camera.onvif->entries().size();
        QCOMPARE(driver->do_Preset(QStringLiteral("SetPreset"), QStringLiteral("Door & Gate"), QString()), 1);
        QVERIFY(said.wait(5000));
        QCOMPARE(said.last().at(0).toInt(), 1);
        // For SetPreset the second argument is a name, not a token. Its ampersand is escaped once
        // on the wire, and the list that follows shows the plain text again.
        QCOMPARE(camera.after(from, 1).at(0).body,
                 ptzOp("SetPreset", QStringLiteral("<PresetName>Door &amp; Gate</PresetName>")));
        // The camera chose the token 100 for the new preset; the driver learns it by listing
        // again.
        QCOMPARE(list(driver.get(), listedSpy), (QStringList{"1=Home", "4&5=Gate", "100=Door & Gate"}));

        QCOMPARE(driver->do_Preset(QStringLiteral("RemovePreset"), QStringLiteral("1"), QString()), 1);
        QVERIFY(said.wait(5000));
        QCOMPARE(said.last().at(0).toInt(), 1);
        // The camera's own store still holds "3=Preset 3", while the driver's list below lacks it,
        // so the filtering happens in the driver.
        QCOMPARE(camera.onvif->presets(), (QStringList{"4&5=Gate", "3=Preset 3", "100=Door & Gate"}));
        // The list is the camera's as it is now.
        QCOMPARE(list(driver.get(), listedSpy), (QStringList{"4&5=Gate", "100=Door & Gate"}));

        // A preset the camera does not have: its fault.
        QCOMPARE(driver->do_Preset(QStringLiteral("GotoPreset"), QStringLiteral("1"), QString()), 1);
        QVERIFY(said.wait(5000));
        // The call itself still returned 1, because the request was well formed and sent. The
        // camera's refusal shows only here, as code -1 with the fault code inside the text.
        QCOMPARE(said.last().at(0).toInt(), -1);
        QCOMPARE(said.last().at(1).toString(), QStringLiteral("Preset:GotoPreset"));
        QVERIFY(said.last().at(2).toString().contains(QLatin1String("ter:NoToken")));
    }

    // A fault is no list: the owner is told, nothing is listed.
    void listFault()
    {
        Camera camera;
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver();
        QVERIFY(driver);
        // The fault is switched on after the driver has been set up, so it hits just the list
        // request under test.
        SimCameraOnvif::Settings s;
        s.faultFor = QStringLiteral("GetPresets");
        camera.onvif->setSettings(s);
        QSignalSpy listedSpy(driver.get(), &NativePTZInterface::presetsListed);
        QSignalSpy said(driver.get(), &NativePTZInterface::status_message);
        QCOMPARE(driver->do_Preset(QStringLiteral("ListPresets"), QString(), QString()), 1);
        QVERIFY(said.wait(5000));
        QCOMPARE(said.last().at(0).toInt(), -1);
        QCOMPARE(said.last().at(1).toString(), QStringLiteral("ListPresets"));
        QVERIFY(said.last().at(2).toString().contains(QLatin1String("ter:InvalidArgVal")));
        // The failure has already been reported, so a list signal sent by mistake might still
        // follow. The short wait gives it time to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(listedSpy.size(), 0);
        // The next list is answered again.
        camera.onvif->setSettings(SimCameraOnvif::Settings());
        // A preset named "Unauthorized" is listed like the others: the word in a good reply does
        // not turn it into an error.
        QCOMPARE(list(driver.get(), listedSpy), (QStringList{"1=Home", "2=Unauthorized"}));
    }

    // The token of three spaces counts as missing, just like an empty one. "listpresets" comes
    // with an empty token yet is reported as an unknown action, so a wrong action name takes
    // precedence over a missing token.
    void refusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("line");
        QTest::newRow("blank token") << "GotoPreset" << "   "
                                     << "[ERROR] ONVIF :: do_Preset missing preset token/name for action=GotoPreset";
        QTest::newRow("empty name") << "SetPreset" << ""
                                    << "[ERROR] ONVIF :: do_Preset missing preset token/name for action=SetPreset";
        QTest::newRow("empty token to remove")
            << "RemovePreset" << "" << "[ERROR] ONVIF :: do_Preset missing preset token/name for action=RemovePreset";
        QTest::newRow("action names are case-sensitive") << "listpresets" << ""
                                                         << "[WARN] ONVIF :: do_Preset unknown action=listpresets";
        QTest::newRow("other action") << "RenamePreset" << "1" << "[WARN] ONVIF :: do_Preset unknown action=RenamePreset";
    }
    void refusals()
    {
        QFETCH(QString, action);
        QFETCH(QString, token);
        QFETCH(QString, line);
        Camera camera;
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver();
        QVERIFY(driver);
        const int from = camera.onvif->entries().size();
        LogCapture log;
        QCOMPARE(driver->do_Preset(action, token, QString()), -1);
        QVERIFY(log.has(line));
        // Leaves time for a request to reach the camera, so that the unchanged count really means
        // nothing was sent.
        QTest::qWait(200);
        QCOMPARE(camera.onvif->entries().size(), from);
    }

    // Without a PTZ service: ListPresets is refused at once, a recall inside
    // its sender, both with status -2.
    void noPtzService()
    {
        // Media2 stands in for Media1, so the driver can still become ready and the missing PTZ
        // service is the only thing in the way.
        SimCameraOnvif::Settings s;
        s.media1 = false;
        s.media2 = true;
        s.ptz = false;
        Camera camera(s);
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver();
        QVERIFY(driver && driver->isReady());
        QSignalSpy said(driver.get(), &NativePTZInterface::status_message);
        QCOMPARE(driver->do_Preset(QStringLiteral("ListPresets"), QString(), QString()), -1);
        QCOMPARE(driver->do_Preset(QStringLiteral("GotoPreset"), QStringLiteral("1"), QString()), 1);
        // There is no wait before this check: both statuses are emitted while do_Preset runs, even
        // for GotoPreset, which returns 1 all the same.
        QCOMPARE(said.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(said.at(i).at(0).toInt(), -2);
            QCOMPARE(said.at(i).at(2).toString(), QStringLiteral("PTZ service not advertised by device"));
        }
        QCOMPARE(said.at(0).at(1).toString(), QStringLiteral("ListPresets"));
        // The label here is the bare action. A status that follows a camera's answer has the
        // "Preset:" prefix instead, so code that matches labels has to handle both forms.
        QCOMPARE(said.at(1).at(1).toString(), QStringLiteral("GotoPreset"));
    }
};

// The spies and the network need an event loop but no display, hence a main with a core
// application only.
QTEST_GUILESS_MAIN(TestOnvifPresets)
#include "tst_onvif_presets.moc"
