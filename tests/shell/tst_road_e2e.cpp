// The operator's road on the simulated recorder over https, with a certificate
// the program does not trust, under Xvfb: a typed address, both certificate
// questions accepted, the landing page, the live page with its overlay, the
// server registered as a favourite, its card connecting, the workspace saved
// and restored, live audio, a page download in the Downloads dialog. Each step
// leaves a screenshot under build/screenshots/road/; the walk stops at the
// first step that fails and names it. Then no secret of the walk may stand in
// any file under HOME or in the program's output.
#include "browserapplication.h"
#include "canvas.h"
#include "downloaditem.h"
#include "downloadmanager.h"
#include "favorismodel.h"
#include "favoristableview.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "logger.h"
#include "mainconnectionwidget.h"
#include "mainwindow.h"
#include "plugincontroller.h"
#include "roadoperator.h"
#include "settings.h"
#include "simaudio.h"
#include "simbridgepage.h"
#include "simregistration.h"
#include "simvideostream.h"
#include "simwebpages.h"
#include "simworkspace.h"
#include "tabwidget.h"
#include "videoplugin.h"
#include "webview.h"

#include <QDir>
#include <QComboBox>
#include <QDirIterator>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QLibraryInfo>
#include <QTest>
#include <QTranslator>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

// Failure messages start with the current step name from m_step, so this works only in members of
// TestRoad. QVERIFY2 leaves the enclosing function with a plain return, which ties the macro to
// void functions: it cannot stand in runScript() or in a lambda that returns a value.
#define STEP_VERIFY(cond) QVERIFY2(cond, qPrintable(m_step + QStringLiteral(" : ") + QStringLiteral(#cond)))
// The polling form evaluates cond again and again until it holds or ms milliseconds have passed,
// running the event loop in between. The expression must therefore bear repetition, even when it
// assigns a variable, as the search for the new favourite does.
#define STEP_TRY(cond, ms) \
    QTRY_VERIFY2_WITH_TIMEOUT(cond, qPrintable(m_step + QStringLiteral(" : ") + QStringLiteral(#cond)), ms)

namespace {
// The secrets of the walk, each one a value no file or output line may hold.
const QString kPassword = QStringLiteral("Canari-MotDePasse-7Q2");
const QString kAutoKey = QStringLiteral("canari-autokey-5Z8X1");
const QString kUserKey = QStringLiteral("canariuserkey4N7W3K9");
} // namespace

class TestRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void walk();
    void noSecretLeft_data();
    void noSecretLeft();
    void cleanupTestCase();

private:
    void step(const QString &name);
    void shot(const QString &name);
    MainWindow *window() const;
    // Null for as long as the start page is the only tab, so callers can poll it to learn that a
    // second tab has opened.
    WebView *newestView(MainWindow *window) const;
    QStringList pageStates(const QString &type) const;
    bool runScript(WebView *view, const QString &script);
    QString server() const { return m_sim.httpsUrl().toString(QUrl::StripTrailingSlash); }

    // Declared before the helpers that are constructed on it: members are destroyed in reverse
    // order, so the simulator outlives them.
    KorvaneSim m_sim;
    std::unique_ptr<SimWebPages> m_pages;
    std::unique_ptr<SimBridgePage> m_bridge;
    std::unique_ptr<SimAudio> m_audio;
    std::unique_ptr<SimRegistration> m_registration;
    SimWorkspace m_store;
    RoadOperator m_operator;
    QTemporaryDir m_outside;  // the program's output and the download target, outside HOME
    QString m_outputPath;
    // -1 means that stderr is not redirected, and both walk() and cleanupTestCase() test for it.
    int m_savedStderr = -1;
    QString m_step;
    int m_shots = 0;
    QStringList m_secrets;  // name=value
};

void TestRoad::initTestCase()
{
    QVERIFY(m_outside.isValid());
    const QString shots = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots/road");
    // Pictures of an earlier run go first, so a walk that stops early leaves just the steps it
    // reached.
    QDir(shots).removeRecursively();
    QVERIFY(QDir().mkpath(shots));
    m_operator.setFolder(shots);
    m_operator.ignoreTitle(QStringLiteral("Downloads"));

    // Everything the program prints goes to a file, read back at the end.
    m_outputPath = m_outside.filePath(QStringLiteral("output.txt"));
    // Text still buffered belongs to the terminal, so it is flushed before descriptor 2 changes
    // its target.
    fflush(stderr);
    // This copy is the way back to the terminal: the tail of a failed walk is written to it, and
    // cleanupTestCase() restores it.
    m_savedStderr = dup(2);
    const int fd = ::open(QFile::encodeName(m_outputPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    // From here descriptor 2 is the file, for Qt messages and for anything else in the process
    // that writes to stderr. The extra descriptor can then be closed, because descriptor 2 keeps
    // the file open.
    dup2(fd, 2);
    ::close(fd);
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Lumora"));
    installMessageHandler();

    // The helpers are all attached to the simulator before start(), so no request can arrive ahead
    // of them.
    m_audio = std::make_unique<SimAudio>(m_sim);
    m_pages = std::make_unique<SimWebPages>(m_sim);
    m_bridge = std::make_unique<SimBridgePage>(m_sim);
    m_registration = std::make_unique<SimRegistration>(m_sim);
    SimVideoStream::install(m_sim);
    m_store.install(m_sim);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));

    // The settings are read, changed and written back, so the fields not named here keep their
    // values.
    SimWebPages::Settings settings = m_pages->settings();
    settings.sessionAutoKey = kAutoKey;
    settings.userJsonData = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("user_login"), QStringLiteral("operateur")},
                                  {QStringLiteral("user_pass64"), QString::fromLatin1(kPassword.toUtf8().toBase64())}})
            .toJson(QJsonDocument::Compact));
    m_pages->setSettings(settings);
    SimRegistration::Answer answer;
    answer.userKey = kUserKey;
    m_registration->setAnswer(answer);
    // These three are known from the start. The session ids and the favourite's token exist only
    // once the walk has produced them, and are added there.
    m_secrets << QStringLiteral("mot de passe=") + kPassword << QStringLiteral("clé automatique=") + kAutoKey
              << QStringLiteral("clé utilisateur=") + kUserKey;
}

