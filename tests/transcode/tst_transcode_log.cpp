/*
 * Checks the journal of unfinished transmissions and the text log next to it, mostly through
 * static calls that work on real files in the transmission folder. Tests write entries, or put a
 * journal there by hand, then read the result back through the same calls, the raw bytes or a
 * journal object built in memory. The folder is the state they share, and it is deleted before
 * each test and each data row, so none depends on what another left. Later tests cover how a
 * destination's folder is named and chosen, and how the transmission code is kept out of folder
 * names and log text.
 */
#include "settings.h"
#include "transmissionjournal.h"
#include "wz_transcode_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Because init() deletes the whole transmission folder, two processes running these tests on the
// same folder would wipe each other's entries.
class TstTranscodeLog : public QObject
{
    Q_OBJECT

    static QJsonObject entry(const QString &origin)
    {
        // An origin the journal does not hold gives an empty object, so a lost entry shows up as a
        // failed comparison and not as a crash.
        return WZ_Transcode_log::jsonObject().object().value(origin).toObject();
    }

private slots:
    // Qt Test calls this before every test function and again before every data row.
    void init()
    {
        // Without this, entries of an earlier test would break the checks that the list of origins
        // is empty. A folder that does not exist yet is fine.
        QDir(WZ_Transcode_log::transmission_dir()).removeRecursively();
    }

    void add_and_remove_sequences()
    {
        const QString video = QStringLiteral("/videos/a.mp4");
        // The arguments are origin, waiting file, server, port, code and date. Adding a file to a
        // new origin also marks it as transcoding, as the next checks show.
        WZ_Transcode_log::json_add_video_file(video, "m1", "srv", "8080", "CODE42", "2024-03-15 14:26:30");
        QJsonObject e = entry(video);
        QCOMPARE(e.value("is_transcoding").toInt(), 1);
        QCOMPARE(e.value("transmission_waiting_list").toArray(), QJsonArray({"m1"}));
        QCOMPARE(WZ_Transcode_log::json_get_transmission_parameters(video).value("transmission_key"),
                 QStringLiteral("CODE42"));

        // Same file twice: one copy; empty fields keep what is stored.
        WZ_Transcode_log::json_add_video_file(video, "m1", "", "", "", "");
        WZ_Transcode_log::json_add_video_file(video, "m2", "", "", "", "");
        e = entry(video);
        QCOMPARE(e.value("transmission_waiting_list").toArray(), QJsonArray({"m1", "m2"}));
        QCOMPARE(e.value("server").toString(), QStringLiteral("srv"));
        QCOMPARE(e.value("datetime").toString(), QStringLiteral("2024-03-15 14:26:30"));

        // Still transcoding: an empty list keeps the entry.
        WZ_Transcode_log::json_remove_video_file(video, "m1");
        WZ_Transcode_log::json_remove_video_file(video, "m2");
        QVERIFY(WZ_Transcode_log::json_get_video_files().contains(video));
        QVERIFY(WZ_Transcode_log::json_is_video_transcoding(video));

        // Done transcoding and nothing waits: the origin goes.
        WZ_Transcode_log::json_add_video_file(video, "m3", "", "", "", "");
        WZ_Transcode_log::json_set_video_transcoding(video, 0);
        QVERIFY(!WZ_Transcode_log::json_is_video_transcoding(video));
        // The state went to 0 while m3 still waited, so only this removal meets both conditions
        // for dropping the entry: not transcoding and an empty list.
        WZ_Transcode_log::json_remove_video_file(video, "m3");
        QVERIFY(WZ_Transcode_log::json_get_video_files().isEmpty());

        // Setting the state of an unknown origin writes nothing.
        WZ_Transcode_log::json_set_video_transcoding("/nowhere.mp4", 1);
        QVERIFY(WZ_Transcode_log::json_get_video_files().isEmpty());
        // An unknown origin gives an empty map, whereas a known one gives four keys even when a
        // value is empty.
        QVERIFY(WZ_Transcode_log::json_get_transmission_parameters("/nowhere.mp4").isEmpty());
    }

