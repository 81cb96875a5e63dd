#include "http_singleton.h"
#include "rawresponder.h"
#include "routeentry.h"
#include "scan.h"
#include "scanwidget.h"

#include <QComboBox>
#include <QDir>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

Q_DECLARE_METATYPE(ScanInterface)

namespace {
QStringList g_messages;
QList<ScanInterface> g_interfaces;
QHash<QString, QString> g_names;
QStringList g_lookedUp;
int g_next_lookup = 900000;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

ScanInterface iface(const QString &name, const QString &hw, const QList<QPair<QString, int>> &entries,
                    QNetworkInterface::InterfaceFlags flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning,
                    const QString &human = QString())
{
    ScanInterface i;
    i.name = name;
    i.humanReadableName = human.isEmpty() ? name : human;
    i.flags = flags;
    i.hardwareAddress = hw;
    for (const auto &e : entries) {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress(e.first));
        entry.setPrefixLength(e.second);
        i.addressEntries << entry;
    }
    return i;
}

// One line of /proc/net/route for network/prefix on an interface.
QByteArray routeLine(const char *name, const char *network, int prefix)
{
    auto reversed = [](quint32 v) {
        return QByteArray::number(((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24), 16)
            .toUpper()
            .rightJustified(8, '0');
    };
    const quint32 mask = prefix == 0 ? 0u : 0xFFFFFFFFu << (32 - prefix);
    return QByteArray(name) + '\t' + reversed(QHostAddress(QString::fromLatin1(network)).toIPv4Address()) + '\t'
           + "00000000\t0001\t0\t0\t0\t" + reversed(mask) + "\t0\t0\t0\n";
}

QStringList itemTexts(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

const char kEth0[] = "aa:bb:cc:dd:ee:01";
} // namespace

class TestScanWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void picker_data();
    void picker();
    void pickerData();
    void noUsableChoice();
    void parseNetwork_data();
    void parseNetwork();
    void typedNetworkAvailability_data();
    void typedNetworkAvailability();

    void scanFindsLoopbackServers();
    void cancel_data();
    void cancel();
    void doubleClickWhileScanning();
    void finishedWithoutServers_data();
    void finishedWithoutServers();
    void interfaceWithHostMask();
    void closeWhileScanning();
    void closeButton();
    void popupOpensBelow();

private:
    void setRoutes(const QByteArray &lines);
    QComboBox *picker(ScanWidget &w) { return w.findChild<QComboBox *>(QStringLiteral("interfacePicker")); }
    QLineEdit *field(ScanWidget &w) { return w.findChild<QLineEdit *>(QStringLiteral("networkField")); }
    QPushButton *button(ScanWidget &w, const char *name) { return w.findChild<QPushButton *>(QLatin1String(name)); }
    QLabel *notice(ScanWidget &w) { return w.findChild<QLabel *>(QStringLiteral("noticeLabel")); }
    QListWidget *list(ScanWidget &w) { return w.findChild<QListWidget *>(QStringLiteral("resultList")); }
    void typeNetwork(ScanWidget &w, const QString &network);

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<RawResponder>> m_responders;
};

void TestScanWidget::initTestCase()
{
    Http_singleton::instance()->set_log_level(1);
    qInstallMessageHandler(collect);
    Scan::set_loopback_only(true);
    ScanWidget::set_interface_source([] { return g_interfaces; });
    ScanWidget::set_host_lookup([](const QString &ip, QObject *context, ScanWidget::LookupHandler handler) {
        g_lookedUp << ip;
        const int id = ++g_next_lookup;
        QTimer::singleShot(20, context, [id, ip, handler] {
            QHostInfo info(id);
            info.setHostName(g_names.value(ip, ip));
            handler(info);
        });
        return id;
    });

    // 127.0.3.0/29: two servers, one with a name, a 404 and a split first line.
    // 127.0.3.8/29: one server and five mute hosts that hold their probes.
    const QList<QPair<int, RawResponder::Behaviour>> plan = {
        {2, RawResponder::Ok200},  {3, RawResponder::Ok200}, {4, RawResponder::NotFound404},
        {5, RawResponder::SplitFirstLine}, {9, RawResponder::Ok200}, {10, RawResponder::Mute},
        {11, RawResponder::Mute}, {12, RawResponder::Mute}, {13, RawResponder::Mute}, {14, RawResponder::Mute},
    };
    for (const auto &p : plan) {
        auto responder = std::make_unique<RawResponder>(p.second);
        QVERIFY2(responder->listenOn(QHostAddress(QStringLiteral("127.0.3.%1").arg(p.first))),
                 qPrintable(responder->failure()));
        m_responders.push_back(std::move(responder));
    }
    g_names.insert(QStringLiteral("127.0.3.2"), QStringLiteral("enregistreur-nord"));
}