void TestRoad::cleanupTestCase()
{
    // The windows close while stderr still goes to the file, and the short wait runs the event
    // loop so that their closing work is done before the terminal comes back.
    QApplication::closeAllWindows();
    QTest::qWait(200);
    if (m_savedStderr >= 0) {
        // Buffered text is pushed into the file first, otherwise it would come out on the terminal
        // after the switch.
        fflush(stderr);
        dup2(m_savedStderr, 2);
        ::close(m_savedStderr);
        m_savedStderr = -1;
    }
}

void TestRoad::step(const QString &name)
{
    // The macros read m_step when a check fails, and the operator gets the same name, so both
    // sides report the same step.
    m_step = name;
    m_operator.setStep(name);
    // Visible in the captured output and on the terminal's QTest lines.
    qInfo("[INFO] Road :: %s", qPrintable(name));
}

void TestRoad::shot(const QString &name)
{
    // The wait keeps the event loop running, which lets pending layout and painting happen before
    // the picture is taken.
    QTest::qWait(400);
    m_operator.screenshot(name);
}

MainWindow *TestRoad::window() const
{
    // Takes the last window of the list. Step 10 calls this again after the restore, because the
    // window it started with is gone by then.
    const QList<MainWindow *> windows = BrowserApplication::instance()->getWindows();
    return windows.isEmpty() ? nullptr : windows.last();
}

WebView *TestRoad::newestView(MainWindow *window) const
{
    if (!window)
        return nullptr;
    TabWidget *tabs = window->get_tab_widget();
    // Tab 0 is the start page, so one tab gives null and three tabs give the view at index 2.
    return tabs->count() > 1 ? tabs->view_at(tabs->count() - 1) : nullptr;
}

