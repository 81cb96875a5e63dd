// The road a newcomer walks after `make run`, against the korvane-sim program
// itself (started as scripts/run.sh starts it, on free ports), under Xvfb,
// from the page scripts/run.sh opens: the live page's menu to the banner's
// page, the banner configured and its tiles live, the downloads page, its
// recordings downloaded with the player package the export dialog ticks by
// itself, as the recorder holds them, the player on that folder, a part of
// it exported into a row of the download tab, and a recording transmitted
// with the recorder's demonstration code, which the recorder says it
// received. Each step leaves a screenshot in a folder the test prints; the
// walk stops at the first step that fails and names it.
#include "../download_ui/exportdialogprobe.h"
#include "../support/simprogramprocess.h"
#include "bandeau_display.h"
#include "bandeauconfig.h"
#include "browserapplication.h"
#include "canvas.h"
#include "centralwidget_vivezozu.h"
#include "centralwidget_wzdownload.h"
#include "centralwidget_wztranscode.h"
#include "download_presentation.h"
#include "exportcontroller.h"
#include "exportprompter.h"
#include "http_singleton.h"
#include "mainwindow.h"
#include "pagedialogs.h"
#include "plugincontroller.h"
#include "presentation_interface.h"
#include "roadoperator.h"
#include "simroadpages.h"
#include "tabwidget.h"
#include "vivezozuinferfacecontroller.h"
#include "webview.h"
#include "wz_drop_enable.h"
#include "wz_player_qmlpresentation.h"
#include "wz_transcode_presentation.h"
#include "wz_transcode_presentation_form.h"

#include <QDirIterator>
#include <QDropEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

