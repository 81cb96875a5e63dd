#include "korvanesim.h"
#include "simupdateserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

// The program against the simulated update server, under X: the badge
// appears, the dialog shows the versions and notes, and accepting saves,
// verifies and hands the package over, or refuses a tampered one.
class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void update_data();
    void update();

private:
    KorvaneSim m_maker{KorvaneSim::Options{QHostAddress(QHostAddress::LocalHost), false, 0, true, 0, true}};
    SimUpdateServer m_server{QStringLiteral("LUMORA")};
};

void TestUpdateEndToEnd::initTestCase()
{
    m_server.install(m_maker);
    QVERIFY2(m_maker.start(), qPrintable(m_maker.errorString()));
}

void TestUpdateEndToEnd::update_data()
{
    QTest::addColumn<bool>("tampered");
    QTest::newRow("verified package") << false;
    QTest::newRow("tampered package") << true;
}

void TestUpdateEndToEnd::update()
{
    QFETCH(bool, tampered);
    const QByteArray package = QByteArray(200000, 'z') + "lumora 3.5.2";
    const QUrl directory = m_maker.httpsUrl(m_server.directory());
    QJsonObject entry{{"type", "package"},
                      {"name", "lumora-3.5.2_22LTS.zip"},
                      {"url", directory.resolved(QUrl("packages/lumora-3.5.2_22LTS.zip")).toString()},
                      {"arch", "linux/64"},
                      {"slug", "linux-ubuntu22-amd64"},
                      {"size", package.size()},
                      {"sha256", QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex())}};
    const QJsonArray index{QJsonObject{{"type", "metadata"},
                                       {"version", "3.5.2"},
                                       {"released_at", "2026-11-02T10:00:00Z"},
                                       {"changelog_url", directory.resolved(QUrl("3.5/CHANGELOG.md")).toString()}},
                           entry};
    m_server.reset();
    m_server.setTracks({QStringLiteral("3.4"), QStringLiteral("3.5"), QStringLiteral("3.6")});
    m_server.setIndex(QStringLiteral("3.5"), QStringLiteral("STABLE"), QJsonDocument(index).toJson());
    m_server.setChangelog(QStringLiteral("3.5"),
                          "## Lumora 3.5.2\n\n- Lecture plus fluide des flux H.265\n- Correction de l'export AVI\n"
                          "- Nouvelle bannière de caméras\n\n[Notes complètes](https://korvane.example/notes)\n");
    m_server.setPackage(QStringLiteral("lumora-3.5.2_22LTS.zip"), tampered ? package + "!" : package);

    QTemporaryDir home;
    // The settings store of an installation run from its own folder.
    QSettings settings(home.filePath(QStringLiteral("external/config.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("maintenance/apps_url"), m_maker.httpsUrl(QStringLiteral("/wzapps/")).toString());
    settings.setValue(QStringLiteral("maintenance/maker_ca_file"), m_maker.pki()->certificatePath(TestPki::Kind::Ca));
    settings.sync();
    const QString save = home.filePath(QStringLiteral("Téléchargements/lumora-3.5.2_22LTS.zip"));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Téléchargements")));
    const QString shots = QStringLiteral(LUMORA_TEST_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // Sanitizer build: the child's update dialog textures (and the images and
    // painters behind them) stay with the Qt Quick render context that the web
    // engine never frees. The fast unwinder stops inside Qt Gui and Qt Quick, short
    // of the web engine's frames that the common list names, so the child's list
    // adds those two libraries: what they allocate is not reported, while a leak
    // of the program's own objects still is.
    QTemporaryFile childSuppressions;
    if (env.contains(QStringLiteral("ASAN_OPTIONS"))) {
        QFile common(QStringLiteral(LUMORA_TEST_SOURCE_DIR "/tests/lsan.supp"));
        QVERIFY(common.open(QIODevice::ReadOnly));
        QVERIFY(childSuppressions.open());
        childSuppressions.write(common.readAll());
        childSuppressions.write("# The update child only: Qt Quick's textures of the dialog.\n"
                                "leak:libQt6Gui.so\nleak:libQt6Quick.so\n");
        childSuppressions.flush();
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=") + childSuppressions.fileName() + QStringLiteral(":print_suppressions=0"));
    }
    env.insert(QStringLiteral("UPDATE_DRIVER_SAVE"), save);
    env.insert(QStringLiteral("UPDATE_DRIVER_SHOT"),
               shots + (tampered ? QStringLiteral("/update_dialog_tampered.png") : QStringLiteral("/update_dialog.png")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    process.start(QStringLiteral(UPDATE_DRIVER), {});
    QVERIFY(process.waitForStarted());
    const bool finished = process.waitForFinished(60000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    QMap<QString, QStringList> report;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            report[QString::fromUtf8(line.left(equals))].append(QString::fromUtf8(line.mid(equals + 1)));
    }
    const QByteArray log = process.readAllStandardError();
    {
        QFile keep(shots + (tampered ? QStringLiteral("/update_e2e_tampered.log") : QStringLiteral("/update_e2e.log")));
        if (keep.open(QIODevice::WriteOnly))
            keep.write(log);
    }
    QVERIFY2(finished, qPrintable(report.keys().join(' ')));
    // The program ends with the update server's secure connection still open:
    // nothing is said after the last line of the program.
    const qsizetype quit = log.lastIndexOf("\"[INFO] MAIN :: Quit\"");
    QVERIFY2(quit >= 0, log.right(4000).constData());
    QVERIFY2(!log.mid(quit).contains("{Warning}") && !log.mid(quit).contains("{Critical}"), log.mid(quit).constData());
    QVERIFY2(report.contains(QStringLiteral("badge")), log.right(4000).constData());
    // The check waits for its delay after the first window (5 s, a coarse
    // timer: within 5 %); how long the answer then takes depends on the machine.
    QVERIFY2(report.value(QStringLiteral("badge")).first().toInt() >= 4750,
             qPrintable(report.value(QStringLiteral("badge")).first()));
    QCOMPARE(report.value(QStringLiteral("versions")), QStringList{"3.5.0 -> 3.5.2"});
    QVERIFY(!report.value(QStringLiteral("shot")).contains(QStringLiteral("failed")));
    if (tampered) {
        QCOMPARE(report.value(QStringLiteral("state")), (QStringList{"downloading", "failed"}));
        QCOMPARE(report.value(QStringLiteral("error")),
                 QStringList{QStringLiteral("Échec de la vérification d'intégrité (SHA-256).")});
        QVERIFY(!report.contains(QStringLiteral("launched")));
        QVERIFY(QDir(QFileInfo(save).path()).entryList(QDir::Files).isEmpty());
    } else {
        QCOMPARE(report.value(QStringLiteral("state")), (QStringList{"downloading", "success"}));
        QCOMPARE(report.value(QStringLiteral("launched")), QStringList{save});
        QFile file(save);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), package);
        // The dialog quits the program once the installer is launched.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
}

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "tst_update_e2e.moc"
