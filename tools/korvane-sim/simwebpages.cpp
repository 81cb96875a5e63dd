/*
 * Registers the routes of a simulated recorder's web interface: an index page that opens sessions,
 * pages that embed the session and settings as script variables, a redirect that carries a session
 * over, a page behind Basic authentication and a download. The handlers share one State object
 * with the public methods. The index route and openSession() create sessions, while the main page
 * and the redirect only check them. Session IDs are added but not removed, so an ID stays valid as
 * long as the State exists.
 */
#include "simwebpages.h"

#include "korvanesim.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebChannel>

// The mutex guards both fields. Each method locks it itself and it is not recursive, so none of
// them may be called while it is held.
struct SimWebPages::State
{
    mutable QMutex mutex;
    Settings settings;
    QStringList sessions;

    QString open()
    {
        QMutexLocker lock(&mutex);
        QString id;
        // The alphabet has 22 letters and 10 digits, so bounded(32) reaches each character but
        // never the terminating null.
        for (int i = 0; i < 26; ++i)
            id += QLatin1Char("abcdefghijklmnopqrstuv0123456789"[QRandomGenerator::global()->bounded(32)]);
        sessions << id;
        return id;
    }
    bool known(const QString &id) const
    {
        QMutexLocker lock(&mutex);
        return !id.isEmpty() && sessions.contains(id);
    }
    // Returns a copy, so a page is built from one consistent set of settings even if setSettings()
    // runs meanwhile.
    Settings current() const
    {
        QMutexLocker lock(&mutex);
        return settings;
    }
};

namespace {

QString cookie_session(const SimRequest &r)
{
    const QList<QByteArray> parts = r.header("Cookie").split(';');
    for (const QByteArray &p : parts) {
        // Cookies are separated by "; ", so each piece starts with a space after the split. The 10
        // below is the length of "PHPSESSID=".
        const QByteArray t = p.trimmed();
        if (t.startsWith("PHPSESSID="))
            return QString::fromLatin1(t.mid(10));
    }
    return {};
}

QByteArray js_string(const QString &text)
{
    // A JSON string is a valid JavaScript string literal; "</" is broken up so
    // that no text closes the script element.
    QByteArray out = QJsonDocument(QJsonObject{{QStringLiteral("v"), text}}).toJson(QJsonDocument::Compact);
    // Cuts the wrapping object away: {"v":"hi"} has 10 bytes, and the 4 bytes from position 5 are
    // "hi" with its quotes.
    out = out.mid(5, out.size() - 6);
    out.replace("</", "<\\/");
    return out;
}

QByteArray page(const SimRequest &r, const QString &session, const SimWebPages::Settings &s)
{
    const QByteArray host_header = r.header("Host");
    const int colon = host_header.lastIndexOf(':');
    const QString host = QString::fromLatin1(colon > 0 ? host_header.left(colon) : host_header);
    QJsonObject user;
    user.insert(QStringLiteral("sessionid"), session);
    // Without a session the key and the login are sent empty, while the host name is still filled
    // in.
    user.insert(QStringLiteral("session_auto_key"), session.isEmpty() ? QString() : s.sessionAutoKey);
    user.insert(QStringLiteral("server_hostname"), s.serverHostname);
    user.insert(QStringLiteral("user_login"), session.isEmpty() ? QString() : s.userLogin);
    if (s.sendServerAddress) {
        user.insert(QStringLiteral("server_address"), host);
        user.insert(QStringLiteral("server_proto"), r.tls ? QStringLiteral("https") : QStringLiteral("http"));
        user.insert(QStringLiteral("server_port"), QString::number(r.localPort));
    }
    const QString user_text = QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact));
    QByteArray html;
    html += "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Korvane simulé</title>\n";
    // The object is serialised twice, so wzusersession is a string holding JSON, not an object.
    html += "<script>\nvar wzusersession = " + js_string(user_text) + ";\n";
    html += "var wzappcontrol = " + js_string(s.appControl) + ";\n";
    html += "var wzworkspaces = " + js_string(s.workspaces) + ";\n";
    html += "var wzuserjsondata = " + js_string(s.userJsonData) + ";\n";
    // Created before the channel script runs, because the signal handler there pushes into it.
    html += "window.wzReceived = [];\n</script>\n";
    html += "<script src=\"/js/qwebchannel.js\"></script>\n";
    // In a browser without Qt's transport the test fails and the page works without a bridge. With
    // it, the host application has to register its object under the name JsInterface.
    html += "<script>\n"
            "if (typeof qt !== 'undefined' && qt.webChannelTransport) {\n"
            "  new QWebChannel(qt.webChannelTransport, function (channel) {\n"
            "    var js = channel.objects.JsInterface;\n"
            "    js.signalmesg.connect(function (m) { window.wzReceived.push(m); });\n"
            "    js.log('page ready ' + location.pathname);\n"
            "    window.wzBridge = js;\n"
            "  });\n"
            "}\n"
            "</script>\n";
    html += "<style>body{background:#1B1B1B;color:#E0E0E0;font-family:sans-serif;margin:2rem;}"
            "h1{color:#2196F3;}a{color:#2196F3;}</style></head><body>\n";
    html += "<h1>Enregistreur Korvane simulé</h1>\n<p>Page " + r.path.toHtmlEscaped().toUtf8() + " — session "
            + (session.isEmpty() ? QByteArray("aucune") : QByteArray("ouverte")) + "</p>\n";
    html += "<ul><li><a href=\"/main.php?section=live\">Direct</a></li>"
            "<li><a href=\"/files/export.txt\">Export</a></li>"
            "<li><a href=\"/auth/index.php\">Administration</a></li>";
    // Both label and target are escaped, so quotes or angle brackets in a menu entry cannot break
    // the markup.
    for (const auto &link : s.menu)
        html += "<li><a href=\"" + link.second.toHtmlEscaped().toUtf8() + "\">" + link.first.toHtmlEscaped().toUtf8()
                + "</a></li>";
    html += "</ul>\n";
    html += "</body></html>\n";
    return html;
}