QStringList TestRoad::pageStates(const QString &type) const
{
    QStringList out;
    // Collects the state of each message of the given type, in the order received. Nothing is
    // reset between steps, so a caller sees earlier states too.
    for (const QJsonObject &m : m_bridge->received()) {
        if (m.value(QStringLiteral("mesg_type")).toString() == type)
            out.append(m.value(QStringLiteral("state")).toString());
    }
    return out;
}

bool TestRoad::runScript(WebView *view, const QString &script)
{
    // The flag is shared with the callback because the wait may end after 10 seconds with the
    // callback still outstanding. A reference to a local variable would then dangle.
    auto done = std::make_shared<bool>(false);
    // World 0 is the page's main world, where the script sees the page's own objects such as
    // wzBridge. The script's value is dropped: true means that the callback came back, and says
    // nothing about what the script returned.
    view->page()->runJavaScript(script, 0, [done](const QVariant &) { *done = true; });
    return QTest::qWaitFor([&] { return *done; }, 10000);
}

void TestRoad::walk()
{
    // A failed step shows the program's last lines on the terminal.
    struct Tail
    {
        // A failed check returns from the middle of walk(), so the output is handled in a
        // destructor, which runs on every way out.
        TestRoad *test;
        ~Tail()
        {
            // Silent when the walk passed, or when there is no saved terminal to write to.
            if (!QTest::currentTestFailed() || test->m_savedStderr < 0)
                return;
            fflush(stderr);
            QFile f(test->m_outputPath);
            if (!f.open(QIODevice::ReadOnly))
                return;
            const QList<QByteArray> lines = f.readAll().split('\n');
            QByteArray tail = "--- the program's last lines ---\n";
            // Keeps the last 80 entries: with 200 entries it starts at index 120, and with fewer
            // than 80 qMax makes it start at 0.
            for (qsizetype i = qMax<qsizetype>(0, lines.size() - 80); i < lines.size(); ++i)
                tail += lines.at(i) + '\n';
            // Written straight to the saved descriptor, since stderr itself still leads to the
            // file that was just read.
            [[maybe_unused]] const ssize_t n = ::write(test->m_savedStderr, tail.constData(), size_t(tail.size()));
        }
    } tail{this};

    const QList<QScreen *> screens = QGuiApplication::screens();
    QVERIFY(!screens.isEmpty());

    step(QStringLiteral("1 fenêtre et page d'accueil"));
    MainWindow *first = BrowserApplication::instance()->newMainWindow(true);
    // Away from the screen's centre: a box placed by the screen would show it.
    first->setGeometry(40, 60, 1240, 780);
    STEP_VERIFY(QTest::qWaitForWindowExposed(first));
    m_operator.setWindow(first);
    shot(QStringLiteral("page-accueil"));
    // The favourites-set list, open.
    QComboBox *sets = nullptr;
    // Keeps the last visible combo box it meets, and stays null when none is visible, which the
    // next check catches.
    for (QComboBox *combo : first->findChildren<QComboBox *>())
        sets = combo->isVisible() ? combo : sets;
    STEP_VERIFY(sets);
    sets->showPopup();
    STEP_TRY(sets->view()->isVisible(), 5000);
    shot(QStringLiteral("jeux-de-favoris"));
    sets->hidePopup();
    // The page's own boxes open over the window: a new list, a new set.
    QPushButton *newList = nullptr;
    QPushButton *newSet = nullptr;
    // The two buttons are recognised differently, one by its text and the other by its tool tip. A
    // change of either wording leaves the pointer null and stops the step.
    for (QPushButton *button : first->findChildren<QPushButton *>()) {
        if (button->text().contains(QStringLiteral("Créer une liste")))
            newList = button;
        if (button->toolTip() == QStringLiteral("Créer un nouveau groupe"))
            newSet = button;
    }
    STEP_VERIFY(newList && newSet);
    // Each answer is queued before the click that opens the box, so the operator already knows
    // what to press when it appears.
    m_operator.expect(QStringLiteral("nouvelle-liste"), QStringLiteral("Annuler"));
    newList->click();
    m_operator.expect(QStringLiteral("nouveau-jeu"), QStringLiteral("Annuler"));
    newSet->click();
    // Checked without waiting: both boxes must have been answered by the time the click() calls
    // have returned.
    STEP_VERIFY(m_operator.pending() == 0);

    step(QStringLiteral("2 adresse tapée, les deux questions de certificat acceptées"));
    auto *address = first->findChild<QLineEdit *>(QStringLiteral("inServeur"));
    auto *port = first->findChild<QLineEdit *>(QStringLiteral("inPort"));
    STEP_VERIFY(address && port && address->isVisible());
    // Both certificate questions are queued before Return is pressed. The second accepts either of
    // two button labels.
    m_operator.expect(QStringLiteral("question-certificat-programme"), QStringLiteral("Oui"));
    m_operator.expectAny({QStringLiteral("question-certificat-vue")},
                         {QStringLiteral("J'accepte le risque (déconseillé)"), QStringLiteral("Accepter pour continuer")});
    address->setText(QStringLiteral("https://127.0.0.1"));
    // The port is asked of the running simulator and not written down here.
    port->setText(QString::number(m_sim.httpsPort()));
    QTest::keyClick(address, Qt::Key_Return);
    // This proves only that a second tab exists. Whether its page has loaded is the next step's
    // check.
    STEP_TRY(newestView(first) != nullptr, 20000);
    WebView *landing = newestView(first);

    step(QStringLiteral("3 page d'accueil de l'enregistreur"));
    // The path alone is not enough: the session id must have reached the view too, because it is
    // recorded below as a secret to search for.
    STEP_TRY(landing->url().path() == QLatin1String("/index.php") && !landing->get_session_id().isEmpty(), 30000);
    QVERIFY2(m_operator.unexpected().isEmpty(), qPrintable(m_step + QStringLiteral(" : ") + m_operator.unexpected().join(QLatin1Char('\n'))));
    STEP_VERIFY(m_operator.pending() == 0);
    STEP_VERIFY(m_sim.requestCount(QStringLiteral("/")) >= 1);
    m_secrets << QStringLiteral("session=") + landing->get_session_id();
    shot(QStringLiteral("enregistreur-accueil"));

    step(QStringLiteral("4 page en direct, incrustation jouée"));
    landing->load(QUrl(server() + QStringLiteral("/live.php")));
    PluginController *registry = landing->get_plugin_controller();
    // The order of the conditions matters: each one guards the next, so no plugin or canvas is
    // asked for before it exists.
    STEP_TRY(registry && registry->has_video_plugin(1) && registry->get_video_plugin(1)->get_canvas(), 30000);
    Canvas *canvas = registry->get_video_plugin(1)->get_canvas();
    // More than five accepted frames show a stream that is running, not just a canvas that was
    // created.
    STEP_TRY(canvas->live_stream()->get_frames_accepted() > 5, 30000);
    shot(QStringLiteral("direct-incrustation"));

    step(QStringLiteral("5 incrustation cachée par la barre d'adresse, puis revenue"));
    // The same call is used both ways: after the first the canvas must disappear, and after the
    // second it must come back.
    first->load_toolbar();
    STEP_TRY(!canvas->isVisible(), 10000);
    shot(QStringLiteral("direct-barre-adresse"));
    first->load_toolbar();
    STEP_TRY(canvas->isVisible(), 10000);
    shot(QStringLiteral("direct-incrustation-revenue"));

    step(QStringLiteral("6 serveur enregistré en favori depuis la page d'accueil"));
    // Registration starts from this page, so the walk returns to it and waits for the automatic
    // key as well as the session id.
    landing->load(QUrl(server() + QStringLiteral("/index.php")));
    STEP_TRY(landing->url().path() == QLatin1String("/index.php") && !landing->get_session_id().isEmpty()
                 && !landing->get_session_auto_key().isEmpty(),
             20000);
    // The name is queued first, since the registration call brings up the box that asks for it.
    m_operator.expectText(QStringLiteral("nom-du-favori"), QStringLiteral("Enregistreur route"));
    first->check_register_favorite();
    QString favourite;
    // The condition does the search itself: each try builds a new Settings object, looks for the
    // label and stores the key in favourite. An empty key means not there yet, so polling goes on.
    STEP_TRY(!(favourite = [] {
                  Settings settings;
                  for (const QString &key : settings.get_favoris_keys()) {
                      if (settings.get_favoris(key).label == QLatin1String("Enregistreur route"))
                          return key;
                  }
                  return QString();
              }()).isEmpty(),
             20000);
    const FavorisRecord record = Settings().get_favoris(favourite);
    // On failure the message shows the address only up to the question mark, which keeps the login
    // token out of the test's report.
    QVERIFY2(record.url.startsWith(server() + QStringLiteral("/index.php?wzaccount64=")),
             qPrintable(m_step + QStringLiteral(" : connection URL ") + record.url.section(QLatin1Char('?'), 0, 0)));
    // Everything after the parameter's name is kept as the secret, as it stands in the saved
    // address.
    m_secrets << QStringLiteral("jeton=") + record.url.section(QStringLiteral("wzaccount64="), 1);
    // Back to the live page: the workspace keeps it.
    landing->load(QUrl(server() + QStringLiteral("/live.php")));
    STEP_TRY(landing->get_plugin_controller()->has_video_plugin(1), 30000);

    step(QStringLiteral("7 la carte apparaît sur la page d'accueil"));
    // The tables skipped below are the hidden ones, so the start page must be the current tab
    // before the search.
    first->get_tab_widget()->setCurrentIndex(0);
    FavorisTableView *table = nullptr;
    QModelIndex card;
    // Walks every cell of each visible table until one shows the favourite's label. The table and
    // the index it leaves behind are what step 8 clicks on.
    STEP_TRY([&] {
        for (FavorisTableView *t : first->findChildren<FavorisTableView *>()) {
            if (!t->isVisible())
                continue;
            QAbstractItemModel *m = t->model();
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    if (m->index(r, c).data().toString() == QLatin1String("Enregistreur route")) {
                        table = t;
                        card = m->index(r, c);
                        return true;
                    }
        }
        return false;
    }(), 10000);
    shot(QStringLiteral("carte-favori"));

    step(QStringLiteral("8 la carte se connecte"));
    const int tabsBefore = first->get_tab_widget()->count();
    // Earlier requests are dropped, so a token login found below can only come from the card.
    m_sim.clearRequests();
    // Accepted once for this server: neither the check nor the new view asks again.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(card).topLeft() + QPoint(40, 50));
    // Exactly one more tab than before: a second one opened by the same click would fail here.
    STEP_TRY(first->get_tab_widget()->count() == tabsBefore + 1, 20000);
    WebView *fromCard = newestView(first);
    STEP_TRY(!fromCard->get_session_id().isEmpty(), 30000);
    bool loggedIn = false;
    // One matching request is enough, since the page may be asked for more than once. The note
    // must carry the login name given to the pages in initTestCase().
    for (const SimRequest &r : m_sim.requests(QStringLiteral("/index.php")))
        loggedIn = loggedIn || r.notes.value(QStringLiteral("token_login")).toString() == QLatin1String("operateur");
    STEP_VERIFY(loggedIn);
    QVERIFY2(m_operator.unexpected().isEmpty(), qPrintable(m_step + QStringLiteral(" : ") + m_operator.unexpected().join(QLatin1Char('\n'))));
    m_secrets << QStringLiteral("session2=") + fromCard->get_session_id();
    // The card's tab keeps its address with the login token: the workspace saves it.
    STEP_VERIFY(fromCard->url().query().contains(QLatin1String("wzaccount64=")));
    shot(QStringLiteral("carte-connectee"));

    step(QStringLiteral("9 espace de travail enregistré"));
    // Two boxes are queued: the one that saves and the confirmation after it.
    m_operator.expect(QStringLiteral("enregistrer-espace"), QStringLiteral("Enregistrer"));
    m_operator.expect(QStringLiteral("espace-enregistre"), QStringLiteral("OK"));
    first->save_userworkspace();
    // Waits for both sides: the simulator holds exactly one saved workspace and neither box is
    // left unanswered.
    STEP_TRY(m_store.saved().size() == 1 && m_operator.pending() == 0, 20000);
    STEP_VERIFY(m_operator.seen().last().contains(QStringLiteral("Espace de travail enregistré.")));

    step(QStringLiteral("10 espace de travail restauré"));
    // The recorder's pages now hand back the saved list.
    SimWebPages::Settings settings = m_pages->settings();
    settings.workspaces = QString::fromUtf8(m_store.workspacesText());
    m_pages->setSettings(settings);
    // The attached function empties the list again, so pages served after it has run no longer
    // carry a workspace to restore.
    m_operator.expect(QStringLiteral("recharger-espace"), QStringLiteral("Oui"), [this] {
        SimWebPages::Settings s = m_pages->settings();
        s.workspaces.clear();
        m_pages->setSettings(s);
    });
    // The restore replaces the window. The guarded pointer turns null when the old one is
    // destroyed, while first is a plain pointer and must not be used after that.
    QPointer<MainWindow> before(first);
    fromCard->reload();
    STEP_TRY(m_operator.pending() == 0, 30000);
    // The old window must be gone before window() is consulted, otherwise the old one could be
    // taken for the restored one.
    STEP_TRY(before.isNull() && window() && newestView(window()), 30000);
    MainWindow *restored = window();
    m_operator.setWindow(restored);
    WebView *live = nullptr;
    STEP_TRY([&] {
        TabWidget *tabs = restored->get_tab_widget();
        // Tab positions are not relied on: each tab is examined, a tab without a view is passed
        // over, and the page counts only when its video plugin 1 is there again.
        for (int i = 0; i < tabs->count(); ++i) {
            WebView *v = tabs->view_at(i);
            if (v && v->url().path() == QLatin1String("/live.php") && v->get_plugin_controller()
                && v->get_plugin_controller()->has_video_plugin(1))
                live = v;
        }
        return live != nullptr;
    }(), 30000);
    restored->get_tab_widget()->setCurrentWidget(live);
    shot(QStringLiteral("espace-restaure"));

    step(QStringLiteral("11 son en direct"));
    STEP_TRY(runScript(live, QStringLiteral("typeof wzBridge !== 'undefined'")) , 10000);
    STEP_VERIFY(runScript(live, QStringLiteral("wzBridge.mesg({mesg_type: 'audio_stream_playing', action: 'play', "
                                               "http_audio_uri: '")
                                    + SimAudio::livePath() + QStringLiteral("?rate=16000'})")));
    // The first digit must be 1 to 9, so a state such as "Audio playing : 0" does not count, while
    // "Audio playing : 12" does.
    STEP_TRY(pageStates(QStringLiteral("audio_playing")).filter(QRegularExpression(QStringLiteral("^Audio playing : [1-9]"))).size() > 0,
             20000);
    // The sound must use the encrypted connection as the pages do.
    STEP_VERIFY(m_sim.lastRequest(SimAudio::livePath())->tls);
    STEP_VERIFY(!pageStates(QStringLiteral("audio_playing")).join(QLatin1Char(' ')).contains(QLatin1String("error")));
    shot(QStringLiteral("son-en-direct"));
    // The result is not needed here: the next check waits for the effect, the stream object being
    // gone.
    runScript(live, QStringLiteral("wzBridge.mesg({mesg_type: 'audio_stream_playing', action: 'stop'})"));
    STEP_TRY(live->get_plugin_controller()->audio_stream == nullptr, 20000);

    step(QStringLiteral("12 téléchargement de page terminé dans la fenêtre des téléchargements"));
    const QString target = m_outside.filePath(QStringLiteral("export.txt"));
    // The target is given before the load, because the address leads to a download whose file
    // dialog has to be answered.
    m_operator.expectFile(QStringLiteral("enregistrer-fichier"), target);
    live->load(QUrl(server() + QStringLiteral("/files/export.txt")));
    DownloadManager *downloads = BrowserApplication::getDownloadManager();
    STEP_TRY(downloads->isVisible(), 20000);
    // A row must meet all three conditions: it belongs to a web download, it has finished, and it
    // succeeded. A finished but failed download keeps the wait going until it times out.
    STEP_TRY([&] {
        for (DownloadItem *item : downloads->items())
            if (item->isWebRow() && item->isFinished() && item->succeeded())
                return true;
        return false;
    }(), 20000);
    STEP_VERIFY(QFile::exists(target));
    // The pictures follow the window set here, so the last one shows the dialog and not the main
    // window.
    m_operator.setWindow(downloads);
    shot(QStringLiteral("telechargements"));
    // Checked at the very end too, so a box that nobody expected in the later steps still fails
    // the walk.
    QVERIFY2(m_operator.unexpected().isEmpty(), qPrintable(m_step + QStringLiteral(" : ") + m_operator.unexpected().join(QLatin1Char('\n'))));
    QVERIFY2(m_operator.faults().isEmpty(), qPrintable(m_operator.faults().join(QLatin1Char('\n'))));
}

