#include "http_singleton.h"
#include "rawresponder.h"
#include "routeentry.h"
#include "scan.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <numeric>
#include <vector>

namespace {
QStringList g_messages;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

QHostAddress loopback(int third, int fourth)
{
    return QHostAddress(QStringLiteral("127.0.%1.%2").arg(third).arg(fourth));
}

// Everything a scan says, in order, with the time since the recorder was made.
struct Event
{
    enum Kind { Range, Hit, Progress, Finish } kind;
    QString ip;
    int current = 0;
    int total = 0;
    qint64 elapsed = 0;
};

class Recorder
{
public:
    explicit Recorder(Scan *scan)
    {
        clock.start();
        QObject::connect(scan, &Scan::scanRange, scan, [this](int count, Scan::RangeMode mode) {
            events.push_back({Event::Range, QString(), count, int(mode), clock.elapsed()});
        });
        QObject::connect(scan, &Scan::emit_ip, scan, [this](const QString &ip, const QString &port) {
            ports << port;
            events.push_back({Event::Hit, ip, 0, 0, clock.elapsed()});
        });
        QObject::connect(scan, &Scan::progress, scan, [this, scan](int current, int total, const QString &ip) {
            maxInFlight = qMax(maxInFlight, scan->probes_in_flight());
            events.push_back({Event::Progress, ip, current, total, clock.elapsed()});
        });
        QObject::connect(scan, &Scan::finish, scan, [this] {
            events.push_back({Event::Finish, QString(), 0, 0, clock.elapsed()});
        });
    }

    int count(Event::Kind kind) const
    {
        return int(std::count_if(events.cbegin(), events.cend(), [kind](const Event &e) { return e.kind == kind; }));
    }
    int indexOf(Event::Kind kind, const QString &ip) const
    {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].kind == kind && events[i].ip == ip)
                return int(i);
        return -1;
    }
    QStringList hits() const
    {
        QStringList out;
        for (const Event &e : events)
            if (e.kind == Event::Hit)
                out << e.ip;
        return out;
    }
    bool finished() const { return count(Event::Finish) > 0; }

    QElapsedTimer clock;
    std::vector<Event> events;
    QStringList ports;
    int maxInFlight = 0;
};

const QByteArray kExpectedRequest = "POST /bin/wzservercheck.php HTTP/1.0\r\n"
                                    "Host: 127.0.0.2\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\n"
                                    "Content-Length: 15\r\n"
                                    "\r\n"
                                    "wzctrl=apicheck";
} // namespace

class TestScan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void range_data();
    void range();
    void badAddress_data();
    void badAddress();
    void loopbackGuard();

    void answers();
    void windowCeiling();
    void manyHosts();
    void stopDuringScan();
    void stopFromOwnSignals();

    void routeTable();
    void routeTableMissing();
    void routeTableReadWhole();

private:
    std::vector<std::unique_ptr<RawResponder>> m_answering; // 127.0.0.2 .. 127.0.0.8
    std::vector<std::unique_ptr<RawResponder>> m_mute;      // 127.0.1.1 .. 127.0.1.30
    int m_muteOpen = 0;
    int m_muteMax = 0;
};

void TestScan::initTestCase()
{
    Http_singleton::instance()->set_log_level(1);
    qInstallMessageHandler(collect);
    Scan::set_loopback_only(true);

    QSslCertificate certificate;
    QSslKey key;
    QString error;
    QVERIFY2(RawResponder::identity(&certificate, &key, &error), qPrintable(error));

    const RawResponder::Behaviour answering[] = {
        RawResponder::Ok200,  RawResponder::NotFound404, RawResponder::SplitFirstLine, RawResponder::Silence,
        RawResponder::Mute,   RawResponder::EndlessStream, RawResponder::Ok200NoLineEnd,
    };
    int host = 2;
    for (RawResponder::Behaviour b : answering) {
        auto responder = std::make_unique<RawResponder>(b);
        QVERIFY2(responder->listenOn(loopback(0, host)), qPrintable(responder->failure()));
        m_answering.push_back(std::move(responder));
        ++host;
    }
    for (int i = 1; i <= 30; ++i) {
        auto responder = std::make_unique<RawResponder>(RawResponder::Mute);
        responder->shareCounter(&m_muteOpen, &m_muteMax);
        QVERIFY2(responder->listenOn(loopback(1, i)), qPrintable(responder->failure()));
        m_mute.push_back(std::move(responder));
    }
}