    void image_origin_removed_whole()
    {
        WZ_Transcode_log::json_add_video_file("/p/IMG.JPG", "a", "s", "1", "k", "");
        WZ_Transcode_log::json_add_video_file("/p/IMG.JPG", "b", "", "", "", "");
        // The list holds a and b, the name given is neither, and the state was never set to 0. The
        // entry still goes, where a video's would stay: for an image origin the name passed does
        // not matter.
        WZ_Transcode_log::json_remove_video_file("/p/IMG.JPG", "unrelated");
        QVERIFY(WZ_Transcode_log::json_get_video_files().isEmpty());
    }

    void remove_file_from_all()
    {
        WZ_Transcode_log::json_add_video_file("/v/1.mp4", "shared", "s", "1", "k", "");
        WZ_Transcode_log::json_add_video_file("/v/2.mp4", "shared", "s", "1", "k", "");
        WZ_Transcode_log::json_add_video_file("/v/2.mp4", "own", "", "", "", "");
        // Only the first origin stops transcoding. Removing "shared" then empties its list and
        // drops it, while the second keeps "own". Left at 1, the first would stay with an empty
        // list.
        WZ_Transcode_log::json_set_video_transcoding("/v/1.mp4", 0);
        WZ_Transcode_log::json_remove_file_from_all("shared");
        QCOMPARE(WZ_Transcode_log::json_get_video_files(), QStringList({"/v/2.mp4"}));
        QCOMPARE(WZ_Transcode_log::json_get_waiting_list("/v/2.mp4"), QStringList({"own"}));
        QVERIFY(!WZ_Transcode_log::json_is_file_waiting("shared"));
        // This lookup takes no origin: it answers for the waiting lists of all entries together.
        QVERIFY(WZ_Transcode_log::json_is_file_waiting("own"));
    }

    void transcoding_state_is_exactly_one()
    {
        WZ_Transcode_log::json_add_video_file("/v.mp4", "", "s", "1", "k", "");
        // 2 is neither of the usual states; a plain test for non-zero would wrongly report this
        // origin as transcoding.
        WZ_Transcode_log::json_set_video_transcoding("/v.mp4", 2);
        QVERIFY(!WZ_Transcode_log::json_is_video_transcoding("/v.mp4"));
        const auto params = WZ_Transcode_log::json_get_transmission_parameters("/v.mp4");
        // value() returns an empty text for a missing key too, so the count is what proves that
        // the empty datetime is still reported as a key.
        QCOMPARE(params.size(), 4);
        QCOMPARE(params.value("datetime"), QString());
        QCOMPARE(params.value("transmission_key"), QStringLiteral("k"));
    }

    void private_files()
    {
        WZ_Transcode_log::json_add_video_file("/v.mp4", "x", "s", "1", "k", "");
        const QFileInfo journal(WZ_Transcode_log::journal_path());
        // Qt keeps permissions as hexadecimal digits, one per class of user: 0x0070 is the group
        // and 0x0007 everyone else. The mask must therefore be 0x0077 and not octal 077.
        QCOMPARE(journal.permissions() & 0x0077, QFileDevice::Permissions());
        // The check above would also pass for a file nobody can open, so the owner's read and
        // write bits are required separately.
        QCOMPARE(int(journal.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner)),
                 int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QFileInfo dir(WZ_Transcode_log::transmission_dir());
        QCOMPARE(dir.permissions() & 0x0077, QFileDevice::Permissions());
    }

