/*
 * Checks the stored layout in both directions without any window. One test writes raw settings and
 * compares what loadBandeauLayout() makes of them; the others call the controller's save() and
 * read the result back, through single getters and through the same loader. Layouts are compared
 * as one line of text, so a data row can spell out its cells. The two sides differ on purpose in
 * the expected values: the loader keeps an odd quality as stored, while the save replaces it.
 */
#include "../app/storefixture.h"
#include "../support/logcapture.h"
#include "bandeauconfigcontroller.h"
#include "loadbandeaulayout.h"
#include "settings.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The stored banner layout: the reader's normalisation of what a store holds,
// and the save's validation and bounds, on a store file of the test's own.
class TestBandeauLayout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void load_data();
    void load();
    void save_data();
    void save();
    void saveLeavesStaleCellGroups();

private:
    std::unique_ptr<StoreFixture> m_store;
};

namespace {
// Equals the address, a dash and the user given to the controllers below; otherwise the reads
// would look at another entry than the one saved.
const QString kScope = QStringLiteral("https://10.1.1.1:443-ops");

// One stored cell: row, col, row span, col span (absent when -2), camera id.
struct StoredCell
{
    int row;
    int col;
    int rowSpan;
    int colSpan;
    int camera;
    int quality = -1;
};

QString cellsText(const BandeauLayout &layout)
{
    QStringList out;
    // A cell at row 1, column 2 reads "1,2 1x2 cam10 q9 t1a1m1o1". QString::arg() accepts
    // two-digit markers, so %10 is the tenth value and not %1 followed by a zero.
    for (const BandeauCell &c : layout.cells)
        out << QStringLiteral("%1,%2 %3x%4 cam%5 q%6 t%7a%8m%9o%10")
                   .arg(c.row).arg(c.col).arg(c.row_span).arg(c.col_span).arg(c.camera_id).arg(c.quality)
                   .arg(c.timestamp).arg(c.aspect).arg(c.motion).arg(c.overlay);
    return out.join(QLatin1String(" | "));
}

// Ids run from 100 to 109, so an index mistaken for an id shows at once in the expected text.
QList<BandeauCamera> tenCameras()
{
    QList<BandeauCamera> list;
    for (int i = 0; i < 10; ++i) {
        BandeauCamera camera;
        camera.camera_id = QString::number(100 + i);
        camera.camera_name = QStringLiteral("cam %1").arg(i);
        list << camera;
    }
    return list;
}

// Builds a tile as save() takes it, naming its camera by index in the list and not by id. Data
// rows overwrite or remove keys to get odd input.
QVariantMap tile(int camera, int row, int col, int rowSpan = 1, int colSpan = 1)
{
    return QVariantMap{{"cameraIndex", camera}, {"row", row}, {"col", col}, {"rowSpan", rowSpan},
                       {"colSpan", colSpan}, {"quality", -1}, {"timestamp", -1}, {"aspect", -1},
                       {"motion", -1}, {"overlay", -1}};
}
} // namespace

// Runs before each data row, so no row sees what another one stored.
void TestBandeauLayout::init()
{
    m_store = std::make_unique<StoreFixture>();
    m_store->use();
}

