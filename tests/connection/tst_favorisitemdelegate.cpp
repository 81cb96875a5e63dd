// The card painter: where a card, its badge and its options button are, its
// colours, and what a click on it asks for.
#include "../app/storefixture.h"
#include "favorisitemdelegate.h"
#include "favorismodel.h"
#include "favoristableview.h"
#include "mainconnectionwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(FavorisModel *)
Q_DECLARE_METATYPE(FavorisTableView *)

namespace {

void write_one(const QString &label, const QString &autoConnect)
{
    Settings settings;
    QSettings &store = settings.store();
    store.remove(QStringLiteral("favoris"));
    const QString base = QStringLiteral("favoris/0-10.0.0.1-admin/");
    store.setValue(base + "0", 0);
    store.setValue(base + "1", Settings::encrypt_value(QStringLiteral("admin")));
    store.setValue(base + "2", Settings::encrypt_value(label));
    store.setValue(base + "3", Settings::encrypt_value(QStringLiteral("10.0.0.1")));
    store.setValue(base + "4", Settings::encrypt_value(QStringLiteral("https://10.0.0.1")));
    store.setValue(base + "serv_group_position", 0);
    store.setValue(base + "serv_auto_connect", autoConnect);
    // Writes the values out now, so that a Settings object opened afterwards by the model can read
    // them.
    store.sync();
}

} // namespace

class TestFavorisItemDelegate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void geometry();
    void fillColors_data();
    void fillColors();
    void clicks_data();
    void clicks();
    void badge_data();
    void badge();

private:
    std::unique_ptr<StoreFixture> m_store;
};

void TestFavorisItemDelegate::init()
{
    // Qt Test calls init() before each test and each data row, so no row sees the store of
    // another. The assignment destroys the previous fixture before use() is called on the new one.
    m_store = std::make_unique<StoreFixture>();
    m_store->use();
}

void TestFavorisItemDelegate::geometry()
{
    // The cell does not start at the origin, so a rectangle computed without the cell's offset
    // would fail. The card is inset by 8 on each side: 260 - 16 = 244 wide and 100 - 16 = 84 high.
    const QRect cell(100, 200, 260, 100);
    QCOMPARE(FavorisItemDelegate::card_rect(cell), QRectF(108, 208, 244, 84));
    const QRect menu = FavorisItemDelegate::menu_rect(cell);
    // QRect::right() is the last pixel inside, here 100 + 260 - 1 = 359. The button thus runs from
    // 318 to 345, both included, which makes 28 pixels.
    QCOMPARE(menu.topLeft(), QPoint(cell.right() - 41, 212));
    QCOMPARE(menu.bottomRight(), QPoint(cell.right() - 14, 239));
    QCOMPARE(menu.size(), QSize(28, 28));
}

void TestFavorisItemDelegate::fillColors_data()
{
    QTest::addColumn<QColor>("group");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("bottom");
    // The gradient is a darkened list colour: 30 % at the top (200 gives 60) and 12 % at the
    // bottom (24). Hovering raises this to 45 % and 22 %. The alpha is 165 in each case.
    QTest::newRow("list colour") << QColor(200, 100, 0) << false << QColor(60, 30, 0, 165) << QColor(24, 12, 0, 165);
    QTest::newRow("list colour, hovered") << QColor(200, 100, 0) << true << QColor(90, 45, 0, 165)
                                          << QColor(44, 22, 0, 165);
    // An invalid QColor means the list has no colour, and fixed greys are used instead.
    QTest::newRow("no colour") << QColor() << false << QColor(46, 46, 46, 165) << QColor(36, 36, 36, 165);
    QTest::newRow("no colour, hovered") << QColor() << true << QColor(52, 58, 69, 165) << QColor(41, 46, 55, 165);
}

void TestFavorisItemDelegate::fillColors()
{
    QFETCH(QColor, group);
    QFETCH(bool, hovered);
    const auto colors = FavorisItemDelegate::fill_colors(group, hovered);
    QTEST(colors.first, "top");
    QTEST(colors.second, "bottom");
}

void TestFavorisItemDelegate::clicks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("expected");
    // The cell is (0, 0, 260, 100): the dots' square runs from (218, 12) to (245, 39).
    QTest::newRow("release on the dots") << int(QEvent::MouseButtonRelease) << int(Qt::LeftButton) << QPoint(218, 12)
                                         << "menu 218,12";
    // The last pixel of the square still belongs to the button.
    QTest::newRow("release on the square's far corner")
        << int(QEvent::MouseButtonRelease) << int(Qt::LeftButton) << QPoint(245, 39) << "menu 245,39";
    QTest::newRow("one pixel left of the dots") << int(QEvent::MouseButtonRelease) << int(Qt::LeftButton)
                                                << QPoint(217, 20) << "connect 0,0";
    QTest::newRow("release on the name") << int(QEvent::MouseButtonRelease) << int(Qt::LeftButton) << QPoint(40, 30)
                                         << "connect 0,0";
    QTest::newRow("right release") << int(QEvent::MouseButtonRelease) << int(Qt::RightButton) << QPoint(40, 30)
                                   << "";
    // A press stores the key for a drag that may follow, whichever button is used; the menu and
    // the connection wait for the release.
    QTest::newRow("press records the key") << int(QEvent::MouseButtonPress) << int(Qt::RightButton) << QPoint(40, 30)
                                           << "key 0-10.0.0.1-admin";
    // x = 300 lies past the first cell, which ends at 259. The test still passes index (0, 0), so
    // the empty key shows that the position decides, not the index.
    QTest::newRow("press on an empty cell") << int(QEvent::MouseButtonPress) << int(Qt::LeftButton)
                                            << QPoint(300, 30) << "key ";
}

