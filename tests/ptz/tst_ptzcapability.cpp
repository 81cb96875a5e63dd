// The capability words: each sets its own flag and no other, compared whole
// and with case.
#include "ptzcapability.h"

#include <QJsonArray>
#include <QtTest>

namespace {
// The 19 flags in record order, as a text of 0 and 1.
QString flags(const PtzCapability &c)
{
    // valid comes first and the other 18 follow in the order of kWords, so word i answers for
    // character i + 1. A flag moved in one list but not in the other makes the rows fail.
    const bool all[] = {c.valid,      c.home,       c.left,        c.right,       c.upper,
                        c.lower,      c.upperleft,  c.upperright,  c.lowerleft,   c.lowerright,
                        c.zoomtele,   c.zoomwide,   c.zoomtelemax, c.zoomwidemax, c.zoomstop,
                        c.pluginclic, c.pluginarea, c.pluginrightclic, c.pluginzoom};
    QString out;
    for (bool b : all)
        out += b ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// zoomtele is kWords[9], for instance, and so character 10 of the text.
const char *const kWords[] = {"home",       "left",        "right",       "upper",      "lower",
                              "upperleft",  "upperright",  "lowerleft",   "lowerright", "zoomtele",
                              "zoomwide",   "zoomtelemax", "zoomwidemax", "zoomstop",   "pluginclic",
                              "pluginarea", "pluginrightclic", "pluginzoom"};
}

class TestPtzCapability : public QObject
{
    Q_OBJECT
private slots:
    void words_data();
    void words();
};

void TestPtzCapability::words_data()
{
    QTest::addColumn<QJsonArray>("array");
    QTest::addColumn<QString>("expected");
    // An empty array still sets valid, which is why each expected text in this table begins with
    // 1.
    QTest::newRow("initialiser") << QJsonArray() << QStringLiteral("1000000000000000000");
    // The bound is the length of kWords and has to change with it. For i = 2 the array holds
    // "right" and the text has ones at 0 and 3.
    for (int i = 0; i < 18; ++i) {
        QString e(19, QLatin1Char('0'));
        e[0] = QLatin1Char('1');
        e[i + 1] = QLatin1Char('1');
        QTest::addRow("%s alone", kWords[i]) << QJsonArray{QLatin1String(kWords[i])} << e;
    }
    // The three words are characters 1, 10 and 15, next to valid at 0.
    QTest::newRow("worked example") << QJsonArray{"home", "zoomtele", "pluginclic"}
                                    << QStringLiteral("1100000000100001000");
    QTest::newRow("case and spaces count") << QJsonArray{"Home", "home ", " left", "ZOOMTELE"}
                                           << QStringLiteral("1000000000000000000");
    // The nested array and the object both hold home, yet neither is searched: only strings at the
    // top level count.
    QTest::newRow("non-strings and unknown words ignored")
        << QJsonArray{1, true, QJsonArray{"home"}, QJsonObject{{"home", true}}, "pan", QJsonValue()}
        << QStringLiteral("1000000000000000000");
    QTest::newRow("order and repeats do not matter") << QJsonArray{"pluginzoom", "home", "pluginzoom", "home"}
                                                     << QStringLiteral("1100000000000000001");
}

void TestPtzCapability::words()
{
    QFETCH(QJsonArray, array);
    QFETCH(QString, expected);
    PtzCapability c;
    c.set_from_json(array);
    QCOMPARE(flags(c), expected);
    PtzCapability copy = c; // a plain value
    // c is compared again after the copy changes, which would fail if the two shared their flags;
    // the last check shows that the second call did take effect.
    copy.set_from_json(QJsonArray{"upper"});
    QCOMPARE(flags(c), expected);
    QVERIFY(copy.upper);
}

QTEST_APPLESS_MAIN(TestPtzCapability)
#include "tst_ptzcapability.moc"