void TestScan::init()
{
    g_messages.clear();
}

void TestScan::cleanupTestCase()
{
    qInstallMessageHandler(nullptr);
}

void TestScan::range_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<bool>("routed");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("logEnd");

    QTest::newRow("/24 local") << "192.168.1.57" << 24 << false << "192.168.1.1" << "192.168.1.254" << 254
                               << int(Scan::Exact) << " (/24)";
    QTest::newRow("/31 pair") << "10.0.0.5" << 31 << false << "10.0.0.4" << "10.0.0.5" << 2 << int(Scan::Exact)
                              << " (/31)";
    QTest::newRow("/30") << "10.0.0.5" << 30 << false << "10.0.0.5" << "10.0.0.6" << 2 << int(Scan::Exact)
                         << " (/30)";
    QTest::newRow("/32") << "10.1.2.3" << 32 << false << "10.1.2.1" << "10.1.2.254" << 254 << int(Scan::HostMask)
                         << " (/24, plage ajustée)";
    QTest::newRow("-1") << "10.1.2.3" << -1 << false << "10.1.2.1" << "10.1.2.254" << 254
                        << int(Scan::UndeterminedMask) << " (/24, plage ajustée)";
    QTest::newRow("33") << "10.1.2.3" << 33 << true << "10.1.2.1" << "10.1.2.254" << 254
                        << int(Scan::UndeterminedMask) << " (/24, plage ajustée)";
    QTest::newRow("/22 local") << "172.16.5.9" << 22 << false << "172.16.4.1" << "172.16.7.254" << 1022
                               << int(Scan::Exact) << " (/22)";
    QTest::newRow("/22 routed") << "172.16.5.9" << 22 << true << "172.16.5.1" << "172.16.5.254" << 254
                                << int(Scan::TooLarge) << " (/22, plage ajustée)";
    QTest::newRow("/21 local") << "172.16.5.9" << 21 << false << "172.16.5.1" << "172.16.5.254" << 254
                               << int(Scan::TooLarge) << " (/21, plage ajustée)";
    QTest::newRow("/0") << "10.9.8.7" << 0 << false << "10.9.8.1" << "10.9.8.254" << 254 << int(Scan::TooLarge)
                        << " (/0, plage ajustée)";
    QTest::newRow("/24 routed fits") << "10.8.0.0" << 24 << true << "10.8.0.1" << "10.8.0.254" << 254
                                     << int(Scan::Exact) << " (/24)";
    QTest::newRow("top of the space") << "255.255.255.250" << 30 << false << "255.255.255.249"
                                      << "255.255.255.250" << 2 << int(Scan::Exact) << " (/30)";
}

void TestScan::range()
{
    QFETCH(QString, address);
    QFETCH(int, prefix);
    QFETCH(bool, routed);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, total);
    QFETCH(int, mode);
    QFETCH(QString, logEnd);

    Scan scan(address, prefix, routed);
    QCOMPARE(QHostAddress(quint32(scan.next_address())).toString(), first);
    QCOMPARE(QHostAddress(scan.last_address()).toString(), last);
    QCOMPARE(scan.total(), total);
    QCOMPARE(int(scan.mode()), mode);
    QCOMPARE(scan.connect_timeout(), routed ? 1500 : 400);
    QCOMPARE(scan.reply_timeout(), routed ? 8000 : 3000);

    const QString line = QStringLiteral("Scanner :: parsed + ") + first + QStringLiteral(" -> ") + last + logEnd;
    QVERIFY2(!g_messages.filter(line).isEmpty(), qPrintable(g_messages.join('\n')));

    // Nothing is probed: stopped before the event loop runs the first fill.
    QSignalSpy range(&scan, &Scan::scanRange);
    QSignalSpy progress(&scan, &Scan::progress);
    QSignalSpy finish(&scan, &Scan::finish);
    scan.stop();
    QCOMPARE(finish.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(range.count(), 1);
    QCOMPARE(range.at(0).at(0).toInt(), total);
    QCOMPARE(int(range.at(0).at(1).value<Scan::RangeMode>()), mode);
    QCOMPARE(progress.count(), 0);
    QVERIFY(scan.findChildren<QSslSocket *>().isEmpty());
    QCOMPARE(finish.count(), 1);
}