// These macros read m_step, so they work in members of the test class after step() has run. A
// failed check returns from the calling function, which is what ends the walk.
#define STEP_VERIFY(cond) QVERIFY2(cond, qPrintable(m_step + QStringLiteral(" : ") + QStringLiteral(#cond)))
#define STEP_VERIFY2(cond, text) QVERIFY2(cond, qPrintable(m_step + QStringLiteral(" : ") + (text)))
// The condition is evaluated again at each poll until it holds or ms milliseconds pass. Conditions
// that assign a pointer or run a script therefore refresh it each time, and must bear being
// repeated.
#define STEP_TRY(cond, ms) \
    QTRY_VERIFY2_WITH_TIMEOUT(cond, qPrintable(m_step + QStringLiteral(" : ") + QStringLiteral(#cond)), ms)

namespace {

// Stands in for the player's export questions so that no modal dialog blocks the walk: an existing
// file is overwritten, errors show no window, and a folder question gets an empty answer.
struct YesPrompter : ExportPrompter
{
    bool ask_overwrite(const QString &, const QString &) override { return true; }
    QString choose_directory(const QString &, const QString &) override { return {}; }
    void show_error(int) override {}
};

// The object of the side panel's scene that has the method.
QObject *withMethod(QQuickWidget *view, const char *signature)
{
    QObject *root = view ? view->rootObject() : nullptr;
    if (!root)
        return nullptr;
    // findChildren() leaves out the object it is called on, so the root is put in first. The
    // signature must be in normalized form, such as "selectFolder(QVariant)", since QML functions
    // take QVariant arguments.
    QList<QObject *> all{root};
    all += root->findChildren<QObject *>();
    for (QObject *object : std::as_const(all)) {
        if (object->metaObject()->indexOfMethod(signature) >= 0)
            return object;
    }
    return nullptr;
}

void drop(QWidget *target, const QString &path)
{
    QMimeData mime;
    // The path travels as plain text in the form of a URI list line: a percent-encoded file URL
    // ended by CR LF, so spaces and accents survive.
    mime.setText(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) + QStringLiteral("\r\n"));
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // event() is protected in QWidget but public in QObject, hence the cast. The call is
    // synchronous, so the event and its data can live on the stack.
    static_cast<QObject *>(target)->event(&event);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // A missing file reads as a marker and not as empty bytes, so a download that did not arrive
    // differs from a served file of zero length.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

// The export options dialog as an operator leaves it: the folder chosen, the
// packages it ticks by itself, accepted once its list of packages has settled.
PageDialogs::ExportAnswer exportDialog(const PageDialogs::ExportQuestion &question, const QString &folder)
{
    using Dialog = ExportWithOptionsDialog;
    const auto toDialog = [](const PageDialogs::Packages &packages) {
        Dialog::DownloadList list;
        for (const PageDialogs::Package &p : packages)
            list.append({QUrl(p.url), p.name, p.arch, p.sha256, p.os});
        return list;
    };
    Dialog dialog(question.parent);
    dialog.setOptionsEnabled(question.options_enabled);
    if (question.loader)
        dialog.setOptionsLoader([loader = question.loader, toDialog] { return toDialog(loader()); });
    if (question.probe)
        dialog.setFallbackProbe(
            [probe = question.probe, toDialog](Dialog::CancelFlag cancelled) { return toDialog(probe(cancelled)); });
    dialog.setDirectory(folder);
    // The zero timer fires once an event loop runs, so a choose() called before exec() still acts
    // on the open dialog. Using the dialog as context drops the call if the dialog goes first.
    const auto choose = [&dialog] {
        QTimer::singleShot(0, &dialog, [&dialog] { ExportDialogProbe{dialog}.acceptChooser(); });
    };
    QObject::connect(&dialog, &Dialog::optionsBecameReady, &dialog, choose);
    // With options disabled there is no package list to wait for, so the dialog is accepted
    // directly and not on optionsBecameReady.
    if (!question.options_enabled)
        choose();
    PageDialogs::ExportAnswer answer;
    // A dialog that is not accepted returns the answer as constructed, with no folder or packages
    // filled in.
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    const Dialog::Result result = dialog.result();
    answer.accepted = true;
    answer.folder = result.directory;
    answer.add_packages = result.integrateOs;
    for (const Dialog::SelectedDownload &d : result.downloads)
        answer.packages.append({d.url.toString(), d.name, d.arch, d.sha256, d.os});
    return answer;
}

// Scene coordinates are also the coordinates of the QQuickWidget showing the scene, so the result
// can be given to QTest mouse calls on that widget.
QPoint centreOf(QQuickItem *item, QPointF local)
{
    return item->mapToScene(local).toPoint();
}

} // namespace

// The walk is one slot because its steps depend on each other: the folder filled in step 4 is the
// one played in step 5 and transmitted from in step 7, and the download tab found in step 4
// receives the export of step 6.
class TestDemoRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void walk();
    void cleanupTestCase();

private:
    void step(const QString &name);
    void shot(const QString &name);
    bool runScript(WebView *view, const QString &script, QVariant *result = nullptr);
    Download_presentation *downloads(MainWindow *window) const;

    SimProgramProcess m_program;
    RoadOperator m_operator;
    QTemporaryDir m_target; // the folder the operator chooses
    // Filled by the prompter installed in initTestCase() and compared in step 4. Names add up over
    // calls, so a second answer with packages would show there too.
    QStringList m_packages; // the packages the export dialog handed back
    QString m_shots;
    QString m_step;
};

void TestDemoRoad::initTestCase()
{
    QVERIFY(m_target.isValid());
    m_shots = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots/demo_road");
    // Pictures of an earlier run are removed first, so those found afterwards belong to this run,
    // up to the step it reached.
    QDir(m_shots).removeRecursively();
    QVERIFY(QDir().mkpath(m_shots));
    qInfo("Captures d'écran : %s", qPrintable(m_shots));
    m_operator.setFolder(m_shots);
    m_operator.ignoreTitle(QStringLiteral("Downloads"));
    // Dialogs the walk drives itself.
    m_operator.ignoreTitle(QStringLiteral("Configuration du bandeau"));
    m_operator.ignoreTitle(QStringLiteral("Exporter — Choisir un dossier et des options"));
    // The program asks whether to trust the recorder's certificate, if it does.
    m_operator.allow({QStringLiteral("question-certificat")}, {QStringLiteral("Oui")});
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Lumora"));

    QString error;
    QVERIFY2(m_program.start(&error), qPrintable(error));
    // The maker's authority of this launch, as scripts/run.sh sets it: the
    // recorder's application list is verified against it.
    Http_singleton::set_maker_ca_file(m_program.caPath);
    // The prompter is global and captures this, so cleanupTestCase() has to replace it before the
    // test object goes away.
    PageDialogs::set_export_prompter([this](const PageDialogs::ExportQuestion &question) {
        const PageDialogs::ExportAnswer answer = exportDialog(question, m_target.path());
        for (const PageDialogs::Package &package : answer.packages)
            m_packages << package.name;
        return answer;
    });
}

void TestDemoRoad::cleanupTestCase()
{
    PageDialogs::set_export_prompter({});
    Http_singleton::set_maker_ca_file(QString());
    // The windows close and get 200 ms of event loop while the simulator still runs, so that open
    // pages and streams do not lose their server first.
    QApplication::closeAllWindows();
    QTest::qWait(200);
    m_program.stop();
}

void TestDemoRoad::step(const QString &name)
{
    m_step = name;
    m_operator.setStep(name);
    qInfo("[INFO] Demo road :: %s", qPrintable(name));
}

void TestDemoRoad::shot(const QString &name)
{
    // Runs the event loop for a moment so that pending layout and painting reach the screen before
    // the picture is taken.
    QTest::qWait(400);
    m_operator.screenshot(name);
}

bool TestDemoRoad::runScript(WebView *view, const QString &script, QVariant *result)
{
    // Both values are shared with the callback because it may arrive after the wait has timed out,
    // when references to locals would dangle.
    auto done = std::make_shared<bool>(false);
    auto value = std::make_shared<QVariant>();
    // World 0 is the page's main world, where its own variables are visible; the test for wzBridge
    // in step 3 depends on that.
    view->page()->runJavaScript(script, 0, [done, value](const QVariant &v) {
        *value = v;
        *done = true;
    });
    // True means that the script answered within 10 seconds, not that it worked: a script that
    // throws also answers, with an invalid value. Callers therefore check the effect afterwards,
    // such as the new URL after a click.
    const bool ran = QTest::qWaitFor([&] { return *done; }, 10000);
    if (result)
        *result = *value;
    return ran;
}

// Null as long as the window has no download panel, which is why step 4 polls it.
Download_presentation *TestDemoRoad::downloads(MainWindow *window) const
{
    Centralwidget_wzdownload *panel = window->get_tab_widget()->get_download_panel();
    return panel ? panel->download_presentation : nullptr;
}

void TestDemoRoad::walk()
{
    // A failed check returns from the middle of walk(), and this destructor still runs then. It
    // prints the last 4000 characters of the simulator's output, on failure alone.
    struct Tail
    {
        TestDemoRoad *test;
        ~Tail()
        {
            if (QTest::currentTestFailed())
                qWarning("--- korvane-sim ---\n%s", qPrintable(test->m_program.output().right(4000)));
        }
    } tail{this};

    step(QStringLiteral("1 page en direct de l'enregistreur, celle qu'ouvre make run"));
    QString error;
    const QUrl opened(m_program.runPage(&error));
    STEP_VERIFY2(opened.isValid(), error);
    MainWindow *window = BrowserApplication::instance()->newMainWindow(false);
    window->setConnection(false);
    window->setGeometry(20, 30, 1500, 900);
    window->show();
    STEP_VERIFY(QTest::qWaitForWindowExposed(window));
    m_operator.setWindow(window);
    const QString server = opened.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString();
    // The recorder's certificate, which nothing here trusts, accepted for the page.
    if (opened.scheme() == QLatin1String("https"))
        m_operator.expectAny({QStringLiteral("question-certificat-vue")},
                             {QStringLiteral("J'accepte le risque (déconseillé)"), QStringLiteral("Accepter pour continuer")});
    window->setBrowser(server, opened.toString(), false);
    WebView *view = window->get_tab_widget()->current_web_view();
    STEP_VERIFY(view);
    STEP_TRY(view->get_js_interface() && !view->get_session_id().isEmpty(), 30000);
    STEP_TRY(runScript(view, QStringLiteral("1")) && view->get_plugin_controller()
                 && view->get_plugin_controller()->has_video_plugin(1),
             30000);
    shot(QStringLiteral("direct"));

    step(QStringLiteral("2 menu du direct vers le bandeau, configuré, ses vignettes en direct"));
    STEP_VERIFY(runScript(view, QStringLiteral("document.querySelector('a[href=\"%1\"]').click()")
                                    .arg(SimRoadPages::bannerPath())));
    STEP_TRY(view->url().path() == SimRoadPages::bannerPath(), 20000);
    // The page is the session's server's: the banner goes to that server.
    STEP_TRY(!view->get_session_id().isEmpty() && view->get_server_proto() == opened.scheme()
                 && view->get_server_port() == QString::number(opened.port()),
             20000);
    shot(QStringLiteral("page-bandeau"));
    window->get_banner_action()->trigger();
    // The first time, its configuration: three tiles drawn, "Enregistrer".
    BandeauConfig *config = nullptr;
    // The pointer is looked up again on each poll, and the root object is awaited as well because
    // the scene is used right below.
    STEP_TRY((config = window->findChild<BandeauConfig *>()) && config->isVisible() && config->quickWidget()
                 && config->quickWidget()->rootObject(),
             20000);
    QQuickWidget *quick = config->quickWidget();
    QQuickItem *scene = quick->rootObject();
    auto *draw = scene->findChild<QQuickItem *>(QStringLiteral("drawArea"));
    STEP_VERIFY(draw);
    // Each pass draws one tile inside its own 64-pixel cell. The presses fall at x = 32, 96 and
    // 160 with y = 32, and the release 4 pixels further right and down stays in the same cell.
    for (int c = 0; c < 3; ++c) {
        const QPoint at = centreOf(draw, QPointF(c * 64 + 32, 32));
        QTest::mousePress(quick, Qt::LeftButton, {}, at);
        QTest::mouseMove(quick, at + QPoint(4, 4));
        QTest::mouseRelease(quick, Qt::LeftButton, {}, at + QPoint(4, 4));
    }
    STEP_TRY(scene->property("tiles").toList().size() == 3, 10000);
    shot(QStringLiteral("bandeau-configuration"));
    auto *save = scene->findChild<QQuickItem *>(QStringLiteral("saveButton"));
    STEP_VERIFY(save && save->isEnabled());
    QTest::mouseClick(quick, Qt::LeftButton, {}, centreOf(save, QPointF(save->width() / 2, save->height() / 2)));
    Bandeau_display *banner = nullptr;
    STEP_TRY((banner = window->get_bandeau()) && banner->has_window(), 20000);
    const QList<QPointer<Canvas>> tiles = banner->get_tiles();
    int live = 0;
    // An entry without a canvas is null. Of the three tiles drawn, exactly two must have one.
    for (const QPointer<Canvas> &tile : tiles)
        live += tile ? 1 : 0;
    STEP_VERIFY2(live == 2, QString::number(live));
    // Every live tile decodes its camera's stream.
    STEP_TRY(std::all_of(tiles.cbegin(), tiles.cend(),
                         [](const QPointer<Canvas> &tile) { return !tile || tile->live_stream()->get_frames_accepted() > 3; }),
             30000);
    shot(QStringLiteral("bandeau"));
    // The QPointer turns null when the window is deleted, so the wait below fails if the close
    // button merely hides it.
    QPointer<QMainWindow> bannerWindow(banner->get_window());
    QTest::mouseClick(bannerWindow->findChild<QPushButton *>(QStringLiteral("bandeauClose")), Qt::LeftButton);
    STEP_TRY(bannerWindow.isNull() && !window->get_bandeau(), 10000);

    step(QStringLiteral("3 menu du bandeau vers la page des téléchargements"));
    STEP_VERIFY(runScript(view, QStringLiteral("document.querySelector('a[href=\"%1\"]').click()")
                                    .arg(SimRoadPages::downloadsPath())));
    STEP_TRY(view->url().path() == SimRoadPages::downloadsPath(), 20000);
    QVariant linked;
    STEP_TRY(runScript(view, QStringLiteral("typeof wzBridge !== 'undefined'"), &linked) && linked.toBool(), 20000);
    shot(QStringLiteral("page-telechargements"));

    step(QStringLiteral("4 enregistrements de la période téléchargés, avec le lecteur coché"));
    STEP_VERIFY(runScript(view, QStringLiteral("document.getElementById('route1').click()")));
    Download_presentation *tab = nullptr;
    // First wait for a row to appear, then for the list to empty. Without this order, the empty
    // list before the download starts could be taken for its end.
    STEP_TRY((tab = downloads(window)) && !tab->items().isEmpty(), 30000);
    shot(QStringLiteral("telechargement-en-cours"));
    STEP_TRY(tab->items().isEmpty() && !tab->succeeded_items().isEmpty(), 120000);
    QStringList failed;
    for (Presentation_Interface *item : tab->failed_items())
        failed << item->get_filename();
    STEP_VERIFY2(failed.isEmpty(), failed.join(QStringLiteral(", ")));
    // The dialog ticked the player for this system, and it arrived beside the recordings.
    STEP_VERIFY2(m_packages == QStringList{QStringLiteral("player.zip")}, m_packages.join(QStringLiteral(", ")));
    // Every recording as the recorder holds it, under the folder its page named.
    const QString root = m_target.filePath(SimRoadPages::Roads().destination);
    // These four bytes open a ZIP archive's first entry, so an error page saved under the
    // package's name would fail here.
    STEP_VERIFY(read(root + QStringLiteral("/player.zip")).startsWith("PK\x03\x04"));
    int compared = 0;
    QDirIterator served(m_program.recordings, QDir::Files, QDirIterator::Subdirectories);
    while (served.hasNext()) {
        const QString path = served.next();
        // The journal is left out: its entries hold absolute paths, which differ between the
        // recorder's folder and this one.
        if (QFileInfo(path).fileName() == QLatin1String("hash.json"))
            continue;
        // Cutting off the served root keeps the leading slash: with "/srv/rec", the file
        // "/srv/rec/2024-03-11/a" is looked for at root + "/2024-03-11/a".
        const QString local = root + path.mid(m_program.recordings.size());
        STEP_VERIFY2(read(local) == read(path), local);
        ++compared;
    }
    // An exact count, because the loop would pass without comparing anything if the served folder
    // were empty.
    STEP_VERIFY(compared == 48);
    shot(QStringLiteral("telechargements"));

    step(QStringLiteral("5 lecteur ouvert sur le dossier téléchargé"));
    window->activateWindow();
    // Keyboard shortcuts act in the active window, so the key sequence has to wait for the
    // activation.
    STEP_VERIFY(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    TabWidget *tabs = window->get_tab_widget();
    STEP_TRY(tabs->tabText(tabs->currentIndex()) == QLatin1String("VIVEZOZU"), 10000);
    auto *page = qobject_cast<Centralwidget_vivezozu *>(tabs->currentWidget());
    STEP_VERIFY(page && page->m_player);
    WZ_Player_qmlpresentation *player = page->m_player;
    VIVezozuInferfaceController *controller = player->controller();
    QObject *home = withMethod(player->side_panel(), "selectFolder(QVariant)");
    STEP_VERIFY(home);
    // What the folder button does once the chooser answers.
    STEP_VERIFY(QMetaObject::invokeMethod(home, "selectFolder", Q_ARG(QVariant, root)));
    STEP_TRY(controller->root_directory() == root && !controller->selected_camera().isEmpty(), 20000);
    // Its latest day, once the player has indexed it.
    STEP_TRY(!controller->day_timestamp_list().isEmpty(), 30000);
    STEP_VERIFY(controller->selected_date() == QLatin1String("2024-03-13"));
    // The extra parentheses are needed: braces do not shield commas from the preprocessor, which
    // would split the list into several macro arguments.
    STEP_VERIFY(controller->get_available_days(root)
                == (QStringList{QStringLiteral("2024-03-11"), QStringLiteral("2024-03-12"), QStringLiteral("2024-03-13")}));
    // The position is given as text, in milliseconds since midnight: 10:15:02 is 36902 seconds, so
    // "36902000".
    controller->set_wzstream_reader_read_timestamp(QString::number(QTime(10, 15, 2).msecsSinceStartOfDay()));
    STEP_TRY(!player->canvas()->status().get_timestamp().isEmpty(), 20000);
    shot(QStringLiteral("lecteur"));

    step(QStringLiteral("6 séquence du lecteur exportée dans l'onglet des téléchargements"));
    // Points the export's last folder into the temporary directory. Other QSettings objects of the
    // same organisation and application in this process see the value at once.
    QSettings(QStringLiteral("Korvane"), QStringLiteral("VIVezozu"))
        .setValue(QStringLiteral("export/lastDir"), m_target.filePath(QStringLiteral("exports")));
    ExportController *exporter = controller->export_controller();
    exporter->set_prompter(new YesPrompter);
    controller->pause_button();
    // The export button of the player's controls, then the popup's "Exporter".
    controller->video_export();
    STEP_VERIFY(exporter->getRangeValid());
    // The end is set four seconds after the begin, so "10:15:02" would give "10:15:06", which
    // keeps the exported part short.
    exporter->setEndTime(QTime::fromString(exporter->getBeginTime(), QStringLiteral("HH:mm:ss")).addSecs(4)
                             .toString(QStringLiteral("HH:mm:ss")));
    // The tab already lists the downloads of step 4, so the export is recognised by the growth of
    // this list and then by its file name.
    const int before = int(tab->succeeded_items().size());
    STEP_VERIFY(exporter->doExport());
    const QString exported = exporter->output_path();
    STEP_TRY(tabs->tabText(tabs->currentIndex()) == QLatin1String("TELECHARGEMENTS"), 10000);
    STEP_TRY(tab->succeeded_items().size() > before, 60000);
    STEP_VERIFY(tab->succeeded_items().last()->get_filename() == exported);
    STEP_VERIFY(QFileInfo(exported).size() > 0);
    shot(QStringLiteral("export-du-lecteur"));

    step(QStringLiteral("7 enregistrement transmis avec le code de démonstration"));
    window->activateWindow();
    QTest::keySequence(window, QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    STEP_TRY(tabs->tabText(tabs->currentIndex()) == QLatin1String("TRANSMISSION VIDEO"), 10000);
    auto *send = qobject_cast<CentralWidget_WZTranscode *>(tabs->currentWidget());
    STEP_VERIFY(send && send->m_presentation);
    WZ_Transcode_presentation *transmission = send->m_presentation;
    WZ_Transcode_presentation_form *form = transmission->form();
    const QString recording = root + QStringLiteral("/2024-03-11/101500/1_20240311_101500.wzvideo");
    drop(form->send_files_list_widget, recording);
    STEP_TRY(transmission->file_widgets().size() == 1, 10000);
    form->ui_comboBox_serveurs->setCurrentText(QStringLiteral("127.0.0.1"));
    form->txt_port->setText(QString::number(m_program.httpsPort));
    form->txt_transmit_code->setText(m_program.code);
    shot(QStringLiteral("transmission-prete"));
    form->pushButton_videoTranscode->click();
    // The minute expected is that of the dropped file, 1_20240311_101500, so a report about
    // another recording does not satisfy the wait.
    STEP_TRY(m_program.output().contains(QStringLiteral("korvane-sim: transmission reçue : code ") + m_program.code
                                         + QStringLiteral(", minute 20240311101500")),
             60000);
    // The first section takes all that follows the marker and the second cuts at the line's end,
    // which leaves the rest of the first reception line, whose ending is the reply.
    const QString received = m_program.output().section(QStringLiteral("korvane-sim: transmission reçue : "), 1)
                                 .section(QLatin1Char('\n'), 0, 0);
    STEP_VERIFY2(received.endsWith(QStringLiteral("réponse OK")), received);
    // The errors are read once the waiting list is empty; earlier, a transmission that was still
    // to fail would be missing from them.
    STEP_TRY(transmission->engine()->transmit_waiting_list().isEmpty(), 30000);
    const QStringList errors = transmission->engine()->transmit_error_list();
    STEP_VERIFY2(errors.isEmpty(), errors.join(", "));
    shot(QStringLiteral("transmission"));
    // Covers the dialogs of the whole walk, so it has to stay the last check.
    QVERIFY2(m_operator.unexpected().isEmpty(), qPrintable(m_operator.unexpected().join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    // Set before anything can open SDL audio, so the player runs on a machine without a sound
    // device.
    qputenv("SDL_AUDIODRIVER", "dummy");
    // Qt takes this attribute into account when the application object is created, so it must come
    // before it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    QTranslator translator;
    // The embedded translation is tried first, then the one installed with Qt. If neither loads,
    // the test goes on with Qt's own texts untranslated. The translator must outlive qExec(),
    // hence its place in main().
    if (translator.load(QStringLiteral(":/files/translations/qtbase_fr.qm"))
        || translator.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
    TestDemoRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_demo_road_e2e.moc"
