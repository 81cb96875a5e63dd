/*
 * Paints tiles and borders into memory images and compares single pixels at chosen coordinates,
 * then drives the hover state with hand-made events and counts repaints. render() sets the size,
 * so the coordinates in a test are tied to the size it passes. enter() and leave() deliver their
 * events directly to a widget, without moving the pointer; hoverAcrossContent also places the
 * cursor, since the same leave event must have different results inside and outside the tile.
 */
#include "bandeautile.h"
#include "tileborder.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>

// Banner tiles rendered into images: outline colour by state, the name strip
// only from 60 by 50 on, and the hover rule across the content.
class TestBandeauTile : public QObject
{
    Q_OBJECT
private slots:
    void outline_data();
    void outline();
    void nameStrip_data();
    void nameStrip();
    void longNameElided();
    void hoverAcrossContent();
    void borderRepaintsOnChange();
};

namespace {
QImage render(QWidget *widget, QSize size)
{
    widget->resize(size);
    QImage image(size, QImage::Format_ARGB32);
    // None of the expected colours is magenta, so a pixel the widget did not paint fails the
    // comparison instead of matching by chance.
    image.fill(Qt::magenta);
    widget->render(&image);
    return image;
}

// The strip darkens the white content (black at alpha 150).
bool hasStrip(const QImage &image)
{
    // Close to the left end of the strip at the bottom: at a height of 50 this reads row 36.
    const QColor c = image.pixelColor(7, image.height() - 14);
    // White under black at alpha 150 comes out as 255 - 150 = 105 (0x69), below the limit of 0x90,
    // while bare white stays at 255. All three channels must be dark, so a coloured pixel does not
    // pass.
    return c.red() < 0x90 && c.green() < 0x90 && c.blue() < 0x90;
}

void enter(QWidget *w)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    // sendEvent delivers before it returns, so the hover state can be read on the next line.
    QApplication::sendEvent(w, &event);
}

void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}
} // namespace

void TestBandeauTile::outline_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<QColor>("outline");
    QTest::addColumn<QColor>("background");
    QTest::newRow("live") << false << false << QColor("#333333") << QColor("#202020");
    QTest::newRow("live under the pointer") << false << true << QColor("#2196F3") << QColor("#202020");
    // The two offline rows expect the same colours: the pointer must not change the outline of a
    // tile without a picture.
    QTest::newRow("offline") << true << false << QColor("#2A2A2A") << QColor("#161616");
    QTest::newRow("offline under the pointer") << true << true << QColor("#2A2A2A") << QColor("#161616");
}

void TestBandeauTile::outline()
{
    QFETCH(bool, offline);
    QFETCH(bool, hover);
    QFETCH(QColor, outline);
    QFETCH(QColor, background);
    std::unique_ptr<BandeauTile> tile(offline ? BandeauTile::createOfflineTile(QStringLiteral("Quai"), false)
                                              : new BandeauTile(new QWidget, QStringLiteral("Quai"), false, true));
    // Sent before the picture is taken, so that the image already shows the hover colour.
    if (hover)
        enter(tile.get());
    tile->show();
    const QImage image = render(tile.get(), QSize(160, 120));
    // The outline runs 2 pixels wide along the edges; the middle of an edge is plain colour.
    QCOMPARE(image.pixelColor(80, 1).name(), outline.name());
    QCOMPARE(image.pixelColor(1, 60).name(), outline.name());
    // The pixels above prove what was drawn; this ties them to the colour the border reports.
    QCOMPARE(tile->border()->color().name(), outline.name());
    QCOMPARE(image.pixelColor(80, 60).name(), background.name());
    if (offline) {
        auto *label = tile->findChild<QLabel *>(QStringLiteral("bandeauTileOffline"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Hors ligne"));
        QVERIFY(!tile->isClickable());
    } else {
        QCOMPARE(tile->cursor().shape(), Qt::PointingHandCursor);
    }
}

void TestBandeauTile::nameStrip_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("showLabel");
    QTest::addColumn<bool>("strip");
    // Both limits must hold. Each pair of rows steps over one of them by a single pixel while the
    // other side is large enough.
    QTest::newRow("120 x 50") << QSize(120, 50) << true << true;
    QTest::newRow("120 x 49") << QSize(120, 49) << true << false;
    QTest::newRow("60 x 80") << QSize(60, 80) << true << true;
    QTest::newRow("59 x 80") << QSize(59, 80) << true << false;
    // Big enough for the strip, so only the switched-off label can explain its absence.
    QTest::newRow("label off") << QSize(200, 150) << false << false;
}

void TestBandeauTile::nameStrip()
{
    QFETCH(QSize, size);
    QFETCH(bool, showLabel);
    QFETCH(bool, strip);
    // A light content widget, so that the dark strip stands out.
    auto *content = new QWidget;
    // A plain child widget does not fill its own background; without this the white of the palette
    // would not be painted.
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::white);
    content->setPalette(palette);
    BandeauTile tile(content, QStringLiteral("Entrée nord"), showLabel, true);
    // With the label off the border holds no text at all, rather than a text it does not draw.
    QCOMPARE(tile.border()->text(), showLabel ? QStringLiteral("Entrée nord") : QString());
    tile.show();
    const QImage image = render(&tile, size);
    QCOMPARE(hasStrip(image), strip);
}

