// Naming, grouping and preselection of the operating-software packages, and
// where the export options dialog gets its list from.
#include "exportdialogprobe.h"
#include "exportwithoptionsdialog.h"
#include "korvanesim.h"
#include "simfiles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSemaphore>
#include <QtTest>

#include <memory>

using Package = ExportWithOptionsDialog::SelectedDownload;

// Table-driven tests call the dialog's static text helpers directly, then drive whole dialogs
// through a probe that reads their widgets back as short text lines. In those lines "H:" marks a
// group heading, "B:" a box, "B*:" a ticked box, "L:" a label and "-" a separator. A dialog gets
// its source first, is shown next, and is examined once its list has settled. The sources are a
// loader callback, a fallback probe tried when the loader returns nothing, a URL served by a
// simulator, and an owner that answers a signal. The rows of the URL test share one simulator
// through the members.
class tst_PackageList : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds its test functions among the private slots, and runs the slot with the "_data"
    // suffix first to fill the rows of its partner. The two names must therefore stay in step.
    void displayName_data();
    void displayName();
    void ltsNumber_data();
    void ltsNumber();
    void platform_data();
    void platform();
    void groups_data();
    void groups();
    void preselection_data();
    void preselection();
    void integrationSwitch();
    void loaderThenProbeThenRetry();
    void loaderWithoutProbe();
    void ownerAnswers();
    void optionsUrl_data();
    void optionsUrl();
    void destroyedWhileProbing();

private:
    // Started by the first row of optionsUrl() and reused by the later ones.
    std::unique_ptr<KorvaneSim> m_sim;
    // Built on *m_sim, so it is declared after it: members are destroyed in reverse order, and
    // this one goes first.
    std::unique_ptr<SimFiles> m_files;
};

using List = ExportWithOptionsDialog::DownloadList;
// Lets a whole package list be a test column, for addColumn<List>() and QFETCH(List, ...).
Q_DECLARE_METATYPE(List)

namespace {
// A dialog over a loader that returns `packages`, shown, once its list settled.
struct Shown
{
    // The default version carries 22LTS, so a test that passes no version still gets a
    // preselection that prefers 22LTS packages.
    explicit Shown(const List &packages, const QString &version = QStringLiteral("4.1.0-22LTS"))
    {
        // Version and loader are in place before show(), because showing the dialog is what sets
        // the load off. The loader holds its own copy of the list, so it doesn't depend on the
        // caller's argument.
        dialog.setClientVersion(version);
        dialog.setOptionsLoader([packages] { return packages; });
        dialog.show();
    }
    // The accept button is disabled while a list loads and enabled again when loading ends, even
    // with no package found. True therefore means "settled", not "has packages"; false means that
    // 5 seconds went by.
    bool settle() { return QTest::qWaitFor([this] { return probe.acceptButton()->isEnabled(); }, 5000); }
    ExportWithOptionsDialog dialog;
    // Refers to the dialog, so it must stay declared after it.
    ExportDialogProbe probe{dialog};
};
}

void tst_PackageList::displayName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("label");
    // Product, version and LTS mark are kept in upper case, "-" and "_" become spaces, and the
    // architecture and extension are dropped.
    QTest::newRow("setup with lts") << "viewer-setup_1.2.3_22LTS_x64.exe" << "VIEWER SETUP 1.2.3 22LTS";
    QTest::newRow("marks") << "player_2.0.1_standalone_launcher.zip" << "PLAYER 2.0.1 STANDALONE LAUNCHER";
    QTest::newRow("dev build") << "tool_1.2.3.DEV202401011200.AppImage" << "TOOL 1.2.3.DEV202401011200";
    QTest::newRow("no product") << "1.0.0_22lts.zip" << "1.0.0 22LTS";
    // Without a version only the extension goes; the letter case stays as it was.
    QTest::newRow("no version") << "notes.txt" << "notes";
    QTest::newRow("empty") << "" << "";
    // With two LTS marks the first wins, and the platform word after them is dropped.
    QTest::newRow("first lts kept") << "app_3.1.4_20LTS_22LTS_macos.dmg" << "APP 3.1.4 20LTS";
}

