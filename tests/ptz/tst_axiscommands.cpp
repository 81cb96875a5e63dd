// The Axis request texts and answer readers, without a camera: movement
// queries, the optics zoom arithmetic and body, the preset requests and the
// preset and error lines of the CGIs.
#include "axiscommands.h"
#include "axisreplies.h"

#include <QtTest>

#include <limits>

// Calls the text builders and answer readers directly and compares their results, so nothing here
// opens a connection. The first half goes from gesture or preset values to request text, the
// second from answer text back to values and error flags. QtTest runs a test once for each row of
// the function with the same name and "_data", and its QFETCH names must match the columns there.
// The tests share no state.
class TestAxisCommands : public QObject
{
    Q_OBJECT
private slots:
    void movementQuery_data();
    void movementQuery();
    void zoomMagnification_data();
    void zoomMagnification();
    void clampAndChannel();
    void opticsBody();
    void presetRequest_data();
    void presetRequest();
    void opticsReply_data();
    void opticsReply();
    void replyErrorText_data();
    void replyErrorText();
    void presetList();
    void htmlPages_data();
    void htmlPages();
};

void TestAxisCommands::movementQuery_data()
{
    QTest::addColumn<QString>("type");
    // A width and height of -1 stand for a gesture that comes without a picture size.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("camera");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("z");
    // The two speed factors are passed as text, so rows can cover an empty factor and one that is
    // not a number.
    QTest::addColumn<QString>("panTilt");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QString>("query");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Scaling comes first, then truncation towards zero: -25.7 x 1 becomes -25, not -26, and the
    // zoom is 80 x 0.5 = 40.
    QTest::newRow("move scaled, truncated") << "ContinuousMove" << -1 << -1 << 2 << 40.f << -25.7f << 80.f << "1"
                                            << "0.5" << "continuouspantiltmove=40,-25&continuouszoommove=40&camera=2";
    // 150 x 1 is outside the range and is cut to 100.
    QTest::newRow("clamped to 100") << "ContinuousMove" << -1 << -1 << 1 << 150.f << 0.f << 0.f << "1" << ""
                                    << "continuouspantiltmove=100,0&continuouszoommove=0&camera=1";
    // The limit applies after scaling: -30 x 4 = -120 is cut to -100, while 10 x 4 = 40 passes
    // unchanged.
    QTest::newRow("clamped to -100") << "Joystick_ContinuousMove" << -1 << -1 << 1 << -30.f << 10.f << 0.f << "4"
                                     << "" << "continuouspantiltmove=-100,40&continuouszoommove=0&camera=1";
    // An empty factor switches off both scaling and the limit, so 150 goes out as it came. This
    // differs from the factor "1", which would cut it to 100.
    QTest::newRow("no factor, no clamp") << "ContinuousMove" << -1 << -1 << 1 << 150.f << 0.f << 0.f << "" << ""
                                         << "continuouspantiltmove=150,0&continuouszoommove=0&camera=1";
    // A factor that cannot be read as a number counts as 0, so the camera is told to stand still
    // rather than to move at an unscaled speed.
    QTest::newRow("factor not a number") << "ContinuousMove" << -1 << -1 << 1 << 50.f << 20.f << 30.f << "abc"
                                         << "x" << "continuouspantiltmove=0,0&continuouszoommove=0&camera=1";
    // Converting NaN to an integer is undefined in C++, so it has to be replaced by 0 before the
    // query is written. The result is a plain stop.
    QTest::newRow("NaN speeds stop") << "ContinuousMove" << -1 << -1 << 3 << nan << nan << nan << "1" << "1"
                                     << "continuouspantiltmove=0,0&continuouszoommove=0&camera=3";
    // Channel 0 is sent as camera 1, here and in the click row below.
    QTest::newRow("stop, channel 0") << "STOP_PanTilt_ContinuousMove" << -1 << -1 << 0 << 0.f << 0.f << 0.f << "2"
                                     << "2" << "continuouspantiltmove=0,0&continuouszoommove=0&camera=1";
    // For a click, x and y are pixels and go out unscaled together with the picture size they
    // refer to.
    QTest::newRow("click") << "clic" << 1280 << 720 << 0 << 640.f << 360.f << 0.f << "" << ""
                           << "center=640,360&imagewidth=1280&imageheight=720&camera=1";
    // The third areazoom value is the z argument as given, 400, without the limit of 100 that
    // scaled speeds have.
    QTest::newRow("area") << "area" << 1920 << 1080 << 1 << 200.f << 150.f << 400.f << "" << ""
                          << "areazoom=200,150,400&imagewidth=1920&imageheight=1080&camera=1";
    // The gesture's name alone decides the zoom value; x, y and z are all 0 here and do not enter
    // the query.
    QTest::newRow("zoomtelemax") << "zoomtelemax" << 640 << 480 << 2 << 0.f << 0.f << 0.f << "" << ""
                                 << "zoom=9999&imagewidth=640&imageheight=480&camera=2";
    QTest::newRow("zoomwidemax") << "zoomwidemax" << 640 << 480 << 2 << 0.f << 0.f << 0.f << "" << ""
                                 << "zoom=0&imagewidth=640&imageheight=480&camera=2";
    // A right click gives the same query as zoomwidemax, and its position 5,5 does not appear in
    // it.
    QTest::newRow("right click") << "right_clic" << 640 << 480 << 1 << 5.f << 5.f << 0.f << "" << ""
                                 << "zoom=0&imagewidth=640&imageheight=480&camera=1";
    // An empty query means there is nothing to send. It is the result for a click without a
    // picture size, a type in the wrong case and an unknown type.
    QTest::newRow("click without picture") << "clic" << -1 << -1 << 1 << 5.f << 5.f << 0.f << "" << "" << "";
    QTest::newRow("case matters") << "continuousmove" << -1 << -1 << 1 << 5.f << 5.f << 0.f << "" << "" << "";
    QTest::newRow("unknown") << "tour" << 640 << 480 << 1 << 0.f << 0.f << 0.f << "" << "" << "";
}