void TestScanWidget::init()
{
    g_messages.clear();
    g_lookedUp.clear();
    g_interfaces.clear();
    setRoutes(QByteArray());
}

void TestScanWidget::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestScanWidget::cleanupTestCase()
{
    set_route_table_path(QString());
    qInstallMessageHandler(nullptr);
}

void TestScanWidget::setRoutes(const QByteArray &lines)
{
    const QString path = m_dir.filePath(QStringLiteral("route"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n" + lines);
    file.close();
    set_route_table_path(path);
}

void TestScanWidget::typeNetwork(ScanWidget &w, const QString &network)
{
    QComboBox *box = picker(w);
    box->setCurrentIndex(box->count() - 1);
    field(w)->setText(network);
}

void TestScanWidget::picker_data()
{
    QTest::addColumn<QList<ScanInterface>>("interfaces");
    QTest::addColumn<QByteArray>("routes");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("tooltip"); // of the item before "Autre réseau…"

    const ScanInterface eth0 = iface("eth0", kEth0, {{"192.168.1.57", 24}, {"fe80::1", 64}});
    QTest::newRow("no interface, no route")
        << QList<ScanInterface>{} << QByteArray() << QStringList{"Aucune interface IPv4 détectée", "Autre réseau…"}
        << QString();
    QTest::newRow("routes under their interface")
        << QList<ScanInterface>{eth0}
        << routeLine("eth0", "192.168.1.0", 24) + routeLine("eth0", "10.8.0.0", 24) + routeLine("eth0", "0.0.0.0", 0)
        << QStringList{"eth0 - 192.168.1.57", "    ↳ 10.8.0.0/24", "Autre réseau…"} << "Réseau routé via eth0";
    QTest::newRow("route of an interface without items")
        << QList<ScanInterface>{eth0, iface("tun0", "00:00:00:00:00:00", {{"10.20.0.5", 24}})}
        << routeLine("tun0", "10.20.0.0", 24)
        << QStringList{"eth0 - 192.168.1.57", "tun0 → 10.20.0.0/24", "Autre réseau…"} << "Réseau routé via tun0";
    QTest::newRow("loopback and down interfaces left out")
        << QList<ScanInterface>{iface("lo", "00:00:00:00:00:00", {{"127.0.0.1", 8}},
                                      QNetworkInterface::IsUp | QNetworkInterface::IsLoopBack),
                                iface("eth1", "aa:bb:cc:dd:ee:02", {{"10.1.1.1", 24}}, {}), eth0}
        << QByteArray() << QStringList{"eth0 - 192.168.1.57", "Autre réseau…"} << QString();
    QTest::newRow("human name, matched route, unknown prefix is a /24")
        << QList<ScanInterface>{iface("enp3s0", "", {{"192.168.5.9", -1}}, QNetworkInterface::IsUp, "Ethernet")}
        << routeLine("enp3s0", "192.168.5.0", 24) + routeLine("Ethernet", "10.9.0.0", 26)
               + routeLine("wg0", "10.7.0.0", 24)
        << QStringList{"Ethernet - 192.168.5.9", "    ↳ 10.9.0.0/26", "wg0 → 10.7.0.0/24", "Autre réseau…"}
        << "Réseau routé via wg0";
}

void TestScanWidget::picker()
{
    QFETCH(QList<ScanInterface>, interfaces);
    QFETCH(QByteArray, routes);
    QFETCH(QStringList, items);
    QFETCH(QString, tooltip);

    g_interfaces = interfaces;
    setRoutes(routes);
    ScanWidget w;
    w.show();
    QComboBox *box = picker(w);
    QCOMPARE(itemTexts(box), items);
    QCOMPARE(box->itemData(box->count() - 2, Qt::ToolTipRole).toString(), tooltip);
    QVERIFY(box->itemData(box->count() - 1, ScanWidget::CustomNetworkRole).toBool());
    for (int i = 0; i < box->count(); ++i) {
        QCOMPARE(box->itemData(i, Qt::SizeHintRole).toSize(), QSize(30, 28));
        QVERIFY(!box->itemIcon(i).isNull());
    }

    const bool none = items.first() == QStringLiteral("Aucune interface IPv4 détectée");
    QCOMPARE(box->currentIndex(), none ? box->count() - 1 : 0);
    QCOMPARE(field(w)->isVisible(), none);
    QCOMPARE(button(w, "scanButton")->isEnabled(), !none);
    QCOMPARE(notice(w)->isVisible(), none);
    if (none) {
        QCOMPARE(notice(w)->text(), QStringLiteral("Aucune interface IPv4 détectée. Saisissez le réseau à balayer."));
        typeNetwork(w, QStringLiteral("10.0.0.0/24"));
        QVERIFY(button(w, "scanButton")->isEnabled());
        QVERIFY(!notice(w)->isVisible());
    }
}

void TestScanWidget::pickerData()
{
    g_interfaces = {iface("eth0", kEth0, {{"192.168.1.57", 24}}), iface("eth3", kEth0, {{"172.16.0.9", -1}})};
    setRoutes(routeLine("eth0", "10.8.0.0", 28));
    ScanWidget w;
    QComboBox *box = picker(w);
    QCOMPARE(itemTexts(box),
             (QStringList{"eth0 - 192.168.1.57", "    ↳ 10.8.0.0/28", "eth3 - 172.16.0.9", "Autre réseau…"}));
    QCOMPARE(box->itemData(0, ScanWidget::AddressRole).toString(), QStringLiteral("192.168.1.57"));
    QCOMPARE(box->itemData(0, ScanWidget::PrefixRole).toInt(), 24);
    QVERIFY(!box->itemData(0, ScanWidget::RoutedRole).toBool());
    QCOMPARE(box->itemData(1, ScanWidget::AddressRole).toString(), QStringLiteral("10.8.0.0"));
    QCOMPARE(box->itemData(1, ScanWidget::PrefixRole).toInt(), 28);
    QVERIFY(box->itemData(1, ScanWidget::RoutedRole).toBool());
    QCOMPARE(box->itemData(2, ScanWidget::PrefixRole).toInt(), -1);
    QVERIFY(box->view()->minimumWidth() > 48);
    QVERIFY(box->minimumWidth() <= 200);
}

void TestScanWidget::noUsableChoice()
{
    ScanWidget w;
    w.show();
    QComboBox *box = picker(w);
    box->setCurrentIndex(0); // the placeholder
    QVERIFY(!field(w)->isVisible());
    QVERIFY(!button(w, "scanButton")->isEnabled());
    QCOMPARE(notice(w)->text(),
             QStringLiteral("Aucune interface IPv4 détectée. Choisissez « Autre réseau… » pour saisir la plage."));
    w.doScan();
    QCOMPARE(notice(w)->text(), QStringLiteral("Aucune interface réseau IPv4 disponible."));
    QVERIFY(!w.current_scan());
}

void TestScanWidget::parseNetwork_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("prefix");

    QTest::newRow("bare address") << "192.168.1.10" << true << "192.168.1.10" << 24;
    QTest::newRow("with prefix") << "10.0.0.0/16" << true << "10.0.0.0" << 16;
    QTest::newRow("blanks everywhere") << "  10.0.0.0 /  20 " << true << "10.0.0.0" << 20;
    QTest::newRow("canonical form") << "192.168.001.010/24" << true << "192.168.1.10" << 24;
    QTest::newRow("/8 and /32") << "10.1.2.3/8" << true << "10.1.2.3" << 8;
    QTest::newRow("/32") << "10.1.2.3/32" << true << "10.1.2.3" << 32;
    QTest::newRow("octet over 255") << "300.1.1.1/24" << false << "" << 0;
    QTest::newRow("prefix with leading zero") << "10.0.0.0/024" << true << "10.0.0.0" << 24;
    QTest::newRow("prefix 7") << "10.0.0.0/7" << false << "" << 0;
    QTest::newRow("prefix past int") << "10.0.0.0/4294967320" << false << "" << 0;
    QTest::newRow("prefix 33") << "10.0.0.0/33" << false << "" << 0;
    QTest::newRow("empty prefix") << "10.0.0.0/" << false << "" << 0;
    QTest::newRow("three groups") << "10.0.0/24" << false << "" << 0;
    QTest::newRow("signed prefix") << "10.0.0.0/+24" << false << "" << 0;
    QTest::newRow("four digits") << "1000.0.0.1" << false << "" << 0;
    QTest::newRow("trailing dot") << "10.0.0.1." << false << "" << 0;
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("١٠.0.0.1") << false << "" << 0;
    QTest::newRow("name") << "recorder.local" << false << "" << 0;
    QTest::newRow("empty") << "   " << false << "" << 0;
}

void TestScanWidget::parseNetwork()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, address);
    QFETCH(int, prefix);
    QString gotAddress;
    int gotPrefix = 0;
    QCOMPARE(ScanWidget::parseNetwork(text, &gotAddress, &gotPrefix), ok);
    if (ok) {
        QCOMPARE(gotAddress, address);
        QCOMPARE(gotPrefix, prefix);
    }
}