    void odd_journals_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("moved_aside");
        // Valid JSON that is not an object counts as an empty journal and is not set aside.
        QTest::newRow("array") << QByteArray("[]") << false;
        // Text cut off in the middle does not parse. It may still hold work worth recovering, so
        // it must be kept under another name, byte for byte.
        QTest::newRow("garbage") << QByteArray("{\"half\": [") << true;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void odd_journals()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, moved_aside);
        // init() has removed the folder, and QFile does not create missing folders when it opens a
        // file.
        QVERIFY(QDir().mkpath(WZ_Transcode_log::transmission_dir()));
        QFile f(WZ_Transcode_log::journal_path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
        // Closing flushes the bytes to disk; the calls below open the journal by its path and
        // could otherwise read it incomplete.
        f.close();
        QVERIFY(WZ_Transcode_log::json_get_video_files().isEmpty());
        // Whatever the file held, the next write must give a working journal with this one entry.
        WZ_Transcode_log::json_add_video_file("/only.mp4", "f", "s", "1", "k", "");
        QCOMPARE(WZ_Transcode_log::json_get_video_files(), QStringList({"/only.mp4"}));
        // The name starts with a dot, so entryList() leaves it out unless QDir::Hidden is set.
        const QStringList aside = QDir(WZ_Transcode_log::transmission_dir())
                                      .entryList({".transmission_log.json.unreadable-*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(aside.size(), moved_aside ? 1 : 0);
        if (moved_aside) {
            QFile kept(WZ_Transcode_log::transmission_dir() + aside.first());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), contents);
        }
    }

    // A list element that is not a text reads as an empty name; forgetting that
    // name removes it, and the entry goes once nothing is left to send.
    void element_that_is_no_text()
    {
        const QByteArray bytes = R"({"/v/a.mp4": {"is_transcoding": 0, "server": "s", "port": "1",
            "transmission_key": "k", "datetime": "d", "transmission_waiting_list": [1, "/t/1.wzvideo"]}})";
        // Works on an object in memory, so neither the journal on disk nor the folder plays a part
        // here.
        TransmissionJournal journal(TransmissionJournal::parse(bytes).object());
        QCOMPARE(journal.waiting_list("/v/a.mp4"), QStringList({QString(), "/t/1.wzvideo"}));
        // The state is already 0, so the entry survives this removal only because the element 1,
        // read as an empty name, still counts as waiting.
        QVERIFY(journal.remove_file("/v/a.mp4", "/t/1.wzvideo"));
        QCOMPARE(journal.waiting_list("/v/a.mp4"), QStringList({QString()}));
        QVERIFY(journal.remove_file("/v/a.mp4", QString()));
        QVERIFY(!journal.contains("/v/a.mp4"));
    }

    // The code is kept as the favourites keep their passwords; a journal
    // written before with the code in clear reads as it did, and its next
    // save holds no code in clear, in any of its entries.
    void journal_keeps_the_code_ciphered_data()
    {
        QTest::addColumn<bool>("written_before");
        QTest::newRow("written now") << false;
        QTest::newRow("written before, code in clear") << true;
    }
    void journal_keeps_the_code_ciphered()
    {
        QFETCH(bool, written_before);
        const QString code = QStringLiteral("K7Q2X9ZP");
        const QStringList origins{"/v/a.mp4", "/v/b.mp4"};
        if (written_before) {
            QVERIFY(QDir().mkpath(WZ_Transcode_log::transmission_dir()));
            QFile f(WZ_Transcode_log::journal_path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Both entries hold the code in clear, and the second has no datetime. Only the first
            // is changed below, which shows whether a save also converts entries it was not asked
            // to touch.
            f.write(R"({"/v/a.mp4": {"is_transcoding": 1, "server": "srv", "port": "8443", "transmission_key": "K7Q2X9ZP",
                         "datetime": "d", "transmission_waiting_list": ["m1"]},
                         "/v/b.mp4": {"is_transcoding": 0, "server": "srv", "port": "8443", "transmission_key": "K7Q2X9ZP",
                         "transmission_waiting_list": ["m9"]}})");
            f.close();
            for (const QString &origin : origins)
                QCOMPARE(WZ_Transcode_log::json_get_transmission_parameters(origin).value("transmission_key"), code);
        } else {
            for (const QString &origin : origins)
                QVERIFY(WZ_Transcode_log::json_add_video_file(origin, "m1", "srv", "8443", code, "d"));
        }
        // Any write of the journal.
        QVERIFY(WZ_Transcode_log::json_add_video_file(origins.first(), "m2", "", "", "", ""));

        QFile f(WZ_Transcode_log::journal_path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Searches the raw file and not the parsed entries, so the code is found under whatever
        // key it might stand.
        QVERIFY2(!bytes.contains(code.toUtf8()), bytes.constData());
        for (const QString &origin : origins) {
            const QJsonObject e = entry(origin);
            // The clear key must be gone altogether, not just emptied; the ciphered value stands
            // under a key of its own and must decrypt to the same code.
            QVERIFY(!e.contains("transmission_key"));
            QCOMPARE(Settings::decrypt_value(e.value("transmission_key_cipher").toString()), code);
            const auto params = WZ_Transcode_log::json_get_transmission_parameters(origin);
            QCOMPARE(params.value("transmission_key"), code);
            QCOMPARE(params.value("server"), QStringLiteral("srv"));
            QCOMPARE(TransmissionJournal(WZ_Transcode_log::jsonObject().object()).stored_code(origin), code);
        }
        // Converting the code must not disturb the list: m1 was there before, in the file or from
        // the first add, and m2 came with the later write.
        QCOMPARE(WZ_Transcode_log::json_get_waiting_list(origins.first()), (QStringList{"m1", "m2"}));
        // A code changed for the origin replaces the one kept.
        QVERIFY(WZ_Transcode_log::json_add_video_file(origins.first(), "", "", "", "OTHER1", ""));
        QCOMPARE(WZ_Transcode_log::json_get_transmission_parameters(origins.first()).value("transmission_key"),
                 QStringLiteral("OTHER1"));
    }

    // Work begun in a destination folder named as before ends there; any
    // other work goes to the folder named now.
    void working_folder_data()
    {
        QTest::addColumn<QString>("held"); // "former", "now", "other code", "none"
        QTest::addColumn<bool>("former");
        QTest::newRow("a minute in the former folder") << "former" << true;
        QTest::newRow("a minute in the folder named now") << "now" << false;
        QTest::newRow("another code's former folder") << "other code" << false;
        QTest::newRow("nothing held") << "none" << false;
    }
    void working_folder()
    {
        QFETCH(QString, held);
        QFETCH(bool, former);
        const QString code = QStringLiteral("K7Q2X9ZP");
        // A path outside both destination folders is in every row, to show that it does not sway
        // the choice.
        QStringList files{"/elsewhere/clip.mp4"};
        if (held == "former")
            files << WZ_Transcode_log::former_destination_dir("srv", "8443", code) + "1_20240315_142600.wzvideo";
        else if (held == "now")
            files << WZ_Transcode_log::destination_dir("srv", "8443", code) + "1_20240315_142600.wzvideo";
        else if (held == "other code")
            files << WZ_Transcode_log::former_destination_dir("srv", "8443", "OTHER1") + "1_20240315_142600.wzvideo";
        // Only a held file under this code's own former folder selects that folder. The "other
        // code" row has a path of the same form but another code's digest, so it must not match.
        // The files are never created here: the paths alone decide.
        QCOMPARE(WZ_Transcode_log::working_dir("srv", "8443", code, files),
                 former ? WZ_Transcode_log::former_destination_dir("srv", "8443", code)
                        : WZ_Transcode_log::destination_dir("srv", "8443", code));
    }

    void text_log_format()
    {
        QTemporaryDir dir;
        // One folder is given with a trailing slash and one without; both lines must land in the
        // same file, the second after the first.
        WZ_Transcode_log::appendTextLog(dir.path() + "/", "first");
        WZ_Transcode_log::appendTextLog(dir.path(), "second");
        QFile f(dir.path() + "/wzlogfile.log");
        // Opened without QIODevice::Text, which would turn \r\n into \n on reading and hide the
        // line ending the pattern checks.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        static const QRegularExpression entry(
            QStringLiteral("^\\[\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\] first \r\n\n"
                           "\\[\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\] second \r\n\n$"));
        QVERIFY2(entry.match(text).hasMatch(), qPrintable(text));
    }

    void text_log_makes_its_folder()
    {
        // A transmission job whose destination no transcode has made yet.
        QDir(WZ_Transcode_log::transmission_dir()).removeRecursively();
        // This only builds the path; the folder is made by the log call that follows.
        const QString folder = WZ_Transcode_log::destination_dir("rec.example", "443", "CODE");
        WZ_Transcode_log::appendTextLog(folder, "Transmit video file :: x");
        QFile f(folder + "wzlogfile.log");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("] Transmit video file :: x \r\n\n"));
        // Both levels are new here, so the parent has to be as private as the destination folder
        // inside it.
        for (const QString &made : {folder, WZ_Transcode_log::transmission_dir()})
            QCOMPARE(QFileInfo(made).permissions() & 0x0077, QFileDevice::Permissions());
        // No folder given: nothing written, least of all at the root.
        const bool at_root = QFile::exists("/wzlogfile.log");
        WZ_Transcode_log::appendTextLog(QString(), "lost");
        // An empty folder name joined with "/wzlogfile.log" would point at the root. The file's
        // presence is compared before and after, as one might already be there.
        QCOMPARE(QFile::exists("/wzlogfile.log"), at_root);
    }

    void destination_folder_hides_the_code_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::newRow("plain") << "rec.example" << "443";
        // Server and port contain slashes and "..", which would lead out of the transmission
        // folder if they were put into the path unchanged.
        QTest::newRow("traversal") << "../../etc" << "1/../x";
    }
    void destination_folder_hides_the_code()
    {
        QFETCH(QString, server);
        QFETCH(QString, port);
        const QString code = QStringLiteral("SECRETCODE9");
        const QString dir = WZ_Transcode_log::destination_dir(server, port, code);
        QVERIFY(!dir.contains(code));
        QVERIFY(dir.startsWith(WZ_Transcode_log::transmission_dir()));
        // Cuts off the parent path and the closing slash, leaving just the destination folder's
        // own name.
        const QString name = dir.mid(WZ_Transcode_log::transmission_dir().size()).chopped(1);
        QVERIFY2(!name.contains('/') && name != ".." && name != ".", qPrintable(name));
        // cleanPath() resolves any ".." and section() then drops the added x. A path such as
        // /t/a/../b/ would come back as /t/b/ and differ, so equality shows that nothing was there
        // to resolve.
        QCOMPARE(QDir::cleanPath(dir + "x").section('/', 0, -2) + "/", dir);
        QVERIFY(dir != WZ_Transcode_log::destination_dir(server, port, "OTHER"));
        // Named as before (16 hexadecimal digits), but not by the code's bare
        // digest, from which a short code is found again offline.
        static const QRegularExpression shape(QStringLiteral("^[^/]+_[^/_]+_[0-9a-f]{16}$"));
        QVERIFY2(shape.match(name).hasMatch(), qPrintable(name));
        const QByteArray bare = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex();
        QVERIFY2(!name.endsWith(QString::fromLatin1(bare.left(16))), qPrintable(name));
        // 17 is the 16 digits plus the closing slash. Both names share everything before the
        // digits, and the former one ends in the first 16 digits of the code's plain SHA-256.
        QCOMPARE(WZ_Transcode_log::former_destination_dir(server, port, code),
                 dir.left(dir.size() - 17) + QString::fromLatin1(bare.left(16)) + "/");
        QCOMPARE(WZ_Transcode_log::mask("a/" + code + "/b", code), QStringLiteral("a/***/b"));
    }
};

// Runs the tests with a QCoreApplication, so no display or platform plugin is needed.
QTEST_GUILESS_MAIN(TstTranscodeLog)
#include "tst_transcode_log.moc"