void tst_PackageList::displayName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, label);
    QCOMPARE(ExportWithOptionsDialog::packageDisplayName(fileName), label);
}

void tst_PackageList::ltsNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lts");
    // Only the two digits right before "LTS" count, so 122LTS gives 22. One digit is too few and
    // gives -1, the same answer as no mark at all.
    QTest::newRow("three digits") << "x_122LTS.zip" << 22;
    QTest::newRow("lower case") << "x_22lts" << 22;
    QTest::newRow("one digit") << "x_2LTS" << -1;
    QTest::newRow("version text") << "4.2.0-24LTS" << 24;
    QTest::newRow("none") << "1.0.0" << -1;
}

void tst_PackageList::ltsNumber()
{
    QFETCH(QString, text);
    QFETCH(int, lts);
    QCOMPARE(ExportWithOptionsDialog::ltsNumber(text), lts);
}

void tst_PackageList::platform_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("arch");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("os");
    QTest::addColumn<QString>("group");
    QTest::newRow("dmg") << "app.dmg" << "" << "http://h/a" << "" << "MacOS";
    QTest::newRow("apk") << "app.apk" << "" << "http://h/a" << "" << "Android";
    // The name points both ways here: the word "windows" wins over the .dmg extension.
    QTest::newRow("windows first") << "app_windows.dmg" << "" << "http://h/a" << "" << "Windows";
    QTest::newRow("nothing") << "app.zip" << "arm" << "http://h/a" << "" << "Autre";
    QTest::newRow("arch word") << "app.zip" << "linux-x86_64" << "http://h/a" << "" << "Linux";
    QTest::newRow("url word") << "app.zip" << "" << "http://h/ios/app.zip" << "" << "iOS";
    // A given system is used untouched, letter case included, even against the .exe extension.
    // That is how a group called "linux", distinct from "Linux", can arise in groups_data().
    QTest::newRow("os kept as given") << "app.exe" << "" << "http://h/a" << "linux" << "linux";
    // A system made only of spaces counts as not given, so the label is guessed from the
    // extension.
    QTest::newRow("blank os guessed") << "app.exe" << "" << "http://h/a" << "  " << "Windows";
}

void tst_PackageList::platform()
{
    QFETCH(QString, name);
    QFETCH(QString, arch);
    QFETCH(QString, url);
    QFETCH(QString, os);
    QFETCH(QString, group);
    QCOMPARE(ExportWithOptionsDialog::platformLabel(Package{QUrl(url), name, arch, QString(), os}), group);
}

void tst_PackageList::groups_data()
{
    QTest::addColumn<List>("packages");
    QTest::addColumn<QStringList>("shown");
    // Architectures compare without regard to case: arm64 comes first, then X86_64 and x86_64 tie
    // and the names decide, A before B. A case-sensitive sort would put X86_64 ahead of arm64. The
    // Windows entry gets its group from the architecture text alone.
    QTest::newRow("platform order, sorted by arch then name")
        << List{package("b_1.0.0_linux.zip", "x86_64"), package("a_1.0.0.zip", "Windows_x64"),
                package("a_1.0.0_linux.zip", "X86_64"), package("c_1.0.0.zip", "arm64", "Linux"),
                package("m_1.0.0.dmg")}
        << QStringList{"H:Windows", "B:A 1.0.0", "-", "H:MacOS", "B:M 1.0.0", "-", "H:Linux", "B*:C 1.0.0",
                       "B:A 1.0.0", "B:B 1.0.0"};
    // The lower-case "linux" is not one of the known group names, so its package is not shown
    // while another package has a known group.
    QTest::newRow("unlisted group left out") << List{package("a_1.0.0.zip", "", "linux"), package("w_2.0.0.exe")}
                                             << QStringList{"H:Windows", "B*:W 2.0.0"};
    // When no package has a known group, nothing is left out: they appear without headings and
    // unsorted, Z before A.
    QTest::newRow("only unlisted groups: ungrouped, as received")
        << List{package("z_1.0.0.zip", "", "linux"), package("a_1.0.0.zip", "", "Haiku")}
        << QStringList{"B*:Z 1.0.0", "B:A 1.0.0"};
    QTest::newRow("other") << List{package("tool.bin")} << QStringList{"H:Autre", "B*:tool"};
}