void TestAxisCommands::movementQuery()
{
    QFETCH(QString, type);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, camera);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, z);
    QFETCH(QString, panTilt);
    QFETCH(QString, zoom);
    QFETCH(QString, query);
    QCOMPARE(AxisCommands::movementQuery(type, width, height, camera, x, y, z, panTilt, zoom), query);
}

void TestAxisCommands::zoomMagnification_data()
{
    QTest::addColumn<float>("z");
    QTest::addColumn<QString>("zoomSpeed");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("sent"); // -1: nothing sent
    // With no known maximum (0) a full-speed step is 0.2. Here z is 100 x 0.5 = 50, half speed, so
    // 1.0 becomes 1.1.
    QTest::newRow("step 0.2, z halved") << 100.f << "0.5" << 1.0 << 0.0 << 1.1;
    // The same half step downwards would give 0.9, which is raised to the lowest magnification, 1.
    QTest::newRow("floor 1") << -100.f << "0.5" << 1.0 << 0.0 << 1.0;
    // The step grows with the range: a maximum of 21 gives 0.4 at full speed, so half speed adds
    // 0.2 to 3.0.
    QTest::newRow("step from max 21") << 50.f << "" << 3.0 << 21.0 << 3.2;
    // A small range would make the step tiny, so it does not fall below 0.05: 1.5 becomes 1.55.
    QTest::newRow("step floor 0.05") << 100.f << "" << 1.5 << 2.0 << 1.55;
    // A full step from 11.9 would pass the known maximum, so the result is cut to 12.
    QTest::newRow("ceiling max") << 100.f << "" << 11.9 << 12.0 << 12.0;
    // The scaled speed is limited before the step is taken: 80 x 10 = 800 counts as 100, one full
    // step of 0.2.
    QTest::newRow("factor clamps to 100") << 80.f << "10" << 1.0 << 0.0 << 1.2;
    // A speed of 0 gives no value at all instead of the unchanged base, so the caller can tell
    // that no request is needed. A factor of 0 and a NaN speed end the same way.
    QTest::newRow("z 0 sends nothing") << 0.f << "" << 1.0 << 0.0 << -1.0;
    QTest::newRow("factor 0 sends nothing") << 60.f << "0" << 1.0 << 0.0 << -1.0;
    QTest::newRow("NaN sends nothing") << std::numeric_limits<float>::quiet_NaN() << "" << 1.0 << 0.0 << -1.0;
}