void TestScanWidget::typedNetworkAvailability_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("shown");
    QTest::newRow("valid") << "10.0.0.0/24" << true << "";
    QTest::newRow("invalid") << "10.0.0/24" << false << "Réseau invalide. Format attendu : 192.168.0.0/24";
    QTest::newRow("empty with an interface") << "" << false << "";
}

void TestScanWidget::typedNetworkAvailability()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(QString, shown);
    g_interfaces = {iface("eth0", kEth0, {{"192.168.1.57", 24}})};
    ScanWidget w;
    w.show();
    typeNetwork(w, text);
    QVERIFY(field(w)->isVisible());
    QCOMPARE(button(w, "scanButton")->isEnabled(), enabled);
    QCOMPARE(notice(w)->isVisible(), !shown.isEmpty());
    if (!shown.isEmpty())
        QCOMPARE(notice(w)->text(), shown);
}

// The whole road on loopback: typed network, progress, rows with names, connect.
void TestScanWidget::scanFindsLoopbackServers()
{
    ScanWidget w;
    w.resize(250, 520);
    w.show();
    QSignalSpy chosen(&w, &ScanWidget::emit_ip);
    typeNetwork(w, QStringLiteral("127.0.3.0/29"));
    QPushButton *scanButton = button(w, "scanButton");
    QVERIFY(scanButton->isEnabled());
    QTest::mouseClick(scanButton, Qt::LeftButton);

    QVERIFY(w.current_scan());
    QVERIFY(w.current_scan()->is_routed()); // a typed network takes the routed timers
    QCOMPARE(scanButton->text(), QStringLiteral("Annuler"));
    QVERIFY(!picker(w)->isEnabled());
    QVERIFY(!field(w)->isEnabled());
    QCOMPARE(notice(w)->text(), QStringLiteral("Recherche en cours…"));
    auto *bar = w.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QVERIFY(bar->isVisible());

    // Return while scanning never cancels.
    emit field(w)->returnPressed();
    QVERIFY(w.current_scan()->is_running());

    QStringList statuses;
    QList<int> maxima;
    connect(w.current_scan(), &Scan::progress, this, [&] {
        statuses << notice(w)->text();
        maxima << bar->maximum();
    });
    QSignalSpy finished(w.current_scan(), &Scan::finish);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);

    QCOMPARE(statuses.size(), 6);
    static const QRegularExpression status(QStringLiteral("\\A127\\.0\\.3\\.[1-6] · (\\d)/6 · (\\d) trouvé\\(s\\)\\z"));
    for (int i = 0; i < statuses.size(); ++i) {
        const QRegularExpressionMatch m = status.match(statuses.at(i));
        QVERIFY2(m.hasMatch(), qPrintable(statuses.at(i)));
        QCOMPARE(m.captured(1).toInt(), i + 1);
        QCOMPARE(maxima.at(i), 6);
    }
    QVERIFY(statuses.last().endsWith(QStringLiteral("6/6 · 3 trouvé(s)")));

    QCOMPARE(notice(w)->text(), QStringLiteral("3 serveur(s) trouvé(s) · terminé"));
    QVERIFY(notice(w)->isVisible());
    QCOMPARE(scanButton->text(), QStringLiteral("Scanner le réseau"));
    QVERIFY(scanButton->isEnabled());
    QVERIFY(picker(w)->isEnabled());
    QVERIFY(!bar->isVisible());
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("emptyPanel"))->isVisible());

    QListWidget *results = list(w);
    QCOMPARE(results->count(), 3);
    QVERIFY(results->isVisible());
    QCOMPARE(results->maximumHeight(), 3 * 48 + 2);
    auto *hint = w.findChild<QLabel *>(QStringLiteral("hintLabel"));
    QVERIFY(hint->isVisible());
    QTextDocument shown;
    shown.setHtml(hint->text());
    QCOMPARE(shown.toPlainText(), QStringLiteral("Double-cliquez une ligne ou « Connecter »"));
    // The main window gives the panel a column of 250 pixels: every text fits it.
    QVERIFY2(w.minimumSizeHint().width() <= 250, qPrintable(QString::number(w.minimumSizeHint().width())));
    QPushButton *connectButton = button(w, "connectButton");
    QVERIFY(connectButton->isVisible());
    QVERIFY(!connectButton->isEnabled());

    QStringList found;
    for (int i = 0; i < results->count(); ++i)
        found << results->item(i)->data(Qt::UserRole).toString();
    found.sort();
    QCOMPARE(found, (QStringList{"127.0.3.2", "127.0.3.3", "127.0.3.5"}));
    g_lookedUp.sort();
    QCOMPARE(g_lookedUp, found);

    // The reverse lookup names the first server; the others keep their address alone.
    QTRY_VERIFY(!g_messages.filter(QStringLiteral("insert 127.0.3.2")).isEmpty());
    QListWidgetItem *named = nullptr;
    for (int i = 0; i < results->count(); ++i)
        if (results->item(i)->data(Qt::UserRole).toString() == QStringLiteral("127.0.3.2"))
            named = results->item(i);
    QVERIFY(named);
    QWidget *row = results->itemWidget(named);
    auto *name = row->findChild<QLabel *>(QStringLiteral("rowName"));
    QTRY_VERIFY(name->isVisible());
    QCOMPARE(name->text(), QStringLiteral("enregistreur-nord"));
    QCOMPARE(row->findChild<QLabel *>(QStringLiteral("rowAddress"))->styleSheet(),
             QStringLiteral("background:transparent; color:#9aa0a6; font-size:12px;"));
    for (int i = 0; i < results->count(); ++i) {
        if (results->item(i) == named)
            continue;
        QVERIFY(!results->itemWidget(results->item(i))->findChild<QLabel *>(QStringLiteral("rowName"))->isVisible());
    }

    if (qEnvironmentVariableIsSet("LUMORA_SNAPSHOT_DIR"))
        w.grab().save(QDir(qEnvironmentVariable("LUMORA_SNAPSHOT_DIR")).filePath(QStringLiteral("scanwidget.png")));

    // Choose the named server and send it on.
    results->setCurrentItem(named);
    QVERIFY(connectButton->isEnabled());
    QTest::mouseClick(connectButton, Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0), (QVariantList{"127.0.3.2", "443"}));
    QVERIFY(!g_messages.filter(QStringLiteral("[Info] Network Scanner View :: connect 127.0.3.2")).isEmpty());
    QCOMPARE(notice(w)->text(), QStringLiteral("3 serveur(s) trouvé(s) · terminé"));
}

