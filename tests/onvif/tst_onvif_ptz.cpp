/*
 * Tests the plain record that holds a PTZ node's ranges, positions, tokens and presets, without a
 * camera or a network. A new record starts with every range at -1 to 1; the setters then take
 * text, and the tests pin down how partial, broken or infinite text is read. All nine range
 * setters go through the same table of texts, each on a new record, so that a setter writing to a
 * wrong pair is noticed.
 */
#include "onvif_preset_token.h"
#include "onvif_ptz.h"

#include <QTest>

// The node record's ranges and the preset records.
class TestOnvifPtz : public QObject
{
    Q_OBJECT

private slots:
    void fresh()
    {
        Onvif_ptz r;
        const float bounds[] = {r.continuousPanMin(), r.continuousTiltMin(), r.continuousZoomMin(),
                                r.relativePanMin(),   r.relativeTiltMin(),   r.relativeZoomMin(),
                                r.absolutePanMin(),   r.absoluteTiltMin(),   r.absoluteZoomMin()};
        for (float b : bounds)
            QCOMPARE(b, -1.0f);
        const float maxima[] = {r.continuousPanMax(), r.continuousTiltMax(), r.continuousZoomMax(),
                                r.relativePanMax(),   r.relativeTiltMax(),   r.relativeZoomMax(),
                                r.absolutePanMax(),   r.absoluteTiltMax(),   r.absoluteZoomMax()};
        for (float b : maxima)
            QCOMPARE(b, 1.0f);
        // Nothing counts as supported or moving until it has been set, although the ranges already
        // have usable values.
        QVERIFY(!r.zeroMoveSent() && !r.zoomMoving() && !r.fullSpeedZoom());
        QVERIFY(!r.continuousSupported() && !r.relativeSupported() && !r.absoluteSupported());
        QCOMPARE(r.panPosition() + r.tiltPosition() + r.zoomPosition(), 0.0f);
        QVERIFY(r.profileTokens().isEmpty() && r.nodeTokens().isEmpty() && r.presets().isEmpty());
    }

    void range_data()
    {
        // The expected values are what a new record holds after one setter call, so a bound the
        // text does not change shows up as -1 or 1.
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::newRow("both") << "-0.5;0.5" << -0.5f << 0.5f;
        // Only the first two parts count; a third is ignored.
        QTest::newRow("three parts") << "-0.2;0.3;9" << -0.2f << 0.3f;
        // Without a semicolon there is no pair, so 0.7 is dropped and both bounds stay.
        QTest::newRow("one part") << "0.7" << -1.0f << 1.0f;
        QTest::newRow("min only keeps max") << "-1;" << -1.0f << 1.0f;
        // An empty part leaves its bound alone. That differs from a part with unreadable text,
        // which sets the bound to 0 as in the next row.
        QTest::newRow("max only keeps min") << ";0.25" << -1.0f << 0.25f;
        QTest::newRow("not a number is 0") << "abc;0.5" << 0.0f << 0.5f;
        // The text 1e999 is too large for a float. Like a written infinity it becomes 0, so no
        // infinite bound gets into the record.
        QTest::newRow("infinite is 0") << "-inf;1e999" << 0.0f << 0.0f;
        QTest::newRow("blank") << "" << -1.0f << 1.0f;
    }

    void range()
    {
        QFETCH(QString, text);
        QFETCH(float, min);
        QFETCH(float, max);
        // Every setter reads its text the same way and touches only its own pair.
        using Set = void (Onvif_ptz::*)(const QString &);
        using Get = float (Onvif_ptz::*)() const;
        // Each row ties a setter to the two getters it should affect. The position in the table is
        // what links them, so a new range needs all three in one row, and the loop bounds below
        // must grow with it.
        const struct { Set set; Get min, max; } pairs[] = {
            {&Onvif_ptz::setContinuousPanRange, &Onvif_ptz::continuousPanMin, &Onvif_ptz::continuousPanMax},
            {&Onvif_ptz::setContinuousTiltRange, &Onvif_ptz::continuousTiltMin, &Onvif_ptz::continuousTiltMax},
            {&Onvif_ptz::setContinuousZoomRange, &Onvif_ptz::continuousZoomMin, &Onvif_ptz::continuousZoomMax},
            {&Onvif_ptz::setRelativePanRange, &Onvif_ptz::relativePanMin, &Onvif_ptz::relativePanMax},
            {&Onvif_ptz::setRelativeTiltRange, &Onvif_ptz::relativeTiltMin, &Onvif_ptz::relativeTiltMax},
            {&Onvif_ptz::setRelativeZoomRange, &Onvif_ptz::relativeZoomMin, &Onvif_ptz::relativeZoomMax},
            {&Onvif_ptz::setAbsolutePanRange, &Onvif_ptz::absolutePanMin, &Onvif_ptz::absolutePanMax},
            {&Onvif_ptz::setAbsoluteTiltRange, &Onvif_ptz::absoluteTiltMin, &Onvif_ptz::absoluteTiltMax},
            {&Onvif_ptz::setAbsoluteZoomRange, &Onvif_ptz::absoluteZoomMin, &Onvif_ptz::absoluteZoomMax},
        };
        for (int i = 0; i < 9; ++i) {
            // A new record for every setter, so earlier writes cannot hide a wrong one. With
            // "-0.5;0.5" and i = 0, continuous pan must read -0.5 and 0.5 while the other eight
            // pairs still read -1 and 1.
            Onvif_ptz r;
            (r.*pairs[i].set)(text);
            for (int j = 0; j < 9; ++j) {
                QCOMPARE((r.*pairs[j].min)(), i == j ? min : -1.0f);
                QCOMPARE((r.*pairs[j].max)(), i == j ? max : 1.0f);
            }
        }
    }

    void positionsTokensPresets()
    {
        Onvif_ptz r;
        // Positions are read much like range parts: spaces around the number are accepted, and
        // text that is no number gives 0.
        r.setPanPosition(QStringLiteral("0.5"));
        r.setTiltPosition(QStringLiteral("x"));
        r.setZoomPosition(QStringLiteral(" -0.25 "));
        QCOMPARE(r.panPosition(), 0.5f);
        QCOMPARE(r.tiltPosition(), 0.0f);
        QCOMPARE(r.zoomPosition(), -0.25f);
        r.addProfileToken(QStringLiteral("a"));
        // The same token twice is kept twice; the record does not filter duplicates.
        r.addProfileToken(QStringLiteral("a"));
        QCOMPARE(r.profileTokens(), (QStringList{"a", "a"}));
        // An empty name is stored as it is and not replaced by the token. Presets keep the order
        // in which they were added.
        r.addPreset(new Onvif_preset_token(QStringLiteral("1"), QString()));
        r.addPreset(new Onvif_preset_token(QStringLiteral("2"), QStringLiteral("Home")));
        QCOMPARE(r.presets().size(), 2);
        QCOMPARE(r.presets().at(0)->name(), QString());
        QCOMPARE(r.presets().at(1)->token(), QStringLiteral("2"));
        QCOMPARE(r.presets().at(1)->name(), QStringLiteral("Home"));
    }
};

// The record needs no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestOnvifPtz)
#include "tst_onvif_ptz.moc"
