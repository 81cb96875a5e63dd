// The Hanwha request texts and answer readers, without a camera: speeds, the
// stop vector, channels, the gesture table, the preset requests, both preset
// list forms and the reply verdict.
#include "hanwhacommands.h"
#include "hanwhareplies.h"

#include <QtTest>

#include <limits>

// Checks text going both ways: gestures and preset actions become request strings, and camera
// answers become list entries or a verdict. Each slot ending in _data fills a table that Qt Test
// feeds row by row to the slot of the same name, which fetches the columns by name and compares.
// Gestures and presets are compared as one flat string of submenu or target plus query, so a
// change in field order, spelling or encoding fails a row. No slot keeps state for another, so
// they can run alone or in any order.
class TestHanwhaCommands : public QObject
{
    Q_OBJECT
private slots:
    void speedPercent_data();
    void speedPercent();
    void stopVectorAndChannel();
    void gesture_data();
    void gesture();
    void preset_data();
    void preset();
    void presetListJson_data();
    void presetListJson();
    void presetListText();
    void verdict_data();
    void verdict();
};

// Flattens a gesture to its submenu, a space and its full query, so one table column checks both.
// A gesture that is not known becomes the word "unknown", and its other fields are not looked at
// here.
static QString request(const HanwhaCommands::Gesture &g)
{
    return g.known ? g.msubmenu + QLatin1Char(' ') + HanwhaCommands::query(g.msubmenu, "control", g.params)
                   : QStringLiteral("unknown");
}

void TestHanwhaCommands::speedPercent_data()
{
    QTest::addColumn<float>("v");
    QTest::addColumn<int>("percent");
    // Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A plain cast to
    // int would give 2 and -2.
    QTest::newRow("2.5") << 2.5f << 3;
    QTest::newRow("-2.5") << -2.5f << -3;
    QTest::newRow("0.4") << 0.4f << 0;
    QTest::newRow("-0.4") << -0.4f << 0;
    QTest::newRow("150") << 150.f << 100;
    // Rounding and limiting work together here: -100.4 ends at -100, the lower end of the range.
    QTest::newRow("-100.4") << -100.4f << -100;
    // NaN has to become a definite number, and 0 means no movement. Infinity is treated as a very
    // large speed and stops at 100.
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 100;
}

void TestHanwhaCommands::speedPercent()
{
    QFETCH(float, v);
    QFETCH(int, percent);
    QCOMPARE(HanwhaCommands::speedPercent(v), percent);
}