void TestScanWidget::cancel_data()
{
    QTest::addColumn<bool>("afterHit");
    QTest::addColumn<QString>("summary");
    QTest::newRow("with one server") << true << "Scan interrompu · 1 serveur(s)";
    QTest::newRow("with none") << false << "Scan interrompu";
}

void TestScanWidget::cancel()
{
    QFETCH(bool, afterHit);
    QFETCH(QString, summary);
    ScanWidget w;
    w.show();
    typeNetwork(w, QStringLiteral("127.0.3.8/29"));
    w.doScan();
    QVERIFY(w.current_scan());
    if (afterHit)
        QTRY_COMPARE(list(w)->count(), 1);
    QSignalSpy finished(w.current_scan(), &Scan::finish);
    QTest::mouseClick(button(w, "scanButton"), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(notice(w)->text(), summary);
    QCOMPARE(button(w, "scanButton")->text(), QStringLiteral("Scanner le réseau"));
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("emptyPanel"))->isVisible());
    QTest::qWait(100);
    QCOMPARE(list(w)->count(), afterHit ? 1 : 0);
}

void TestScanWidget::doubleClickWhileScanning()
{
    ScanWidget w;
    w.resize(250, 520);
    w.show();
    QSignalSpy chosen(&w, &ScanWidget::emit_ip);
    typeNetwork(w, QStringLiteral("127.0.3.8/29"));
    w.doScan();
    QTRY_COMPARE(list(w)->count(), 1);
    QVERIFY(w.current_scan()->is_running());

    QListWidget *results = list(w);
    const QRect rect = results->visualItemRect(results->item(0));
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0), (QVariantList{"127.0.3.9", "443"}));
    QVERIFY(!w.current_scan()->is_running());
    QCOMPARE(notice(w)->text(), QStringLiteral("Scan interrompu · 1 serveur(s)"));
}