void TestRoad::noSecretLeft_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("value");
    for (const QString &secret : std::as_const(m_secrets)) {
        // Splits at the first equals sign only: "jeton=abc==" gives the name "jeton" and the value
        // "abc==", so Base64 padding in a value survives.
        const QString name = secret.section(QLatin1Char('='), 0, 0);
        const QString value = secret.section(QLatin1Char('='), 1);
        // An empty value would be found at position 0 of every file, so it gets no row.
        if (value.isEmpty())
            continue;
        const QByteArray raw = value.toUtf8();
        QTest::newRow(qPrintable(name + QStringLiteral(" brut"))) << name << raw;
        // A value made of letters, digits and hyphens encodes to itself and would only repeat the
        // row above.
        if (QUrl::toPercentEncoding(value) != raw)
            QTest::newRow(qPrintable(name + QStringLiteral(" en pourcent"))) << name << QUrl::toPercentEncoding(value);
        QTest::newRow(qPrintable(name + QStringLiteral(" en Base64"))) << name << raw.toBase64();
        // The URL alphabet writes - and _ for + and /, and the padding is dropped: 20 bytes give
        // 27 characters here against 28 in the plain form.
        QTest::newRow(qPrintable(name + QStringLiteral(" en Base64 URL")))
            << name << raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    }
}