void TestHanwhaCommands::stopVectorAndChannel()
{
    QVERIFY(HanwhaCommands::isStopVector(0, 0, 0));
    // The stop test has a small tolerance, so the tiny remains of float arithmetic still count as
    // standing still.
    QVERIFY(HanwhaCommands::isStopVector(1e-5f, -1e-5f, 0));
    // 0.3 would round to 0 percent, yet it is no stop: the tolerance is far finer than the
    // rounding.
    QVERIFY(!HanwhaCommands::isStopVector(0.3f, 0, 0));
    // NaN is not a stop for this function itself. The row "NaN is a stop" in gesture_data() shows
    // that gesture() still ends in a stop request for such input.
    QVERIFY(!HanwhaCommands::isStopVector(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    // Channel 0 is a real channel, so it wins over the stored text. Just a negative number falls
    // back to the text.
    QCOMPARE(HanwhaCommands::resolveChannel(0, QStringLiteral("4")), 0);
    QCOMPARE(HanwhaCommands::resolveChannel(2, QString()), 2);
    QCOMPARE(HanwhaCommands::resolveChannel(-1, QStringLiteral("4")), 4);
    // Text that is no number, or too big for an int as in the next check, gives channel 0 and not
    // -1.
    QCOMPARE(HanwhaCommands::resolveChannel(-1, QStringLiteral("abc")), 0);
    QCOMPARE(HanwhaCommands::resolveChannel(-1, QStringLiteral("99999999999")), 0);
    // With neither a number nor a text the result stays -1, which leaves the Channel field out of
    // a gesture request.
    QCOMPARE(HanwhaCommands::resolveChannel(-1, QString()), -1);
    // Preset lists use another default than gestures: empty text means channel 1 here, where
    // resolveChannel() gives -1. Unreadable text gives 0 in both.
    QCOMPARE(HanwhaCommands::presetChannel(QString()), 1);
    QCOMPARE(HanwhaCommands::presetChannel(QStringLiteral("3")), 3);
    QCOMPARE(HanwhaCommands::presetChannel(QStringLiteral("x")), 0);
}

// The columns follow the argument order of HanwhaCommands::gesture(), then come the two expected
// results. A size or channel of -1 stands for "not given", and an empty factor leaves the speed
// unscaled.
void TestHanwhaCommands::gesture_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("channel");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("z");
    QTest::addColumn<int>("areaWidth");
    QTest::addColumn<int>("areaHeight");
    QTest::addColumn<QString>("panTilt");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("command");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three zero speeds turn a move into the stop request, but the command reported back keeps the
    // type that was asked for.
    QTest::newRow("stop vector") << "ContinuousMove" << -1 << -1 << 1 << 0.f << 0.f << 0.f << -1 << -1 << "" << ""
                                 << "stop ?msubmenu=stop&action=control&OperationType=All&Channel=1"
                                 << "ContinuousMove";
    // 40.5 is sent as 41. A zoom of 0 is left out of the query, while Pan and Tilt are sent even
    // when they are 0.
    QTest::newRow("move rounded") << "ContinuousMove" << -1 << -1 << 2 << 40.5f << -10.f << 0.f << -1 << -1 << ""
                                  << ""
                                  << "continuous ?msubmenu=continuous&action=control&Pan=41&Tilt=-10"
                                     "&NormalizedSpeed=True&Channel=2"
                                  << "ContinuousMove";
    // The first factor scales pan and tilt, the second zoom: 40 x 0.5 = 20, 20 x 0.5 = 10 and 50 x
    // 2 = 100. The type matches in lower case too, and channel -1 adds no Channel field.
    QTest::newRow("factors") << "joystick_continuousmove" << -1 << -1 << -1 << 40.f << 20.f << 50.f << -1 << -1
                             << "0.5" << "2"
                             << "continuous ?msubmenu=continuous&action=control&Pan=20&Tilt=10&Zoom=100"
                                "&NormalizedSpeed=True"
                             << "joystick_continuousmove";
    QTest::newRow("small pan is no stop") << "ContinuousMove" << -1 << -1 << 0 << 0.3f << 0.f << 0.f << -1 << -1
                                          << "" << ""
                                          << "continuous ?msubmenu=continuous&action=control&Pan=0&Tilt=0"
                                             "&NormalizedSpeed=True&Channel=0"
                                          << "ContinuousMove";
    // A factor that cannot be read counts as 0, so 50 x 0 gives Pan=0. The request is still a
    // move, because the stop test goes by the speeds before scaling.
    QTest::newRow("factor not a number") << "ContinuousMove" << -1 << -1 << 1 << 50.f << 50.f << 0.f << -1 << -1
                                         << "x" << ""
                                         << "continuous ?msubmenu=continuous&action=control&Pan=0&Tilt=0"
                                            "&NormalizedSpeed=True&Channel=1"
                                         << "ContinuousMove";
    QTest::newRow("NaN is a stop") << "ContinuousMove" << -1 << -1 << 1 << nan << 0.f << nan << -1 << -1 << "" << ""
                                   << "stop ?msubmenu=stop&action=control&OperationType=All&Channel=1"
                                   << "ContinuousMove";
    // The name does not make this a stop. With a pan of 10 it is an ordinary move; just zero
    // speeds would give the stop request.
    QTest::newRow("timed stop with speeds") << "STOP_PanTilt_ContinuousMove" << -1 << -1 << 1 << 10.f << 0.f << 0.f
                                            << -1 << -1 << "" << ""
                                            << "continuous ?msubmenu=continuous&action=control&Pan=10&Tilt=0"
                                               "&NormalizedSpeed=True&Channel=1"
                                            << "STOP_PanTilt_ContinuousMove";
    QTest::newRow("right click") << "right_clic" << 640 << 480 << 1 << 0.f << 0.f << 0.f << -1 << -1 << "" << ""
                                 << "relative ?msubmenu=relative&action=control&ZoomPulse=-9999&Channel=1"
                                 << "right_clic";
    QTest::newRow("zoomtelemax") << "zoomtelemax" << 640 << 480 << 1 << 0.f << 0.f << 0.f << -1 << -1 << "" << ""
                                 << "relative ?msubmenu=relative&action=control&ZoomPulse=9999&Channel=1"
                                 << "zoomtelemax";
    QTest::newRow("other zoom") << "ZOOMIN" << 640 << 480 << 1 << 0.f << 0.f << 0.f << -1 << -1 << "" << ""
                                << "relative ?msubmenu=relative&action=control&ZoomPulse=-9999&Channel=1"
                                << "ZOOMIN";
    // x = 1920 is the full width and y = 540 is half of 1080, so the click asks for pan alone. It
    // is sent and reported as a ContinuousMove, not as "clic".
    QTest::newRow("false click, right edge") << "clic" << 1920 << 1080 << 1 << 1920.f << 540.f << 0.f << -1 << -1
                                             << "0.1" << ""
                                             << "continuous ?msubmenu=continuous&action=control&Pan=89&Tilt=0"
                                                "&NormalizedSpeed=True&Channel=1"
                                             << "ContinuousMove";
    // y counts downwards from the top of the picture, while tilt is positive upwards, so y = 0
    // gives a positive Tilt.
    QTest::newRow("false click, top edge") << "clic" << 1920 << 1080 << 1 << 960.f << 0.f << 0.f << -1 << -1 << ""
                                           << ""
                                           << "continuous ?msubmenu=continuous&action=control&Pan=0&Tilt=50"
                                              "&NormalizedSpeed=True&Channel=1"
                                           << "ContinuousMove";
    // A click is placed relative to the picture, so one missing dimension is enough to give no
    // request and an empty command.
    QTest::newRow("click without picture") << "clic" << -1 << 480 << 1 << 5.f << 5.f << 0.f << -1 << -1 << "" << ""
                                           << "unknown" << "";
    // x and y are the top left corner. 480 / 1920 = 0.25 gives X1=2500, and (480 + 960) / 1920 =
    // 0.75 gives X2=7500; the heights work the same way.
    QTest::newRow("area in ten-thousandths") << "area" << 1920 << 1080 << 1 << 480.f << 270.f << 0.f << 960 << 540
                                             << "" << ""
                                             << "areazoom ?msubmenu=areazoom&action=control&X1=2500&Y1=2500"
                                                "&X2=7500&Y2=7500&Type=ZoomIn&Channel=1"
                                             << "area";
    // Each corner is limited by itself. The right edge is -50 + 1200 = 1150 of 1000, which would
    // be 11500 and is cut to 10000; the negative start becomes 0.
    QTest::newRow("area clamped") << "area" << 1000 << 1000 << 1 << -50.f << -10.f << 0.f << 1200 << 2000 << ""
                                  << ""
                                  << "areazoom ?msubmenu=areazoom&action=control&X1=0&Y1=0&X2=10000&Y2=10000"
                                     "&Type=ZoomIn&Channel=1"
                                  << "area";
    QTest::newRow("area without size") << "area" << 1000 << 1000 << 1 << 5.f << 5.f << 0.f << -1 << 20 << "" << ""
                                       << "unknown" << "";
    // Types match without regard to case, but the command returns the caller's own spelling.
    QTest::newRow("stop, lower case") << "stop" << -1 << -1 << 0 << 0.f << 0.f << 0.f << -1 << -1 << "" << ""
                                      << "stop ?msubmenu=stop&action=control&OperationType=All&Channel=0"
                                      << "stop";
    QTest::newRow("no channel") << "STOP" << -1 << -1 << -1 << 0.f << 0.f << 0.f << -1 << -1 << "" << ""
                                << "stop ?msubmenu=stop&action=control&OperationType=All" << "STOP";
    QTest::newRow("unknown") << "tour" << -1 << -1 << 1 << 0.f << 0.f << 0.f << -1 << -1 << "" << "" << "unknown"
                             << "";
}

void TestHanwhaCommands::gesture()
{
    QFETCH(QString, type);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, channel);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, z);
    QFETCH(int, areaWidth);
    QFETCH(int, areaHeight);
    QFETCH(QString, panTilt);
    QFETCH(QString, zoom);
    QFETCH(QString, request);
    QFETCH(QString, command);
    const HanwhaCommands::Gesture g =
        HanwhaCommands::gesture(type, width, height, channel, x, y, z, areaWidth, areaHeight, panTilt, zoom);
    // The fetched QString hides the helper of the same name, so the leading :: is needed to reach
    // the function.
    QCOMPARE(::request(g), request);
    QCOMPARE(g.command, command);
    // The command of a click reads ContinuousMove, so this flag is what tells it from a real move.
    // It must stay false for a click that gave no request.
    QCOMPARE(g.falseClic, type == QLatin1String("clic") && g.known);
}

