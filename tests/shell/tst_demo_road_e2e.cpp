// The road a newcomer walks after `make run`, against the korvane-sim program
// itself (started as scripts/run.sh starts it, on free ports), under Xvfb:
// the live page's menu to the downloads page, its recordings downloaded in
// the download tab as the recorder holds them, the player on that folder,
// a part of it exported into a row of the download tab, and a recording
// transmitted with the recorder's demonstration code, which the recorder says
// it received. Each step leaves a screenshot in a folder the test prints; the
// walk stops at the first step that fails and names it.
#include "../support/simprogramprocess.h"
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
#include <QTranslator>

#define STEP_VERIFY(cond) QVERIFY2(cond, qPrintable(m_step + QStringLiteral(" : ") + QStringLiteral(#cond)))
#define STEP_VERIFY2(cond, text) QVERIFY2(cond, qPrintable(m_step + QStringLiteral(" : ") + (text)))
#define STEP_TRY(cond, ms) \
    QTRY_VERIFY2_WITH_TIMEOUT(cond, qPrintable(m_step + QStringLiteral(" : ") + QStringLiteral(#cond)), ms)

namespace {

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
    mime.setText(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) + QStringLiteral("\r\n"));
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject *>(target)->event(&event);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

} // namespace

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
    QString m_shots;
    QString m_step;
};

void TestDemoRoad::initTestCase()
{
    QVERIFY(m_target.isValid());
    m_shots = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots/demo_road");
    QDir(m_shots).removeRecursively();
    QVERIFY(QDir().mkpath(m_shots));
    qInfo("Captures d'écran : %s", qPrintable(m_shots));
    m_operator.setFolder(m_shots);
    m_operator.ignoreTitle(QStringLiteral("Downloads"));
    // The program asks whether to trust the recorder's certificate, if it does.
    m_operator.allow({QStringLiteral("question-certificat")}, {QStringLiteral("Oui")});
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Lumora"));

    QString error;
    QVERIFY2(m_program.start(&error), qPrintable(error));
    PageDialogs::set_export_prompter([this](const PageDialogs::ExportQuestion &) {
        PageDialogs::ExportAnswer answer;
        answer.accepted = true;
        answer.folder = m_target.path();
        return answer;
    });
}

void TestDemoRoad::cleanupTestCase()
{
    PageDialogs::set_export_prompter({});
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
    QTest::qWait(400);
    m_operator.screenshot(name);
}

bool TestDemoRoad::runScript(WebView *view, const QString &script, QVariant *result)
{
    auto done = std::make_shared<bool>(false);
    auto value = std::make_shared<QVariant>();
    view->page()->runJavaScript(script, 0, [done, value](const QVariant &v) {
        *value = v;
        *done = true;
    });
    const bool ran = QTest::qWaitFor([&] { return *done; }, 10000);
    if (result)
        *result = *value;
    return ran;
}

Download_presentation *TestDemoRoad::downloads(MainWindow *window) const
{
    Centralwidget_wzdownload *panel = window->get_tab_widget()->get_download_panel();
    return panel ? panel->download_presentation : nullptr;
}

void TestDemoRoad::walk()
{
    struct Tail
    {
        TestDemoRoad *test;
        ~Tail()
        {
            if (QTest::currentTestFailed())
                qWarning("--- korvane-sim ---\n%s", qPrintable(test->m_program.output().right(4000)));
        }
    } tail{this};

    step(QStringLiteral("1 page en direct de l'enregistreur"));
    MainWindow *window = BrowserApplication::instance()->newMainWindow(false);
    window->setConnection(false);
    window->setGeometry(20, 30, 1500, 900);
    window->show();
    STEP_VERIFY(QTest::qWaitForWindowExposed(window));
    m_operator.setWindow(window);
    const QString server = m_program.http(QString());
    window->setBrowser(server, m_program.http(QStringLiteral("/live.php")), false);
    WebView *view = window->get_tab_widget()->current_web_view();
    STEP_VERIFY(view);
    STEP_TRY(view->get_js_interface() && !view->get_session_id().isEmpty(), 30000);
    STEP_TRY(runScript(view, QStringLiteral("1")) && view->get_plugin_controller()
                 && view->get_plugin_controller()->has_video_plugin(1),
             30000);
    shot(QStringLiteral("direct"));

    step(QStringLiteral("2 menu du direct vers la page des téléchargements"));
    STEP_VERIFY(runScript(view, QStringLiteral("document.querySelector('a[href=\"%1\"]').click()")
                                    .arg(SimRoadPages::downloadsPath())));
    STEP_TRY(view->url().path() == SimRoadPages::downloadsPath(), 20000);
    QVariant linked;
    STEP_TRY(runScript(view, QStringLiteral("typeof wzBridge !== 'undefined'"), &linked) && linked.toBool(), 20000);
    shot(QStringLiteral("page-telechargements"));

    step(QStringLiteral("3 enregistrements de la période téléchargés"));
    STEP_VERIFY(runScript(view, QStringLiteral("document.getElementById('route1').click()")));
    Download_presentation *tab = nullptr;
    STEP_TRY((tab = downloads(window)) && !tab->items().isEmpty(), 30000);
    shot(QStringLiteral("telechargement-en-cours"));
    STEP_TRY(tab->items().isEmpty() && !tab->succeeded_items().isEmpty(), 120000);
    QStringList failed;
    for (Presentation_Interface *item : tab->failed_items())
        failed << item->get_filename();
    STEP_VERIFY2(failed.isEmpty(), failed.join(QStringLiteral(", ")));
    // Every recording as the recorder holds it, under the folder its page named.
    const QString root = m_target.filePath(SimRoadPages::Roads().destination);
    int compared = 0;
    QDirIterator served(m_program.recordings, QDir::Files, QDirIterator::Subdirectories);
    while (served.hasNext()) {
        const QString path = served.next();
        if (QFileInfo(path).fileName() == QLatin1String("hash.json"))
            continue;
        const QString local = root + path.mid(m_program.recordings.size());
        STEP_VERIFY2(read(local) == read(path), local);
        ++compared;
    }
    STEP_VERIFY(compared == 48);
    shot(QStringLiteral("telechargements"));

    step(QStringLiteral("4 lecteur ouvert sur le dossier téléchargé"));
    window->activateWindow();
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
    STEP_VERIFY(controller->get_available_days(root)
                == (QStringList{QStringLiteral("2024-03-11"), QStringLiteral("2024-03-12"), QStringLiteral("2024-03-13")}));
    controller->set_wzstream_reader_read_timestamp(QString::number(QTime(10, 15, 2).msecsSinceStartOfDay()));
    STEP_TRY(!player->canvas()->get_timestamp().isEmpty(), 20000);
    shot(QStringLiteral("lecteur"));

    step(QStringLiteral("5 séquence du lecteur exportée dans l'onglet des téléchargements"));
    QSettings(QStringLiteral("Korvane"), QStringLiteral("VIVezozu"))
        .setValue(QStringLiteral("export/lastDir"), m_target.filePath(QStringLiteral("exports")));
    ExportController *exporter = controller->export_controller();
    exporter->set_prompter(new YesPrompter);
    controller->pause_button();
    // The export button of the player's controls, then the popup's "Exporter".
    controller->video_export();
    STEP_VERIFY(exporter->getRangeValid());
    exporter->setEndTime(QTime::fromString(exporter->getBeginTime(), QStringLiteral("HH:mm:ss")).addSecs(4)
                             .toString(QStringLiteral("HH:mm:ss")));
    const int before = int(tab->succeeded_items().size());
    STEP_VERIFY(exporter->doExport());
    const QString exported = exporter->output_path();
    STEP_TRY(tabs->tabText(tabs->currentIndex()) == QLatin1String("TELECHARGEMENTS"), 10000);
    STEP_TRY(tab->succeeded_items().size() > before, 60000);
    STEP_VERIFY(tab->succeeded_items().last()->get_filename() == exported);
    STEP_VERIFY(QFileInfo(exported).size() > 0);
    shot(QStringLiteral("export-du-lecteur"));

    step(QStringLiteral("6 enregistrement transmis avec le code de démonstration"));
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
    STEP_TRY(m_program.output().contains(QStringLiteral("korvane-sim: transmission reçue : code ") + m_program.code
                                         + QStringLiteral(", minute 20240311101500")),
             60000);
    const QString received = m_program.output().section(QStringLiteral("korvane-sim: transmission reçue : "), 1)
                                 .section(QLatin1Char('\n'), 0, 0);
    STEP_VERIFY2(received.endsWith(QStringLiteral("réponse OK")), received);
    STEP_TRY(transmission->engine()->transmit_waiting_list().isEmpty(), 30000);
    const QStringList errors = transmission->engine()->transmit_error_list();
    STEP_VERIFY2(errors.isEmpty(), errors.join(", "));
    shot(QStringLiteral("transmission"));
    QVERIFY2(m_operator.unexpected().isEmpty(), qPrintable(m_operator.unexpected().join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    QTranslator translator;
    if (translator.load(QStringLiteral(":/files/translations/qtbase_fr.qm"))
        || translator.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
    TestDemoRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_demo_road_e2e.moc"
