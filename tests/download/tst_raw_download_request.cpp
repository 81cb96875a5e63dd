/*
 * Builds request addresses, checks day names, list entries and system ids, and formats sizes,
 * rates and times left, comparing each result with a fixed text. Nothing is sent: the addresses
 * are compared in encoded form and then parsed again, to show that the value put in is the value a
 * server reads. The checks on days, entries and ids guard what may go into an address or a local
 * path. The slots share no state, so they can run in any order, each fed by its own table where it
 * has one.
 */
#include "rawdownloadrequest.h"
#include "rawdownloadtexts.h"

#include <QUrlQuery>
#include <QtTest>

// The requests of the raw download and the texts of its bars and day table.
class tst_RawDownloadRequest : public QObject
{
    Q_OBJECT

private slots:
    void requests_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("vpn");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind"); // 0 days, 1 files, 2 file
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString base = "http://127.0.0.1:8080";
        // The key comes before the fixed parameters, and the order counts here because whole
        // addresses are compared as text.
        QTest::newRow("days") << base << false << "K1" << 0 << "" << base + "/cgi-bin/wzapictrl?key=K1&wzctrl=wzdownload&datatype=evideorec";
        QTest::newRow("files") << base << false << "K1" << 1 << "2024-03-05"
                               << base + "/cgi-bin/wzapictrl?key=K1&wzctrl=wzdownload&datatype=evideorecfiles&dataday=2024-03-05";
        QTest::newRow("file") << base << false << "K1" << 2 << "2024-03-05/1_20240305_143012.wzvideo"
                              << base + "/cgi-bin/wzdownload?key=K1&idfile=evideorec/2024-03-05/1_20240305_143012.wzvideo";
        // With the VPN flag set and no domain, the domain parameter is still there, empty and
        // ahead of the key.
        QTest::newRow("vpn days") << base << true << "K1" << 0 << ""
                                  << base + "/cgi-bin/wzapictrl?wzvpndomain=&key=K1&wzctrl=wzdownload&datatype=evideorec";
        QTest::newRow("vpn file") << base << true << "K1" << 2 << "a.wz" << base + "/cgi-bin/wzdownload?wzvpndomain=&key=K1&idfile=evideorec/a.wz";
        // Values never add a parameter nor lose a character.
        QTest::newRow("key with delimiters") << base << false << "a&b=c+d%e#f" << 0 << ""
                                             << base + "/cgi-bin/wzapictrl?key=a%26b%3Dc%2Bd%25e%23f&wzctrl=wzdownload&datatype=evideorec";
        // The ampersand inside the day becomes %26, so the server sees one odd day and not a
        // second datatype that could override the first.
        QTest::newRow("day with a parameter") << base << false << "K" << 1 << "2024-03-05&datatype=evideorec"
                                              << base + "/cgi-bin/wzapictrl?key=K&wzctrl=wzdownload&datatype=evideorecfiles&dataday=2024-03-05%26datatype%3Devideorec";
        // Slashes in the entry stay as they are, but the plus must become %2B, since many servers
        // read a bare plus in a query as a blank.
        QTest::newRow("entry with blanks and plus") << base << false << "K" << 2 << "d/a b+c.wz"
                                                    << base + "/cgi-bin/wzdownload?key=K&idfile=evideorec/d/a%20b%2Bc.wz";
        // The base address may end with "/": one "/" before the path all the same.
        QTest::newRow("base with a slash") << base + "/" << false << "K1" << 0 << ""
                                           << base + "/cgi-bin/wzapictrl?key=K1&wzctrl=wzdownload&datatype=evideorec";
        QTest::newRow("base with slashes") << base + "//" << false << "K1" << 2 << "a.wz"
                                           << base + "/cgi-bin/wzdownload?key=K1&idfile=evideorec/a.wz";
    }
    void requests()
    {
        QFETCH(QString, server);
        QFETCH(bool, vpn);
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const RawDownloadRequest request(server, key, vpn, QString());
        const QUrl url = kind == 0 ? request.days() : kind == 1 ? request.files(value) : request.file(value);
        // The encoded form is asked for because the default text of a QUrl decodes some characters
        // and would hide a missing escape.
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        // What a server decodes is what went in.
        const QUrlQuery query(url);
        // Full decoding is the opposite check to the one above: the key a&b=c+d%e#f has to come
        // back whole, not cut at its ampersand or hash.
        QCOMPARE(query.queryItemValue("key", QUrl::FullyDecoded), key);
        if (kind == 1)
            QCOMPARE(query.queryItemValue("dataday", QUrl::FullyDecoded), value);
        // The caller passes the entry alone; file() puts the evideorec/ folder in front of it.
        if (kind == 2)
            QCOMPARE(query.queryItemValue("idfile", QUrl::FullyDecoded), "evideorec/" + value);
    }

    void vpnDomainChoosesTheVpnForm()
    {
        // The VPN flag is false here, so a domain that is not empty is enough to choose the VPN
        // form, and its ampersand is escaped like any other value.
        const RawDownloadRequest request("http://h", "K", false, "dom&x");
        QCOMPARE(request.days().query(QUrl::FullyEncoded), QString("wzvpndomain=dom%26x&key=K&wzctrl=wzdownload&datatype=evideorec"));
    }

    void days_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("valid");
        QTest::newRow("day") << "2024-03-05" << true;
        QTest::newRow("leap day") << "2024-02-29" << true;
        // The digits have the right shape, but 2023 has no 29 February: the day must exist in the
        // calendar as well as match the pattern.
        QTest::newRow("no leap day") << "2023-02-29" << false;
        QTest::newRow("month 13") << "2024-13-01" << false;
        // Month and day need their leading zero, so one day has one spelling only.
        QTest::newRow("short") << "2024-3-5" << false;
        QTest::newRow("parameter") << "2024-03-05&x=1" << false;
        QTest::newRow("path") << "../2024-03-05" << false;
        QTest::newRow("empty") << "" << false;
    }
    void days()
    {
        QFETCH(QString, day);
        QFETCH(bool, valid);
        QCOMPARE(RawDownloadRequest::is_day(day), valid);
    }

    void entries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("kept");
        QTest::newRow("name") << "a.wzvideo" << true;
        QTest::newRow("in the day") << "2024-03-05/143000/a.wzvideo" << true;
        // Two dots are refused only as a whole path component, not inside a name.
        QTest::newRow("dots in a name") << "a..b.wzvideo" << true;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("parent") << "../a.wzvideo" << false;
        // Going up is refused wherever it stands in the path, even after a valid day folder.
        QTest::newRow("parent inside") << "2024-03-05/../../a" << false;
        QTest::newRow("dot") << "./a" << false;
        QTest::newRow("empty component") << "2024-03-05//a" << false;
        QTest::newRow("trailing slash") << "2024-03-05/" << false;
        // A backslash is refused on every platform, as it separates folders on Windows.
        QTest::newRow("backslash") << "..\\a" << false;
        QTest::newRow("empty") << "" << false;
    }
    void entries()
    {
        QFETCH(QString, entry);
        QFETCH(bool, kept);
        const QString folder = "/tmp/target";
        const QString path = RawDownloadRequest::target_path(folder, entry);
        // An empty path is the sign of refusal, so callers must test for it before they write.
        QCOMPARE(!path.isEmpty(), kept);
        if (kept)
            QCOMPARE(path, folder + "/" + entry);
        // Without a target folder even a good entry is refused; joined to an empty folder it would
        // become /a.wzvideo, at the root of the disk.
        QVERIFY(RawDownloadRequest::target_path(QString(), "a.wzvideo").isEmpty());
    }

    void systemIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "SYS-0042_a.b" << true;
        QTest::newRow("leading dot") << ".hidden" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("blank") << "a b" << false;
        QTest::newRow("empty") << "" << false;
        // Letters outside ASCII are refused, although QChar would count them as letters.
        QTest::newRow("accent") << "é" << false;
    }
    void systemIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, safe);
        QCOMPARE(RawDownloadRequest::is_safe_system_id(id), safe);
    }

    void daySizes_data()
    {
        QTest::addColumn<QString>("size"); // KiB
        QTest::addColumn<QString>("text");
        // No size, zero, a negative size and text that is no number all give the same string,
        // which ends in a blank and has no unit.
        QTest::newRow("none") << "" << "0,0 ";
        QTest::newRow("zero") << "0" << "0,0 ";
        QTest::newRow("negative") << "-5" << "0,0 ";
        QTest::newRow("not a number") << "12a" << "0,0 ";
        QTest::newRow("half a megabyte") << "512" << "0,50 MB";
        QTest::newRow("one megabyte") << "1024" << "1,00 MB";
        QTest::newRow("1.5 MB") << "1536" << "1,50 MB";
        // The value is cut, not rounded: 1048575 / 1024 is 1023.999, shown as 1023,99, so the
        // megabyte form never reads 1024,00.
        QTest::newRow("just below a gigabyte") << "1048575" << "1023,99 MB";
        QTest::newRow("one gigabyte") << "1048576" << "1,00 GB";
        QTest::newRow("2.25 GB") << "2359296" << "2,25 GB";
        QTest::newRow("largest int") << "2147483647" << "2047,99 GB";
        // One more than the largest int no longer reads as a number and falls back to the zero
        // text instead of wrapping to a negative size.
        QTest::newRow("beyond int") << "2147483648" << "0,0 ";
        QTest::newRow("beyond 64 bits") << "99999999999999999999999" << "0,0 ";
    }
    void daySizes()
    {
        QFETCH(QString, size);
        QFETCH(QString, text);
        QCOMPARE(RawDownloadTexts::day_size_text(size), text);
    }

    void rates_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes") << 1023 << "(1023 bytes/sec)";
        QTest::newRow("kilobytes") << 1024 << "(1 kB/sec)";
        // Whole division again cuts: 1048575 / 1024 gives 1023, and the next unit starts at
        // exactly 1048576.
        QTest::newRow("just below a megabyte") << 1048575 << "(1023 kB/sec)";
        QTest::newRow("megabyte") << 1048576 << "(1 MB/sec)";
    }
    void rates()
    {
        QFETCH(int, rate);
        QFETCH(QString, text);
        QCOMPARE(RawDownloadTexts::rate_text(rate), text);
    }

    void estimates_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("text");
        // The size is in KiB and the rate in bytes: 500 / 1024 is 0 in integers, so 1 is used as
        // divisor and 60 / 1 leaves 60 seconds. Exactly 60 is still shown as seconds; the minute
        // form starts at 61.
        QTest::newRow("slow rate divides by one") << "60" << 500 << "0 mn 60 sec";
        QTest::newRow("61 seconds") << "61" << 1024 << "1 mn 1 sec";
        QTest::newRow("one hour") << "3600" << 1024 << "60 mn 0 sec";
        QTest::newRow("3659 seconds") << "3659" << 1024 << "60 mn 59 sec";
        // Hours appear once the minutes pass 60: 3660 seconds are 61 minutes, shown as one hour
        // and one minute, while 3659 seconds stay at 60 minutes and 59 seconds.
        QTest::newRow("3660 seconds") << "3660" << 1024 << "1 heures 1 mn 0 sec";
        // The rate is 2 KiB a second, so 7200 / 2 gives 3600 seconds, the same text as one hour at
        // 1024.
        QTest::newRow("faster rate") << "7200" << 2048 << "60 mn 0 sec";
        QTest::newRow("no number") << "" << 1024 << "0 mn 0 sec";
        QTest::newRow("beyond int") << "2147483648" << 1024 << "0 mn 0 sec";
    }
    void estimates()
    {
        QFETCH(QString, size);
        QFETCH(int, rate);
        QFETCH(QString, text);
        QCOMPARE(RawDownloadTexts::estimate_text(size, rate), text);
    }

    void progressText()
    {
        // The time left and the speed arrive as finished texts and are only placed in the
        // sentence.
        QCOMPARE(RawDownloadTexts::progress_text("2024-03-05", 1, 3, "0 min 0 sec", "0 kb/s"),
                 QString("[2024-03-05] - Fichiers 1 sur 3. 0 min 0 sec restant 0 kb/s"));
    }
};

// No application object is made, so code added here must not need an event loop.
QTEST_APPLESS_MAIN(tst_RawDownloadRequest)
#include "tst_raw_download_request.moc"
