// The favourites model of one list: which favourites it holds, in which cells,
// and what each cell answers.
#include "../app/storefixture.h"
#include "favorismodel.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QTest>

namespace {

struct Fav
{
    QString label;
    QString address;
    QString login;
    QString url;
    QString group;
    int position = -1;
    QString autoConnect = QStringLiteral("false");
    bool https = false;
};

// Writes favourites straight into the default set.
void write(const QList<Fav> &favs)
{
    Settings settings;
    QSettings &store = settings.store();
    store.remove(QStringLiteral("favoris"));
    int id = 0;
    for (const Fav &f : favs) {
        const QString key = QString::number(id) + QLatin1Char('-') + f.address + QLatin1Char('-') + f.login;
        const QString base = QStringLiteral("favoris/") + key + QLatin1Char('/');
        store.setValue(base + "0", id);
        store.setValue(base + "1", Settings::encrypt_value(f.login));
        store.setValue(base + "2", Settings::encrypt_value(f.label));
        store.setValue(base + "3", Settings::encrypt_value(f.address));
        if (!f.url.isEmpty())
            store.setValue(base + "4", Settings::encrypt_value(f.url));
        store.setValue(base + "serv_group", f.group);
        if (f.position >= 0)
            store.setValue(base + "serv_group_position", f.position);
        store.setValue(base + "serv_auto_connect", f.autoConnect);
        store.setValue(base + "serv_ishttps", f.https ? "true" : "false");
        ++id;
    }
    store.sync();
}

QStringList labels(const FavorisModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.data(model.index(r, c)).isValid())
                out << model.data(model.index(r, c)).toString();
    return out;
}

} // namespace

class TestFavorisModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void filterAndOrder_data();
    void filterAndOrder();
    void grid_data();
    void grid();
    void cellAnswers();
    void tooltip_data();
    void tooltip();
    void moveAndAutoConnect();

private:
    std::unique_ptr<StoreFixture> m_store;
};

void TestFavorisModel::init()
{
    m_store = std::make_unique<StoreFixture>();
    m_store->use();
}

void TestFavorisModel::filterAndOrder_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Positions 5, 0, 2 in the unnamed list; one in a list; one without URL.
    QTest::newRow("no filter, by position") << QString() << QStringList{"Bravo", "Charlie", "Alpha"};
    QTest::newRow("blanks filter nothing") << QStringLiteral("   ") << QStringList{"Bravo", "Charlie", "Alpha"};
    QTest::newRow("label, any case") << QStringLiteral("ALPHA") << QStringList{"Alpha"};
    QTest::newRow("login") << QStringLiteral("operat") << QStringList{"Charlie"};
    QTest::newRow("address in capitals") << QStringLiteral("SITE-B.LAN") << QStringList{"Bravo"};
    QTest::newRow("only in the URL") << QStringLiteral("index.php") << QStringList{"Alpha"};
    QTest::newRow("auto-connect text is not searched") << QStringLiteral("true") << QStringList{};
    QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
}