void TestScanWidget::finishedWithoutServers_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("total");
    QTest::newRow("exact range") << "127.0.5.0/30" << "" << 2;
    QTest::newRow("too large") << "127.0.6.0/16" << "Plage trop large : seul un /24 est balayé." << 254;
    QTest::newRow("host mask") << "127.0.7.9/32" << "Masque /32 : le /24 correspondant est balayé à la place."
                               << 254;
}

void TestScanWidget::finishedWithoutServers()
{
    QFETCH(QString, network);
    QFETCH(QString, notice);
    QFETCH(int, total);
    ScanWidget w;
    w.show();
    typeNetwork(w, network);
    w.doScan();
    QSignalSpy finished(w.current_scan(), &Scan::finish);
    QSignalSpy range(w.current_scan(), &Scan::scanRange);
    QTRY_COMPARE(range.count(), 1);
    auto *bar = w.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(bar->maximum(), total);
    if (!notice.isEmpty())
        QCOMPARE(this->notice(w)->text(), QStringLiteral("Recherche en cours…\n") + notice);

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(this->notice(w)->isVisible(), !notice.isEmpty());
    if (!notice.isEmpty())
        QCOMPARE(this->notice(w)->text(), notice);
    QVERIFY(w.findChild<QWidget *>(QStringLiteral("emptyPanel"))->isVisible());
    QVERIFY(!list(w)->isVisible());

    // A new choice clears the outcome.
    picker(w)->setCurrentIndex(0);
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("emptyPanel"))->isVisible());
}