void TestHanwhaCommands::preset_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("request");
    // The token is trimmed, so " 7 " becomes 7. Going to a preset sends no Channel, even though
    // channel 2 was given.
    QTest::newRow("goto, no channel") << "gotopreset" << " 7 " << 2 << "" << "Preset:GotoPreset"
                                      << "control ?msubmenu=preset&action=control&Preset=7";
    QTest::newRow("goto by name") << "GotoPreset" << "home" << 1
                                  << "[ERROR] HANWHA PTZ :: GotoPreset supports preset ID only" << "" << "";
    // A token of spaces is empty after trimming and gets the "missing" message, not the "ID only"
    // one.
    QTest::newRow("goto empty") << "GotoPreset" << " " << 1 << "[ERROR] HANWHA PTZ :: GotoPreset missing preset id"
                                << "" << "";
    QTest::newRow("list") << "LISTPRESETS" << "" << 3 << "" << "Preset:ListPresets"
                          << "config ?msubmenu=preset&action=view&Channel=3";
    QTest::newRow("list, negative channel") << "ListPresets" << "" << -2 << "" << "Preset:ListPresets"
                                            << "config ?msubmenu=preset&action=view";
    // The name is built from the ID: 12 becomes Preset12.
    QTest::newRow("set names it") << "SetPreset" << "12" << 1 << "" << "Preset:SetPreset"
                                  << "config ?msubmenu=preset&action=add&Preset=12&Name=Preset12&Channel=1";
    QTest::newRow("set by name") << "SetPreset" << "Lobby" << 1
                                 << "[ERROR] HANWHA PTZ :: SetPreset requires numeric preset id" << "" << "";
    // Removing takes non-numeric tokens, so they have to be percent-encoded. Sent raw,
    // "home&Channel=9" would add a second Channel field.
    QTest::newRow("remove any token, encoded") << "RemovePreset" << "home&Channel=9" << 0 << ""
                                               << "Preset:RemovePreset"
                                               << "config ?msubmenu=preset&action=remove&Preset=home%26Channel%3D9"
                                                  "&Channel=0";
    QTest::newRow("remove empty") << "RemovePreset" << "" << 1
                                  << "[ERROR] HANWHA PTZ :: RemovePreset missing preset id" << "" << "";
    QTest::newRow("unknown action") << "Tour" << "1" << 1 << "[WARN] HANWHA PTZ :: unknown preset action :: Tour"
                                    << "" << "";
}