void TestAxisCommands::zoomMagnification()
{
    QFETCH(float, z);
    QFETCH(QString, zoomSpeed);
    QFETCH(double, base);
    QFETCH(double, max);
    QFETCH(double, sent);
    const std::optional<double> m = AxisCommands::zoomMagnification(z, zoomSpeed, base, max);
    // A negative expectation marks the rows without a result; a real magnification is at least 1,
    // so the two cannot be confused.
    QCOMPARE(m.has_value(), sent >= 0);
    // The steps are not exact in binary floating point, hence the small tolerance.
    if (m)
        QVERIFY2(qAbs(*m - sent) < 1e-9, qPrintable(QString::number(*m, 'g', 17)));
}

void TestAxisCommands::clampAndChannel()
{
    // The second argument is the maximum. It limits the value only when it is above 1: with 12 a
    // request for 20 is cut to 12, but with 0 or 1 just the floor of 1 applies, so 7.0 and 5.0
    // pass.
    QCOMPARE(AxisCommands::clampMagnification(0.5, 0.0), 1.0);
    QCOMPARE(AxisCommands::clampMagnification(7.0, 0.0), 7.0);
    QCOMPARE(AxisCommands::clampMagnification(20.0, 12.0), 12.0);
    QCOMPARE(AxisCommands::clampMagnification(5.0, 1.0), 5.0);
    // A channel text that is empty, zero, negative, not a number or too large for a 32-bit int
    // falls back to channel 1.
    for (const char *text : {"", "0", "-2", "abc", "99999999999"})
        QCOMPARE(AxisCommands::presetChannel(QLatin1String(text)), 1);
    QCOMPARE(AxisCommands::presetChannel(QStringLiteral("3")), 3);
    // Blanks around the digits and a leading minus are accepted, but a trailing letter makes the
    // token a name. The answer decides whether a preset request uses the "no" or the "name" form
    // of its parameter.
    QVERIFY(AxisCommands::isPresetNumber(QStringLiteral(" 12 ")));
    QVERIFY(AxisCommands::isPresetNumber(QStringLiteral("-3")));
    QVERIFY(!AxisCommands::isPresetNumber(QStringLiteral("12a")));
    QVERIFY(!AxisCommands::isPresetNumber(QString()));
}

void TestAxisCommands::opticsBody()
{
    // The body is compared byte for byte. QJsonObject writes its keys in sorted order, which is
    // why "params" follows "method" and "magnification" comes before "opticsId".
    QCOMPARE(AxisCommands::opticsRequestBody(QStringLiteral("getCapabilities")),
             QByteArray(R"({"apiVersion":"1.2","context":"korvane","method":"getCapabilities"})"));
    QCOMPARE(AxisCommands::opticsRequestBody(QStringLiteral("setMagnification"),
                                             AxisCommands::magnificationParams(1.1)),
             QByteArray(R"({"apiVersion":"1.2","context":"korvane","method":"setMagnification",)"
                        R"("params":{"optics":[{"magnification":1.1,"opticsId":"0"}]}})"));
    // A list of pairs rather than a map, so the comparison also fixes the order, with Accept ahead
    // of User-Agent.
    const QList<QPair<QString, QString>> headers{{"Accept", "application/json"}, {"User-Agent", "Korvane"}};
    QCOMPARE(AxisCommands::opticsHeaders(), headers);
}

