// A test started outside ctest runs in a fresh HOME of its own, never in the
// one it was given (tests/support/testhome.cpp).
#include <QDir>
#include <QTest>

class tst_TestHome : public QObject
{
    Q_OBJECT

private slots:
    void homeIsFreshOutsideCtest()
    {
        const QString given = qEnvironmentVariable("LUMORA_GIVEN_HOME");
        QVERIFY(!given.isEmpty());
        QVERIFY(QDir::homePath() != QDir(given).absolutePath());
        QCOMPARE(QDir::currentPath(), QDir::homePath());
        QVERIFY(QDir::home().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    == QStringList{QStringLiteral("run")});
        QCOMPARE(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath() + QStringLiteral("/.config"));
    }
};

QTEST_APPLESS_MAIN(tst_TestHome)
#include "tst_testhome.moc"