SimResponse html_response(const QByteArray &body, int status = 200)
{
    return SimResponse::text(body, status, "text/html; charset=utf-8");
}

} // namespace

SimWebPages::SimWebPages(KorvaneSim &sim) : m_state(std::make_shared<State>())
{
    // The handlers capture this shared pointer and not the SimWebPages object, so the state stays
    // valid for routes called after that object is destroyed.
    std::shared_ptr<State> state = m_state;

    // A recorder's root sends the browser on to its landing page.
    sim.addRoute("GET", QStringLiteral("/"), [](const SimRequest &) {
        SimResponse response = html_response("<html><body><a href=\"/index.php\">index</a></body></html>\n", 302);
        response.setHeader("Location", "/index.php");
        return response;
    });
    sim.addRoute("GET", QStringLiteral("/index.php"), [state](const SimRequest &r) {
        QString session = cookie_session(r);
        // A known cookie keeps its session, so reloading the page does not add another one.
        if (!state->known(session))
            session = state->open();
        SimResponse response = html_response(page(r, session, state->current()));
        // A favourite's login token: "nonce=…|user_login=…|user_password=…".
        const QString token = r.queryItems().value(QStringLiteral("wzaccount64"));
        // The token is Base64 text. Its user_login item only goes into the response's notes; the
        // session and the page do not depend on it.
        if (!token.isEmpty()) {
            const QString text = QString::fromUtf8(QByteArray::fromBase64(token.toLatin1()));
            for (const QString &item : text.split(QLatin1Char('|'))) {
                if (item.startsWith(QLatin1String("user_login=")))
                    response.notes.insert(QStringLiteral("token_login"), item.mid(11));
            }
        }
        response.setHeader("Set-Cookie", "PHPSESSID=" + session.toLatin1() + "; Path=/; HttpOnly");
        return response;
    });
    sim.addRoute("GET", QStringLiteral("/main.php"), [state](const SimRequest &r) {
        QString session = cookie_session(r);
        if (!state->known(session))
            session.clear();
        return html_response(page(r, session, state->current()));
    });
    sim.addRoute("GET", redirectPath(), [state](const SimRequest &r) {
        const QMap<QString, QString> items = r.queryItems();
        const QString session = items.value(QStringLiteral("PHPSESSID"));
        // Malformed Base64 gives an empty array, which then fails the leading slash test and ends
        // in the 403 answer.
        const QByteArray target =
            QByteArray::fromBase64(items.value(QStringLiteral("REDIRECTION")).toLatin1(),
                                   QByteArray::AbortOnBase64DecodingErrors);
        SimResponse response;
        // Only a path on this server is accepted. "//host/x" also starts with a slash, but
        // browsers read it as an address on another host.
        if (!state->known(session) || !target.startsWith('/') || target.startsWith("//")) {
            response = html_response("<html><body><h1>403 Session inconnue</h1></body></html>\n", 403);
            response.notes.insert(QStringLiteral("redirect_accepted"), false);
            return response;
        }
        response.status = 302;
        response.setHeader("Location", target);
        // Hands the session from the query over to a cookie, so the request that follows to the
        // target already carries it.
        response.setHeader("Set-Cookie", "PHPSESSID=" + session.toLatin1() + "; Path=/; HttpOnly");
        response.notes.insert(QStringLiteral("redirect_accepted"), true);
        response.notes.insert(QStringLiteral("redirect_target"), QString::fromUtf8(target));
        return response;
    });
    sim.addRoute("GET", QStringLiteral("/js/qwebchannel.js"), [](const SimRequest &) {
        // Qt's own client script, from the WebChannel library's resources.
        (void)QWebChannel::staticMetaObject.className();
        QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!f.open(QIODevice::ReadOnly))
            return SimResponse::notFound();
        return SimResponse::text(f.readAll(), 200, "application/javascript");
    });
    sim.addRoute("GET", QStringLiteral("/auth/index.php"), [state](const SimRequest &r) {
        const Settings s = state->current();
        // For user "a" and password "b" this is "Basic YTpi". The comparison is exact, including
        // the case of the scheme name.
        const QByteArray expected =
            "Basic " + (s.authUser + QLatin1Char(':') + s.authPassword).toUtf8().toBase64();
        if (r.header("Authorization").trimmed() != expected) {
            SimResponse response = html_response("<html><body><h1>401 Authentification requise</h1></body></html>\n", 401);
            // This header is what makes a browser ask for credentials and repeat the request.
            response.setHeader("WWW-Authenticate", "Basic realm=\"Korvane\"");
            return response;
        }
        return html_response("<html><body><h1>Administration</h1></body></html>\n");
    });
    sim.addRoute("GET", QStringLiteral("/files/export.txt"), [](const SimRequest &) {
        SimResponse response = SimResponse::text("export simulé\n", 200, "application/octet-stream");
        // Tells the browser to save the answer under this name instead of displaying it.
        response.setHeader("Content-Disposition", "attachment; filename=\"export.txt\"");
        return response;
    });
}

SimWebPages::~SimWebPages() = default;

void SimWebPages::setSettings(const Settings &settings)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->settings = settings;
}

SimWebPages::Settings SimWebPages::settings() const
{
    return m_state->current();
}

QStringList SimWebPages::sessions() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->sessions;
}

// Opens a session without any request, so its ID can be used directly in a cookie or in the
// redirect route.
QString SimWebPages::openSession()
{
    return m_state->open();
}