void TestHanwhaCommands::preset()
{
    QFETCH(QString, action);
    QFETCH(QString, token);
    QFETCH(int, channel);
    QFETCH(QString, error);
    QFETCH(QString, command);
    QFETCH(QString, request);
    const HanwhaCommands::Preset p = HanwhaCommands::preset(action, token, channel);
    QCOMPARE(p.error, error);
    // Rows that expect an error leave command and request empty, and the test sets no rule for
    // those fields then.
    if (!error.isEmpty())
        return;
    QCOMPARE(p.command, command);
    // The config flag chooses between the two request targets, so it is put in front of the query
    // as a word and compared with it.
    QCOMPARE((p.config ? QStringLiteral("config ") : QStringLiteral("control "))
                 + HanwhaCommands::query(p.msubmenu, p.action, p.params),
             request);
}

// Joins token, name and extra with bars. Spaces inside a name stay visible, which the trimming
// checks rely on.
static QStringList entries(const QList<HanwhaReplies::Entry> &list)
{
    QStringList out;
    for (const auto &e : list)
        out << e.token + QLatin1Char('|') + e.name + QLatin1Char('|') + e.extra;
    return out;
}

void TestHanwhaCommands::presetListJson_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("expected");
    // Channel -1 means no filter. A missing name becomes "Preset" plus the number, spaces around a
    // name are kept, and a Channel that is a string, not a number, is read as -1.
    QTest::newRow("all channels") << -1
                                  << QStringList{"1|Porte|Channel=0", "2|Preset2|Channel=0", "5| Quai |Channel=3",
                                                 "6|Preset6|Channel=-1"};
    QTest::newRow("channel 3") << 3 << QStringList{"5| Quai |Channel=3"};
    QTest::newRow("channel 7") << 7 << QStringList{};
}