void tst_PackageList::groups()
{
    QFETCH(List, packages);
    QFETCH(QStringList, shown);
    Shown shownDialog(packages);
    QVERIFY(shownDialog.settle());
    QCOMPARE(shownDialog.probe.layoutText(), shown);
}

void tst_PackageList::preselection_data()
{
    QTest::addColumn<List>("packages");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("checked");
    // The expected ticks treat Linux as the running system, so the .exe stands for a package of
    // another system.
    const List both{package("p_1.0.0_20LTS.zip", "linux_x86_64"), package("p_1.0.0_22LTS.zip", "linux_x86_64"),
                    package("p_1.0.0.exe", "Windows_x64")};
    QTest::newRow("perfect match") << both << "4.1.0-22LTS" << QStringList{"p_1.0.0_22LTS.zip"};
    // The 20LTS package is ticked although the client is 22LTS: a package of the right system
    // beats having none.
    QTest::newRow("only match") << List{both.at(0), both.at(2)} << "4.1.0-22LTS" << QStringList{"p_1.0.0_20LTS.zip"};
    QTest::newRow("no LTS in the version: first of the system") << both << "4.1.0" << QStringList{"p_1.0.0_20LTS.zip"};
    // "First" means first as displayed: the .dmg is received first, but the Windows group is shown
    // above MacOS, so the .exe is ticked.
    QTest::newRow("no package of the system: the first box")
        << List{package("p_1.0.0.dmg"), both.at(2)} << "4.1.0-22LTS" << QStringList{"p_1.0.0.exe"};
}

void tst_PackageList::preselection()
{
    QFETCH(List, packages);
    QFETCH(QString, version);
    QFETCH(QStringList, checked);
    Shown shown(packages, version);
    QVERIFY(shown.settle());
    QVERIFY(shown.probe.integration()->isChecked());
    QVERIFY(shown.probe.integration()->isEnabled());
    QCOMPARE(shown.probe.checkedNames(), checked);
}

void tst_PackageList::integrationSwitch()
{
    Shown shown(List{package("p_1.0.0_22LTS.zip", "linux"), package("p_1.0.0.exe")});
    QVERIFY(shown.settle());
    QCheckBox *integration = shown.probe.integration();
    // Ticking everything by hand makes the state differ from the preselection, so the second click
    // below can show which of the two comes back.
    for (QCheckBox *box : shown.probe.boxes())
        box->setChecked(true);
    integration->click();
    QCOMPARE(shown.probe.checkedNames(), QStringList{});
    // Switching integration on again runs the preselection afresh; the ticks made by hand are not
    // restored.
    integration->click();
    QCOMPARE(shown.probe.checkedNames(), QStringList{"p_1.0.0_22LTS.zip"});
}