void TestBandeauLayout::load_data()
{
    QTest::addColumn<int>("gridRows"); // -1: absent
    QTest::addColumn<int>("gridCols");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("stored"); // each cell's "row col rowSpan colSpan quality", empty: none
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<QString>("cells");

    // With a count of -1 load() writes no configuration at all, and the result is a single empty
    // cell grid.
    QTest::newRow("nothing stored") << -1 << -1 << 0 << -1 << QString() << 1 << 1 << QString();
    // The row span 0 becomes 1. The column span 2 from column 2 passes the edge of a 3-column grid
    // and is still kept, as is the quality 9.
    QTest::newRow("span 0 and quality 9 kept as stored")
        << 3 << 3 << 0 << 1 << "1 2 0 2 9" << 3 << 3 << "1,2 1x2 cam10 q9 t1a1m1o1";
    const QString row4 = "0,0 1x1 cam10 q-1 t-1a-1m-1o-1 | 0,1 1x1 cam11 q-1 t-1a-1m-1o-1 | "
                         "0,2 1x1 cam12 q-1 t-1a-1m-1o-1 | 0,3 1x1 cam13 q-1 t-1a-1m-1o-1";
    // A row count of 0 voids the grid, and with it the cells' places, spans and options: the
    // stored "5 5 2 2 3" is ignored, and four cameras give one row of four.
    QTest::newRow("no rows, orientation 0: one row") << 0 << 3 << 0 << 4 << "5 5 2 2 3" << 1 << 4 << row4;
    QTest::newRow("no rows, orientation 2: one column")
        << 0 << 3 << 2 << 4 << "5 5 2 2 3" << 4 << 1
        << "0,0 1x1 cam10 q-1 t-1a-1m-1o-1 | 1,0 1x1 cam11 q-1 t-1a-1m-1o-1 | "
           "2,0 1x1 cam12 q-1 t-1a-1m-1o-1 | 3,0 1x1 cam13 q-1 t-1a-1m-1o-1";
    // Five cells in two columns: index 4 lands in row 4 / 2 = 2, column 0. That is below the
    // two-row grid, yet the cell is kept and the grid does not grow.
    QTest::newRow("absent rows placed in reading order, fifth outside")
        << 2 << 2 << 0 << 5 << QString() << 2 << 2
        << "0,0 1x1 cam10 q-1 t-1a-1m-1o-1 | 0,1 1x1 cam11 q-1 t-1a-1m-1o-1 | "
           "1,0 1x1 cam12 q-1 t-1a-1m-1o-1 | 1,1 1x1 cam13 q-1 t-1a-1m-1o-1 | 2,0 1x1 cam14 q-1 t-1a-1m-1o-1";
    // The grid is still read. No cell is written either, because the loop in load() stops at
    // qMax(-3, 0) = 0.
    QTest::newRow("negative count") << 2 << 2 << 0 << -3 << "1 1 1 1 1" << 2 << 2 << QString();
}

void TestBandeauLayout::load()
{
    QFETCH(int, gridRows);
    QFETCH(int, gridCols);
    QFETCH(int, orientation);
    QFETCH(int, count);
    QFETCH(QString, stored);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(QString, cells);
    {
        // The writer goes out of scope before the reader is created, so the loader works from the
        // store and not from this object.
        Settings settings;
        // Only -1 leaves the grid absent; 0 is written, which is the case of the "no rows" data.
        if (gridRows >= 0)
            settings.set_bandeau_grid(kScope, gridRows, gridCols);
        if (count != -1)
            settings.set_bandeau_config(kScope, count, orientation, 0, true, true, false);
        for (int i = 0; i < qMax(count, 0); ++i) {
            settings.set_bandeau_camera(kScope, i, "c", QString::number(10 + i), i);
            // Splitting an empty string gives one empty part, not five, so a row without cell data
            // stores cameras but no places.
            const QStringList v = stored.split(' ');
            if (v.size() == 5)
                settings.set_bandeau_camera_cell(kScope, i, v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt(),
                                                 v[4].toInt(), 1, 1, 1, 1);
        }
    }
    Settings settings;
    const BandeauLayout layout = loadBandeauLayout(settings, kScope);
    QCOMPARE(layout.rows, rows);
    QCOMPARE(layout.cols, cols);
    QCOMPARE(cellsText(layout), cells);
}