void TestHanwhaCommands::presetListJson()
{
    QFETCH(int, channel);
    QFETCH(QStringList, expected);
    // Three entries must drop out of the list: one without a Preset number, one with -4 and one
    // with 1.5.
    const QString reply = QStringLiteral(R"({"PTZPresets":[)"
                                         R"({"Channel":0,"Presets":[{"Preset":1,"Name":"Porte"},{"Preset":2},)"
                                         R"({"Name":"none"},{"Preset":-4,"Name":"neg"},{"Preset":1.5}]},)"
                                         R"({"Channel":3,"Presets":[{"Preset":5,"Name":" Quai "}]},)"
                                         R"({"Channel":"2","Presets":[{"Preset":6}]}]})");
    // Starts as true so that the check below proves the reader cleared it.
    bool notJson = true;
    QCOMPARE(entries(HanwhaReplies::parsePresetListJson(reply, channel, &notJson)), expected);
    QVERIFY(!notJson);
    QVERIFY(HanwhaReplies::parsePresetListJson(QStringLiteral(R"({"Other":1})"), -1).isEmpty());
}

void TestHanwhaCommands::presetListText()
{
    // Mixes both line endings with a blank line, an empty name, a number too big for int and plain
    // garbage. The last line has text before "Channel", which must not prevent a match.
    const QString reply = QStringLiteral("Channel.0.Preset.1.Name= Porte \r\n\r\nChannel.0.Preset.5.Name=\n"
                                         "Channel.1.Preset.2.Name=Quai\nChannel.0.Preset.99999999999.Name=big\n"
                                         "garbage\n  x Channel.1.Preset.3.Name=Cour\n");
    bool notJson = false;
    // Given plain text, the JSON reader returns the entries of the text form and sets the flag.
    // Names are trimmed here, unlike in JSON, and the order is that of the reply.
    QCOMPARE(entries(HanwhaReplies::parsePresetListJson(reply, -1, &notJson)),
             (QStringList{"1|Porte|Channel=0", "5|Preset5|Channel=0", "2|Quai|Channel=1", "3|Cour|Channel=1"}));
    QVERIFY(notJson);
    QCOMPARE(entries(HanwhaReplies::parsePresetListText(reply, 1)),
             (QStringList{"2|Quai|Channel=1", "3|Cour|Channel=1"}));
    QVERIFY(HanwhaReplies::parsePresetListText(QStringLiteral("NG\nError Code : 600"), -1).isEmpty());
}

void TestHanwhaCommands::verdict_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("status"); // 0: left to the general verdict
    QTest::addColumn<QString>("fault");
    QTest::newRow("OK") << "OK\r\n" << 1 << "";
    QTest::newRow("ok lower case") << "  ok" << 1 << "";
    QTest::newRow("NG with code") << "NG\r\nError Code : 600\r\n" << -2 << "NG\r\nError Code : 600";
    // The fault text is at most 500 characters: "NG" takes 2, which leaves 498 of the 800.
    QTest::newRow("NG cut to 500") << "NG" + QString(800, QLatin1Char('x')) << -2
                                   << "NG" + QString(498, QLatin1Char('x'));
    QTest::newRow("blank") << " \n " << -2 << "Empty response";
    // A list line is neither OK nor NG, so the reader returns no verdict and an empty fault.
    QTest::newRow("list") << "Channel.0.Preset.1.Name=Porte" << 0 << "";
}

void TestHanwhaCommands::verdict()
{
    QFETCH(QString, reply);
    QFETCH(int, status);
    QFETCH(QString, fault);
    // Starts with old text, so rows expecting an empty fault prove that the function clears it.
    QString text = QStringLiteral("stale");
    const std::optional<int> v = HanwhaReplies::verdict(reply, &text);
    QCOMPARE(v.value_or(0), status);
    QCOMPARE(text, fault);
}

// No application object is needed, as these tests use no event loop, timers or network. The moc
// file must be included below because the Q_OBJECT class lives in this .cpp.
QTEST_APPLESS_MAIN(TestHanwhaCommands)
#include "tst_hanwhacommands.moc"