void tst_PackageList::loaderThenProbeThenRetry()
{
    // Atomic because the callbacks may run outside the test's thread, and declared before the
    // dialog so that they are destroyed after it.
    std::atomic_int loads{0};
    std::atomic_int probes{0};
    ExportWithOptionsDialog dialog;
    dialog.setOptionsLoader([&loads] {
        ++loads;
        return List{};
    });
    dialog.setFallbackProbe([&probes](ExportWithOptionsDialog::CancelFlag) {
        // The first probe finds nothing, which brings up the retry button; the second finds one
        // package.
        return ++probes == 1 ? List{} : List{package("p_1.0.0_linux.zip", "linux")};
    });
    ExportDialogProbe probe{dialog};
    QSignalSpy ready(&dialog, &ExportWithOptionsDialog::optionsBecameReady);
    dialog.show();
    QTRY_VERIFY(probe.retry()->isVisible());
    QCOMPARE(probe.status()->text(), QStringLiteral("Logiciel d'exploitation indisponible (serveur injoignable)."));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toBool(), false);
    // The dialog may be accepted without packages.
    QVERIFY(probe.acceptButton()->isEnabled());
    QVERIFY(!probe.integration()->isChecked());
    QVERIFY(!probe.integration()->isEnabled());

    // The click takes effect at once: before any event is processed the retry button is hidden and
    // accepting is blocked again.
    probe.retry()->click();
    QVERIFY(!probe.retry()->isVisible());
    QVERIFY(!probe.acceptButton()->isEnabled());
    QTRY_COMPARE(ready.count(), 2);
    QCOMPARE(ready.last().first().toBool(), true);
    QVERIFY(probe.acceptButton()->isEnabled());
    QVERIFY(probe.status()->isHidden());
    QCOMPARE(probe.checkedNames(), QStringList{"p_1.0.0_linux.zip"});
    // The retry goes straight to the probe: one load in all, against two probes.
    QCOMPARE(loads.load(), 1);
    QCOMPARE(probes.load(), 2);
}

void tst_PackageList::loaderWithoutProbe()
{
    ExportWithOptionsDialog dialog;
    dialog.setOptionsLoader([] { return List{}; });
    ExportDialogProbe probe{dialog};
    QSignalSpy ready(&dialog, &ExportWithOptionsDialog::optionsBecameReady);
    dialog.show();
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toBool(), false);
    // An empty loader with no probe behind it is a final answer: a label replaces the boxes and no
    // retry is offered, but the dialog can still be accepted.
    QCOMPARE(probe.layoutText(), QStringList{"L:Aucune URL de téléchargement disponible."});
    QVERIFY(probe.acceptButton()->isEnabled());
    QVERIFY(!probe.retry()->isVisible());
}

void tst_PackageList::ownerAnswers()
{
    ExportWithOptionsDialog dialog;
    ExportDialogProbe probe{dialog};
    // Both spies are connected before show(), so a signal sent while showing is counted too.
    QSignalSpy asked(&dialog, &ExportWithOptionsDialog::requestOptionsLoad);
    QSignalSpy ready(&dialog, &ExportWithOptionsDialog::optionsBecameReady);
    dialog.show();
    // With neither loader, probe nor URL set, the dialog asks its owner for the list and keeps
    // accepting blocked until the answer comes.
    QTRY_COMPARE(asked.count(), 1);
    QVERIFY(!probe.acceptButton()->isEnabled());
    dialog.setAvailableOptions({QStringLiteral("Tom & Jerry"), QStringLiteral("<b>gras</b>")});
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toBool(), true);
    QVERIFY(probe.acceptButton()->isEnabled());
    // Texts from outside are shown as they are: no mnemonic, no markup.
    const QList<QCheckBox *> boxes = probe.boxes();
    QCOMPARE(boxes.size(), 2);
    boxes.at(0)->setChecked(true);
    boxes.at(1)->setChecked(true);
    probe.acceptChooser();
    // The result carries the texts exactly as they were handed in. With no package in the list,
    // downloads stay empty and integration stays off.
    QCOMPARE(dialog.result().options, QStringList({"Tom & Jerry", "<b>gras</b>"}));
    QVERIFY(dialog.result().downloads.isEmpty());
    QVERIFY(!dialog.result().integrateOs);
}