void TestBandeauLayout::save_data()
{
    QTest::addColumn<int>("gridRows");
    QTest::addColumn<int>("gridCols");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QVariantList>("tiles");
    QTest::addColumn<int>("storedRows");
    QTest::addColumn<int>("storedCols");
    QTest::addColumn<int>("storedQuality");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("logLine");

    // Row -2 becomes 0 and row span 0 becomes 1, while column 1 and column span 2 are valid and
    // stay: "0,1 1x2".
    QTest::newRow("span 0 and negative place bounded")
        << 3 << 3 << 1 << QVariantList{tile(0, -2, 1, 0, 2)} << 3 << 3 << 1
        << "0,1 1x2 cam100 q-1 t-1a-1m-1o-1" << "grid=3x3 tiles=1";
    // Both sides are held between 1 and 8, so 12 by 0 is stored as 8 by 1. The log line keeps the
    // numbers as they were passed.
    QTest::newRow("grid 12 x 0 clamped, logged as passed")
        << 12 << 0 << 0 << QVariantList{tile(1, 0, 0)} << 8 << 1 << 0 << "0,0 1x1 cam101 q-1 t-1a-1m-1o-1"
        << "grid=12x0 tiles=1";
    // Quality 7, timestamp 2 and the removed overlay all end as -1, while aspect 1 and motion 0
    // are valid and survive. The banner's own quality 7 is lowered to 3 instead.
    QVariantMap odd = tile(2, 1, 1);
    odd["quality"] = 7;
    odd["timestamp"] = 2;
    odd["aspect"] = 1;
    odd["motion"] = 0;
    odd.remove("overlay");
    QTest::newRow("tile quality 7 and banner 7")
        << 2 << 2 << 7 << QVariantList{odd} << 2 << 2 << 3 << "1,1 1x1 cam102 q-1 t-1a1m0o-1" << "grid=2x2 tiles=1";
    QVariantMap best = tile(3, 0, 0);
    best["quality"] = 3;
    QTest::newRow("banner quality -5") << 2 << 2 << -5 << QVariantList{best} << 2 << 2 << 0
                                       << "0,0 1x1 cam103 q3 t-1a-1m-1o-1" << "grid=2x2 tiles=1";
    // Index 99 is outside the ten cameras and the string is no map, so both are dropped. The third
    // tile is stored as number 1, leaving no gap, and the log counts two.
    QTest::newRow("camera index 99 skipped, the next one takes its number")
        << 2 << 2 << 0 << QVariantList{tile(0, 0, 0), tile(99, 0, 1), tile(2, 1, 0), QVariant(QStringLiteral("x"))}
        << 2 << 2 << 0 << "0,0 1x1 cam100 q-1 t-1a-1m-1o-1 | 1,0 1x1 cam102 q-1 t-1a-1m-1o-1" << "grid=2x2 tiles=2";
    // A missing index must not be read as 0, which a plain QVariant conversion would give and
    // which would name the first camera.
    QVariantMap noIndex = tile(0, 0, 0);
    noIndex.remove("cameraIndex");
    QTest::newRow("no valid tile") << 2 << 2 << 0 << QVariantList{noIndex} << 2 << 2 << 0 << QString() << "grid=2x2 tiles=0";
    // Camera i % 10 fills rows of eight. The save stops after 32 tiles, so rows 0 to 3 are
    // written, the last being "3,7" with camera 101, and the log gives 32.
    QVariantList forty;
    for (int i = 0; i < 40; ++i)
        forty << tile(i % 10, i / 8, i % 8);
    QStringList written;
    for (int i = 0; i < 32; ++i)
        written << QStringLiteral("%1,%2 1x1 cam%3 q-1 t-1a-1m-1o-1").arg(i / 8).arg(i % 8).arg(100 + i % 10);
    QTest::newRow("40 tiles: 32 written") << 8 << 8 << 0 << forty << 8 << 8 << 0 << written.join(" | ")
                                          << "grid=8x8 tiles=32";
}