void TestBandeauTile::longNameElided()
{
    // The border is drawn alone, without a tile or content. The magenta beneath has no green, so
    // testing the green channel finds light text and ignores what was not painted.
    TileBorder border;
    const QString name = QStringLiteral("Caméra du parking souterrain niveau moins deux, accès est");
    border.setText(name);
    const QImage image = render(&border, QSize(120, 80));
    // Nothing of the text is drawn past width - 18 + 11 = 113 pixels.
    // Inside the strip, between the text's limit and the strip's end, only the strip shows.
    int lit = 0;
    for (int x = 96; x < 113; ++x)
        for (int y = 60; y < 72; ++y)
            lit += image.pixelColor(x, y).green() > 0x80 ? 1 : 0;
    // Without this check, a border that draws no text at all would pass the loop below.
    QVERIFY2(lit > 0, "the elided text reaches the limit");
    for (int x = 114; x < 116; ++x)
        for (int y = 60; y < 72; ++y)
            QVERIFY2(image.pixelColor(x, y).green() < 0x40, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

// Moving from the tile's margin onto the video and back keeps the accent;
// leaving the tile restores the plain outline.
void TestBandeauTile::hoverAcrossContent()
{
    auto *content = new QWidget;
    BandeauTile tile(content, QStringLiteral("Quai"), true, true);
    tile.resize(200, 150);
    tile.show();
    // The window must be on screen before its coordinates can be mapped to global ones for the
    // cursor.
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QCursor::setPos(tile.mapToGlobal(QPoint(100, 75)));
    enter(&tile);
    QVERIFY(tile.isHovered());
    leave(&tile); // onto the content: still inside the tile
    enter(content);
    QVERIFY(tile.isHovered());
    QCOMPARE(tile.border()->color().name(), QStringLiteral("#2196f3"));
    // Well outside the 200 by 150 tile, so the next leave events mean that the pointer is really
    // gone.
    QCursor::setPos(tile.mapToGlobal(QPoint(400, 400)));
    // Content first, then tile: the order in which Qt sends them when the pointer leaves a child
    // and its parent together.
    leave(content);
    leave(&tile);
    QVERIFY(!tile.isHovered());
    QCOMPARE(tile.border()->color().name(), QStringLiteral("#333333"));
}

// The border's setters repaint only on change.
void TestBandeauTile::borderRepaintsOnChange()
{
    class CountingBorder : public TileBorder
    {
    public:
        int paints = 0;
    protected:
        void paintEvent(QPaintEvent *event) override
        {
            ++paints;
            TileBorder::paintEvent(event);
        }
    };
    CountingBorder border;
    border.resize(100, 80);
    border.show();
    QVERIFY(QTest::qWaitForWindowExposed(&border));
    QTRY_VERIFY(border.paints > 0);
    // Lets paints still queued from showing the window happen now, so they do not count against
    // the setters.
    QCoreApplication::processEvents();
    const int before = border.paints;
    // The colour and the empty text are what a fresh border already has, so neither call may cause
    // a paint.
    border.setColor(QColor("#333333"));
    border.setText(QString());
    QCoreApplication::processEvents();
    QCOMPARE(border.paints, before);
    border.setText(QStringLiteral("Quai"));
    border.setText(QStringLiteral("Quai"));
    // A paint comes later from the event loop, hence the waiting comparison. The second, equal
    // text must not add to it.
    QTRY_COMPARE(border.paints, before + 1);
}

QTEST_MAIN(TestBandeauTile)
#include "tst_bandeautile.moc"