void TestAxisCommands::presetRequest_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("camera");
    QTest::addColumn<QString>("command");
    // An empty refusal text marks a row whose request is accepted; the test derives the expected
    // refused flag from it.
    QTest::addColumn<QString>("refusal");
    // True for the requests that change stored presets, set and remove; list and goto leave it
    // false.
    QTest::addColumn<bool>("config");
    QTest::addColumn<QString>("query");
    QTest::newRow("list") << "ListPresets" << "" << 1 << "ListPresets" << "" << false << "query=presetposcam&camera=1";
    // The action is trimmed, matched without regard to case and returned in its standard spelling.
    // The trimmed token "3" is a number, so the preset is addressed by number.
    QTest::newRow("goto number, trimmed") << " gotopreset " << " 3 " << 2 << "GotoPreset" << "" << false
                                          << "gotoserverpresetno=3&camera=2";
    // Names are encoded as UTF-8 bytes, é as %C3%A9, and a blank becomes %20 rather than a plus
    // sign.
    QTest::newRow("goto name, encoded") << "GotoPreset" << "Entrée nord" << 1 << "GotoPreset" << "" << false
                                        << "gotoserverpresetname=Entr%C3%A9e%20nord&camera=1";
    // Without encoding, this name would end at the & and add a second camera parameter to the
    // query.
    QTest::newRow("name with & and =") << "SetPreset" << "a&camera=9" << 1 << "SetPreset" << "" << true
                                       << "setserverpresetname=a%26camera%3D9&camera=1";
    QTest::newRow("set number") << "SetPreset" << "-3" << 4 << "SetPreset" << "" << true
                                << "setserverpresetno=-3&camera=4";
    // Letters, digits and the characters _ . - ~ need no encoding in a URL, so this name goes out
    // as it is.
    QTest::newRow("remove name") << "RemovePreset" << "Door_1.a~b" << 1 << "RemovePreset" << "" << true
                                 << "removeserverpresetname=Door_1.a~b&camera=1";
    // A token of blanks counts as missing. The refused request has no query, and its text for a
    // set differs from the one for goto and remove.
    QTest::newRow("set without token") << "SetPreset" << " " << 1 << "SetPreset"
                                       << "AXIS: missing preset name or number" << false << "";
    QTest::newRow("goto without token") << "GotoPreset" << "" << 1 << "GotoPreset"
                                        << "AXIS: missing preset token or name" << false << "";
    QTest::newRow("remove without token") << "RemovePreset" << "" << 1 << "RemovePreset"
                                          << "AXIS: missing preset token or name" << false << "";
    // An unknown action is reported under the general command "Preset". The message quotes the
    // action untrimmed, which gives the two blanks before "Home".
    QTest::newRow("unsupported, untrimmed") << " Home" << "1" << 1 << "Preset"
                                            << "AXIS: unsupported preset action:  Home" << false << "";
}

void TestAxisCommands::presetRequest()
{
    QFETCH(QString, action);
    QFETCH(QString, token);
    QFETCH(int, camera);
    QFETCH(QString, command);
    QFETCH(QString, refusal);
    QFETCH(bool, config);
    QFETCH(QString, query);
    const AxisCommands::PresetRequest r = AxisCommands::presetRequest(action, token, camera);
    QCOMPARE(r.command, command);
    QCOMPARE(r.refused, !refusal.isEmpty());
    QCOMPARE(r.refusal, refusal);
    QCOMPARE(r.config, config);
    QCOMPARE(r.query, query);
}

void TestAxisCommands::opticsReply_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::newRow("data") << R"({"apiVersion":"1.2","data":{"optics":[{"maxMagnification":12}]}})" << true << "";
    QTest::newRow("error message") << R"({"error":{"code":2104,"message":"Method not supported"}})" << false
                                   << "Method not supported";
    // An error object without a usable message still fails the reply, with a general text in place
    // of the camera's own.
    QTest::newRow("error without message") << R"({"error":{"code":1}})" << false << "Axis JSON error";
    // An error that is present wins over data, even when it is not an object.
    QTest::newRow("error a number") << R"({"error":7,"data":{}})" << false << "Axis JSON error";
    // A null error counts as no error, so the data decides.
    QTest::newRow("error null, data") << R"({"error":null,"data":{}})" << true << "";
    QTest::newRow("no data") << R"({"apiVersion":"1.2"})" << false << "No data field";
    QTest::newRow("data not an object") << R"({"data":[1]})" << false << "No data field";
    // Valid JSON is not enough: the top level has to be an object.
    QTest::newRow("array") << "[1,2]" << false << "Invalid JSON";
    QTest::newRow("text") << "Error: no such CGI" << false << "Invalid JSON";
}