void TestBandeauLayout::save()
{
    QFETCH(int, gridRows);
    QFETCH(int, gridCols);
    QFETCH(int, quality);
    QFETCH(QVariantList, tiles);
    QFETCH(int, storedRows);
    QFETCH(int, storedCols);
    QFETCH(int, storedQuality);
    QFETCH(QString, cells);
    QFETCH(QString, logLine);

    {
        Settings settings;
        // Stored beforehand so that the later check has something to lose: a save resets the
        // window geometry to -1 throughout.
        settings.set_bandeau_geometry(kScope, 5, 6, 700, 500);
    }
    LogCapture log;
    BandeauConfigController controller(tenCameras(), {}, QStringLiteral("ops"), QStringLiteral("https://10.1.1.1:443"));
    QSignalSpy saved(&controller, &BandeauConfigController::saved);
    controller.save(gridRows, gridCols, quality, false, true, true, false, true, true, tiles);
    // Holds in every data row, even with no valid tile, and without waiting: the signal is emitted
    // during save().
    QCOMPARE(saved.count(), 1);
    QVERIFY(log.texts().contains(QStringLiteral("[INFO] Bandeau Configuration :: save :: ") + logLine));

    Settings settings;
    QCOMPARE(settings.get_bandeau_grid_rows(kScope), storedRows);
    QCOMPARE(settings.get_bandeau_grid_cols(kScope), storedCols);
    QCOMPARE(settings.get_bandeau_qualite(kScope), storedQuality);
    QCOMPARE(settings.get_bandeau_orientation(kScope), 0);
    QCOMPARE(settings.get_bandeau_top(kScope), 0);
    QCOMPARE(settings.get_bandeau_overlay(kScope), 1);
    QCOMPARE(settings.get_bandeau_motion(kScope), 1);
    QCOMPARE(settings.get_bandeau_timestamp(kScope), 0);
    QCOMPARE(settings.get_bandeau_aspect(kScope), 1);
    QCOMPARE(settings.get_bandeau_autolaunch(kScope), 1);
    QCOMPARE(settings.get_bandeau_geometry(kScope), QRect(-1, -1, -1, -1));
    const BandeauLayout layout = loadBandeauLayout(settings, kScope);
    QCOMPARE(cellsText(layout), cells);
    // The name is read by its raw key. Taking 100 from the id gives the camera's index: 102 must
    // be stored as "cam 2".
    if (!layout.cells.isEmpty())
        QCOMPARE(settings.store().value("bandeau/" + kScope + "/visu_bandeau/camera0/bandeau_camera_name").toString(),
                 QStringLiteral("cam %1").arg(layout.cells.first().camera_id - 100));
}

// A save of fewer cells leaves the old cell groups where they are; the count
// bounds what a reload sees.
void TestBandeauLayout::saveLeavesStaleCellGroups()
{
    BandeauConfigController controller(tenCameras(), {}, QStringLiteral("ops"), QStringLiteral("https://10.1.1.1:443"));
    QVariantList five, three;
    for (int i = 0; i < 5; ++i)
        five << tile(i, 0, i);
    // Counts down from index 9, so slots 0 to 2 get cameras 109, 108 and 107, which differ from
    // the 100 to 102 of the first save.
    for (int i = 0; i < 3; ++i)
        three << tile(9 - i, 1, i);
    controller.save(2, 5, 0, true, true, false, false, false, false, five);
    controller.save(2, 5, 0, true, true, false, false, false, false, three);
    Settings settings;
    QCOMPARE(loadBandeauLayout(settings, kScope).cells.size(), 3);
    // Slot 2 was overwritten by the second save. Slots 3 and 4 still hold 103 and 104 from the
    // first one, though the loader above reports only three cells.
    QCOMPARE(settings.get_bandeau_camera(kScope, 2), 107);
    QCOMPARE(settings.get_bandeau_camera(kScope, 3), 103);
    QCOMPARE(settings.get_bandeau_camera(kScope, 4), 104);
}

// A core application is enough, as neither the controller nor the settings open a window here.
QTEST_GUILESS_MAIN(TestBandeauLayout)
#include "tst_bandeaulayout.moc"
