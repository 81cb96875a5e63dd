/*
 * Takes the process from bare start to exit in a fixed order. Environment variables, library
 * set-up and the render back end come first, because Qt reads them when the application object is
 * built or later. The OpenGL probe, translation, settings and fonts need that object and come
 * before the first window, so that it opens with the final renderer, texts and font. The helpers
 * above lumoraMain each do one of these steps and report through the log.
 */
#include "startup.h"

#include "browserapplication.h"
#include "crashhandler.h"
#include "externalconfiguration.h"
#include "externalserver.h"
#include "http_singleton.h"
#include "logger.h"
#include "safeurl.h"
#include "settings.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTranslator>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <curl/curl.h>
#include <openssl/ssl.h>
extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Applies the hint from Settings to Qt and returns the choice, which lumoraMain needs to decide
// whether to probe OpenGL. Runs before the application object exists, as the OpenGL attributes are
// read while it is built. The hint is lower-cased first because renderBackendFor expects it so:
// "OpenGL" is passed as "opengl".
RenderBackend chooseRenderBackend()
{
    const RenderBackend backend = renderBackendFor(Settings::get_render_hint().toLower());
    switch (backend) {
    case RenderBackend::OpenGL:
        logText("[INFO] MAIN :: render backend choisi :: OpenGL (desktop GL)");
        QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        break;
    case RenderBackend::Software:
        logText("[INFO] MAIN :: render backend choisi :: Software");
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
        QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
        break;
    case RenderBackend::Rhi:
        logText("[INFO] MAIN :: render backend choisi :: Auto (RHI defaut)");
        QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
        break;
    }
    return backend;
}

// The default back end draws windows through OpenGL. Where no context can be
// made current (Xvfb with indirect GL, a driver that refuses), the first window
// would fail in its backing store: Qt Quick and the web views draw in software
// instead. Needs the application object; before any window exists.
bool openGLUsable()
{
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    // The surface takes the format the context really got, which can differ from the one asked
    // for; a mismatch could make makeCurrent fail on a usable driver.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid())
        return false;
    const bool current = context.makeCurrent(&surface);
    // The surface is declared last and so destroyed first: the context must let go of it before
    // the function returns.
    if (current)
        context.doneCurrent();
    return current;
}