void TestAxisCommands::opticsReply()
{
    QFETCH(QString, response);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QJsonObject data;
    QString text;
    QCOMPARE(AxisReplies::parseOpticsReply(response, &data, &text), ok);
    // The expected text is empty on success, so this also checks that a good reply leaves no error
    // text behind.
    QCOMPARE(text, error);
    if (ok) {
        double max = 0;
        const bool has = AxisReplies::firstOpticsValue(data, QStringLiteral("maxMagnification"), &max);
        // The "error null, data" row succeeds without an optics list. The reader must then return
        // false rather than pass off the initial 0 as a maximum.
        QCOMPARE(has, response.contains(QLatin1String("maxMagnification")));
        if (has)
            QCOMPARE(max, 12.0);
    }
}

void TestAxisCommands::replyErrorText_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<bool>("error");
    QTest::newRow("empty") << "  \r\n" << false;
    QTest::newRow("list") << "presetposno1=Home\r\npresetposno2=Door\r\n" << false;
    QTest::newRow("Error: line") << "Error: preset not found\n" << true;
    // The lines are checked one by one, without regard to case or leading blanks, so an error
    // after a good first line is still found.
    QTest::newRow("error lower case, second line") << "ok\n  error 12" << true;
    QTest::newRow("NG second line") << "presetposno1=Home\nNG\n" << true;
    QTest::newRow("NG: code") << "ng: 604" << true;
    // NG has to stand alone or be followed by a colon; a longer word that starts with it is no
    // error.
    QTest::newRow("NGX is no error") << "NGX" << false;
    // The word counts at the start of a line only, so a preset named "Error room" does not turn
    // its list into a failure.
    QTest::newRow("error inside a line") << "presetposno1=Error room" << false;
}

void TestAxisCommands::replyErrorText()
{
    QFETCH(QString, response);
    QFETCH(bool, error);
    // The marker shows whether the reader touched its output: without an error the text must stay
    // as it was. With one it becomes the whole trimmed answer, not just the line that matched.
    QString text = QStringLiteral("unchanged");
    QCOMPARE(AxisReplies::replyErrorText(response, &text), error);
    QCOMPARE(text, error ? response.trimmed() : QStringLiteral("unchanged"));
}

void TestAxisCommands::presetList()
{
    // Four lines give three presets. Keys match in either case, blanks around key and name are
    // dropped, and "preset=foo" is skipped because it has no number. An empty name is kept, and
    // the order is that of the answer, not of the numbers.
    const auto list = AxisReplies::parsePresetList(
        QStringLiteral("presetposno1=Home\r\n presetposno12= Door \npreset=foo\nPRESETPOSNO3=\r\n"));
    const QList<QPair<QString, QString>> expected{{"1", "Home"}, {"12", "Door"}, {"3", ""}};
    QCOMPARE(list, expected);
    QVERIFY(AxisReplies::parsePresetList(QStringLiteral("Error: no presets")).isEmpty());
}

void TestAxisCommands::htmlPages_data()
{
    QTest::addColumn<QString>("response");
    // The two flags are independent: a 404 page is HTML without being about authorisation, and the
    // "text with 401" row is the reverse.
    QTest::addColumn<bool>("html");
    QTest::addColumn<bool>("auth");
    // Leading blanks and line breaks must not hide the opening tag.
    QTest::newRow("401 title, blanks first")
        << "  \n<html><head><title>401 Unauthorized</title></head></html>" << true << true;
    QTest::newRow("doctype, h1") << "<!DOCTYPE html><body><h1>Unauthorized</h1></body>" << true << true;
    QTest::newRow("wrong credentials") << "<HTML>Wrong credentials</HTML>" << true << true;
    QTest::newRow("404") << "<html><body><h1>404 Not Found</h1></body></html>" << true << false;
    QTest::newRow("text with 401") << "Error: 401 Unauthorized" << false << true;
    QTest::newRow("position lines") << "pan=0\ntilt=0\n" << false << false;
}

void TestAxisCommands::htmlPages()
{
    QFETCH(QString, response);
    QFETCH(bool, html);
    QFETCH(bool, auth);
    QCOMPARE(AxisReplies::isHtmlPage(response), html);
    QCOMPARE(AxisReplies::isAuthorisationPage(response), auth);
}

// Only functions on values are tested, so no application object or event loop is created.
QTEST_APPLESS_MAIN(TestAxisCommands)
#include "tst_axiscommands.moc"