void TestFavorisModel::filterAndOrder()
{
    QFETCH(QString, filter);
    write({{"Alpha", "10.0.0.1", "admin", "https://10.0.0.1/index.php?key=k", "", 5, "true"},
           {"Bravo", "site-b.lan", "admin", "https://site-b.lan", "", 0},
           {"Charlie", "10.0.0.3", "operator", "http://10.0.0.3:8080", "", 2},
           {"In a list", "10.0.0.4", "admin", "https://10.0.0.4", "Liste 1", 0},
           {"No URL", "10.0.0.5", "admin", "", "", 1}});
    FavorisModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int n = model.reload_group(QString(), 2, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(labels(model), expected);
    QCOMPARE(n, expected.size());
    QCOMPARE(model.group_name(), QString());
}

void TestFavorisModel::grid_data()
{
    QTest::addColumn<int>("favourites");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columnCount");
    QTest::newRow("empty list keeps one row") << 0 << 3 << 1 << 3;
    QTest::newRow("7 in 3 columns") << 7 << 3 << 3 << 3;
    QTest::newRow("6 in 3 columns") << 6 << 3 << 2 << 3;
    QTest::newRow("0 columns means one") << 3 << 0 << 3 << 1;
    QTest::newRow("negative columns") << 2 << -4 << 2 << 1;
}

void TestFavorisModel::grid()
{
    QFETCH(int, favourites);
    QFETCH(int, columns);
    QList<Fav> favs;
    for (int i = 0; i < favourites; ++i)
        favs << Fav{QStringLiteral("F%1").arg(i), QStringLiteral("10.0.1.%1").arg(i), "u",
                    QStringLiteral("https://10.0.1.%1").arg(i), "", i};
    write(favs);
    FavorisModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload_group(QString(), columns, QString());
    QTEST(model.rowCount(), "rows");
    QTEST(model.columnCount(), "columnCount");
    // The cell after the last favourite and every one beyond it is empty.
    for (int cell = 0; cell < model.rowCount() * model.columnCount(); ++cell) {
        const QModelIndex index = model.index(cell / model.columnCount(), cell % model.columnCount());
        const bool filled = cell < favourites;
        QCOMPARE(model.record_index(index), filled ? cell : -1);
        QCOMPARE(model.favoris_key(index).isEmpty(), !filled);
        QCOMPARE(bool(model.flags(index) & Qt::ItemIsDragEnabled), filled);
        QVERIFY(model.flags(index) & Qt::ItemIsDropEnabled);
    }
}

void TestFavorisModel::cellAnswers()
{
    write({{"Alpha", "10.0.0.1", "admin", "https://10.0.0.1/index.php?key=k", "", 0, "true"},
           {"Bravo", "10.0.0.2", "", "https://10.0.0.2", "", 1}});
    FavorisModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // load_group keeps the grid that was set.
    model.set_grid_size(3, 1);
    model.load_group(QString());
    QCOMPARE(model.columnCount(), 3);
    const QModelIndex a = model.index(0, 0);
    QCOMPARE(model.data(a, Qt::DisplayRole).toString(), QStringLiteral("Alpha"));
    QCOMPARE(model.data(a, Qt::StatusTipRole).toString(), QStringLiteral("https://10.0.0.1/index.php?key=k"));
    QCOMPARE(model.data(a, Qt::WhatsThisRole).toString(), QStringLiteral("true"));
    QCOMPARE(model.data(a, Qt::BackgroundRole).toString(), QStringLiteral("admin"));
    QCOMPARE(model.data(a, Qt::ToolTipRole).toString(), QStringLiteral("https://10.0.0.1"));
    QVERIFY(!model.data(a, Qt::DecorationRole).isValid());
    QCOMPARE(model.favoris_key(a), QStringLiteral("0-10.0.0.1-admin"));
    QCOMPARE(model.favoris_id(a), QStringLiteral("0"));
    QCOMPARE(model.favoris_url(a), QStringLiteral("https://10.0.0.1/index.php?key=k"));
    const QModelIndex empty = model.index(0, 2);
    QVERIFY(!model.data(empty).isValid());
    QCOMPARE(model.favoris_url(empty), QString());
    QCOMPARE(model.favoris_id(empty), QString());
    QCOMPARE(model.favoris_key(QModelIndex()), QString());
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::SizeHintRole).toSize(), QSize(250, 140));
    // Drops belong to the views.
    std::unique_ptr<QMimeData> mime(model.mimeData({a}));
    QVERIFY(mime);
    QVERIFY(!model.dropMimeData(mime.get(), Qt::MoveAction, 0, 1, QModelIndex()));
    QCOMPARE(labels(model), (QStringList{"Alpha", "Bravo"}));
}

void TestFavorisModel::tooltip_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user, path and query dropped")
        << "https://admin:pw@10.0.0.1:8443/index.php?key=secret#top" << "x" << false << "https://10.0.0.1:8443";
    QTest::newRow("no host: address with the https scheme") << "index.php" << "10.0.0.9" << true
                                                            << "https://10.0.0.9";
    QTest::newRow("no host: address with http") << "index.php" << "10.0.0.9:81" << false << "http://10.0.0.9:81";
    QTest::newRow("bare IPv6 address in brackets") << "index.php" << "fe80::1" << true << "https://[fe80::1]";
    QTest::newRow("bracketed IPv6 with its port") << "index.php" << "[::1]:8443" << false << "http://[::1]:8443";
    QTest::newRow("address with its own scheme kept") << "/x" << "http://srv" << true << "http://srv";
}

void TestFavorisModel::tooltip()
{
    FavorisRecord record;
    QFETCH(QString, url);
    QFETCH(QString, address);
    QFETCH(bool, https);
    record.url = url;
    record.address = address;
    record.https = https;
    QTEST(FavorisModel::tooltip_address(record), "expected");
}

void TestFavorisModel::moveAndAutoConnect()
{
    write({{"A", "h1", "u", "https://h1", "", 0}, {"B", "h2", "u", "https://h2", "", 1, " true "},
           {"C", "h3", "u", "https://h3", "", 2, "true"}, {"D", "h4", "u", "https://h4", "", 3}});
    FavorisModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload_group(QString(), 2, QString());
    QCOMPARE(model.auto_connect_record().label, QStringLiteral("B"));
    model.move_record(model.index(0, 0), model.index(1, 1));
    QCOMPARE(labels(model), (QStringList{"B", "C", "D", "A"}));
    model.move_record(model.index(1, 1), model.index(1, 1));
    model.move_record(model.index(0, 0), model.index(5, 0));
    QCOMPARE(labels(model), (QStringList{"B", "C", "D", "A"}));
    write({});
    model.reload_group(QString(), 2, QString());
    const FavorisRecord none = model.auto_connect_record();
    QCOMPARE(none.id, 0);
    QVERIFY(none.label.isEmpty() && none.key.isEmpty());
    QString name = QStringLiteral("other");
    model.swap_group_name(name);
    QCOMPARE(model.group_name(), QStringLiteral("other"));
    QCOMPARE(name, QString());
}

QTEST_GUILESS_MAIN(TestFavorisModel)
#include "tst_favorismodel.moc"