// Every file under HOME (settings, log, caches, the web engine's profiles) and
// everything the program printed.
void TestRoad::noSecretLeft()
{
    QFETCH(QByteArray, value);
    QVERIFY(!m_secrets.isEmpty());
    QStringList found;
    // Hidden entries are included because the program's own folder under HOME starts with a dot,
    // and the iterator would not enter it otherwise.
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    // The captured output lies outside HOME, so the walk through the folders would miss it and it
    // is listed by hand.
    QStringList files{m_outputPath};
    while (it.hasNext())
        files << it.next();
    for (const QString &path : std::as_const(files)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf(value);
        // The report shows the surroundings of the first hit in each file. For a 20-byte value
        // found at 500, it starts at 420 and takes 140 bytes; near the start of a file it begins
        // at 0.
        if (at >= 0)
            found << path + QStringLiteral(" :: ")
                         + QString::fromUtf8(bytes.mid(qMax<qsizetype>(0, at - 80), 80 + value.size() + 40))
                               .replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    // No sound card: SDL plays into its dummy driver.
    qputenv("SDL_AUDIODRIVER", "dummy");
    // Qt WebEngine needs shared OpenGL contexts, and the attribute takes effect only when it is
    // set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    // Qt's own texts in French, as the program loads them at start.
    QTranslator translator;
    // The embedded translation is tried first, then the one of the Qt installation. When neither
    // loads, nothing is installed and Qt's texts stay as they are. The translator lives in main()
    // because the application does not take ownership of it.
    if (translator.load(QStringLiteral(":/files/translations/qtbase_fr.qm"))
        || translator.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
    TestRoad test;
    // Started by hand and not through QTEST_MAIN, because the tests need a BrowserApplication. The
    // exit code is not 0 when a test fails.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_road_e2e.moc"