// A new directory is open to its owner alone, mode 0700 on Unix. One that already exists keeps its
// permissions, since mkdir runs only when cd fails.
void createDataDirectory()
{
    QDir home = QDir::home();
    const QString name = QStringLiteral(".") + Http_singleton::product_label();
    if (!home.cd(name))
        home.mkdir(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// installTranslator stores only a pointer, so the caller must keep the translator alive while
// texts are translated; lumoraMain holds it on its stack across the event loop.
void loadQtTranslation(QTranslator &translator)
{
    const QLocale french(QLocale::French, QLocale::France);
    // The embedded catalogue is tried first; the directory of the Qt installation is searched only
    // when that fails.
    const bool loaded = translator.load(QStringLiteral(":/files/translations/qtbase_fr.qm"))
                        || translator.load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // In the warning the literal is split after \xa7 because a hex escape takes every hex digit
    // that follows, and would swallow the "a" of "aise".
    if (loaded)
        QCoreApplication::installTranslator(&translator);
    else
        logText("[WARN] MAIN :: traduction Qt fran\xc3\xa7" "aise introuvable : les libell\xc3\xa9s standards resteront en anglais");
    // Set even without a catalogue: numbers and dates formatted with a default QLocale are French
    // while Qt's own labels may stay in English.
    QLocale::setDefault(french);
}

// Asks Qt for the back end rather than taking the value chosen earlier, so a fallback to software
// made after the OpenGL probe shows in the log. Call it after that probe.
void logRenderer()
{
    const QString backend = QQuickWindow::sceneGraphBackend();
    logLine(QStringLiteral("[INFO] MAIN :: scene graph backend :: ") + backend);
    // Qt Quick answers its RHI interface even when the software back end is
    // chosen; the back end then says what really renders.
    QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    if (backend == QLatin1String("software"))
        api = QSGRendererInterface::Software;
    switch (api) {
    case QSGRendererInterface::Software:
        logText("[INFO] MAIN :: renderer :: Software");
        break;
    case QSGRendererInterface::OpenGL:
        logText("[INFO] MAIN :: renderer :: OpenGL");
        break;
    case QSGRendererInterface::Direct3D11:
        logText("[INFO] MAIN :: renderer :: Direct3D11");
        break;
    case QSGRendererInterface::Vulkan:
        logText("[INFO] MAIN :: renderer :: Vulkan");
        break;
    case QSGRendererInterface::Metal:
        logText("[INFO] MAIN :: renderer :: Metal");
        break;
    case QSGRendererInterface::Null:
        logText("[INFO] MAIN :: renderer :: no backend");
        break;
    default:
        logText("[INFO] MAIN :: renderer :: unknown backend");
        break;
    }
}

// Needs the application object. The five faces come from the embedded resources, the first being
// PublicSans-Regular.ttf; the SansSerif hint guides Qt to a similar family if Public Sans is not
// available.
void registerFonts()
{
    for (const char *style : {"Regular", "Medium", "SemiBold", "Bold", "Italic"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/imgs/fonts/Public_Sans/static/PublicSans-%1.ttf")
                                              .arg(QLatin1String(style)));
    QFont font(QStringLiteral("Public Sans"));
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}

} // namespace

int lumoraMain(int argc, char *argv[])
{
    // setenv is not thread-safe: the fixed variables go first, while this is
    // the only thread.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
    // PassThrough keeps a fractional screen scale such as 1.25 as it is instead of rounding it to
    // a whole number.
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough");
    // Chromium refuses to load pages from port 10080, which is on its list of restricted ports,
    // unless this flag allows it.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--explicitly-allowed-ports=10080");

    Http_singleton *context = Http_singleton::instance();
    context->set_log_level(1);

    avformat_network_init();
    OPENSSL_init_ssl(0, nullptr);
    // SDL_MAIN_HANDLED stops SDL from replacing main, so SDL has to be told that the entry point
    // is ready before it is initialised.
    SDL_SetMainReady();
    // Done early because curl's global set-up is not thread-safe in every build and must come
    // before other uses of curl.
    curl_global_init(CURL_GLOBAL_ALL);

    context->generate_nonce(10);

    createDataDirectory();
    installMessageHandler();
    const RenderBackend backend = chooseRenderBackend();
    // The web views and the Qt Quick scenes share one OpenGL context group.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // The attributes set above count only if they are in place before this object is built.
    BrowserApplication application(argc, argv);
    // Only the default back end is probed; an explicit OpenGL or software choice stands. After a
    // fallback the local variable still says Rhi, so it must not be used later to tell what
    // renders.
    if (backend == RenderBackend::Rhi && !openGLUsable()) {
        logText("[WARN] MAIN :: contexte OpenGL impossible a creer :: render backend Software");
        QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    }
    startCrashHandler();

    QTranslator translator;
    loadQtTranslation(translator);

    {
        // The inner block ends the life of the Settings object once its values are handed on, well
        // before the event loop starts.
        Settings settings;
        const QString decoder = settings.get_hardware_decoder();
        // The back end is already chosen, so a hint set here does not reach chooseRenderBackend in
        // this run. An empty decoder leaves the hint untouched.
        if (!decoder.isEmpty())
            Settings::set_render_hint(decoder);
        Http_singleton::set_apps_url(settings.get_apps_url());
        Http_singleton::set_crash_report_url(settings.get_crash_report_url());
        Http_singleton::set_maker_ca_file(settings.get_maker_ca_file());
    }

    logRenderer();

    if (context->get_remote_debug_port() > 0) {
        const QString address = QStringLiteral("127.0.0.1:") + QString::number(context->get_remote_debug_port());
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", address.toUtf8());
        logLine(QStringLiteral("[INFO] MAIN :: remote debugging enabled on ") + address);
    }

    registerFonts();

    ExternalConfiguration configuration;
    // Only the first server counts, and only with both address and port filled in; otherwise no
    // import URL is set here. This comes before the window is created.
    const QList<ExternalServer *> servers = configuration.get_server_list();
    if (!servers.isEmpty()) {
        const ExternalServer *first = servers.first();
        if (!first->get_address().isEmpty() && !first->get_port().isEmpty())
            application.setImportUrl(SafeUrl::serverRoot(QStringLiteral("https"), first->get_address(),
                                                         first->get_port())
                                     + QStringLiteral("/importation"));
    }

    if (context->is_kiosk_mode()) {
        application.newMainWindow(false);
    } else {
        application.newMainWindow(true);
        application.startAutoUpdate();
    }

    // The exit status stays 0 whatever the event loop returns.
    application.exec();

    logText("[INFO] MAIN :: Quit");
    // The libraries are closed only after the event loop has ended. OpenSSL has no call here
    // because it cleans up by itself at process exit.
    SDL_Quit();
    curl_global_cleanup();
    avformat_network_deinit();
    return 0;
}