void TestFavorisItemDelegate::clicks()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(QPoint, pos);
    write_one(QStringLiteral("Site"), QStringLiteral("false"));
    MainConnectionWidget page(800, 600);
    // A leftover value shows that a press really overwrites the page's key, even with an empty
    // one.
    page.set_dragged_favoris(QStringLiteral("stale"));
    FavorisTableView view(&page);
    FavorisModel model(&view);
    // Two columns for one favourite: cell (0, 0) holds it and (0, 1) stays empty. The view is then
    // sized for two cells of 260.
    model.reload_group(QString(), 2, QString());
    view.setModel(&model);
    view.resize(520, 100);
    FavorisItemDelegate delegate(&model, &view);
    QStringList got;
    connect(&delegate, &FavorisItemDelegate::option_menu, this, [&](QPoint p, FavorisModel *m, FavorisTableView *v) {
        QVERIFY(m == &model && v == &view);
        got << QStringLiteral("menu %1,%2").arg(p.x()).arg(p.y());
    });
    // The delegate has a signal named connect; the call itself is QObject::connect() of the test
    // class.
    connect(&delegate, &FavorisItemDelegate::connect, this, [&](QModelIndex i, FavorisModel *m) {
        QVERIFY(m == &model);
        got << QStringLiteral("connect %1,%2").arg(i.row()).arg(i.column());
    });
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 260, 100);
    const QPointF at(pos);
    const auto mouseButton = static_cast<Qt::MouseButton>(button);
    // Local and global position are the same point, so the expected menu position holds for
    // either.
    QMouseEvent event(static_cast<QEvent::Type>(type), at, at, mouseButton, mouseButton, Qt::NoModifier);
    // The result is false even for a click that was handled.
    QVERIFY(!delegate.editorEvent(&event, &model, option, model.index(0, 0)));
    if (type == QEvent::MouseButtonPress) {
        got << QStringLiteral("key ") + view.dragged_key();
        QCOMPARE(page.dragged_favoris(), view.dragged_key());
    }
    QFETCH(QString, expected);
    // Signals are joined in order, so a click that triggers both actions, or one of them twice,
    // fails.
    QCOMPARE(got.join(QLatin1Char(';')), expected);
}

void TestFavorisItemDelegate::badge_data()
{
    QTest::addColumn<QString>("autoConnect");
    QTest::addColumn<bool>("badge");
    QTest::newRow("true") << "true" << true;
    // Blanks around the value are ignored, but case is not: the next row, "True", shows no badge.
    QTest::newRow("true between blanks") << "  true " << true;
    QTest::newRow("capital T") << "True" << false;
    QTest::newRow("false") << "false" << false;
}

void TestFavorisItemDelegate::badge()
{
    QFETCH(QString, autoConnect);
    write_one(QStringLiteral("Site"), autoConnect);
    FavorisModel model;
    model.reload_group(QString(), 1, QString());
    FavorisItemDelegate delegate(&model, nullptr);
    // A red list: the badge stays blue.
    delegate.set_group_color(QColor(220, 0, 0));
    QImage image(260, 100, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before painting to make the colour
    // checks reliable.
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 260, 100);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    const QColor dot = image.pixelColor(21, 19);
    // The list's red cannot pass for the badge: at 30 % its fill is about (66, 0, 0), low enough
    // in red but with no blue.
    const bool blue = dot.blue() > 200 && dot.red() < 80;
    QFETCH(bool, badge);
    QCOMPARE(blue, badge);
    // Nothing is painted in an empty cell.
    QImage blank(260, 100, QImage::Format_ARGB32);
    blank.fill(Qt::black);
    QPainter p2(&blank);
    // With two columns the single favourite leaves (0, 1) empty. The centre pixel must then keep
    // the black background.
    model.reload_group(QString(), 2, QString());
    delegate.paint(&p2, option, model.index(0, 1));
    p2.end();
    QCOMPARE(blank.pixelColor(130, 50), QColor(Qt::black));
}

QTEST_MAIN(TestFavorisItemDelegate)
#include "tst_favorisitemdelegate.moc"