void TestScanWidget::interfaceWithHostMask()
{
    g_interfaces = {iface("veth9", kEth0, {{"127.0.8.1", 32}})};
    ScanWidget w;
    w.show();
    QCOMPARE(picker(w)->itemText(0), QStringLiteral("veth9 - 127.0.8.1"));
    w.doScan();
    QVERIFY(w.current_scan());
    QVERIFY(w.current_scan()->is_routed());
    QCOMPARE(w.current_scan()->mode(), Scan::HostMask);
    QSignalSpy finished(w.current_scan(), &Scan::finish);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(notice(w)->text(), QStringLiteral("Masque /32 : le /24 correspondant est balayé à la place."));
}

void TestScanWidget::closeWhileScanning()
{
    auto *w = new ScanWidget;
    w->show();
    typeNetwork(*w, QStringLiteral("127.0.3.8/29"));
    w->doScan();
    QPointer<Scan> scan = w->current_scan();
    QSignalSpy rows(scan.data(), &Scan::emit_ip);
    QVERIFY(w->close());
    QVERIFY(!w->current_scan());
    QVERIFY(!scan->is_running());
    QVERIFY(!g_messages.filter(QStringLiteral("[Info] Network Scanner View :: Close Event catched")).isEmpty());
    QTest::qWait(300);
    QCOMPARE(rows.count(), 0);
    QCOMPARE(list(*w)->count(), 0);
    QVERIFY(!scan); // deleted later
    delete w;
}

void TestScanWidget::closeButton()
{
    ScanWidget w;
    w.show();
    QSignalSpy closed(&w, &ScanWidget::emit_close);
    QTest::mouseClick(button(w, "close"), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!g_messages.filter(QStringLiteral("[Info] Network Scanner View :: Close")).isEmpty());
    QCOMPARE(w.objectName(), QStringLiteral("container"));
}

void TestScanWidget::popupOpensBelow()
{
    g_interfaces = {iface("eth0", kEth0, {{"192.168.1.57", 24}})};
    setRoutes(routeLine("eth0", "10.8.0.0", 24) + routeLine("eth0", "10.9.0.0", 24));
    ScanWidget w;
    w.setFixedWidth(250);
    w.move(20, 20);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QComboBox *box = picker(w);
    box->setCurrentIndex(2);
    box->showPopup();
    QWidget *popup = box->view()->window();
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->geometry().topLeft(), box->mapToGlobal(QPoint(0, box->height())));
    box->hidePopup();
}

QTEST_MAIN(TestScanWidget)
#include "tst_scanwidget.moc"