void tst_PackageList::optionsUrl_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // empty: the simulator's packages
    // Expected both as the ready signal's argument and as the state of the integration box. It is
    // false for a list of plain options, although those are shown and can be ticked.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("packages") << 200 << QByteArray() << true
                              << QStringList{"H:Windows", "B:VIEWER 4.1.0", "-", "H:Linux", "B:VIEWER 4.1.0 20LTS",
                                             "B*:VIEWER 4.1.0 22LTS"};
    QTest::newRow("server error") << 500 << QByteArray("[]") << false << QStringList{"B:⚠ Erreur de chargement ("};
    QTest::newRow("not an array") << 200 << QByteArray("{\"a\":1}") << false
                                  << QStringList{"B:Aucune option disponible"};
    // The number 3 is neither a text nor a package object, so it is skipped and its neighbours are
    // kept.
    QTest::newRow("plain options only") << 200 << QByteArray("[\"DVD\", 3, \"Zip\"]") << false
                                        << QStringList{"B:DVD", "B:Zip"};
    QTest::newRow("package without a valid address dropped")
        << 200 << QByteArray("[\"DVD\", {\"url\": \"http://[x\", \"name\": \"p_1.0.0.zip\"}]") << false
        << QStringList{"B:DVD"};
}

void tst_PackageList::optionsUrl()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QStringList, shown);
    if (!m_sim) {
        m_sim = std::make_unique<KorvaneSim>();
        QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
        m_files = std::make_unique<SimFiles>(*m_sim);
    }
    // The simulator outlives a row, so old requests are cleared; otherwise the count of 1 checked
    // below would fail from the second row on.
    m_sim->clearRequests();
    m_files->setPackagesStatus(status);
    m_files->setPackagesBody(body);
    ExportWithOptionsDialog dialog;
    dialog.setClientVersion(QStringLiteral("4.1.0-22LTS"));
    dialog.setOptionsUrl(m_sim->httpUrl(SimFiles::packagesPath()));
    ExportDialogProbe probe{dialog};
    QSignalSpy ready(&dialog, &ExportWithOptionsDialog::optionsBecameReady);
    dialog.show();
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toBool(), ok);
    const QStringList text = probe.layoutText();
    // Comparing the sizes first ends the test on a mismatch, so text.at(i) below stays in range.
    QCOMPARE(text.size(), shown.size());
    // Only the start of each line is compared, because the load error goes on with a detail after
    // the bracket.
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(text.at(i).startsWith(shown.at(i)), qPrintable(text.join(" | ")));
    QCOMPARE(probe.integration()->isChecked(), ok);
    QCOMPARE(m_sim->requestCount(SimFiles::packagesPath()), 1);
    QCOMPARE(m_sim->lastRequest(SimFiles::packagesPath())->notes.value("user_agent").toString(),
             QStringLiteral("ExportWithOptionsDialog/1.0"));
}

void tst_PackageList::destroyedWhileProbing()
{
    struct State
    {
        QSemaphore started;
        QSemaphore go;
        QSemaphore done;
        std::atomic_bool before{true};
        std::atomic_bool after{false};
    };
    // The probe's lambda holds a share of this state, so the semaphores and flags outlive the
    // dialog and whichever side finishes last.
    auto state = std::make_shared<State>();
    {
        ExportWithOptionsDialog dialog;
        dialog.setOptionsLoader([] { return List{}; });
        dialog.setFallbackProbe([state](ExportWithOptionsDialog::CancelFlag cancelled) {
            // Both flags start with the opposite of the value expected later, so a probe that
            // never wrote them cannot pass.
            state->before = cancelled->load();
            state->started.release();
            state->go.acquire();
            state->after = cancelled->load();
            state->done.release();
            return List{package("late_1.0.0.zip")};
        });
        dialog.show();
        // Leaving the block destroys the dialog while the probe is blocked on "go". A destructor
        // that waited for the probe would hang here, since "go" is released only afterwards.
        QVERIFY(QTest::qWaitFor([&] { return state->started.tryAcquire(); }, 5000));
    }
    state->go.release();
    // Taking "done" first ensures that the probe has written both flags before they are read.
    QVERIFY(state->done.tryAcquire(1, 5000));
    QVERIFY(!state->before);
    QVERIFY(state->after);
    // The late answer finds no dialog.
    QTest::qWait(50);
}

QTEST_MAIN(tst_PackageList)
#include "tst_package_list.moc"