void TestScan::badAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("octet over 255") << "300.1.1.1";
    QTest::newRow("IPv6") << "::1";
    QTest::newRow("name") << "localhost";
}

void TestScan::badAddress()
{
    QFETCH(QString, address);
    Scan scan(address, 24, false);
    Recorder rec(&scan);
    QVERIFY(!rec.finished()); // delivered through the event loop
    QTRY_VERIFY(rec.finished());
    QCoreApplication::processEvents();
    QCOMPARE(rec.events.size(), size_t(1));
    QVERIFY(!scan.is_running());
}

void TestScan::loopbackGuard()
{
    Scan scan(QStringLiteral("10.0.0.4"), 30, false);
    Recorder rec(&scan);
    int sockets = 0;
    connect(&scan, &Scan::progress, this, [&] { sockets += scan.findChildren<QSslSocket *>().size(); });
    QTRY_VERIFY(rec.finished());
    QCOMPARE(rec.count(Event::Progress), 2);
    QCOMPARE(sockets, 0);
    QVERIFY(scan.findChildren<QSslSocket *>().isEmpty());
}

// 127.0.0.0/28 with canned answers on .2 to .8; the other hosts refuse.
void TestScan::answers()
{
    Scan scan(QStringLiteral("127.0.0.9"), 28, false);
    Recorder rec(&scan);
    QTRY_VERIFY_WITH_TIMEOUT(rec.finished(), 15000);
    QCoreApplication::processEvents();

    QCOMPARE(rec.events.front().kind, Event::Range);
    QCOMPARE(rec.events.front().current, 14);
    QCOMPARE(rec.events.front().total, int(Scan::Exact));
    QCOMPARE(rec.events.back().kind, Event::Finish);
    QCOMPARE(rec.count(Event::Finish), 1);

    // 200 and the first line split over two reads are hits; 404, silence, a mute
    // handshake, an endless line and a 200 without its line end are not.
    QStringList hits = rec.hits();
    hits.sort();
    QCOMPARE(hits, (QStringList{"127.0.0.2", "127.0.0.4"}));
    QCOMPARE(rec.ports, (QStringList{"443", "443"}));
    for (const QString &ip : hits) {
        QVERIFY(rec.indexOf(Event::Hit, ip) < rec.indexOf(Event::Progress, ip));
        QVERIFY(!g_messages.filter(QStringLiteral("Connect ssl:: emit isConnected ") + ip).isEmpty());
    }

    // Progress: one per host, counting up to the total.
    QSet<QString> ended;
    int expected = 1;
    for (const Event &e : rec.events) {
        if (e.kind != Event::Progress)
            continue;
        QCOMPARE(e.current, expected++);
        QCOMPARE(e.total, 14);
        ended.insert(e.ip);
    }
    QCOMPARE(ended.size(), 14);

    // What each host cost.
    auto endedAt = [&rec](const QString &ip) { return rec.events[rec.indexOf(Event::Progress, ip)].elapsed; };
    QVERIFY2(endedAt("127.0.0.3") < 1500, "a 404 is decided at its first line");
    QVERIFY2(endedAt("127.0.0.5") >= 2800, "silence after the handshake waits for the reply time-out");
    QVERIFY2(endedAt("127.0.0.6") >= 300 && endedAt("127.0.0.6") < 2800, "a mute host costs the connect time-out");
    QVERIFY2(endedAt("127.0.0.7") < 1500, "an endless answer is cut after a few KiB");

    // The request is the bare check: no key, no login, no client certificate.
    for (const auto &responder : m_answering) {
        if (responder->behaviour() == RawResponder::Mute)
            continue;
        QCOMPARE(responder->connectionCount(), 1);
        QVERIFY(!responder->peerPresentedCertificate());
        const QList<QByteArray> requests = responder->requests();
        QCOMPARE(requests.size(), 1);
        QByteArray expectedRequest = kExpectedRequest;
        expectedRequest.replace("127.0.0.2", responder->serverAddress().toString().toLatin1());
        QCOMPARE(requests.first(), expectedRequest);
    }

    // Every socket is closed and deleted.
    QTRY_VERIFY(std::all_of(m_answering.cbegin(), m_answering.cend(),
                            [](const auto &r) { return r->openConnections() == 0; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(scan.findChildren<QSslSocket *>().isEmpty());
}

// 30 mute hosts hold their probes for the whole connect time-out: exactly 24 start.
void TestScan::windowCeiling()
{
    m_muteMax = 0;
    const int before = std::accumulate(m_mute.cbegin(), m_mute.cend(), 0,
                                       [](int n, const auto &r) { return n + r->connectionCount(); });
    Scan scan(QStringLiteral("127.0.1.0"), 27, false);
    scan.set_timeouts(2500, 2500);
    Recorder rec(&scan);

    auto accepted = [&] {
        return std::accumulate(m_mute.cbegin(), m_mute.cend(), 0,
                               [](int n, const auto &r) { return n + r->connectionCount(); })
               - before;
    };
    QTRY_COMPARE_WITH_TIMEOUT(accepted(), 24, 1500);
    QTest::qWait(200);
    QCOMPARE(accepted(), 24);
    QCOMPARE(scan.probes_in_flight(), 24);
    QCOMPARE(scan.findChildren<QSslSocket *>().size(), 24);
    QCOMPARE(rec.count(Event::Progress), 0);

    QTRY_VERIFY_WITH_TIMEOUT(rec.finished(), 15000);
    QCOMPARE(accepted(), 30);
    QCOMPARE(rec.count(Event::Progress), 30);
    QVERIFY(rec.maxInFlight <= 24);
    QVERIFY(m_muteMax <= 25); // server side may see one close late
    QTRY_COMPARE(m_muteOpen, 0);
}

// 510 refusing hosts: many waves, progress one by one up to the total.
void TestScan::manyHosts()
{
    Scan scan(QStringLiteral("127.0.4.77"), 23, false);
    Recorder rec(&scan);
    int maxSockets = 0;
    connect(&scan, &Scan::progress, this,
            [&] { maxSockets = qMax(maxSockets, int(scan.findChildren<QSslSocket *>().size())); });
    QTRY_VERIFY_WITH_TIMEOUT(rec.finished(), 30000);
    QCOMPARE(scan.total(), 510);
    QCOMPARE(rec.count(Event::Progress), 510);
    int expected = 1;
    for (const Event &e : rec.events)
        if (e.kind == Event::Progress)
            QCOMPARE(e.current, expected++);
    QVERIFY(rec.maxInFlight < 24);
    QVERIFY2(maxSockets <= 24, qPrintable(QString::number(maxSockets)));
    QVERIFY(rec.hits().isEmpty());
}

void TestScan::stopDuringScan()
{
    Scan scan(QStringLiteral("127.0.1.0"), 27, false);
    scan.set_timeouts(5000, 5000);
    Recorder rec(&scan);
    QTRY_COMPARE(scan.probes_in_flight(), 24);
    QTest::qWait(100);

    scan.stop();
    QCOMPARE(rec.count(Event::Finish), 1);
    QCOMPARE(scan.probes_in_flight(), 0);
    QVERIFY(!scan.is_running());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(scan.findChildren<QSslSocket *>().isEmpty());
    QTRY_COMPARE(m_muteOpen, 0);

    QTest::qWait(300);
    scan.stop();
    QCOMPARE(rec.count(Event::Finish), 1);
    QCOMPARE(rec.count(Event::Progress), 0);
}

// The owner may stop the scan from inside any of its signals.
void TestScan::stopFromOwnSignals()
{
    for (const char *signalName : {"emit_ip", "progress"}) {
        Scan scan(QStringLiteral("127.0.0.0"), 30, false); // 127.0.0.1 refuses, 127.0.0.2 answers 200
        Recorder rec(&scan);
        const bool onHit = qstrcmp(signalName, "emit_ip") == 0;
        if (onHit)
            connect(&scan, &Scan::emit_ip, &scan, [&scan] { scan.stop(); });
        else
            connect(&scan, &Scan::progress, &scan, [&scan] { scan.stop(); });
        QTRY_VERIFY_WITH_TIMEOUT(rec.finished(), 5000);
        QTest::qWait(100);
        QCOMPARE(rec.count(Event::Finish), 1);
        QCOMPARE(rec.events.back().kind, Event::Finish);
        QCOMPARE(scan.probes_in_flight(), 0);
        if (onHit)
            QCOMPARE(rec.hits(), QStringList{"127.0.0.2"});
        else
            QCOMPARE(rec.count(Event::Progress), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(scan.findChildren<QSslSocket *>().isEmpty());
    }
}

namespace {
const char kRouteFixture[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
    "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
    "eth0\t0002A8C0\t00000000\t0000\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
    "eth0\t0003A8C0\t00000000\t0001\t0\t0\t100\t00FF00FF\t0\t0\t0\n"
    "tun0\t0000080A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "wlan0\t0000080A\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
    "\n"
    "lo\t0000007F\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "eth1\t0003FEA9\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "eth1\t000000E0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "eth0\t00000000\n"
    "eth0\tZZZZ0000\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "eth0\t0000020A\t0101A8C0\t0003\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "  eth0   0000010A   0101A8C0   0003 0 0 0   C0FFFFFF 0 0 0  \n"
    "eth0\t0000010A\t0101A8C0\t0003\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
    "eth2\t0501A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";

quint32 ip(const char *text)
{
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}
} // namespace

void TestScan::routeTable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("route"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kRouteFixture);
    file.close();
    set_route_table_path(path);

    const QList<RouteEntry> table = read_route_table();
    const QList<RouteEntry> expectedTable = {
        {ip("0.0.0.0"), 0, "eth0"},        {ip("192.168.1.0"), 24, "eth0"}, {ip("10.8.0.0"), 24, "tun0"},
        {ip("10.8.0.0"), 24, "wlan0"},     {ip("127.0.0.0"), 24, "lo"},     {ip("169.254.3.0"), 24, "eth1"},
        {ip("224.0.0.0"), 24, "eth1"},     {ip("10.2.0.0"), 24, "eth0"},    {ip("10.1.0.0"), 26, "eth0"},
        {ip("10.1.0.0"), 24, "eth0"},      {ip("192.168.0.0"), 16, "eth0"}, {ip("192.168.1.0"), 24, "eth2"},
    };
    QCOMPARE(table, expectedTable);

    const QList<RouteEntry> routed = routed_networks();
    const QList<RouteEntry> expectedRouted = {
        {ip("10.1.0.0"), 24, "eth0"}, {ip("10.1.0.0"), 26, "eth0"},   {ip("10.2.0.0"), 24, "eth0"},
        {ip("10.8.0.0"), 24, "tun0"}, {ip("192.168.1.0"), 24, "eth0"},
    };
    QCOMPARE(routed, expectedRouted);
    set_route_table_path(QString());
    QCOMPARE(route_table_path(), QStringLiteral("/proc/net/route"));
}

void TestScan::routeTableMissing()
{
    QTemporaryDir dir;
    set_route_table_path(dir.filePath(QStringLiteral("absent")));
    QVERIFY(read_route_table().isEmpty());
    QVERIFY(routed_networks().isEmpty());
    set_route_table_path(QString());
}

// The real table reads whole, line for line, whatever its length.
void TestScan::routeTableReadWhole()
{
    QFile proc(QStringLiteral("/proc/net/route"));
    if (!proc.open(QIODevice::ReadOnly | QIODevice::Text))
        QSKIP("no /proc/net/route here");
    int routesUp = 0;
    proc.readLine();
    while (true) {
        const QByteArray line = proc.readLine();
        if (line.isEmpty())
            break;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        if (fields.size() >= 8 && (fields.at(3).toUInt(&ok, 16) & 1u) && ok)
            ++routesUp;
    }
    QCOMPARE(read_route_table().size(), routesUp);

    // A long fixture, past any page size.
    QByteArray text = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    for (int i = 0; i < 200; ++i)
        text += "eth0\t" + QByteArray::number(quint32(i) << 16 | 10u, 16).toUpper().rightJustified(8, '0')
                + "\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("route")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    set_route_table_path(file.fileName());
    const QList<RouteEntry> table = read_route_table();
    set_route_table_path(QString());
    QCOMPARE(table.size(), 200);
    QCOMPARE(table.last().network, ip("10.0.199.0"));
    QCOMPARE(parse_route_table(text), table);
}

QTEST_GUILESS_MAIN(TestScan)
#include "tst_scan.moc"
